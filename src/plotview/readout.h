#pragma once

#include <string>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

namespace korvane::plotview {

// The text under the chart, one line for the x axis and one for each vector drawn: its value
// at the cursor (A) and, with a second cursor, at that one (B) and the difference, aligned in
// columns. Values are exact in engineering form ("1.8736750587792464 ms"); a complex vector
// reads in dB and degrees with its real and imaginary part beside; the x line names the step
// of a sweep. Each run, file or plot drawn beside has a line under the vector's. Against the
// scale every line reads its series at the cursor's x in the cursor's step (or the series' last),
// as the measurement table reads it "at A": the sample there, or "(interpolated)" between two,
// "–" outside the series. Empty without a cursor.
std::string readoutText(const PlotData& data, const PlotView& view);

}  // namespace korvane::plotview
