/*
 * Turns a double into text through the shared shortestNumberText(), and a byte count into a size
 * in binary units.
 */
#include "plotview/number_text.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "shared/number_reader.h"

namespace korvane::plotview {

std::string shortestText(double value) {
    return shortestNumberText(value);
}

std::string byteSizeText(std::uint64_t bytes) {
    static constexpr std::array<const char*, 5> kUnits = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    double size = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Stops at PiB, so larger counts just grow in that unit; 1536 bytes need no turn and give "1.5
    // KiB".
    while (size >= 1024.0 && unit + 1 < kUnits.size()) {
        size /= 1024.0;
        ++unit;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f %s", size, kUnits[unit]);
    return text.data();
}

}  // namespace korvane::plotview
