#pragma once

#include <string>

namespace korvane {

// True when `path` names an existing regular file (a directory is not a file here).
bool isExistingFile(const std::string& path);

}  // namespace korvane
