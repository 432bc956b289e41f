#pragma once

#include <optional>
#include <string>
#include <utility>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

namespace korvane::plotview {

// The scale, the vector on x and the vectors drawn, a line per point whose x lies in `range`
// (every point without one), comma-separated with a header line of names, every value in its
// shortest exact form; a complex vector as NAME re, NAME im. What --csv writes, and what
// Ctrl+Shift+C in the chart copies.
std::string csvOfRange(const PlotData& data, const PlotView& view,
                       const std::optional<std::pair<double, double>>& range);

}  // namespace korvane::plotview
