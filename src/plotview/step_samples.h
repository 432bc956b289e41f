#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "plotview/measurements.h"
#include "plotview/plot_data.h"

namespace korvane::plotview {

// One step's samples of what a trace shows, around [low, high]: those within, and the nearest
// one on either side to interpolate with; rising in x, none of them NaN. The stored samples
// themselves where they need no copy (a real plot rising, no NaN among them).
struct StepSamples {
    std::vector<double> x;
    std::vector<double> y;
    std::optional<Samples> stored;
    Samples samples() const { return stored ? *stored : Samples{x, y}; }
};

StepSamples stepSamples(const PlotData& data, std::size_t vector, Shown shown, std::size_t step,
                        double low, double high);

}  // namespace korvane::plotview
