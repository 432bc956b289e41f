#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plotview/plot_data.h"
#include "rawfile/plot.h"

namespace korvane::plotview {

// From this many points on, a binary plot is read in ranges at the same time.
constexpr std::uint64_t kRangeReadPoints = 65536;

// The threads a read takes: one per processor, at most four (more only wait on memory).
unsigned readingThreads();

// Reads the chosen variables of `plot` (indexes into its variables, the scale first) into
// `data`, which holds a vector for each chosen variable after the scale and no points yet, and
// summarises them. A large binary plot is read in `threads` ranges at once, each through its
// own open file; anything else in one pass. `pointsRead` follows the points read so far.
// Once `stop` is set the read ends soon, `data` then holding the points from the first up to
// the first one not read. A read error is thrown after every range has ended.
void readPlotData(const std::string& path, const rawfile::Plot& plot,
                  const std::vector<std::size_t>& chosen, PlotData& data, unsigned threads,
                  std::atomic<std::uint64_t>& pointsRead, const std::atomic<bool>* stop = nullptr);

// Whether `vectors` vectors of `plot` and their summaries fit in what is left of the memory
// budget, so that a read holds them in memory.
bool fitsInMemory(const rawfile::Plot& plot, std::size_t vectors);

// Keeps a plot that grows (a run still writing it) within the memory budget: its share grows
// while there is room; once there is none, it goes on read from its file. False when it was
// already read from there or still fits.
bool keepWithinBudget(PlotData& data, const std::string& path, const rawfile::Plot& plot,
                      const std::vector<std::size_t>& chosen);

}  // namespace korvane::plotview
