// Both programs answer their command-line options and report a missing display before any
// window, as real processes started without a display.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

// Starts each program as a child process with the display variables removed from its environment,
// and compares its exit status and both output streams with exact expectations. The tests go
// through `run`, which builds the argument and environment arrays, sends the child's output to
// files, waits for it to end and returns an `Outcome`. The suite is parameterised by program name,
// which serves both as the executable's file name and as the name expected in its messages.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using korvane::testing::readFile;

// The status also stays -1 if the process could not be started or waited for, so none of the
// statuses expected here can match by accident.
struct Outcome {
    int status = -1;  // exit status; -1 when killed by a signal (an abort)
    std::string standardOutput;
    std::string standardError;
};

// Runs the program from the build's program folder with no display in its environment, plus
// `extra` ("NAME=value").
Outcome run(const std::string& program, std::vector<std::string> arguments,
            const std::vector<std::string>& extra = {}) {
    korvane::testing::TempFolder folder;
    const std::string out = (folder.path() / "out").string();
    const std::string err = (folder.path() / "err").string();
    // `extra` goes in unfiltered and only inherited entries are filtered below, so a test's own
    // QT_QPA_PLATFORM=wayland reaches the child as the sole entry of that name.
    std::vector<std::string> environment(extra);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            variable.rfind("QT_QPA_PLATFORM=", 0) != 0) {
            environment.push_back(variable);
        }
    }
    // The folder and the name are joined without a separator, so KORVANE_PROGRAM_DIR must end in a
    // slash. This insertion has to precede the pointer collection below, since it moves the
    // strings.
    arguments.insert(arguments.begin(), std::string(KORVANE_PROGRAM_DIR) + program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Files rather than pipes let the parent simply wait: a child with much output cannot block on
    // a full pipe.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    Outcome outcome;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        // This waits without a time limit, so a program that stayed open instead of exiting would
        // hang the test.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            outcome.status = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.standardOutput = readFile(out);
    outcome.standardError = readFile(err);
    return outcome;
}

// Counts line feeds, so an unterminated last line is not counted: "a\nb" gives 1.
int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class CommandLineTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CommandLineTest, HelpAndVersionOnStandardOutputWithoutADisplay) {
    const std::string program = GetParam();
    const Outcome help = run(program, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.standardOutput.rfind("Usage: " + program + " [OPTION]... [", 0), 0u)
        << help.standardOutput;
    EXPECT_NE(help.standardOutput.find("--version"), std::string::npos);
    EXPECT_EQ(help.standardError, "");

    const Outcome version = run(program, {"--version"});
    EXPECT_EQ(version.status, 0);
    // KORVANE_VERSION_TEXT must be a string literal, because it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(version.standardOutput, program + " " KORVANE_VERSION_TEXT "\n");
    EXPECT_EQ(version.standardError, "");

    // The toolkit's own options and their values pass on the way to the first answer.
    const Outcome afterToolkit = run(program, {"-platform", "offscreen", "--version"});
    EXPECT_EQ(afterToolkit.status, 0);
    EXPECT_EQ(afterToolkit.standardOutput, version.standardOutput);
}

TEST_P(CommandLineTest, AnUnknownOptionIsAnErrorWithStatusTwo) {
    const std::string program = GetParam();
    for (const std::string& option : {std::string("--bogus"), std::string("-x")}) {
        const Outcome outcome = run(program, {option});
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
        const Outcome outcome = run(program, c.arguments, c.environment);
        EXPECT_EQ(outcome.status, 1) << outcome.standardError;
        // Exactly one line feed also rules out additional lines from the toolkit on standard
        // error.
        EXPECT_EQ(lines(outcome.standardError), 1) << outcome.standardError;
        EXPECT_EQ(outcome.standardError.rfind(program + ": cannot open a window: no display", 0),
                  0u)
            << outcome.standardError;
        EXPECT_EQ(outcome.standardOutput, "");
    }
}

// The program name becomes the test's suffix, as in NoDisplayIsOneLineAndStatusOne/korvane, so it
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, CommandLineTest, ::testing::Values("korvane", "wendrak"),
                         [](const auto& info) { return info.param; });

}  // namespace
