#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace korvane::plotview {

// The figures a trace gives between two cursors, computed as the simulator's own `meas`
// computes them, so that a deck's measurements and the window's read the same numbers.

// Two doubles at most `ulps` representable doubles apart (the same sign and size), as the
// simulator tells equal steps of its scale from unequal ones.
bool almostEqualUlps(double a, double b, std::int64_t ulps);

// A trace's samples of one step against a rising x, no sample NaN.
struct Samples {
    std::span<const double> x;
    std::span<const double> y;
};

// The trace's value at one x: the sample there, or the straight line between the two samples
// around it.
struct ValueAt {
    double value = 0;
    bool interpolated = false;
};
std::optional<ValueAt> valueAt(Samples samples, double x);

// What a trace does over [from, to] (from <= to); none where there is nothing to tell.
// Minimum, maximum and peak to peak take the samples within [from, to]; the average is the
// trapezoid integral over those samples divided by the span from the first to the last of
// them; integral and RMS take the trace at from and to (interpolated) and integrate by
// Simpson's 3/8 and 1/3 rules over runs of equal steps, by the trapezoid elsewhere.
// Crossings are of the level half way between minimum and maximum, the first rising and the
// first falling one; rise and fall time from 10 % to 90 % of the swing on the first edge;
// the frequency from the mean period between rising crossings of the half-way level.
struct SpanFigures {
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> peakToPeak;
    std::optional<double> average;
    std::optional<double> rms;
    std::optional<double> integral;
    std::optional<double> rise50;
    std::optional<double> fall50;
    std::optional<double> riseTime;
    std::optional<double> fallTime;
    std::optional<double> frequency;
};
SpanFigures measureSpan(Samples samples, double from, double to);

// The x where the trace first crosses `level` going up (rising) or down within [from, to],
// between the samples around it, as a `WHEN y=level RISE=1` (or FALL=1) finds it.
std::optional<double> firstCrossing(Samples samples, double level, bool rising, double from,
                                    double to);

}  // namespace korvane::plotview
