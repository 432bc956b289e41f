#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace korvane::testing {

inline constexpr uid_t kNobody = 65534;

// Hands `folder` and everything in it to user nobody, so that a child running as that user
// may work there while the permission bits the test sets still hold.
inline bool handToNobody(const std::filesystem::path& folder) {
    if (::lchown(folder.c_str(), kNobody, kNobody) != 0) {
        return false;
    }
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
         !error && entry != std::filesystem::recursive_directory_iterator();
         entry.increment(error)) {
        if (::lchown(entry->path().c_str(), kNobody, kNobody) != 0) {
            return false;
        }
    }
    return !error;
}

// Runs `body` in a forked child and returns what it returns (0 for success; keep other codes
// below 100), or a code of 100 and above that says what went wrong around it. Root passes
// over permission bits, so as root the child first hands `folder` to user nobody and becomes
// that user: a test of missing permissions then runs for every user, in CI too.
inline int runUnprivileged(const std::filesystem::path& folder, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) {
        return 100;
    }
    if (child == 0) {
        if (::geteuid() == 0) {
            if (!handToNobody(folder)) {
                ::_exit(101);
            }
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(102);
            }
        }
        int result = 103;
        try {
            result = body();
        } catch (...) {
            result = 104;
        }
        ::_exit(result);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return 105;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 106;
}

// What a code of runUnprivileged above 99 means, for the failure message.
inline std::string unprivilegedFailure(int code) {
    switch (code) {
        case 100:
            return "cannot fork";
        case 101:
            return "cannot hand the folder to nobody";
        case 102:
            return "cannot become nobody";
        case 104:
            return "the body threw";
        case 105:
            return "lost the child";
        case 106:
            return "the child did not exit normally";
        default:
            return "the body returned " + std::to_string(code);
    }
}

}  // namespace korvane::testing
