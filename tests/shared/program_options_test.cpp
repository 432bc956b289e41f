/*
 * Checks what is decided from the command line and the environment: whether a window can open,
 * which arguments are options and which are operands, and what the help text holds. The tables are
 * walked in plain loops with EXPECT checks that print the arguments, so one failing row does not
 * hide the rest. The environment is handed over as a lookup function, so a row can describe one
 * without changing that of the test process.
 */
#include "shared/program_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(ProgramOptions, WhetherAWindowCanOpen) {
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        bool opens;
    };
    // A platform given as an argument wins over QT_QPA_PLATFORM: "xcb" with "offscreen" in the
    // environment fails for want of a DISPLAY. Several names may be separated by semicolons, and
    // one usable name is enough: "wayland;xcb" opens with DISPLAY alone. An empty DISPLAY counts
    // as none.
    const Case cases[] = {
        {{}, {}, false},
        {{}, {{"DISPLAY", ":0"}}, true},
        {{}, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{}, {{"DISPLAY", ""}}, false},
        {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{"-platform", "offscreen"}, {}, true},
        {{"--platform=minimal"}, {}, true},
        {{"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "xcb:nograb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, true},
        {{}, {{"QT_QPA_PLATFORM", "wayland-egl"}, {"DISPLAY", ":1"}}, false},
        // After "--" a file's name, however it looks.
        {{"--", "-platform", "offscreen"}, {}, false},
    };
    for (const Case& c : cases) {
        // Answers as getenv does, with null for a name that is not set, so that unset and empty
        // stay distinct. The pointer leads into the row's own map, which outlives the call.
        const auto environment = [&c](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        const std::optional<std::string> reason = missingDisplay(c.arguments, environment);
#ifdef _WIN32
        // Windows always has a desktop to show a window on.
        const bool opens = true;
#else
        const bool opens = c.opens;
#endif
        EXPECT_EQ(!reason.has_value(), opens)
            << ::testing::PrintToString(c.arguments) << " " << reason.value_or("");
        if (reason) {
            // The reason has to stay a single line.
            EXPECT_EQ(reason->find('\n'), std::string::npos);
        }
    }
}

TEST(ProgramOptions, WhatIsAnOptionAndWhatAFile) {
    const ProgramDescription program{"korvane", "DECK", "Runs DECK.\n"};
    struct Case {
        std::vector<std::string> arguments;
        int status;  // -1: the program goes on
    };
    // Arguments are judged from left to right, and the first that settles the matter decides:
    // "--version" before "--bogus" gives 0, but "--bogus" before "--help" gives 2. An option still
    // counts after a file's name.
    const Case cases[] = {
        {{"deck.cir"}, -1},
        {{"-"}, -1},
        {{"-style", "fusion", "deck.cir"}, -1},
        {{"-style=fusion", "-reverse", "deck.cir"}, -1},
        // The value of a toolkit option is no option of ours, whatever it looks like.
        {{"-qwindowtitle", "--help"}, -1},
        {{"--", "--bogus"}, -1},
        {{"deck.cir", "--help"}, 0},
        {{"--version", "--bogus"}, 0},
        {{"--bogus", "--help"}, 2},
        {{"--help=yes"}, 2},
    };
    for (const Case& c : cases) {
        const std::optional<EarlyAnswer> answer = answerOptions(c.arguments, program);
        EXPECT_EQ(answer ? answer->exitStatus : -1, c.status)
            << ::testing::PrintToString(c.arguments);
    }
    // Only the first "--" is taken out; the second is an operand. "-x" stays too, as this function
    // does not sort out options.
    EXPECT_EQ(operandsOf({"-x", "--", "--", "a"}), (std::vector<std::string>{"-x", "--", "a"}));
    // Without the toolkit to take its options out: its values are no operands either.
    EXPECT_EQ(operandsWithoutToolkitOptions({"-platform", "offscreen", "-style=fusion", "-reverse",
                                             "a.raw", "-", "--", "--help", "-platform"}),
              (std::vector<std::string>{"a.raw", "-", "--help", "-platform"}));
}

TEST(ProgramOptions, HelpListsTheProgramsOwnOptions) {
    const ProgramDescription program{"wendrak", "RAWFILE", "Plots RAWFILE.\n",
                                     "  --svg FILE   the picture as SVG\n"};
    const std::optional<EarlyAnswer> answer = answerOptions({"--help"}, program);
    ASSERT_TRUE(answer);
    const std::string& help = answer->standardOutput;
    // The text searched for spans a line break, so it also pins the place: the program's own
    // options follow directly after the line about "--".
    EXPECT_NE(help.find("even when it begins with \"-\"\n  --svg FILE   the picture as SVG\n"),
              std::string::npos)
        << help;
}

}  // namespace
}  // namespace korvane
