#pragma once

#include <cstddef>
#include <optional>

#include "plotview/measurements.h"
#include "plotview/plot_data.h"

namespace korvane::plotview {

// What a series shows of a vector at x in one step of `data`, against the scale: the sample
// there, or the straight line between the two samples around it (marked interpolated); none
// outside the step's samples. The readout and the measurement table both read a series here,
// so that every number they show at a cursor is the same.
std::optional<ValueAt> seriesValueAt(const PlotData& data, std::size_t vector, Shown shown,
                                     std::size_t step, double x);

}  // namespace korvane::plotview
