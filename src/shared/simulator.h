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

// Shown when the simulator cannot be started because it is not found; the program then ends.
inline constexpr std::string_view kSimulatorNotFound =
    "Spice3.exe not found !\rPlease correct korvane.ini !";

}  // namespace korvane
