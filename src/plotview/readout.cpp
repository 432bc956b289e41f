#include "plotview/readout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "plotview/axis_ticks.h"
#include "plotview/measurement_table.h"
#include "plotview/series_list.h"
#include "plotview/series_value.h"
#include "shared/engineering_text.h"

namespace korvane::plotview {

namespace {

using Row = std::vector<std::string>;

// Characters as a monospaced font shows them: UTF-8 continuation bytes take no room.
std::size_t shownLength(const std::string& text) {
    // The two top bits of a continuation byte are 10. The delta sign is the bytes CE 94, of which
    // only CE is counted, so it is one character wide.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

std::string columns(const std::vector<Row>& rows) {
    std::vector<std::size_t> widths;
    for (const Row& row : rows) {
        // Grows to the longest row so far; shorter rows simply leave the later widths alone.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], shownLength(row[c]));
        }
    }
    std::string text;
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) {
                // Padding to the column's width plus a gap of three: beside "v(out)", the cell
                // "time" gets 6 - 4 + 3 = 5 spaces. std::setw would not do, as it counts bytes.
                line += std::string(widths[c] - shownLength(row[c]) + 3, ' ');
            }
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

std::string exact(double value, const std::string& unit) {
    return exactEngineeringText(value, unit);
}

// Where a cursor reads the series: against the scale at its x (typed, or its sample's), which
// every series is read at alike; against another vector on its own sample.
struct Place {
    std::size_t point = 0;
    bool onScale = true;
    double x = 0;
};

// One series of a vector: the plot's own, or one of a plot drawn beside it, and the step the
// cursor reads it in.
struct Series {
    const PlotData* data = nullptr;
    std::size_t vector = 0;
};

// The sample of a step standing exactly at x, if one does.
std::optional<std::size_t> sampleExactlyAt(const PlotData& data, std::size_t step, double x) {
    const std::size_t point = data.pointAtOrAfter(x, step);
    if (point < data.stepPoints(step).second && data.scaleAt(point) == x) {
        return point;
    }
    return std::nullopt;
}

// What the series shows at a place, in each of its forms (a value, or dB and degrees); none
// where the place lies outside the series.
std::vector<std::optional<ValueAt>> numbersAt(Series series, std::size_t step, Place place) {
    const PlotData& data = *series.data;
    std::vector<std::optional<ValueAt>> numbers;
    for (const Shown shown : data.shownForms(series.vector)) {
        if (place.onScale) {
            numbers.push_back(seriesValueAt(data, series.vector, shown, step, place.x));
        } else {
            numbers.push_back(ValueAt{data.value(series.vector, shown, place.point), false});
        }
    }
    return numbers;
}

std::vector<std::string> unitsOf(const PlotData& data, std::size_t vector) {
    if (data.shownForms(vector).size() > 1) {
        return {std::string(kDecibel), std::string(kDegree)};
    }
    return {unitOf(data.vectors()[vector])};
}

std::string numberText(const std::optional<double>& value, const std::string& unit) {
    return value ? exact(*value, unit) : std::string("\u2013");
}

// What a series reads at a place: its value, or dB and degrees with re and im beside (on a
// sample), marked where it lies between samples; "–" outside it.
std::string valueAt(Series series, std::size_t step, Place place) {
    const PlotData& data = *series.data;
    const std::vector<std::optional<ValueAt>> numbers = numbersAt(series, step, place);
    if (std::none_of(numbers.begin(), numbers.end(), [](const auto& n) { return n.has_value(); })) {
        return "\u2013";
    }
    const std::vector<std::string> units = unitsOf(data, series.vector);
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::optional<double> value =
            numbers[i] ? std::optional<double>(numbers[i]->value) : std::nullopt;
        text += (i == 0 ? "" : ", ") + numberText(value, units[i]);
    }
    const bool interpolated = std::any_of(numbers.begin(), numbers.end(),
                                          [](const auto& n) { return n && n->interpolated; });
    if (data.shownForms(series.vector).size() > 1 && !interpolated) {
        const std::optional<std::size_t> point =
            place.onScale ? sampleExactlyAt(data, step, place.x) : place.point;
        if (point) {
            const std::string unit = unitOf(data.vectors()[series.vector]);
            text += " (re " + exact(data.realAt(series.vector, *point), unit) + ", im " +
                    exact(data.imaginaryAt(series.vector, *point), unit) + ")";
        }
    }
    if (interpolated) {
        text += " (interpolated)";
    }
    return text;
}

std::string differenceAt(Series series, std::size_t stepA, Place a, std::size_t stepB, Place b) {
    const std::vector<std::optional<ValueAt>> atA = numbersAt(series, stepA, a);
    const std::vector<std::optional<ValueAt>> atB = numbersAt(series, stepB, b);
    const std::vector<std::string> units = unitsOf(*series.data, series.vector);
    std::string text = "\u0394 ";
    for (std::size_t i = 0; i < atA.size(); ++i) {
        const std::optional<double> difference =
            atA[i] && atB[i] ? std::optional<double>(atB[i]->value - atA[i]->value) : std::nullopt;
        text += (i == 0 ? "" : ", ") + numberText(difference, units[i]);
    }
    return text;
}

// The series' line: its name, its value at A and, with B, at B and the difference.
Row seriesRow(const std::string& name, Series series, const std::array<std::size_t, 2>& steps,
              Place a, const std::optional<Place>& b) {
    Row row{name, "A " + valueAt(series, steps[0], a)};
    if (b) {
        row.push_back("B " + valueAt(series, steps[1], *b));
        row.push_back(differenceAt(series, steps[0], a, steps[1], *b));
    }
    return row;
}

std::string stepText(const PlotData& data, std::size_t point) {
    if (data.steps() < 2) {
        return {};
    }
    // Steps count from 0 inside and from 1 in the text: index 1 of three steps reads "step 2 of
    // 3".
    return " (step " + std::to_string(data.stepOf(point) + 1) + " of " +
           std::to_string(data.steps()) + ")";
}

}  // namespace

std::string readoutText(const PlotData& data, const PlotView& view) {
    if (!view.cursor()) {
        return {};
    }
    const std::size_t a = *view.cursor();
    const std::optional<std::size_t> b = view.secondCursor();
    const auto place = [&](std::size_t point, std::optional<double> x) {
        return Place{point, view.xIsScale(), view.xIsScale() && x ? *x : 0.0};
    };
    const Place placeA = place(a, view.cursorX());
    const std::optional<Place> placeB =
        b ? std::optional<Place>(place(*b, view.secondCursorX())) : std::nullopt;
    std::vector<Row> rows;
    // The x axis's line: the scale, or the vector on x and then the scale.
    const auto axisRow = [&](const std::string& name, const std::string& unit, auto xAt) {
        // Against the scale the cursor stands at its x, typed between samples or not.
        const auto xOf = [&](const Place& place) {
            return place.onScale ? place.x : xAt(place.point);
        };
        Row row{name, "A " + exact(xOf(placeA), unit) + stepText(data, a)};
        if (placeB) {
            const double dx = xOf(*placeB) - xOf(placeA);
            row.push_back("B " + exact(xOf(*placeB), unit) + stepText(data, *b));
            row.push_back("\u0394 " + exact(dx, unit));
            if (dx != 0.0) {
                row.push_back("1/\u0394 " + exact(1.0 / dx, inverseUnit(unit)));
            }
        }
        rows.push_back(std::move(row));
    };
    if (const auto& x = view.xVector()) {
        const PlotVector& v = data.vectors()[*x];
        axisRow(v.name, unitOf(v), [&data, &x](std::size_t p) { return data.realAt(*x, p); });
    }
    axisRow(data.scaleName(), unitOfType(data.scaleType()),
            [&data](std::size_t p) { return data.scaleAt(p); });
    // Each cursor reads the plot in its own step, and a plot beside in the same step (or its
    // last).
    const auto stepsIn = [&](const PlotData& of) {
        const std::size_t last = of.steps() - 1;
        return std::array<std::size_t, 2>{std::min(data.stepOf(a), last),
                                          std::min(data.stepOf(b.value_or(a)), last)};
    };
    // One line per vector drawn in each of its sources, in the order of the series; the line
    // reads every form of the vector, so it bears the vector's name, and the x line names the
    // step.
    std::vector<std::pair<const PlotData*, std::size_t>> done;
    for (const DrawnSeries& series : seriesDrawn(data, view)) {
        if (series.step != 0 ||
            (series.overlay && (!view.xIsScale() || series.data->points() == 0))) {
            continue;
        }
        const std::pair<const PlotData*, std::size_t> key{series.data, series.vector};
        if (std::find(done.begin(), done.end(), key) != done.end()) {
            continue;
        }
        done.push_back(key);
        const std::string name = seriesName(series.data->vectors()[series.vector].name,
                                            series.sourceLabel, std::nullopt, series.steps);
        rows.push_back(
            seriesRow(name, {series.data, series.vector}, stepsIn(*series.data), placeA, placeB));
    }
    return columns(rows);
}

}  // namespace korvane::plotview
