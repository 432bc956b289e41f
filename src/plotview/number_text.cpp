#include "plotview/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvane::plotview {

std::string shortestText(double value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

std::string engineeringText(double value, int digits) {
    if (value == 0.0 || !std::isfinite(value)) {
        return value == 0.0 ? "0" : shortestText(value);
    }
    static constexpr std::array<const char*, 17> kPrefixes = {
        "y", "z", "a", "f", "p", "n", "u", "m", "", "k", "M", "G", "T", "P", "E", "Z", "Y"};
    constexpr int kUnitPrefix = 8;
    // Rounding to the digits first, so that 999.96 becomes "1k" and not "1000".
    std::array<char, 40> rounded{};
    std::snprintf(rounded.data(), rounded.size(), "%.*e", digits - 1, value);
    const double shown = std::strtod(rounded.data(), nullptr);
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(shown))));
    int group = exponent >= 0 ? exponent / 3 : -((-exponent + 2) / 3);
    if (group < -kUnitPrefix || group > kUnitPrefix) {
        std::array<char, 40> text{};
        std::snprintf(text.data(), text.size(), "%.*g", digits, value);
        return text.data();
    }
    const double mantissa = shown / std::pow(10.0, 3 * group);
    const int integerDigits = std::max(1, exponent - 3 * group + 1);
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%.*f", std::max(0, digits - integerDigits), mantissa);
    std::string out = text.data();
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') {
            out.pop_back();
        }
        if (out.back() == '.') {
            out.pop_back();
        }
    }
    return out + kPrefixes[static_cast<std::size_t>(group + kUnitPrefix)];
}

std::string groupedCount(std::uint64_t count) {
    std::string digits = std::to_string(count);
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

std::string byteSizeText(std::uint64_t bytes) {
    static constexpr std::array<const char*, 5> kUnits = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    double size = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (size >= 1024.0 && unit + 1 < kUnits.size()) {
        size /= 1024.0;
        ++unit;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f %s", size, kUnits[unit]);
    return text.data();
}

}  // namespace korvane::plotview
