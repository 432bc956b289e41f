/*
 * Runs another program beside a test: the constructor builds its argument and environment arrays
 * and spawns it, and the destructor ends it and collects its exit status. The methods go by pid_,
 * positive while a child is still to be waited for and otherwise -1. Both running() and stop() may
 * reset it, so they can be called repeatedly and in either order.
 */
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace korvane::testing {

// A real program started by a test and ended with it.
class ChildProcess {
  public:
    // An empty `workingDirectory` keeps the test's own.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extraEnvironment = {},
                 const std::string& workingDirectory = {}) {
        std::vector<std::string> argumentStrings{program};
        argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // argv points into these strings, so argumentStrings must not change before the spawn.
        for (std::string& argument : argumentStrings) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> environmentStrings(extraEnvironment);
        // Inherited entries follow the extra ones, so a lookup that stops at the first match, as
        // getenv usually does, finds the extra value.
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environmentStrings.emplace_back(*entry);
        }
        std::vector<char*> envp;
        for (std::string& entry : environmentStrings) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!workingDirectory.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        }
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    bool started() const { return pid_ > 0; }

    bool running() {
        if (pid_ <= 0) {
            return false;
        }
        int status = 0;
        // A match means the child has ended and been reaped. Its number may then be reused, so it
        // is forgotten here and stop() cannot signal another process.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
};

}  // namespace korvane::testing
