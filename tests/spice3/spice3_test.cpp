/*
 * Starts the built adapter as a separate process and judges it by its exit status, its stderr and
 * the files it leaves. The batch tests and the example decks go through the real ngspice and check
 * the rawfile and log. The refusal tests check the status and message when the command line is
 * wrong or ngspice cannot be found. The interactive tests replace the terminals with scripts that
 * record their arguments. Each run works in a temporary folder, so the tests share no files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "adapter.h"
#include "process_helpers.h"

namespace {

namespace fs = std::filesystem;
using spice3_test::installedNgspice;
using spice3_test::kAdapter;
using spice3_test::kExamples;
using spice3_test::rawHeader;
using spice3_test::readFile;
using spice3_test::runProgram;
using spice3_test::TempFolder;
using spice3_test::writeFile;

// Names listed under "Variables:" in a rawfile header.
std::vector<std::string> rawVariables(const std::string& header) {
    // Reads the index and name from each line after "Variables:" and ignores the rest of the line;
    // a line with fewer than two fields is skipped. Without the section the list is empty.
    std::vector<std::string> names;
    // The newline belongs to the search text: "No. Variables: 3" comes earlier in the header and
    // must not match. The 11 below is the length of this text.
    const size_t start = header.find("Variables:\n");
    if (start == std::string::npos) {
        return names;
    }
    std::istringstream lines(header.substr(start + 11));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string index;
        std::string name;
        if (fields >> index >> name) {
            names.push_back(name);
        }
    }
    return names;
}

// Both strings are taken by value, because they are lowered in place.
bool containsIgnoringCase(std::string text, std::string word) {
    for (std::string* s : {&text, &word}) {
        for (char& c : *s) {
            // tolower is undefined for negative values, which a plain char can hold for bytes
            // above 127, hence the step through unsigned char.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return text.find(word) != std::string::npos;
}

// deck, raw and log are file names inside dir, a folder below the temporary one. The test creates
// the folder and copies the example deck there under the name in deck.
struct BatchCase {
    const char* name;
    const char* dir;
    const char* deck;
    const char* raw;
    const char* log;
    bool relative;  // names relative to the working directory, rather than full paths
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3BatchTest : public ::testing::TestWithParam<BatchCase> {
  protected:
    TempFolder temp_;
};

TEST_P(Spice3BatchTest, WritesRawfileAndLog) {
    const BatchCase& c = GetParam();
    const fs::path dir = temp_.path() / c.dir;
    fs::create_directories(dir);
    fs::copy_file(kExamples / "rc_lowpass.cir", dir / c.deck);
    auto name = [&](const char* file) {
        return c.relative ? std::string(file) : (dir / file).string();
    };

    // With relative names the adapter runs inside dir. With full paths it runs one level above, so
    // a name reduced to its last part would miss the file. The captured output goes to the
    // temporary folder in both cases, away from the rawfile and log.
    const auto outcome =
        runProgram(kAdapter, {name(c.deck), "-b", "-r", name(c.raw), "-o", name(c.log)},
                   c.relative ? dir : temp_.path(), temp_.path(), {});

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errorText;
    ASSERT_TRUE(fs::exists(dir / c.raw));
    const std::string header = rawHeader(dir / c.raw);
    // rfind with position 0 can match only at the very start, so this is a prefix check.
    EXPECT_EQ(header.rfind("Title:", 0), 0U) << header;
    const auto variables = rawVariables(header);
    for (const char* expected : {"time", "v(in)", "v(out)"}) {
        EXPECT_NE(std::find(variables.begin(), variables.end(), expected), variables.end())
            << expected << " missing from\n"
            << header;
    }
    ASSERT_TRUE(fs::exists(dir / c.log));
    EXPECT_TRUE(containsIgnoringCase(readFile(dir / c.log), "circuit: rc low-pass"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3BatchTest,
    ::testing::Values(BatchCase{"FullPaths", "run", "rc.cir", "rc.raw", "rc.log", false},
                      BatchCase{"BlanksFullPaths", "a dir with blanks", "rc low pass.cir",
                                "out put.raw", "the log.log", false},
                      BatchCase{"BlanksRelative", "a dir with blanks", "rc low pass.cir",
                                "out put.raw", "the log.log", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the same arguments once with ngspice directly and once through the adapter, and compares
// the two. The number itself is left open, as it is up to ngspice. The deck does not exist, which
// makes ngspice fail; the check for a status other than 0 keeps two successes from passing as
// agreement.
TEST(Spice3Batch, PassesOnTheExitStatusOfNgspice) {
    TempFolder temp;
    const std::vector<std::string> arguments = {"missing.cir", "-b", "-r", "x.raw", "-o", "x.log"};
    const std::string ngspice = installedNgspice();
    ASSERT_FALSE(ngspice.empty()) << "ngspice is not installed";
    const auto direct = runProgram(ngspice, arguments, temp.path(), temp.path(), {});
    const auto adapted = runProgram(kAdapter, arguments, temp.path(), temp.path(), {});
    EXPECT_NE(direct.exitStatus, 0);
    EXPECT_EQ(adapted.exitStatus, direct.exitStatus);
}

// With pathWithoutNgspice set, PATH is a single empty folder, so no program can be found through
// it. Otherwise the inherited PATH is used.
struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    bool pathWithoutNgspice;
    int expectedStatus;
    const char* expectedMessage;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Spice3RefusalTest, ExplainsOnStderr) {
    const RefusalCase& c = GetParam();
    TempFolder temp;
    fs::create_directories(temp.path() / "empty");
    std::map<std::string, std::optional<std::string>> environment;
    if (c.pathWithoutNgspice) {
        environment["PATH"] = (temp.path() / "empty").string();
    }
    // A display is always set, so that InteractiveWithoutNgspice is refused for the missing
    // ngspice and not for a missing display.
    environment["DISPLAY"] = ":1";
    const auto outcome = runProgram(kAdapter, c.arguments, temp.path(), temp.path(), environment);
    EXPECT_EQ(outcome.exitStatus, c.expectedStatus);
    EXPECT_TRUE(containsIgnoringCase(outcome.errorText, c.expectedMessage)) << outcome.errorText;
}

// 127 is the status shells give for a command that was not found; 2 stands for a wrong command
// line. The messages are compared as part of the text and without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3RefusalTest,
    ::testing::Values(
        RefusalCase{"BatchWithoutNgspice",
                    {"deck.cir", "-b", "-r", "x.raw"},
                    true,
                    127,
                    "ngspice not found"},
        RefusalCase{"InteractiveWithoutNgspice", {"deck.cir"}, true, 127, "ngspice not found"},
        RefusalCase{"NoArguments", {}, false, 2, "usage"},
        RefusalCase{"TwoDecks", {"a.cir", "b.cir"}, false, 2, "usage"},
        RefusalCase{"UnknownOption", {"-x"}, false, 2, "usage"}),
    [](const auto& info) { return std::string(info.param.name); });

// No X server runs here, so the terminals are fakes that record how they were started;
// ngspice itself is the real one, reached through a link.
struct InteractiveCase {
    const char* name;
    std::vector<const char*> terminals;
    // Laid over the inherited environment: nullopt removes a variable, while "" leaves it set but
    // empty.
    std::map<std::string, std::optional<std::string>> display;
    const char* expectedTerminal;  // nullptr: none may start
    const char* expectedMessage;
};

void PrintTo(const InteractiveCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3InteractiveTest : public ::testing::TestWithParam<InteractiveCase> {};

// Starts the adapter with a PATH that holds only the link to ngspice and the fake terminals of the
// case. Terminals installed on the machine cannot be found there, so the case alone decides which
// one is available.
TEST_P(Spice3InteractiveTest, StartsNgspiceInATerminal) {
    const InteractiveCase& c = GetParam();
    TempFolder temp;
    const fs::path bin = temp.path() / "bin";
    const fs::path record = temp.path() / "terminal-record";
    const std::string ngspice = installedNgspice();
    ASSERT_FALSE(ngspice.empty()) << "ngspice is not installed";
    fs::create_directories(bin);
    fs::create_symlink(ngspice, bin / "ngspice");
    for (const char* terminal : c.terminals) {
        // The script writes its own name and then each argument, every one followed by a NUL, so a
        // blank inside "my deck.cir" does not split the field. It does not run the command it is
        // given, so ngspice is not started and the deck need not exist. /bin/sh has its full path
        // because PATH offers no shell. Without owner_all the file could not be executed.
        writeFile(bin / terminal,
                  std::string("#!/bin/sh\nprintf '%s\\0' ") + terminal + " \"$@\" > '" +
                      record.string() + "'\n",
                  fs::perms::owner_all);
    }
    auto environment = c.display;
    environment["PATH"] = bin.string();
    const std::string deck = "my deck.cir";

    const auto outcome = runProgram(kAdapter, {deck}, temp.path(), temp.path(), environment);

    if (c.expectedTerminal == nullptr) {
        EXPECT_NE(outcome.exitStatus, 0);
        EXPECT_TRUE(containsIgnoringCase(outcome.errorText, c.expectedMessage))
            << outcome.errorText;
        EXPECT_FALSE(fs::exists(record)) << "a terminal was started";
        return;
    }
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errorText;
    // The record is looked for as soon as the adapter has exited, so the terminal must have run by
    // then.
    ASSERT_TRUE(fs::exists(record)) << "no terminal was started";
    const std::string recorded = readFile(record);
    std::vector<std::string> fields;
    std::istringstream in(recorded);
    // Splits at the NULs. The last one only ends its field and adds no empty one. For
    // FallsBackToXterm six fields result: xterm, -T, my deck.cir, -e, the path of the link, my
    // deck.cir.
    for (std::string field; std::getline(in, field, '\0');) {
        fields.push_back(field);
    }
    // Titled with the deck's name.
    const std::vector<std::string> expected = {
        c.expectedTerminal,         "-T", fs::path(deck).filename().string(), "-e",
        (bin / "ngspice").string(), deck};
    EXPECT_EQ(fields, expected);
}

// Either display variable is enough: FallsBackToXterm has only WAYLAND_DISPLAY. EmptyDisplay shows
// that an empty value counts as no display. NoTerminal has a display and ngspice, so only the
// terminal is lacking.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3InteractiveTest,
    ::testing::Values(InteractiveCase{"PrefersTheSystemTerminal",
                                      {"x-terminal-emulator", "xterm"},
                                      {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", std::nullopt}},
                                      "x-terminal-emulator",
                                      ""},
                      InteractiveCase{"FallsBackToXterm",
                                      {"xterm"},
                                      {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", "wayland-0"}},
                                      "xterm",
                                      ""},
                      InteractiveCase{
                          "NoDisplay",
                          {"x-terminal-emulator", "xterm"},
                          {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                          nullptr,
                          "display"},
                      InteractiveCase{"EmptyDisplay",
                                      {"x-terminal-emulator", "xterm"},
                                      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                                      nullptr,
                                      "display"},
                      InteractiveCase{"NoTerminal",
                                      {},
                                      {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", std::nullopt}},
                                      nullptr,
                                      "terminal"}),
    [](const auto& info) { return std::string(info.param.name); });

// The real PATH: whatever terminal is installed, none may start without a display.
TEST(Spice3Interactive, RefusesWithoutDisplayOnTheRealPath) {
    // ngspice need not be installed for the status check, but the message must be about the
    // display.
    TempFolder temp;
    const auto outcome = runProgram(kAdapter, {"deck.cir"}, temp.path(), temp.path(),
                                    {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_TRUE(containsIgnoringCase(outcome.errorText, "display")) << outcome.errorText;
}

TEST(Spice3Examples, EveryDeckRunsCleanly) {
    std::vector<fs::path> decks;
    for (const auto& entry : fs::directory_iterator(kExamples)) {
        if (entry.path().extension() == ".cir") {
            decks.push_back(entry.path());
        }
    }
    // Without this minimum, a folder holding no decks would pass with nothing run.
    EXPECT_GE(decks.size(), 3U) << "examples missing from " << kExamples;
    for (const fs::path& deck : decks) {
        SCOPED_TRACE(deck.filename().string());
        TempFolder temp;
        const fs::path raw = temp.path() / "out.raw";
        const fs::path log = temp.path() / "out.log";
        const auto outcome =
            runProgram(kAdapter, {deck.string(), "-b", "-r", raw.string(), "-o", log.string()},
                       temp.path(), temp.path(), {});
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.errorText;
        // A missing rawfile ends the whole test here, and the remaining decks are not run. The
        // trace above names the deck concerned.
        ASSERT_TRUE(fs::exists(raw));
        EXPECT_NE(rawHeader(raw).find("\nNo. Variables:"), std::string::npos);
        const std::string logText = readFile(log);
        EXPECT_FALSE(logText.empty());
        // The words are found in any case and inside longer words too, so a deck whose title
        // contains "error" would fail if ngspice repeats the title in the log.
        for (const char* word : {"warning", "error"}) {
            EXPECT_FALSE(containsIgnoringCase(logText, word)) << logText;
            EXPECT_FALSE(containsIgnoringCase(outcome.errorText, word)) << outcome.errorText;
        }
    }
}

}  // namespace
