/*
 * Fetches PATH with a buffer that grows to the size the system asks for; an unset variable gives
 * an empty string.
 */
#include "shared/search_path.h"

#include <windows.h>

namespace korvane {

std::string searchPath() {
    std::string path(256, '\0');
    for (;;) {
        const DWORD length =
            GetEnvironmentVariableA("PATH", path.data(), static_cast<DWORD>(path.size()));
        // On success the length leaves out the closing null; when the buffer is too small it
        // includes it. A PATH of 300 characters gives 301 first, then 300, which fits.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

}  // namespace korvane
