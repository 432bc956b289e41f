#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// What tells whether a file was written to since it was last looked at: writing into it
// changes its time of last writing, appending its size, truncating or replacing it both.
struct FileStamp {
    std::int64_t size = -1;    // -1: the file cannot be looked at
    std::int64_t written = 0;  // the time of last writing, in the file clock's ticks
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` now; size -1 when there is none or it cannot be looked at.
FileStamp fileStamp(const std::string& path);

}  // namespace korvane
