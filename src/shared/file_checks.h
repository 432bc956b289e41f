#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// True when `path` names an existing regular file (a directory is not a file here).
bool isExistingFile(const std::string& path);

// What tells whether a file was written to since it was last looked at.
struct FileStamp {
    std::int64_t size = -1;  // -1: the file cannot be looked at
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);

}  // namespace korvane
