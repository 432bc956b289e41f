#pragma once

#include <string_view>

namespace korvane::launcher {

inline constexpr std::string_view kApplicationTitle = "Korvane";
inline constexpr std::string_view kWindowCaption = "   Korvane    1.6                        ";

inline constexpr std::string_view kInputDeckFilter =
    "SPICE input (*.cir, *.sp)|*.cir; *.sp|all (*.*)|*.*";
inline constexpr std::string_view kInputDialogTitle = "Start";
inline constexpr std::string_view kNewFileDialogTitle = "Start SPICE3 with new input file";
inline constexpr std::string_view kSimulatorDialogTitle = "Search for Spice3.exe";
#ifdef _WIN32
inline constexpr std::string_view kLauncherSimulatorFilter = "*.exe|*.exe";
#else
// "*.exe" would hide every executable here.
inline constexpr std::string_view kLauncherSimulatorFilter = "spice3|spice3|all (*.*)|*.*";
#endif
inline constexpr std::string_view kEditDialogTitle = "Edit input file for SPICE3";

#ifdef _WIN32
inline constexpr std::string_view kPlotterFileName = "wendrak.exe";
#else
inline constexpr std::string_view kPlotterFileName = "wendrak";
#endif
// Followed by the names looked for, separated by ", ".
inline constexpr std::string_view kTextEditorNotFound = "No text editor found!\r\rLooked for: ";
// Why a run does not write into a folder of the installed package.
inline constexpr std::string_view kPackagedFolder = "the folder belongs to the installed package";
inline constexpr std::string_view kPlotterNotFound =
    "wendrak.exe not found!\r\rPlease copy file to \r";

}  // namespace korvane::launcher
