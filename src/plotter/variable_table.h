#pragma once

#include <string>
#include <vector>

namespace korvane::plotter {

inline constexpr const char* kSelected = "true";
inline constexpr const char* kNotSelected = "false";

// One row of the variable table: the variable's name and its selection flag, exactly
// "true" or "false". Row 0 is the scale of the plot.
struct VariableRow {
    std::string name;
    std::string selected = kNotSelected;
};

using VariableTable = std::vector<VariableRow>;

}  // namespace korvane::plotter
