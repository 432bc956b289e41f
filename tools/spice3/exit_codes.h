#pragma once

namespace korvane::spice3 {

// The adapter's own exit statuses, beside ngspice's, which it passes on. 127 and 126 are the
// shell's for a program that is missing or cannot be started.
inline constexpr int kExitNotFound = 127;
inline constexpr int kExitCannotStart = 126;
inline constexpr int kExitNoTerminal = 1;
inline constexpr int kExitUsage = 2;
// An export file that could not be written, or an ngspice that was lost before it ended.
inline constexpr int kExitExportFailed = 1;

}  // namespace korvane::spice3
