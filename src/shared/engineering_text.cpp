/*
 * Turns doubles into text with SI prefixes, either rounded to a number of digits or with every
 * digit needed to read the same double back, and groups the digits of counts. Both number forms
 * take a decimal exponent, split off the power of a thousand that picks the prefix, and place the
 * point by what remains. Their digits come from std::to_chars, which ignores the locale;
 * groupedCount alone asks for it. Reading such text back is left to readNumber.
 */
#include "shared/engineering_text.h"

#include "shared/number_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>

namespace korvane {
namespace {

constexpr std::array<std::string_view, 17> kPrefixes = {"y", "z", "a", "f", "p", "n", "u", "m", "",
                                                        "k", "M", "G", "T", "P", "E", "Z", "Y"};
// Index of the empty prefix, and so also the furthest group either way: group -2 is entry 6, "u".
// prefixOf does no range check, so callers keep the group within -8 to 8.
constexpr int kUnitPrefix = 8;

std::string_view prefixOf(int group) {
    return kPrefixes[static_cast<std::size_t>(group + kUnitPrefix)];
}

// The power of a thousand whose prefix a number of this power of ten takes.
int thousandsGroup(int exponent) {
    // Rounds down for negative exponents too, where plain division would round towards zero: -4
    // gives -(6 / 3) = -2, so 1e-4 is 100 micro, not 0.1 milli.
    return exponent >= 0 ? exponent / 3 : -((-exponent + 2) / 3);
}

// The exact form stops at atto and exa, the prefixes people still meet in practice.
constexpr int kExactLowest = -6;
constexpr int kExactHighest = 6;
constexpr int kMicro = -2;
// The micro sign U+00B5 in UTF-8.
constexpr std::string_view kMicroSign = "\xC2\xB5";

std::string_view exactPrefixOf(int group) {
    return group == kMicro ? kMicroSign : prefixOf(group);
}

// The value as printf writes it in the "C" locale: with a point, whatever the user's locale.
std::string charsText(double value, std::chars_format format, int precision) {
    std::array<char, 64> text{};
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), value, format, precision).ptr;
    return std::string(text.data(), end);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

EngineeringNumber engineeringNumber(double value, int digits, PrefixRange range) {
    // Zero and the non-finite values leave before the logarithm below, which has no usable
    // exponent for them. Negative zero also compares equal here and loses its sign.
    if (value == 0.0) {
        return {"0", ""};
    }
    if (!std::isfinite(value)) {
        std::array<char, 16> text{};
        const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
        return {std::string(text.data(), end), ""};
    }
    // Rounding to the digits first, so that 999.96 becomes "1k" and not "1000".
    const std::string rounded = charsText(value, std::chars_format::scientific, digits - 1);
    double shown = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), shown);
    // The exponent comes from the rounded number: 999.96 at three digits reads back as 1000,
    // exponent 3, group 1, and so becomes 1 with "k".
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(shown))));
    const int group = thousandsGroup(exponent);
    // A caller's range wider than the prefix table is cut to it, which keeps the index in prefixOf
    // valid.
    const int lowest = std::max(range.lowest, -kUnitPrefix);
    const int highest = std::min(range.highest, kUnitPrefix);
    if (group < lowest || group > highest) {
        if (!range.nearestBeyond) {
            return {charsText(value, std::chars_format::general, digits), ""};
        }
        const int nearest = std::clamp(group, lowest, highest);
        // With a lowest prefix of femto, 3e-18 falls in group -6, is clamped to -5 and gives 0.003
        // with "f".
        return {charsText(value / std::pow(10.0, 3 * nearest), std::chars_format::general, digits),
                prefixOf(nearest)};
    }
    const double mantissa = shown / std::pow(10.0, 3 * group);
    // Digits before the point, 1 to 3; the rest of the allowance goes after it. 12345 at three
    // digits is shown as 12300, exponent 4, group 1: two digits before the point and one after,
    // "12.3" with "k".
    const int integerDigits = std::max(1, exponent - 3 * group + 1);
    std::string out =
        charsText(mantissa, std::chars_format::fixed, std::max(0, digits - integerDigits));
    // Zeros are dropped only after a point; without this test "100" would shrink to "1".
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') {
            out.pop_back();
        }
        if (out.back() == '.') {
            out.pop_back();
        }
    }
    return {std::move(out), prefixOf(group)};
}

std::string engineeringText(double value, int digits) {
    EngineeringNumber number = engineeringNumber(value, digits);
    return std::move(number.digits) + std::string(number.prefix);
}

std::string exactEngineeringText(double value, std::string_view unit) {
    std::string out;
    std::string_view prefix;
    if (std::isnan(value)) {
        out = "NaN";
    } else if (std::isinf(value)) {
        out = value > 0 ? "+Inf" : "-Inf";
    } else if (value == 0.0) {
        // Negative zero equals 0.0, so only the sign bit can tell it apart.
        out = std::signbit(value) ? "-0" : "0";
    } else {
        // The shortest digits that read back to the same double, as "d.ddde-05".
        std::array<char, 64> buffer{};
        const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                        std::chars_format::scientific)
                              .ptr;
        const std::string_view shortest(buffer.data(),
                                        static_cast<std::size_t>(end - buffer.data()));
        const std::size_t e = shortest.find('e');
        std::string_view exponentText = shortest.substr(e + 1);
        if (exponentText.front() == '+') {
            exponentText.remove_prefix(1);  // from_chars takes a minus sign only
        }
        int exponent = 0;
        std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
        const int group = thousandsGroup(exponent);
        if (group < kExactLowest || group > kExactHighest) {
            out = shortest;
        } else {
            if (value < 0) {
                out = "-";
            }
            std::string digits;
            // Keeps the digits alone, dropping the point and the minus sign, which is why the sign
            // was written to the output first.
            std::copy_if(shortest.begin(), shortest.begin() + static_cast<std::ptrdiff_t>(e),
                         std::back_inserter(digits), isDigit);
            // Zeros only where the point lies beyond the digits: 1.5e3 is "1.5", 1e5 is "100".
            const auto whole = static_cast<std::size_t>(exponent - 3 * group + 1);
            // The whole part is 1 to 3 digits long. For 1e5 it is 5 - 3 + 1 = 3, so "1" is padded
            // to "100"; for 9.975e-4 it is -4 + 6 + 1 = 3, giving "997.5" with the micro sign.
            if (digits.size() < whole) {
                digits.append(whole - digits.size(), '0');
            } else if (digits.size() > whole) {
                digits.insert(whole, 1, '.');
            }
            out += digits;
            prefix = exactPrefixOf(group);
        }
    }
    if (!prefix.empty() || !unit.empty()) {
        out += ' ';
        out += prefix;
        out += unit;
    }
    return out;
}

std::optional<double> readEngineeringText(std::string_view text) {
    return readNumber(text, NumberDialect::Engineering);
}

std::string groupedCount(std::uint64_t count) {
    std::string digits = std::to_string(count);
    const std::lconv* numeric = std::localeconv();
    const std::string separator = numeric->thousands_sep != nullptr ? numeric->thousands_sep : "";
    const char* grouping = numeric->grouping != nullptr ? numeric->grouping : "";
    if (separator.empty() || *grouping == '\0') {
        return digits;
    }
    // Each entry is the size of the next group leftwards; the last one repeats, CHAR_MAX ends
    // the grouping.
    std::size_t end = digits.size();
    int size = 0;
    for (;;) {
        if (*grouping != '\0') {
            // At the end of the string the pointer stays put and the size keeps its last value,
            // which makes the last group repeat.
            size = static_cast<unsigned char>(*grouping++);
        }
        // Stopping when the group would take all remaining digits avoids a leading separator:
        // 123456 in threes is split once at 3, then 3 >= 3 ends it.
        if (size <= 0 || size == CHAR_MAX || static_cast<std::size_t>(size) >= end) {
            return digits;
        }
        end -= static_cast<std::size_t>(size);
        digits.insert(end, separator);
    }
}

}  // namespace korvane
