#pragma once

#include <string_view>

namespace korvane {

// The simulator's file name as this system names executables; a stored simulator path
// passes start-up only when its file-name part is exactly this.
#ifdef _WIN32
inline constexpr std::string_view kSimulatorFileName = "spice3.exe";
inline constexpr std::string_view kSimulatorDialogFilter = "*.exe|*.exe";
#else
inline constexpr std::string_view kSimulatorFileName = "spice3";
inline constexpr std::string_view kSimulatorDialogFilter = "spice3|spice3|all (*.*)|*.*";
#endif

}  // namespace korvane
