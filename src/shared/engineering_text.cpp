#include "shared/engineering_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <utility>

namespace korvane {
namespace {

constexpr std::array<std::string_view, 17> kPrefixes = {"y", "z", "a", "f", "p", "n", "u", "m", "",
                                                        "k", "M", "G", "T", "P", "E", "Z", "Y"};
constexpr int kUnitPrefix = 8;

std::string_view prefixOf(int group) {
    return kPrefixes[static_cast<std::size_t>(group + kUnitPrefix)];
}

// The value as printf writes it in the "C" locale: with a point, whatever the user's locale.
std::string charsText(double value, std::chars_format format, int precision) {
    std::array<char, 64> text{};
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), value, format, precision).ptr;
    return std::string(text.data(), end);
}

}  // namespace

EngineeringNumber engineeringNumber(double value, int digits, PrefixRange range) {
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
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(shown))));
    const int group = exponent >= 0 ? exponent / 3 : -((-exponent + 2) / 3);
    const int lowest = std::max(range.lowest, -kUnitPrefix);
    const int highest = std::min(range.highest, kUnitPrefix);
    if (group < lowest || group > highest) {
        if (!range.nearestBeyond) {
            return {charsText(value, std::chars_format::general, digits), ""};
        }
        const int nearest = std::clamp(group, lowest, highest);
        return {charsText(value / std::pow(10.0, 3 * nearest), std::chars_format::general, digits),
                prefixOf(nearest)};
    }
    const double mantissa = shown / std::pow(10.0, 3 * group);
    const int integerDigits = std::max(1, exponent - 3 * group + 1);
    std::string out =
        charsText(mantissa, std::chars_format::fixed, std::max(0, digits - integerDigits));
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
            size = static_cast<unsigned char>(*grouping++);
        }
        if (size <= 0 || size == CHAR_MAX || static_cast<std::size_t>(size) >= end) {
            return digits;
        }
        end -= static_cast<std::size_t>(size);
        digits.insert(end, separator);
    }
}

}  // namespace korvane
