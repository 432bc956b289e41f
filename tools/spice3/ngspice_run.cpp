/*
 * Spawns ngspice on one script, waits for it and folds a failed start, a death by signal and an
 * ordinary exit into one NgspiceEnd.
 */
#include "ngspice_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "exit_codes.h"

extern char** environ;

namespace korvane::spice3 {

NgspiceEnd runNgspice(const std::string& ngspice, const std::string& script, NgspiceInput input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (input == NgspiceInput::None) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    } else {
        // Ignored signals stay ignored across exec, so the child's are set back to default. Ours
        // are ignored before the spawn, leaving no moment when Ctrl-C could end this process
        // first, and stay so after the return.
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) {
            static_cast<void>(::signal(signal, SIG_IGN));
            sigaddset(&defaults, signal);
        }
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    std::string program = "ngspice";
    std::string argument = script;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself; errno is not what to read here.
    const int error = posix_spawn(&pid, ngspice.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::cerr << "spice3: cannot start " << ngspice << ": " << std::strerror(error) << '\n';
        return {error == ENOENT ? kExitNotFound : kExitCannotStart, false};
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handler may interrupt the wait while ngspice still runs, so EINTR just waits
        // again.
        if (errno != EINTR) {
            std::cerr << "spice3: lost ngspice: " << std::strerror(errno) << '\n';
            return {kExitExportFailed, false};
        }
    }
    // SIGKILL (9) gives 137; runExportScript takes the 128 off again to name the signal.
    if (WIFSIGNALED(status)) {
        return {128 + WTERMSIG(status), false};
    }
    return {WEXITSTATUS(status), true};
}

}  // namespace korvane::spice3
