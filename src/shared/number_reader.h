#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The ways of writing a number that users of these programs meet. None of them depends on
// the locale: the point is the decimal mark everywhere.
enum class NumberDialect {
    // ngspice's commands (`let`, `plot`): a scale f p n u m k meg g t mil in any case right after
    // the digits, so "M" is milli and "MEG" a million; an exponent or a scale, not both
    // ("1e3k" is 1000); an exponent may be decimal ("1e2.5"); the letters after it are a unit.
    // "a" is atto as well. Beyond a double's range: infinity or zero, as ngspice prints it.
    SpiceExpression,
    // ngspice's netlist: the same scales but "a", and a scale after an exponent counts too
    // ("2e-3k" is 2); the exponent is whole.
    SpiceNetlist,
    // The form the plot window's axes and readout write: blanks may stand before the prefix,
    // which takes its case ("M" mega, "m" milli, "u" or "µ" micro, "a" atto to "E" exa), "meg"
    // in any case a million too; exponent and prefix both count ("1e3 k" is a million); "inf"
    // and "nan"; a unit after it is anything without digits, blanks, points, commas or signs.
    // Nothing beyond a double's range.
    Engineering,
};

// A number at the start of a text: its value and how many characters it takes, its scale and
// the letters of a unit after it included (the SPICE dialects), or its prefix (Engineering).
struct LeadingNumber {
    double value = 0;
    std::size_t length = 0;
};

// The number the text starts with, without a sign (a digit or a point first): what an
// expression's lexer takes as one token. Nothing where no number starts the text.
std::optional<LeadingNumber> readLeadingNumber(std::string_view text, NumberDialect dialect);

// The text as one number: blanks around it, a sign, the number and what may follow it in the
// dialect. Nothing for anything else: "", "abc", "1,5", "1.2.3", "1 2".
std::optional<double> readNumber(std::string_view text, NumberDialect dialect);

// The shortest decimal text that reads back as the same double, with a point whatever the
// locale: "0.1", "1e-09", "-2.5", "inf", "nan". The form files and the clipboard get.
std::string shortestNumberText(double value);

// The same text appended to `out` in place, for writers of many numbers.
void appendShortestNumber(std::string& out, double value);

}  // namespace korvane
