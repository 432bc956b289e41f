#pragma once

#include <optional>
#include <string>

namespace korvane::launcher {

// The time the transient of a growing rawfile has reached: the scale value of the last
// complete point of the file's last plot, when that plot's scale is time. Nothing when the
// file holds no such point yet or cannot be read (a simulator may be in the middle of a
// header).
std::optional<double> transientTimeReached(const std::string& rawfile);

}  // namespace korvane::launcher
