#include "shared/search_path.h"

#include <unistd.h>

#include <cstdlib>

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

}  // namespace korvane
