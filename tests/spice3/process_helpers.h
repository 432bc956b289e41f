/*
 * Runs a program as a child process for the tests and reads back what it leaves behind. runProgram
 * prepares the environment and arguments, sends the child's output to files, waits at most 60
 * seconds and returns the exit status with the text of stderr. The other functions cut the header
 * off a rawfile and find the installed ngspice. The paths of the adapter and of the example decks
 * come from KORVANE_PROGRAM_DIR, which the build has to define.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "adapter.h"
#include "shared/search_path.h"
#include "support/temp_folder.h"

extern char** environ;

namespace spice3_test {

namespace fs = std::filesystem;

using korvane::testing::readFile;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// The header lines of a rawfile, up to the data ("Binary:" or "Values:").
inline std::string rawHeader(const fs::path& raw) {
    // Each marker starts with the newline before it, so it matches only at the start of a line.
    // Cutting at end + 1 keeps that newline, and the header ends with a complete line. Without a
    // marker the whole text is returned.
    std::string text = readFile(raw);
    for (const char* marker : {"\nBinary:", "\nValues:"}) {
        const size_t end = text.find(marker);
        if (end != std::string::npos) {
            return text.substr(0, end + 1);
        }
    }
    return text;
}

inline std::string installedNgspice() {
    const char* path = std::getenv("PATH");
    return korvane::findProgram("ngspice", path != nullptr ? path : "");
}

inline const fs::path kAdapter = KORVANE_PROGRAM_DIR "spice3";
inline const fs::path kExamples = KORVANE_PROGRAM_DIR "examples";

struct Outcome {
    int exitStatus = -1;  // -1: did not exit normally in time
    std::string errorText;
};

// Runs `program` with `arguments` in `dir`, the environment changed by `environment` (a value
// of nullopt removes the variable); stdout and stderr go to files in `captureDir`.
inline Outcome runProgram(const fs::path& program, const std::vector<std::string>& arguments,
                          const fs::path& dir, const fs::path& captureDir,
                          const std::map<std::string, std::optional<std::string>>& environment) {
    // Inherited entries named in `environment` are left out first and the ones with a value added
    // after, so a changed variable does not appear twice. "PATH=/usr/bin" is looked up as "PATH".
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (environment.count(text.substr(0, text.find('='))) == 0) {
            env.push_back(text);
        }
    }
    for (const auto& [name, value] : environment) {
        if (value) {
            env.push_back(name + "=" + *value);
        }
    }
    // The pointers lead into the strings of env, so env must not grow or change from here until
    // the spawn. The same holds for args and argv. Both pointer lists end with a null pointer, as
    // posix_spawn requires.
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string programText = program.string();
    std::vector<std::string> args{programText};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    const std::string outPath = (captureDir / "stdout.txt").string();
    const std::string errPath = (captureDir / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads stdin gets end of file at once instead of waiting for input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The actions run in the order they were added. The output files are thus opened before the
    // directory changes, and a relative captureDir still counts from the test's own directory. A
    // relative program path, though, would be looked up in `dir`.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, programText.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + programText);
    }

    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // With WNOHANG, waitpid returns 0 as long as the child is running, so this polls every 10 ms
    // until the deadline.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The blocking wait collects the killed child, so no zombie remains. exitStatus keeps
            // its -1.
            waitpid(pid, &status, 0);
            outcome.errorText = readFile(errPath);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit status, and the outcome stays at -1.
    if (WIFEXITED(status)) {
        outcome.exitStatus = WEXITSTATUS(status);
    }
    outcome.errorText = readFile(errPath);
    return outcome;
}

}  // namespace spice3_test
