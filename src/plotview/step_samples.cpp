/*
 * Picks the samples of one step that a measurement over an x range needs, with a neighbour on
 * either side. It works in file order, where x may fall, and gives the result rising. stepSamples
 * finds the index span, refuses it if mostCopiedSamples is exceeded, then either points at the
 * stored arrays or copies without NaN.
 */
#include "plotview/step_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::plotview {

std::size_t mostCopiedSamples(const PlotData& data) {
    if (data.inMemory()) {
        return std::numeric_limits<std::size_t>::max();
    }
    return std::min(kMostCopiedSamples, data.file()->pointsKept() / 2);
}

StepSamples stepSamples(const PlotData& data, std::size_t vector, Shown shown, std::size_t step,
                        double low, double high) {
    StepSamples out;
    const auto [first, last] = data.stepPoints(step);
    const auto usable = [&](std::size_t p) {
        return !std::isnan(data.scaleAt(p)) && !std::isnan(data.value(vector, shown, p));
    };
    const bool falling = data.descending();
    // In file order the span starts at its near end and stops past its far end.
    const double nearEnd = falling ? high : low;
    const double farEnd = falling ? low : high;
    const auto beyondFar = [&](double x) { return falling ? x < farEnd : x > farEnd; };
    // Steps back to the nearest usable sample before the span, or to the step's first point if
    // there is none. With x = 0…5 and [1.5, 3.5], a start at x = 2 moves back to 1.
    std::size_t from = data.pointAtOrAfter(nearEnd, step);
    while (from > first) {
        --from;
        if (usable(from)) {
            break;
        }
    }
    // The max keeps `to - from` from wrapping below zero.
    std::size_t to = std::max(from, data.pointAtOrAfter(farEnd, step));
    if (to - from > mostCopiedSamples(data)) {
        out.tooLong = true;
        return out;
    }
    // Takes in samples up to and including the first usable one past the far end; NaN samples do
    // not end the walk.
    while (to < last) {
        const bool past = usable(to) && beyondFar(data.scaleAt(to));
        ++to;
        if (past) {
            break;
        }
    }
    if (data.inMemory() && !falling && !data.complex() && shown == Shown::Value) {
        const double* xs = data.scale().data() + from;
        const double* ys = data.vectors()[vector].real.data() + from;
        const std::size_t count = to - from;
        bool anyNaN = false;
        for (std::size_t i = 0; i < count; ++i) {
            anyNaN |= std::isnan(xs[i]) || std::isnan(ys[i]);
        }
        if (!anyNaN) {
            // Points into the arrays of `data`, so it is valid only while those stay unchanged.
            out.stored = Samples{{xs, count}, {ys, count}};
            return out;
        }
    }
    for (std::size_t p = from; p < to; ++p) {
        if (usable(p)) {
            out.x.push_back(data.scaleAt(p));
            out.y.push_back(data.value(vector, shown, p));
        }
    }
    if (falling) {
        std::reverse(out.x.begin(), out.x.end());
        std::reverse(out.y.begin(), out.y.end());
    }
    return out;
}

// The pair is half-open. nextafter moves the end just past the far limit, so a point lying exactly
// on it is counted.
std::pair<std::size_t, std::size_t> pointsWithin(const PlotData& data, std::size_t step, double low,
                                                 double high) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (data.descending()) {
        return {data.pointAtOrAfter(high, step),
                data.pointAtOrAfter(std::nextafter(low, -kInfinity), step)};
    }
    return {data.pointAtOrAfter(low, step),
            data.pointAtOrAfter(std::nextafter(high, kInfinity), step)};
}

}  // namespace korvane::plotview
