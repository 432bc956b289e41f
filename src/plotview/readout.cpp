#include "plotview/readout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "plotview/axis_ticks.h"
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

// What a vector reads at one point: its value, or dB and degrees with re and im beside.
std::string valueAt(const PlotData& data, std::size_t vector, std::size_t point) {
    const PlotVector& v = data.vectors()[vector];
    const std::string unit = unitOfType(v.type);
    if (!data.complex()) {
        return exact(v.real[point], unit);
    }
    return exact(data.value(vector, Shown::Decibel, point), "dB") + ", " +
           exact(data.value(vector, Shown::Degree, point), "\u00b0") + " (re " +
           exact(v.real[point], unit) + ", im " + exact(v.imaginary[point], unit) + ")";
}

std::string differenceAt(const PlotData& data, std::size_t vector, std::size_t a, std::size_t b) {
    const PlotVector& v = data.vectors()[vector];
    if (!data.complex()) {
        return "\u0394 " + exact(v.real[b] - v.real[a], unitOfType(v.type));
    }
    return "\u0394 " +
           exact(data.value(vector, Shown::Decibel, b) - data.value(vector, Shown::Decibel, a),
                 "dB") +
           ", " +
           exact(data.value(vector, Shown::Degree, b) - data.value(vector, Shown::Degree, a),
                 "\u00b0");
}

std::string stepText(const PlotData& data, std::size_t point) {
    if (data.steps() < 2) {
        return {};
    }
    return " (step " + std::to_string(data.stepOf(point) + 1) + " of " +
           std::to_string(data.steps()) + ")";
}

// The unit of 1/Δx.
std::string inverseUnit(const std::string& unit) {
    if (unit == "s") {
        return "Hz";
    }
    return unit == "Hz" ? "s" : std::string();
}

}  // namespace

std::string readoutText(const PlotData& data, const PlotView& view) {
    if (!view.cursor()) {
        return {};
    }
    const std::size_t a = *view.cursor();
    const std::optional<std::size_t> b = view.secondCursor();
    std::vector<Row> rows;
    // The x axis's line: the scale, or the vector on x and then the scale.
    const auto axisRow = [&](const std::string& name, const std::string& unit, auto xAt) {
        Row row{name, "A " + exact(xAt(a), unit) + stepText(data, a)};
        if (b) {
            const double dx = xAt(*b) - xAt(a);
            row.push_back("B " + exact(xAt(*b), unit) + stepText(data, *b));
            row.push_back("\u0394 " + exact(dx, unit));
            if (dx != 0.0) {
                row.push_back("1/\u0394 " + exact(1.0 / dx, inverseUnit(unit)));
            }
        }
        rows.push_back(std::move(row));
    };
    if (const auto& x = view.xVector()) {
        const PlotVector& v = data.vectors()[*x];
        axisRow(v.name, unitOfType(v.type), [&v](std::size_t p) { return v.real[p]; });
    }
    axisRow(data.scaleName(), unitOfType(data.scaleType()),
            [&data](std::size_t p) { return data.scale()[p]; });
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
        Row row{data.vectors()[vector].name + own, "A " + valueAt(data, vector, a)};
        if (b) {
            row.push_back("B " + valueAt(data, vector, *b));
            row.push_back(differenceAt(data, vector, a, *b));
        }
        rows.push_back(std::move(row));
        // Each earlier run at the same x, in the same step.
        for (const Overlay& overlay : view.xIsScale() ? view.overlays() : std::vector<Overlay>{}) {
            const PlotData& other = *overlay.data;
            const auto own = other.vectorNamed(data.vectors()[vector].name);
            const auto at = [&](std::size_t point) {
                const std::size_t step = std::min(data.stepOf(point), other.steps() - 1);
                return view.sampleAt(other, data.scale()[point], step);
            };
            const auto atA = own ? at(a) : std::nullopt;
            if (!atA || other.complex() != data.complex()) {
                continue;
            }
            Row earlier{data.vectors()[vector].name + " \u00b7 " + overlay.label,
                        "A " + valueAt(other, *own, *atA)};
            if (b) {
                if (const auto atB = at(*b)) {
                    earlier.push_back("B " + valueAt(other, *own, *atB));
                    earlier.push_back(differenceAt(other, *own, *atA, *atB));
                }
            }
            rows.push_back(std::move(earlier));
        }
    }
    return columns(rows);
}

}  // namespace korvane::plotview
