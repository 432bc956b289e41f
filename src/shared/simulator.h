#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/path_rules.h"

namespace korvane {

// The simulator's file name as this system names executables; a stored simulator path
// passes start-up only when its file-name part is exactly this.
#ifdef _WIN32
inline constexpr std::string_view kSimulatorFileName = "spice3.exe";
#else
inline constexpr std::string_view kSimulatorFileName = "spice3";
#endif

// Shown when the simulator cannot be started because it is not found; the program then ends.
inline constexpr std::string_view kSimulatorNotFound =
    "Spice3.exe not found !\rPlease correct korvane.ini !";

// A batch run writes its results beside the deck: `resultsBase` + ".out" (the rawfile) and
// + ".log" (the listing). The options follow the deck, each path one argument.
std::vector<std::string> batchLogParams(std::string_view resultsBase,
                                        PathStyle style = kNativePathStyle);
std::vector<std::string> batchParams(std::string_view inputFile, std::string_view resultsBase,
                                     PathStyle style = kNativePathStyle);

}  // namespace korvane
