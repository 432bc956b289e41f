/*
 * Works out a plot's size per point, its progress in words and the position of a named variable,
 * all from fields that the header and data readers filled in.
 */
#include "rawfile/plot.h"

#include "rawfile/vector_name.h"
#include "shared/engineering_text.h"

#include <algorithm>

namespace korvane::rawfile {

// A scale of 8 bytes and two variables of 4 make 16 bytes a point.
std::uint64_t Plot::pointBytes() const {
    std::uint64_t bytes = 0;
    for (const unsigned size : valueBytes) {
        bytes += size;
    }
    return bytes;
}

std::string Plot::pointsText() const {
    // A count not final with no points yet takes the wording below, with zero for both numbers.
    if (countNotFinal() && completePoints > 0) {
        return "holds " + groupedCount(completePoints) + " points, its point count not final yet";
    }
    return "holds " + groupedCount(completePoints) + " of " + groupedCount(declaredPoints) +
           " points";
}

std::size_t Plot::find(std::string_view name) const {
    // The matcher sees names through the callback, so none are copied; no match becomes
    // variables.size(), which callers must test before indexing.
    return matchVectorName(name, variables.size(),
                           [&](std::size_t k) -> std::string_view { return variables[k].name; })
        .value_or(variables.size());
}

}  // namespace korvane::rawfile
