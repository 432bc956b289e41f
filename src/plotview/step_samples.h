#pragma once

#include <cstddef>
#include <optional>
#include <utility>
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
    // A plot read from its file spans more samples there than are copied: none are given.
    bool tooLong = false;
    Samples samples() const { return stored ? *stored : Samples{x, y}; }
};

// The most samples copied from a plot read from its file: 16 MiB of x and y, read again at
// each step of a cursor, mostly from the pages kept.
constexpr std::size_t kMostCopiedSamples = std::size_t{1} << 20;

// The most samples of one step a measurement copies from `data`: no limit when it is held in
// memory. From its file at most kMostCopiedSamples, and no more than half its kept pages
// hold: every trace of the table copies the span again, and all but the first must find its
// pages still kept rather than read the file again.
std::size_t mostCopiedSamples(const PlotData& data);

StepSamples stepSamples(const PlotData& data, std::size_t vector, Shown shown, std::size_t step,
                        double low, double high);

// The points of one step whose x lies within [low, high].
std::pair<std::size_t, std::size_t> pointsWithin(const PlotData& data, std::size_t step, double low,
                                                 double high);

}  // namespace korvane::plotview
