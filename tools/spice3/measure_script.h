#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/deck_measurements.h"

namespace korvane::spice3 {

// ngspice drops a deck's `.meas` lines when it streams a rawfile in batch mode. The adapter has
// it measure the rawfile afterwards instead: a small deck whose control block loads the file
// and gives each measurement as a `meas` command on the plot of its analysis. The rest of the
// deck-mode rules are kept: PARAM lines come after all others, so that they see every result,
// and the deck's `.param` values are known by their names.

// What the script needs to know of one plot of the rawfile.
struct RawfilePlot {
    std::string plotName;              // its "Plotname:"
    std::vector<std::string> vectors;  // the names of its vectors
};

// The control script and how to read what ngspice prints for it.
struct MeasureScript {
    std::string text;
    // Measurements that cannot be asked for, by their index, with the reason.
    std::vector<std::pair<std::size_t, std::string>> unasked;
};

// The plot (an index into `plots`, the rawfile's in file order) each measurement goes to: the
// last of its analysis that holds a vector it names, else the last of its analysis; nothing
// when the file holds none of its analysis.
std::vector<std::optional<std::size_t>> measuredPlots(const DeckMeasurements& deck,
                                                      const std::vector<RawfilePlot>& plots);

// A file ngspice loads, by a path of one word that it takes as it is, and its plots in order.
struct LoadedRawfile {
    std::string path;
    std::vector<RawfilePlot> plots;
};

// The names ngspice gives the plots of the files as it loads them in turn: "tran1", "sp2", ...
std::vector<std::string> loadedPlotNames(const std::vector<LoadedRawfile>& files);

// The script that loads `files` in turn and measures on their plots.
MeasureScript measureScript(const DeckMeasurements& deck, const std::vector<LoadedRawfile>& files);

// What ngspice printed for the script: the result or the reason of each measurement, and the
// text from the first measurement on without the adapter's own marks, for the listing.
struct MeasureOutput {
    std::vector<MeasurementResult> results;
    std::string listing;
};
MeasureOutput readMeasureOutput(const DeckMeasurements& deck, const MeasureScript& script,
                                std::string_view output);

}  // namespace korvane::spice3
