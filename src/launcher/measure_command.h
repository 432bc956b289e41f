#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::launcher {

// `korvane --measure DECK`: the deck's batch run without a window, writing NAME.out, NAME.log
// and NAME.meas.tsv beside it as "Start batch" does, and its measurements as the table's lines
// on standard output.
inline constexpr const char* kMeasureOption = "--measure";

inline constexpr int kMeasuredAll = 0;
inline constexpr int kMeasureRunFailed = 1;
inline constexpr int kMeasureUsage = 2;
inline constexpr int kMeasurementFailed = 3;

// The deck the command line asks to measure: nothing when it has no --measure before "--";
// otherwise the operands joined with blanks, as the launcher joins them, empty when none.
std::optional<std::string> measuredDeck(const std::vector<std::string>& arguments);

// Runs `simulator` (the adapter) on `deck` and waits for it; what ngspice prints goes to
// `errors`, the table to `out`. Returns one of the statuses above.
int measureDeck(const std::string& deck, const std::string& simulator, std::ostream& out,
                std::ostream& errors);

}  // namespace korvane::launcher
