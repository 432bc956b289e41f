#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// A value in engineering notation: at most `digits` significant digits with trailing zeros
// dropped, and the SI prefix of its power of a thousand ("u" for micro).
struct EngineeringNumber {
    std::string digits;       // "2.5", "-1.25", "0", "inf"
    std::string_view prefix;  // "k", "u", ""
};

// The prefixes a number may take, as powers of a thousand from -8 ("y") to 8 ("Y"), and what
// becomes of a value beyond them.
struct PrefixRange {
    int lowest = -8;
    int highest = 8;
    // True: the value takes the nearest end's prefix, its digits then as few as show it
    // ("0.003" femto, "1.5e+03" with no prefix). False: it is written whole without a prefix.
    bool nearestBeyond = false;
};

// The value rounded to `digits` first, so that 999.96 becomes 1 with "k", not 1000. The digits
// have a point whatever the user's locale, as the readouts and the export write numbers.
EngineeringNumber engineeringNumber(double value, int digits = 3, PrefixRange range = {});

// The number's digits and prefix together: "10m", "2.5k", "100n", "0", "-1.25u", "1e-30".
std::string engineeringText(double value, int digits = 3);

// A count as the user's locale groups its digits (the process's LC_NUMERIC, which the
// programs take from the user): "1,542,732", "1.542.732", or "1542732" where it groups none.
std::string groupedCount(std::uint64_t count);

}  // namespace korvane
