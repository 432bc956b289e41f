#include "shared/search_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace korvane {

std::string searchPath() {
    if (const char* path = std::getenv("PATH")) {
        return path;
    }
    const size_t length = confstr(_CS_PATH, nullptr, 0);
    std::string fallback(length, '\0');
    if (length > 0) {
        confstr(_CS_PATH, fallback.data(), length);
        fallback.pop_back();
    }
    return fallback;
}

std::vector<std::string> searchPathCandidates(std::string_view name, std::string_view path) {
    std::vector<std::string> candidates;
    if (name.empty()) {
        return candidates;
    }
    for (std::size_t begin = 0;;) {
        const std::size_t end = path.find(':', begin);
        const std::string_view entry =
            path.substr(begin, end == std::string_view::npos ? end : end - begin);
        std::string candidate = entry.empty() ? std::string(".") : std::string(entry);
        if (candidate.back() != '/') {
            candidate += '/';
        }
        candidate += name;
        candidates.push_back(std::move(candidate));
        if (end == std::string_view::npos) {
            return candidates;
        }
        begin = end + 1;
    }
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::string findProgram(std::string_view name, std::string_view path) {
    for (std::string& candidate : searchPathCandidates(name, path)) {
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace korvane
