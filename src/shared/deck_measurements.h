#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The `.meas` (`.measure`) lines of a SPICE deck and the results they give: plain rules shared
// by the simulator adapter, which has ngspice measure, and the launcher, which shows them.
namespace korvane {

// One `.meas` line of the deck, continuation lines joined.
struct DeckMeasurement {
    std::string analysis;   // lowercase: "tran", "ac", "dc", "noise", ...
    std::string name;       // lowercase, as ngspice keeps it
    std::string kind;       // lowercase word after the name: "avg", "when", "trig", "param", ...
    std::string arguments;  // everything after the analysis, as written: "vavg AVG v(out) ..."
    std::size_t line = 0;   // the deck's line (from 1) that it starts on
    bool operator==(const DeckMeasurement&) const = default;
};

// What of a deck its measurements need: the measurements in deck order and the top-level
// `.param` and `.func` lines (joined) that their values may name.
struct DeckMeasurements {
    std::vector<DeckMeasurement> measurements;
    std::vector<std::string> parameterLines;
    // The names the `.param` lines define, lowercase, in order.
    std::vector<std::string> parameterNames;
};

// The deck's first line is its title; comment lines (`*`), inline comments (`;`, ` $`),
// `.control` blocks and `.subckt` bodies are passed over, reading stops at `.end`.
DeckMeasurements readDeckMeasurements(std::string_view deck);

// Whether the deck holds a `.meas` line at all: a quick look that never misses one that
// readDeckMeasurements finds.
bool mentionsMeasurements(std::string_view deck);

// The names a `.param` line's text (after ".param") assigns, lowercase: "a=1 b = {a*2}" gives
// a and b.
std::vector<std::string> assignedNames(std::string_view text);

// The analysis of a rawfile's plot as ngspice names its plots once loaded ("tran" for
// "Transient Analysis", "ac", "dc", "noise", "op", "sp"); empty for one it does not name so.
std::string plotAnalysis(std::string_view plotName);

// The result of one measurement.
struct MeasurementResult {
    std::string name;
    std::optional<double> value;  // nothing when it failed
    std::string analysis;
    std::string failure;  // ngspice's reason when it failed
    bool operator==(const MeasurementResult&) const = default;
};

// The results as a table of tab-separated lines: name, value with every digit (the shortest
// text that reads back to the same number; empty when it failed), analysis, the reason for a
// failure (empty when none). Tabs and line ends inside a text become blanks.
std::string measurementTable(const std::vector<MeasurementResult>& results);
// The table read back; lines that are not four fields are passed over.
std::vector<MeasurementResult> readMeasurementTable(std::string_view table);

// The file of a rawfile's measurements: its path without the extension, then ".meas.tsv"
// ("/work/amp.out" gives "/work/amp.meas.tsv").
std::string measurementTablePath(std::string_view rawfile);

}  // namespace korvane
