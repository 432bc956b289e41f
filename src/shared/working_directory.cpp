/*
 * Gives the current directory as text, or an empty string when the system cannot name it.
 */
#include <filesystem>
#include <system_error>

#include "shared/executable_path.h"

namespace korvane {

std::string workingDirectory() {
    // With an error code passed in, current_path reports a failure here and does not throw.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

}  // namespace korvane
