#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvane::spice3 {

struct Conversion {
    std::string text;
    std::string error;  // empty on success
};

// ngspice's wrdata output (one scale, a names line) as the export file: a names line, then
// one row per point, fields separated by a tab, lines ended by LF. Numbers stay as ngspice
// wrote them but for the decimal point, which becomes `decimalSeparator`. A complex vector
// has two columns, real and imaginary part, both under its name, as wrdata writes them.
// `label` gives the names line's name for each name ngspice wrote.
Conversion convertWrdata(std::string_view data, char decimalSeparator,
                         const std::function<std::string(std::string_view)>& label = {});

}  // namespace korvane::spice3
