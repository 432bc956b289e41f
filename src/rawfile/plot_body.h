#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "rawfile/byte_file.h"
#include "rawfile/plot.h"

// What the readers of a plot's data share, inside the rawfile library: where the data ends,
// the stop flag, and the start of their messages.
namespace korvane::rawfile {

inline constexpr std::uint64_t kNoNextPlot = std::numeric_limits<std::uint64_t>::max();

// How far a plot's data goes in the file as it is now.
struct DataEnd {
    std::uint64_t complete = 0;        // complete points
    std::uint64_t dataEnd = 0;         // first byte after the last of them
    std::uint64_t next = kNoNextPlot;  // where the next plot begins, if it does
};

inline bool stopped(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// "FILE: plot 2: ", which a message about the plot begins with.
std::string where(const ByteFile& file, const Plot& plot);

// Throws RawfileError when any of the chosen variables is not the plot's.
void checkVariables(const ByteFile& file, const Plot& plot,
                    const std::vector<std::size_t>& variables);

}  // namespace korvane::rawfile
