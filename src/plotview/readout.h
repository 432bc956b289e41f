#pragma once

#include <string>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

namespace korvane::plotview {

// The text under the chart, one line for the x axis and one for each vector drawn: its value
// at the cursor (A) and, with a second cursor, at that one (B) and the difference, aligned in
// columns. Values are exact in engineering form ("1.8736750587792464 ms"); a complex vector
// reads in dB and degrees with its real and imaginary part beside; the x line names the step
// of a sweep. Each earlier run drawn beside the plot has a line under the vector's, its sample
// nearest to the cursor's x. Empty without a cursor.
std::string readoutText(const PlotData& data, const PlotView& view);

}  // namespace korvane::plotview
