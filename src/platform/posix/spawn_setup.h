#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/run_external.h"

namespace korvane::posix {

// What every program we start gets: its own session (the terminal's Ctrl+C and hang-up stay
// away from it), no signal blocked or ignored on our account, none of our descriptors beyond
// the standard ones, and the working directory asked for.
class SpawnSetup {
  public:
    SpawnSetup();
    ~SpawnSetup();
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0 or the errno of the first step that failed. `dir` empty keeps ours; a standard
    // descriptor below 0 keeps ours.
    int prepare(const std::string& dir, int standardInput = -1, int standardOutput = -1,
                int standardError = -1);

    const posix_spawn_file_actions_t* fileActions() const { return &fileActions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t fileActions_{};
    posix_spawnattr_t attributes_{};
    bool fileActionsOk_ = false;
    bool attributesOk_ = false;
};

// The caller never waits, so the child gets a detached thread that blocks in waitpid for
// that one pid and keeps it from lingering as a zombie. Waiting for the pid alone leaves the
// SIGCHLD disposition and every other child (a toolkit's own processes) untouched.
// A watch, when given, learns how the child ended; with `errorOutput`, the read end of the
// child's standard error, also what it wrote there (the descriptor is read to its end,
// passed on to our own standard error, and closed).
void reapInBackground(pid_t pid, std::shared_ptr<RunWatch> watch = nullptr, int errorOutput = -1);

}  // namespace korvane::posix
