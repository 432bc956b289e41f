#pragma once

#include <cstdint>
#include <optional>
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

// The value with every digit of its shortest form that reads back to the same double, the
// point moved by a power of a thousand to an SI prefix from "a" to "E" ("µ" for micro), then
// the unit: "1.8736750587792464 ms", "-997.50312109862 µA", "1.5 kHz", "100 k", "0 V", "-0 V".
// Beyond the prefixes the shortest form has an exponent ("1e-30 V", "5e-324"); the others are
// "NaN", "+Inf" and "-Inf". With neither prefix nor unit there is no blank: "1", "100".
// The point is a point whatever the user's locale.
std::string exactEngineeringText(double value, std::string_view unit);

// The number in a text as exactEngineeringText writes it or the user types it: a decimal number
// with an optional exponent, blanks, a prefix from "a" to "E" ("u" and "µ" both micro, "meg" a
// million as well as "M") and a unit, which is not checked: "1.5 kHz", "1.5k", "-2e-3", "+Inf".
// The prefix goes into the exponent, so the text reads as exactly as a plain number would. A
// unit that starts with a prefix's letter ("m" for metres) reads as that prefix. Nothing for a
// text that is no number, or a number too large or too small for a double ("1e400", "1e-400").
// The engineering dialect of readNumber (shared/number_reader.h).
std::optional<double> readEngineeringText(std::string_view text);

// A count as the user's locale groups its digits (the process's LC_NUMERIC, which the
// programs take from the user): "1,542,732", "1.542.732", or "1542732" where it groups none.
std::string groupedCount(std::uint64_t count);

}  // namespace korvane
