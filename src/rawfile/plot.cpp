/*
 * Works out the bytes of a point, the wording of a plot's point count and the place of a named
 * variable from the fields of a plot.
 */
#include "rawfile/plot.h"

#include "shared/engineering_text.h"

#include <algorithm>

namespace korvane::rawfile {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::uint64_t Plot::pointBytes() const {
    std::uint64_t bytes = 0;
    // An 8-byte scale followed by two 4-byte floats gives 16.
    for (const unsigned size : valueBytes) {
        bytes += size;
    }
    return bytes;
}

std::string Plot::pointsText() const {
    if (declaredPoints == 0 && completePoints > 0) {
        return "holds " + groupedCount(completePoints) + " points, its point count not final yet";
    }
    return "holds " + groupedCount(completePoints) + " of " + groupedCount(declaredPoints) +
           " points";
}

std::size_t Plot::find(std::string_view name) const {
    const auto match = std::find_if(variables.begin(), variables.end(), [&](const Variable& v) {
        // Sizes are compared first because std::equal reads as many chars from name as the
        // variable's name has; of two equal names the first wins.
        return v.name.size() == name.size() &&
               std::equal(v.name.begin(), v.name.end(), name.begin(),
                          [](char a, char b) { return lower(a) == lower(b); });
    });
    return static_cast<std::size_t>(match - variables.begin());
}

}  // namespace korvane::rawfile
