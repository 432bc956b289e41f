#include "platform/posix/spawn_setup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

namespace korvane::posix {

SpawnSetup::SpawnSetup() {
    fileActionsOk_ = posix_spawn_file_actions_init(&fileActions_) == 0;
    attributesOk_ = posix_spawnattr_init(&attributes_) == 0;
}

SpawnSetup::~SpawnSetup() {
    if (fileActionsOk_) {
        posix_spawn_file_actions_destroy(&fileActions_);
    }
    if (attributesOk_) {
        posix_spawnattr_destroy(&attributes_);
    }
}

int SpawnSetup::prepare(const std::string& dir, int standardInput, int standardOutput,
                        int standardError) {
    if (!fileActionsOk_ || !attributesOk_) {
        return ENOMEM;
    }
    if (standardInput >= 0) {
        if (const int error = posix_spawn_file_actions_adddup2(&fileActions_, standardInput, 0)) {
            return error;
        }
    }
    if (standardOutput >= 0) {
        if (const int error = posix_spawn_file_actions_adddup2(&fileActions_, standardOutput, 1)) {
            return error;
        }
    }
    if (standardError >= 0) {
        if (const int error = posix_spawn_file_actions_adddup2(&fileActions_, standardError, 2)) {
            return error;
        }
    }
    if (!dir.empty()) {
        if (const int error = posix_spawn_file_actions_addchdir_np(&fileActions_, dir.c_str())) {
            return error;
        }
    }
    // Descriptors opened without close-on-exec (the toolkit's, a library's) are none of the
    // started program's business.
    if (const int error = posix_spawn_file_actions_addclosefrom_np(&fileActions_, 3)) {
        return error;
    }
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    if (const int error = posix_spawnattr_setflags(
            &attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) {
        return error;
    }
    if (const int error = posix_spawnattr_setsigmask(&attributes_, &noSignals)) {
        return error;
    }
    return posix_spawnattr_setsigdefault(&attributes_, &allSignals);
}

void reapInBackground(pid_t pid, std::shared_ptr<RunWatch> watch, int errorOutput) {
    if (watch) {
        // The child leads a session of its own: the signal reaches whatever it started too.
        watch->setStopper([pid] { return kill(-pid, SIGTERM) == 0; });
    }
    try {
        std::thread([pid, watch = std::move(watch), errorOutput] {
            // Only the end of a long complaint is kept: the reason comes last.
            constexpr std::size_t kKeptBytes = 16 * 1024;
            std::string text;
            if (errorOutput >= 0) {
                char buffer[4096];
                for (;;) {
                    const ssize_t got = read(errorOutput, buffer, sizeof buffer);
                    if (got < 0 && errno == EINTR) {
                        continue;
                    }
                    if (got <= 0) {
                        break;
                    }
                    for (ssize_t done = 0; done < got;) {
                        const ssize_t put = write(STDERR_FILENO, buffer + done,
                                                  static_cast<std::size_t>(got - done));
                        if (put <= 0 && errno != EINTR) {
                            break;
                        }
                        done += put > 0 ? put : 0;
                    }
                    text.append(buffer, static_cast<std::size_t>(got));
                    if (text.size() > 2 * kKeptBytes) {
                        text.erase(0, text.size() - kKeptBytes);
                    }
                }
                close(errorOutput);
                if (text.size() > kKeptBytes) {
                    text.erase(0, text.size() - kKeptBytes);
                }
            }
            // Learn the end while the child is still a zombie and its number still ours, so a
            // stop asked meanwhile cannot reach a process that took the number over.
            siginfo_t info{};
            int waited = 0;
            while ((waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT)) < 0 &&
                   errno == EINTR) {
            }
            if (watch && waited == 0) {
                watch->end(info.si_code == CLD_EXITED ? ProgramEnding{true, info.si_status}
                                                      : ProgramEnding{false, info.si_status},
                           std::move(text));
            }
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the program still runs; only its exit status lingers.
        if (errorOutput >= 0) {
            close(errorOutput);
        }
    }
}

}  // namespace korvane::posix
