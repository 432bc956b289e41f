#pragma once

#include <cstddef>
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

// `plots` are the rawfile's plots in file order; `rawfile` the path the script loads, one word
// that ngspice takes as it is. A measurement goes to the last plot of its analysis that holds a
// vector it names, else to the last plot of its analysis.
MeasureScript measureScript(const DeckMeasurements& deck, const std::vector<RawfilePlot>& plots,
                            std::string_view rawfile);

// What ngspice printed for the script: the result or the reason of each measurement, and the
// text from the first measurement on without the adapter's own marks, for the listing.
struct MeasureOutput {
    std::vector<MeasurementResult> results;
    std::string listing;
};
MeasureOutput readMeasureOutput(const DeckMeasurements& deck, const MeasureScript& script,
                                std::string_view output);

}  // namespace korvane::spice3
