// The choice of the text editor over real files on a PATH of the test's own.
#include "platform/text_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_variable.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using korvane::chooseTextEditor;
using korvane::TextEditorChoice;
using korvane::testing::ScopedVariable;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// LauncherLink: a link to the program "lib/korvane/korvane" of the test's folder.
enum class Entry { Program, Folder, NotRunnable, LauncherLink };

// One row of the table below. `files` and `desktopFiles` are laid out in a temporary folder,
// `visual` goes into the environment, and `program` and `searched` are what chooseTextEditor must
// then report.
struct EditorCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique there and hold nothing but letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Relative to the test's folder; "bin" is the only folder on PATH.
    std::map<std::string, Entry> files;
    // std::nullopt is handed on to ScopedVariable as no value at all, which is not the same as an
    // empty string.
    std::optional<std::string> visual;  // "<root>" stands for the test's folder
    // Desktop files: "config/" is XDG_CONFIG_HOME, "share/" the only folder of XDG_DATA_DIRS.
    std::map<std::string, std::string> desktopFiles;
    // The choice is expected as a full path even where the editor was looked up by its bare name:
    // "bin/kate" here means root + "/bin/kate".
    std::string program;  // relative to the test's folder; empty: none found
    // The exact list in its exact order. Where a program is found, the last entry is the one
    // taken, so the list also shows that the search stopped there.
    std::vector<std::string> searched;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditorCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const EditorCase& c, std::ostream* os) {
    *os << c.name;
}

// The folder's path is known only at run time, hence the placeholder in the table. The first
// occurrence alone is replaced: with root "/tmp/t", "<root>/bin/editor" becomes
// "/tmp/t/bin/editor". Text without the placeholder comes back unchanged.
std::string replaced(std::string text, const std::string& root) {
    const std::string placeholder = "<root>";
    if (const auto at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), root);
    }
    return text;
}

class TextEditorChoiceTest : public ::testing::TestWithParam<EditorCase> {};

// The order matters: lay out the files, point the environment at them, and only then ask for the
// choice.
TEST_P(TextEditorChoiceTest, TakesTheFirstRunnableProgramInTheOrderOfPreference) {
    const EditorCase& c = GetParam();
    TempFolder temp;
    const std::string root = temp.path().string();
    // Made even for a case without files, so that PATH names a folder that exists and is merely
    // empty.
    fs::create_directories(temp.path() / "bin");
    // A std::map runs in the order of its keys, so "bin/editor" is linked before
    // "lib/korvane/korvane" is written. That works because a symbolic link may be made before its
    // target exists.
    for (const auto& [name, entry] : c.files) {
        const fs::path path = temp.path() / name;
        switch (entry) {
            case Entry::Program:
                writeFile(path, "#!/bin/sh\n", fs::perms::owner_all);
                break;
            case Entry::Folder:
                fs::create_directories(path);
                break;
            case Entry::NotRunnable:
                // The same content as a Program, without the permission to run, so that this
                // permission alone makes the difference.
                writeFile(path, "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
                break;
            case Entry::LauncherLink:
                fs::create_directories(path.parent_path());
                fs::create_symlink(temp.path() / "lib/korvane/korvane", path);
                break;
        }
    }
    for (const auto& [name, text] : c.desktopFiles) {
        fs::create_directories((temp.path() / name).parent_path());
        // Exec lines may name a program by its full path, so the placeholder is replaced in the
        // text of desktop files too.
        writeFile(temp.path() / name, replaced(text, root), fs::perms::owner_read);
    }
    // These are named locals so that they last until the test ends; an unnamed temporary would be
    // gone before the choice is made. HOME, XDG_CONFIG_DIRS and XDG_DATA_HOME point to folders
    // that no case creates, which keeps the settings of the user running the tests out of the
    // result.
    const ScopedVariable path("PATH", root + "/bin");
    const ScopedVariable home("HOME", root + "/home");
    const ScopedVariable configHome("XDG_CONFIG_HOME", root + "/config");
    const ScopedVariable configDirs("XDG_CONFIG_DIRS", root + "/etc");
    const ScopedVariable dataHome("XDG_DATA_HOME", root + "/data");
    const ScopedVariable dataDirs("XDG_DATA_DIRS", root + "/share");
    // The standard for MIME applications lets a desktop named here have a defaults list of its
    // own, so the desktop the tests run under must not show through.
    const ScopedVariable desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    const ScopedVariable visual("VISUAL",
                                c.visual ? std::optional(replaced(*c.visual, root)) : std::nullopt);

    const TextEditorChoice choice = chooseTextEditor();

    // An empty expectation is compared as it is: with the root put before it, "nothing found"
    // could not match.
    EXPECT_EQ(choice.program, c.program.empty() ? "" : root + "/" + c.program);
    std::vector<std::string> searched;
    for (const std::string& name : c.searched) {
        searched.push_back(replaced(name, root));
    }
    // Whole lists are compared, so a name looked for twice or in another order fails as well.
    EXPECT_EQ(choice.searched, searched);
}

// In the order of preference, on which the cases build: kate is found only after gnome-text-editor
// and gedit were looked for. MissingVisualIsNamedOnce spells out the same names with kate moved to
// the front, so a change here needs one there.
const std::vector<std::string> kEveryName = {
    "gnome-text-editor", "gedit", "kate",   "kwrite", "mousepad", "xed", "pluma",
    "featherpad",        "geany", "leafpad"};

const std::string kDefaults = "[Default Applications]\n";

// Together the cases fix the order: a graphical VISUAL, then the desktop's defaults for
// text/plain, then the candidates. What is passed over is reported differently. A terminal VISUAL
// such as vim, or one with options, is not listed at all, while a desktop entry with Terminal=true
// is listed by its file, "vim.desktop". With the defaults "korvane.desktop;wendrak.desktop;" the
// first leads back to our own program and the second to one not on PATH, so both are listed and
// the search goes on to gedit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEditorChoiceTest,
    ::testing::Values(
        EditorCase{"NothingOnPathNamesEverythingLookedFor", {}, std::nullopt, {}, "", kEveryName},
        EditorCase{"FirstCandidateFound",
                   {{"bin/mousepad", Entry::Program}, {"bin/kate", Entry::Program}},
                   std::nullopt,
                   {},
                   "bin/kate",
                   {"gnome-text-editor", "gedit", "kate"}},
        EditorCase{"FolderNamedLikeAnEditorIsPassedOver",
                   {{"bin/gnome-text-editor", Entry::Folder}, {"bin/gedit", Entry::Program}},
                   std::nullopt,
                   {},
                   "bin/gedit",
                   {"gnome-text-editor", "gedit"}},
        EditorCase{"FileThatMayNotRunIsPassedOver",
                   {{"bin/gedit", Entry::NotRunnable}, {"bin/kate", Entry::Program}},
                   std::nullopt,
                   {},
                   "bin/kate",
                   {"gnome-text-editor", "gedit", "kate"}},
        EditorCase{"DesktopOpenerIsNeverUsed",
                   {{"bin/xdg-open", Entry::Program}},
                   std::nullopt,
                   {},
                   "",
                   kEveryName},
        EditorCase{"DesktopDefaultForPlainTextBeforeTheCandidates",
                   {{"bin/gedit", Entry::Program}, {"bin/mousepad", Entry::Program}},
                   std::nullopt,
                   {{"config/mimeapps.list", kDefaults + "text/plain=org.xfce.mousepad.desktop\n"},
                    {"share/applications/org.xfce.mousepad.desktop",
                     "[Desktop Entry]\nName=Mousepad\nExec=mousepad %U\n"}},
                   "bin/mousepad",
                   {"mousepad"}},
        EditorCase{"DesktopDefaultNamingOurLauncherIsPassedOver",
                   {{"lib/korvane/korvane", Entry::Program}, {"bin/gedit", Entry::Program}},
                   std::nullopt,
                   {{"share/applications/mimeapps.list",
                     kDefaults + "text/x-spice-deck=korvane.desktop\n"
                                 "text/plain=korvane.desktop;wendrak.desktop;\n"},
                    {"share/applications/korvane.desktop",
                     "[Desktop Entry]\nExec=\"<root>/lib/korvane/korvane\" %f\n"},
                    {"share/applications/wendrak.desktop", "[Desktop Entry]\nExec=wendrak %f\n"}},
                   "bin/gedit",
                   {"<root>/lib/korvane/korvane", "wendrak", "gnome-text-editor", "gedit"}},
        EditorCase{
            "LinkToOurProgramUnderAnotherNameIsPassedOver",
            {{"lib/korvane/korvane", Entry::Program},
             {"bin/editor", Entry::LauncherLink},
             {"bin/gedit", Entry::Program}},
            std::nullopt,
            {{"config/mimeapps.list", kDefaults + "text/plain=editor.desktop\n"},
             {"share/applications/editor.desktop", "[Desktop Entry]\nExec=<root>/bin/editor %f\n"}},
            "bin/gedit",
            {"<root>/bin/editor", "gnome-text-editor", "gedit"}},
        EditorCase{
            "TerminalEntryIsPassedOver",
            {{"bin/vim", Entry::Program}, {"bin/kate", Entry::Program}},
            std::nullopt,
            {{"config/mimeapps.list", kDefaults + "text/plain=vim.desktop\n"},
             {"share/applications/vim.desktop", "[Desktop Entry]\nExec=vim %F\nTerminal=true\n"}},
            "bin/kate",
            {"vim.desktop", "gnome-text-editor", "gedit", "kate"}},
        EditorCase{"GraphicalVisualBeforeTheDesktopDefault",
                   {{"bin/mousepad", Entry::Program}, {"bin/kate", Entry::Program}},
                   "kate",
                   {{"config/mimeapps.list", kDefaults + "text/plain=mousepad.desktop\n"},
                    {"share/applications/mousepad.desktop", "[Desktop Entry]\nExec=mousepad\n"}},
                   "bin/kate",
                   {"kate"}},
        EditorCase{"VisualGivenAsPath",
                   {{"bin/gedit", Entry::Program}, {"elsewhere/mousepad", Entry::Program}},
                   "<root>/elsewhere/mousepad",
                   {},
                   "elsewhere/mousepad",
                   {"<root>/elsewhere/mousepad"}},
        EditorCase{"TerminalVisualIsPassedOver",
                   {{"bin/vim", Entry::Program}, {"bin/gedit", Entry::Program}},
                   "vim",
                   {},
                   "bin/gedit",
                   {"gnome-text-editor", "gedit"}},
        EditorCase{"VisualWithOptionsIsPassedOver",
                   {{"bin/gedit", Entry::Program}},
                   "gedit --new-window",
                   {},
                   "bin/gedit",
                   {"gnome-text-editor", "gedit"}},
        EditorCase{"FolderAsVisualIsPassedOver",
                   {{"elsewhere/gedit", Entry::Folder}, {"bin/kate", Entry::Program}},
                   "<root>/elsewhere/gedit",
                   {},
                   "bin/kate",
                   {"<root>/elsewhere/gedit", "gnome-text-editor", "gedit", "kate"}},
        EditorCase{"MissingVisualIsNamedOnce",
                   {},
                   "kate",
                   {},
                   "",
                   {"kate", "gnome-text-editor", "gedit", "kwrite", "mousepad", "xed", "pluma",
                    "featherpad", "geany", "leafpad"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each editor's own option for the line to show, as its command line takes it.
TEST(TextEditorLineTest, EveryCandidateIsToldTheLineItsOwnWay) {
    const std::map<std::string, std::vector<std::string>> expected{
        {"gnome-text-editor", {"/d/amp.cir"}},  // takes no line: the file's start
        {"gedit", {"+7", "/d/amp.cir"}},
        {"kate", {"--line", "7", "/d/amp.cir"}},
        {"kwrite", {"--line", "7", "/d/amp.cir"}},
        {"mousepad", {"--line=7", "/d/amp.cir"}},
        {"xed", {"+7", "/d/amp.cir"}},
        {"pluma", {"+7", "/d/amp.cir"}},
        {"featherpad", {"+7", "/d/amp.cir"}},
        {"geany", {"+7", "/d/amp.cir"}},
        {"leafpad", {"--jump=7", "/d/amp.cir"}},
    };
    for (const std::string& candidate : korvane::textEditorCandidates()) {
        // ASSERT rather than EXPECT: for a candidate without an entry, expected.at() below would
        // throw. Adding a candidate therefore means adding its arguments above.
        ASSERT_TRUE(expected.count(candidate)) << candidate << " has no known way to a line";
        // The program is given by its full path, so the option has to be picked by the file name
        // at its end.
        EXPECT_EQ(korvane::textEditorArgumentsAt("/usr/bin/" + candidate, "/d/amp.cir", 7),
                  expected.at(candidate))
            << candidate;
        EXPECT_EQ(korvane::textEditorArgumentsAt(candidate, "/d/amp.cir", 0),
                  std::vector<std::string>{"/d/amp.cir"})
            << candidate << " without a line";
    }
    EXPECT_EQ(korvane::textEditorArgumentsAt("/opt/bin/notes", "/d/a b.cir", 3),
              std::vector<std::string>{"/d/a b.cir"});
}

// A link with a name of its own starts the editor it points to, which takes its own option.
TEST(TextEditorLineTest, ALinkIsToldTheLineAsTheEditorItPointsTo) {
    TempFolder temp;
    writeFile(temp.path() / "kate", "#!/bin/sh\n", fs::perms::owner_all);
    // "editor" is no candidate's name, so the option expected below can come only from following
    // the link to "kate".
    fs::create_symlink(temp.path() / "kate", temp.path() / "editor");
    // The parentheses around the vector are needed: the macro would otherwise take the commas
    // inside the braces as separating its own arguments.
    EXPECT_EQ(korvane::textEditorArgumentsAt((temp.path() / "editor").string(), "/d/x.cir", 12),
              (std::vector<std::string>{"--line", "12", "/d/x.cir"}));
}

}  // namespace
