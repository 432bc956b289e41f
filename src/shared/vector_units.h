#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The unit of an ngspice vector of this type, letter case ignored: "s" for time, "V", "A",
// "Hz", "V/√Hz" for a noise density, ...; empty for a type that has none.
std::string unitOfVectorType(std::string_view type);

}  // namespace korvane
