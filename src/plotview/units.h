#pragma once

#include <string>
#include <string_view>

namespace korvane::plotview {

// The units a trace shows of a complex vector: its magnitude in decibels, its phase in
// degrees.
inline constexpr std::string_view kDecibel = "dB";
inline constexpr std::string_view kDegree = "\u00b0";

// The unit of a variable of this type, as the whole program names them: "s", "V", "A", "Hz";
// empty when it has none.
std::string unitOfType(std::string_view type);

}  // namespace korvane::plotview
