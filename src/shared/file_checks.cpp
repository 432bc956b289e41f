/*
 * Tests a path for a regular file; a failed lookup gives false, not an exception.
 */
#include "shared/file_checks.h"

#include <filesystem>
#include <system_error>

namespace korvane {

bool isExistingFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace korvane
