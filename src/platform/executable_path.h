#pragma once

#include <string>

namespace korvane {

// Full path of the running program's own executable, symbolic links resolved.
std::string executablePath();

}  // namespace korvane
