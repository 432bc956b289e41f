// POSIX half of the program search: the default path and what counts as a program.
#include "shared/search_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace korvane {

std::string searchPath() {
    // A PATH that is set but empty is returned as empty; the system default serves only when it is
    // unset.
    if (const char* path = std::getenv("PATH")) {
        return path;
    }
    // The length confstr reports includes the closing NUL, which is taken off after the second
    // call.
    const size_t length = confstr(_CS_PATH, nullptr, 0);
    std::string fallback(length, '\0');
    if (length > 0) {
        confstr(_CS_PATH, fallback.data(), length);
        fallback.pop_back();
    }
    return fallback;
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // Folders carry execute bits too, hence the regular-file test; AT_EACCESS checks against the
    // effective user.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::string findProgram(std::string_view name, std::string_view path) {
    // The first candidate that passes wins, so the order of the list decides.
    for (std::string& candidate : searchPathCandidates(name, path)) {
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace korvane
