#pragma once

#include <string>

namespace korvane {

// The folders a bare program name is looked up in: PATH, or the system's default when it is
// unset, as execvp does.
std::string searchPath();

}  // namespace korvane
