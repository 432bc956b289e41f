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

enum class Entry { Program, Folder, NotRunnable };

struct EditorCase {
    const char* name;
    // Relative to the test's folder; "bin" is the only folder on PATH.
    std::map<std::string, Entry> files;
    std::optional<std::string> visual;  // "<root>" stands for the test's folder
    std::string program;                // relative to the test's folder; empty: none found
    std::vector<std::string> searched;
};

void PrintTo(const EditorCase& c, std::ostream* os) {
    *os << c.name;
}

std::string replaced(std::string text, const std::string& root) {
    const std::string placeholder = "<root>";
    if (const auto at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), root);
    }
    return text;
}

class TextEditorChoiceTest : public ::testing::TestWithParam<EditorCase> {};

TEST_P(TextEditorChoiceTest, TakesTheFirstRunnableProgramInTheOrderOfPreference) {
    const EditorCase& c = GetParam();
    TempFolder temp;
    const std::string root = temp.path().string();
    fs::create_directories(temp.path() / "bin");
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
                writeFile(path, "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
                break;
        }
    }
    const ScopedVariable path("PATH", root + "/bin");
    const ScopedVariable visual("VISUAL",
                                c.visual ? std::optional(replaced(*c.visual, root)) : std::nullopt);

    const TextEditorChoice choice = chooseTextEditor();

    EXPECT_EQ(choice.program, c.program.empty() ? "" : root + "/" + c.program);
    std::vector<std::string> searched;
    for (const std::string& name : c.searched) {
        searched.push_back(replaced(name, root));
    }
    EXPECT_EQ(choice.searched, searched);
}

const std::vector<std::string> kEveryName = {
    "xdg-open", "gnome-text-editor", "gedit", "kate",   "kwrite", "mousepad", "xed",
    "pluma",    "featherpad",        "geany", "leafpad"};

INSTANTIATE_TEST_SUITE_P(
    Cases, TextEditorChoiceTest,
    ::testing::Values(
        EditorCase{"NothingOnPathNamesEverythingLookedFor", {}, std::nullopt, "", kEveryName},
        EditorCase{"FirstCandidateFound",
                   {{"bin/mousepad", Entry::Program}, {"bin/kate", Entry::Program}},
                   std::nullopt,
                   "bin/kate",
                   {"xdg-open", "gnome-text-editor", "gedit", "kate"}},
        EditorCase{"FolderNamedLikeAnEditorIsPassedOver",
                   {{"bin/xdg-open", Entry::Folder}, {"bin/gedit", Entry::Program}},
                   std::nullopt,
                   "bin/gedit",
                   {"xdg-open", "gnome-text-editor", "gedit"}},
        EditorCase{"FileThatMayNotRunIsPassedOver",
                   {{"bin/gedit", Entry::NotRunnable}, {"bin/kate", Entry::Program}},
                   std::nullopt,
                   "bin/kate",
                   {"xdg-open", "gnome-text-editor", "gedit", "kate"}},
        EditorCase{"DesktopOpenerBeforeTheCandidates",
                   {{"bin/gnome-text-editor", Entry::Program}, {"bin/xdg-open", Entry::Program}},
                   std::nullopt,
                   "bin/xdg-open",
                   {"xdg-open"}},
        EditorCase{"GraphicalVisualBeforeTheDesktopOpener",
                   {{"bin/xdg-open", Entry::Program}, {"bin/kate", Entry::Program}},
                   "kate",
                   "bin/kate",
                   {"kate"}},
        EditorCase{"VisualGivenAsPath",
                   {{"bin/xdg-open", Entry::Program}, {"elsewhere/mousepad", Entry::Program}},
                   "<root>/elsewhere/mousepad",
                   "elsewhere/mousepad",
                   {"<root>/elsewhere/mousepad"}},
        EditorCase{"TerminalVisualIsPassedOver",
                   {{"bin/vim", Entry::Program}, {"bin/xdg-open", Entry::Program}},
                   "vim",
                   "bin/xdg-open",
                   {"xdg-open"}},
        EditorCase{"VisualWithOptionsIsPassedOver",
                   {{"bin/gedit", Entry::Program}},
                   "gedit --new-window",
                   "bin/gedit",
                   {"xdg-open", "gnome-text-editor", "gedit"}},
        EditorCase{"FolderAsVisualIsPassedOver",
                   {{"elsewhere/gedit", Entry::Folder}, {"bin/xdg-open", Entry::Program}},
                   "<root>/elsewhere/gedit",
                   "bin/xdg-open",
                   {"<root>/elsewhere/gedit", "xdg-open"}},
        EditorCase{"MissingVisualIsNamedOnce",
                   {},
                   "kate",
                   "",
                   {"kate", "xdg-open", "gnome-text-editor", "gedit", "kwrite", "mousepad", "xed",
                    "pluma", "featherpad", "geany", "leafpad"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
