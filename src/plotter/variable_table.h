#pragma once

#include <string>
#include <vector>

namespace korvane::plotter {

// One row of the variable table: the variable's name and whether it is ticked. Row 0 is the
// scale of the plot.
struct VariableRow {
    std::string name;
    bool selected = false;
};

using VariableTable = std::vector<VariableRow>;

}  // namespace korvane::plotter
