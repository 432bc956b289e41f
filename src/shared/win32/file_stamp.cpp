#include "shared/file_stamp.h"

#include <windows.h>

namespace korvane {

// The file system's own time of writing, to 100 ns: the C library's stat, which
// std::filesystem goes through here, keeps whole seconds, so that a file written twice within
// a second would keep its stamp.
FileStamp fileStamp(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == 0 ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    const std::uint64_t size =
        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const std::uint64_t written =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    return {static_cast<std::int64_t>(size), static_cast<std::int64_t>(written)};
}

}  // namespace korvane
