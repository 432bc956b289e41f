// Both programs answer their command-line options and report a missing display before any
// window, as real processes started without a display.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/headless_run.h"
#include "support/temp_folder.h"

namespace {

using Outcome = korvane::testing::HeadlessOutcome;
using korvane::testing::runWithoutDisplay;

// Counts line feeds, not visible lines: "a\nb" gives 1, and text without a closing line feed gives
// one less than a reader would see.
int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The parameter is the program's name, used both to start the process and to build the expected
// messages, so each test below runs once per program.
class CommandLineTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CommandLineTest, HelpAndVersionOnStandardOutputWithoutADisplay) {
    const std::string program = GetParam();
    const Outcome help = runWithoutDisplay(program, {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
    // test; the rest of the help text may change freely.
    EXPECT_EQ(help.standardOutput.rfind("Usage: " + program + " [OPTION]... [", 0), 0u)
        << help.standardOutput;
    EXPECT_NE(help.standardOutput.find("--version"), std::string::npos);
    EXPECT_EQ(help.standardError, "");

    const Outcome version = runWithoutDisplay(program, {"--version"});
    EXPECT_EQ(version.status, 0);
    // The version macro is joined to the "\n" literal at compile time, so it has to be a string
    // literal itself.
    EXPECT_EQ(version.standardOutput, program + " " KORVANE_VERSION_TEXT "\n");
    EXPECT_EQ(version.standardError, "");

    // The toolkit's own options and their values pass on the way to the first answer.
    const Outcome afterToolkit =
        runWithoutDisplay(program, {"-platform", "offscreen", "--version"});
    EXPECT_EQ(afterToolkit.status, 0);
    EXPECT_EQ(afterToolkit.standardOutput, version.standardOutput);
}

TEST_P(CommandLineTest, AnUnknownOptionIsAnErrorWithStatusTwo) {
    const std::string program = GetParam();
    // One long and one short option, since the two forms could be parsed differently. The whole
    // message is compared, including its closing line feed.
    for (const std::string& option : {std::string("--bogus"), std::string("-x")}) {
        const Outcome outcome = runWithoutDisplay(program, {option});
        EXPECT_EQ(outcome.status, 2) << option;
        EXPECT_EQ(outcome.standardOutput, "") << option;
        EXPECT_EQ(outcome.standardError, program + ": unknown option " + option + " (" + program +
                                             " --help lists the options)\n");
    }
}

TEST_P(CommandLineTest, NoDisplayIsOneLineAndStatusOne) {
    const std::string program = GetParam();
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    };
    // After "--", "--help" is a file's name: the program would open a window for it.
    const Case cases[] = {{{}, {}},
                          {{"--", "--help"}, {}},
                          {{"-platform", "xcb"}, {}},
                          {{}, {"QT_QPA_PLATFORM=wayland"}}};
    for (const Case& c : cases) {
        const Outcome outcome = runWithoutDisplay(program, c.arguments, c.environment);
        EXPECT_EQ(outcome.status, 1) << outcome.standardError;
        // The next check fixes only the start of the message, so a reason may follow it; this
        // count makes sure that exactly one line feed is written in all.
        EXPECT_EQ(lines(outcome.standardError), 1) << outcome.standardError;
        EXPECT_EQ(outcome.standardError.rfind(program + ": cannot open a window: no display", 0),
                  0u)
            << outcome.standardError;
        EXPECT_EQ(outcome.standardOutput, "");
    }
}

// The parameter becomes the last part of the test's name, as in ".../korvane". GoogleTest accepts
// only letters, digits and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Programs, CommandLineTest, ::testing::Values("korvane", "wendrak"),
                         [](const auto& info) { return info.param; });

}  // namespace
