#pragma once

#include <string>
#include <vector>

#include "rawfile/plot.h"
#include "shared/deck_measurements.h"

// What the launcher shows of a run's `.meas` results: plain rules, no widgets.
namespace korvane::launcher {

struct MeasurementRow {
    std::string name;
    // Every digit in engineering form with the unit where the vector's type gives one
    // ("1.587781 kHz"); empty for a failed measurement.
    std::string value;
    std::string analysis;
    std::string failure;  // ngspice's reason; empty when it gave a value
    bool operator==(const MeasurementRow&) const = default;
};

// The unit of a measurement's value: the scale's for a time or frequency it finds (WHEN,
// TRIG ... TARG, MAX_AT), the measured vector's for a value of it (FIND, AVG, MAX, PP, RMS),
// none for the others (INTEG, PARAM). `plots` are the rawfile's; the measurement's is the last
// of its analysis.
std::string measurementUnit(const DeckMeasurement& measurement,
                            const std::vector<rawfile::Plot>& plots);

// The rows of the results, each with its deck line's unit where the deck names it.
std::vector<MeasurementRow> measurementRows(const std::vector<MeasurementResult>& results,
                                            const DeckMeasurements& deck,
                                            const std::vector<rawfile::Plot>& plots);

// The rows of a batch run that wrote the listing `log`: its table and rawfile stand beside it
// under the same name (NAME.meas.tsv, NAME.out). Reads the files; nothing without a table.
std::vector<MeasurementRow> readRunMeasurements(const std::string& deck, const std::string& log);

// The rows as lines of tab-separated fields, for the clipboard: name, value, analysis and the
// reason of a failure.
std::string measurementRowsText(const std::vector<MeasurementRow>& rows);

}  // namespace korvane::launcher
