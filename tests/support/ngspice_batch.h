#pragma once
// ngspice itself in batch mode, writing a rawfile as it computes, for tests that watch a run.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rawfile/rawfile_reader.h"

extern char** environ;

namespace korvane::testing {

// ngspice in batch mode on a deck, writing its rawfile as it computes; killed with SIGKILL
// when the test ends before it.
class NgspiceBatch {
  public:
    NgspiceBatch(const std::filesystem::path& deck, const std::filesystem::path& raw) {
        std::vector<std::string> arguments{
            "ngspice", "-b", "-r", raw.string(), "-o", raw.string() + ".log", deck.string()};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "ngspice", &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    NgspiceBatch(const NgspiceBatch&) = delete;
    NgspiceBatch& operator=(const NgspiceBatch&) = delete;
    ~NgspiceBatch() { kill(); }
    bool started() const { return pid_ > 0; }
    // Waits for ngspice to end: its exit status, -1 when it did not exit normally.
    int wait() {
        int status = 0;
        const bool exited = pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status);
        pid_ = -1;
        return exited ? WEXITSTATUS(status) : -1;
    }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
};

// The complete points of the file's first plot; 0 before it has any.
inline std::uint64_t completePoints(const std::filesystem::path& raw) {
    try {
        return rawfile::Rawfile(raw.string()).plot(0).completePoints;
    } catch (const std::exception&) {
        return 0;
    }
}

// An RC low-pass driven by a sine, `stop` long in steps of 1 µs.
inline void writeLongTransient(const std::filesystem::path& deck, const char* stop) {
    std::ofstream(deck) << "long transient\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n"
                        << ".tran 1u " << stop << " 0 1u\n.end\n";
}

}  // namespace korvane::testing
