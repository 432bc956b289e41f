#include "plotview/readout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "plotview/axis_ticks.h"
#include "plotview/measurement_table.h"
#include "shared/engineering_text.h"

namespace korvane::plotview {

namespace {

using Row = std::vector<std::string>;

// Characters as a monospaced font shows them: UTF-8 continuation bytes take no room.
std::size_t shownLength(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

std::string columns(const std::vector<Row>& rows) {
    std::vector<std::size_t> widths;
    for (const Row& row : rows) {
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

// Where a cursor reads the vectors: on its sample, or typed at an x between samples.
struct Place {
    std::size_t point = 0;
    bool typed = false;  // at `x`, else on the sample
    double x = 0;
};

// What the vector shows at a place: its value, or its dB and degrees; between samples on the
// line between the two around it.
std::vector<ValueAt> numbersAt(const PlotData& data, std::size_t vector, Place place) {
    std::vector<ValueAt> numbers;
    for (const Shown shown : data.shownForms(vector)) {
        if (place.typed) {
            const auto at = traceValueAt(data, vector, shown, data.stepOf(place.point), place.x);
            numbers.push_back(at.value_or(ValueAt{std::nan(""), false}));
        } else {
            numbers.push_back({data.value(vector, shown, place.point), false});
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

// What a vector reads at a place: its value, or dB and degrees with re and im beside (on a
// sample), marked where it lies between samples.
std::string valueAt(const PlotData& data, std::size_t vector, Place place) {
    const std::vector<ValueAt> numbers = numbersAt(data, vector, place);
    const std::vector<std::string> units = unitsOf(data, vector);
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        text += (i == 0 ? "" : ", ") + exact(numbers[i].value, units[i]);
    }
    const PlotVector& v = data.vectors()[vector];
    if (data.shownForms(vector).size() > 1 && !place.typed) {
        const std::string unit = unitOf(v);
        text += " (re " + exact(data.realAt(vector, place.point), unit) + ", im " +
                exact(data.imaginaryAt(vector, place.point), unit) + ")";
    }
    if (std::any_of(numbers.begin(), numbers.end(),
                    [](const ValueAt& n) { return n.interpolated; })) {
        text += " (interpolated)";
    }
    return text;
}

std::string differenceAt(const PlotData& data, std::size_t vector, Place a, Place b) {
    const std::vector<ValueAt> atA = numbersAt(data, vector, a);
    const std::vector<ValueAt> atB = numbersAt(data, vector, b);
    const std::vector<std::string> units = unitsOf(data, vector);
    std::string text = "\u0394 ";
    for (std::size_t i = 0; i < atA.size(); ++i) {
        text += (i == 0 ? "" : ", ") + exact(atB[i].value - atA[i].value, units[i]);
    }
    return text;
}

std::string stepText(const PlotData& data, std::size_t point) {
    if (data.steps() < 2) {
        return {};
    }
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
    // A cursor typed between samples (against the scale only) reads there.
    const auto place = [&](std::size_t point, std::optional<double> x) {
        const bool typed = view.xIsScale() && x && *x != data.scaleAt(point);
        return Place{point, typed, typed ? *x : 0.0};
    };
    const Place placeA = place(a, view.cursorX());
    const Place placeB = place(b.value_or(a), b ? view.secondCursorX() : std::nullopt);
    std::vector<Row> rows;
    // The x axis's line: the scale, or the vector on x and then the scale.
    const auto axisRow = [&](const std::string& name, const std::string& unit, auto xAt) {
        const auto xOf = [&](const Place& place) {
            return place.typed ? place.x : xAt(place.point);
        };
        Row row{name, "A " + exact(xOf(placeA), unit) + stepText(data, a)};
        if (b) {
            const double dx = xOf(placeB) - xOf(placeA);
            row.push_back("B " + exact(xOf(placeB), unit) + stepText(data, *b));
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
    // One line per vector drawn, in the order of the traces.
    std::vector<std::size_t> vectors;
    for (const Trace& trace : view.layout().traces()) {
        if (!trace.removed &&
            std::find(vectors.begin(), vectors.end(), trace.vector) == vectors.end()) {
            vectors.push_back(trace.vector);
        }
    }
    for (const std::size_t vector : vectors) {
        const std::string own =
            view.ownLabel().empty() ? std::string() : " \u00b7 " + view.ownLabel();
        Row row{data.vectors()[vector].name + own, "A " + valueAt(data, vector, placeA)};
        if (b) {
            row.push_back("B " + valueAt(data, vector, placeB));
            row.push_back(differenceAt(data, vector, placeA, placeB));
        }
        rows.push_back(std::move(row));
        // Each earlier run at the same x, in the same step.
        for (const Overlay& overlay : view.xIsScale() ? view.overlays() : std::vector<Overlay>{}) {
            const PlotData& other = *overlay.data;
            const auto own = other.vectorNamed(data.vectors()[vector].name);
            const auto at = [&](std::size_t point) {
                const std::size_t step = std::min(data.stepOf(point), other.steps() - 1);
                return view.sampleAt(other, data.scaleAt(point), step);
            };
            const auto atA = own ? at(a) : std::nullopt;
            if (!atA || other.complex() != data.complex()) {
                continue;
            }
            Row earlier{data.vectors()[vector].name + " \u00b7 " + overlay.label,
                        "A " + valueAt(other, *own, {*atA, false, 0})};
            if (b) {
                if (const auto atB = at(*b)) {
                    earlier.push_back("B " + valueAt(other, *own, {*atB, false, 0}));
                    earlier.push_back(
                        differenceAt(other, *own, {*atA, false, 0}, {*atB, false, 0}));
                }
            }
            rows.push_back(std::move(earlier));
        }
    }
    return columns(rows);
}

}  // namespace korvane::plotview
