#pragma once

// One of the programs run to its end as a real process started without a display, what it
// prints caught.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace korvane::testing {

struct HeadlessOutcome {
    int status = -1;  // exit status; -1 when killed by a signal (an abort)
    std::string standardOutput;
    std::string standardError;
};

// Runs the program from the build's program folder with no display in its environment, plus
// `extra` ("NAME=value"), in `dir` (the test's own folder when empty), standard input empty.
inline HeadlessOutcome runWithoutDisplay(const std::string& program,
                                         std::vector<std::string> arguments,
                                         const std::vector<std::string>& extra = {},
                                         const std::filesystem::path& dir = {}) {
    TempFolder capture;
    const std::string out = (capture.path() / "out").string();
    const std::string err = (capture.path() / "err").string();
    std::vector<std::string> environment(extra);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        if (!variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY=") &&
            !variable.starts_with("QT_QPA_PLATFORM=")) {
            environment.push_back(variable);
        }
    }
    arguments.insert(arguments.begin(), std::string(KORVANE_PROGRAM_DIR) + program);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!dir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    }
    pid_t pid = -1;
    HeadlessOutcome outcome;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            outcome.status = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.standardOutput = readFile(out);
    outcome.standardError = readFile(err);
    return outcome;
}

}  // namespace korvane::testing
