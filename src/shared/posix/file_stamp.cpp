#include "shared/file_stamp.h"

#include <filesystem>
#include <system_error>

namespace korvane {

// The time of writing as finely as the file system keeps it (nanoseconds here).
FileStamp fileStamp(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return {};
    }
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
    if (error) {
        return {};
    }
    return {static_cast<std::int64_t>(size),
            static_cast<std::int64_t>(written.time_since_epoch().count())};
}

}  // namespace korvane
