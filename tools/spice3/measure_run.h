#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ngspice_rawfile.h"
#include "shared/deck_measurements.h"

namespace korvane::spice3 {

// The files a batch command line names: the deck (its first word that is no option nor an
// option's value), the rawfile after -r and the listing after -o, each empty when not given.
struct BatchFiles {
    std::string deck;
    std::string rawfile;
    std::string log;
};
BatchFiles batchFiles(const std::vector<std::string>& arguments);

// A batch run that streams a rawfile loses the deck's `.meas` lines in ngspice. When the deck
// has any, ngspice runs as a child here, and once it has written the rawfile a second ngspice
// measures that file: its output goes to the end of the listing, the results to the table
// beside the rawfile (shared/deck_measurements.h). Nothing when the deck has no `.meas` line
// or the command line names no rawfile: the caller then hands the run to ngspice as it is.
// Otherwise ngspice's exit status of the simulation.
std::optional<int> runWithMeasurements(const std::string& ngspice,
                                       const std::vector<std::string>& arguments,
                                       std::uint64_t wholeFileLimit = kWholePlotLimit);

// The measurements of `deck` made by ngspice (its full path) on `rawfile`, in the deck's order;
// what ngspice printed for them goes to `listing` when given. A rawfile whose data takes more
// than `wholeFileLimit` bytes in ngspice's binary form goes to ngspice as the plots measured,
// with only the scale and the vectors their lines name, so that ngspice does not load it whole.
std::vector<MeasurementResult> measureRawfile(const std::string& ngspice,
                                              const DeckMeasurements& deck,
                                              const std::string& rawfile, std::string* listing,
                                              std::uint64_t wholeFileLimit = kWholePlotLimit);

// The table of an earlier run is removed before each batch run with a rawfile, so that a run
// that fails or has no measurements leaves none behind that belongs to another.
void removeMeasurementTable(const BatchFiles& files);

}  // namespace korvane::spice3
