/*
 * Finds the running program's file through the /proc/self/exe link; empty when the link cannot be
 * read.
 */
#include "shared/executable_path.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace korvane {

std::string executablePath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink truncates silently, so a full buffer may hold a cut path and is doubled.
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace korvane
