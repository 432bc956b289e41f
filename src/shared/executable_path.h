#pragma once

#include <string>

namespace korvane {

// Full path of the running program's own executable, symbolic links resolved.
std::string executablePath();

// The folder the program was started in; empty when the system cannot say (it was removed).
std::string workingDirectory();

}  // namespace korvane
