#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plotview/units.h"  // the units the axes are labelled in

namespace korvane::plotview {

struct Tick {
    double value = 0;
    std::string label;  // engineering notation; empty for a tick drawn without a label
};

// Ticks at round steps (1, 2 or 5 times a power of ten) between `low` and `high`, about
// `wanted` of them, labelled with just enough digits to tell them apart.
std::vector<Tick> linearTicks(double low, double high, int wanted);

// How a y tick's label sits on its tick (11 pixel digits): its baseline this far below the
// tick, its top the height above the baseline.
inline constexpr double kTickLabelBaseline = 4;
inline constexpr double kTickLabelHeight = 13;

// Ticks of a y axis `pixels` high from `low` at its foot to `high` at its head: about one per
// 40 pixels at round steps, and at least three labelled however short the axis, as long as
// three labels fit (3 * kTickLabelHeight plus the baseline). No label overlaps another, and
// each lies wholly within the axis' height. Ordered from `low` up.
std::vector<Tick> paneTicks(double low, double high, double pixels);

// Ticks of a logarithmic axis from `low` to `high` (both above 0): every decade labelled, the
// 2..9 between unlabelled; when the range spans less than a decade, linear ticks instead.
std::vector<Tick> logTicks(double low, double high, int wanted);

}  // namespace korvane::plotview
