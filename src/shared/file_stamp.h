#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// What tells whether a file was written to since it was last looked at: writing into it
// changes its time of last writing, appending its size, truncating or replacing it both.
struct FileStamp {
    std::int64_t size = -1;  // -1: the file cannot be looked at
    // The time of last writing as finely as the file system keeps it, in ticks of the system's
    // own: only compared, never read as a date.
    std::int64_t written = 0;
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` now; size -1 when there is none or it cannot be looked at.
// Each system's half (posix/, win32/) reads the time at the file system's full resolution.
FileStamp fileStamp(const std::string& path);

}  // namespace korvane
