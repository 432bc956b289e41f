#pragma once

#include <string>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

namespace korvane::plotview {

// The line under the chart: the scale value and each vector's value at the cursor exactly as
// stored (shortest form, a complex value as "real,imaginary"), then with a second cursor
// Δx, each Δy (of what the first pane shows) and 1/Δx. Empty without a cursor.
std::string readoutText(const PlotData& data, const PlotView& view);

}  // namespace korvane::plotview
