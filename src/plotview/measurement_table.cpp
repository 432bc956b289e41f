/*
 * Measures the traces of a plot at cursors A and B and over the span between them, and turns the
 * result into figures, units and tab-separated text. A view is first reduced to a
 * MeasurementRequest, and the table is built from that alone, trace by trace. Against the scale,
 * addStepRows makes a row per step for the plot and then for each plot beside it, handing over to
 * addLongSpan where stepSamples reports a span as too long. Against another vector, a trace gets
 * one row read from the cursors' own samples. The text functions work on finished rows, and their
 * columns are matched by position, so measurementColumns and rowFigures must keep the same order.
 */
#include "plotview/measurement_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "plotview/axis_ticks.h"
#include "plotview/series_list.h"
#include "plotview/series_value.h"
#include "plotview/step_samples.h"
#include "shared/number_reader.h"

namespace korvane::plotview {

namespace {

// B minus A, so the sign follows the cursors' names and not their places: 1 at A and 3 at B give 2
// even when B stands to the left. One missing value leaves no difference.
std::optional<double> difference(const std::optional<ValueAt>& a, const std::optional<ValueAt>& b) {
    if (!a || !b) {
        return std::nullopt;
    }
    return b->value - a->value;
}

// A span too long to copy from the plot's file: the values at the cursors on their own, and
// the extremes within from the summary, which holds them exactly.
void addLongSpan(MeasurementRow& row, const PlotData& data, std::size_t vector, Shown shown,
                 std::size_t step, double a, std::optional<double> b) {
    // leftOutFigures looks for this mark and quotes the limit stored with it.
    row.spanTooLong = true;
    row.samplesAtMost = mostCopiedSamples(data);
    row.atA = seriesValueAt(data, vector, shown, step, a);
    if (!b) {
        return;
    }
    row.atB = seriesValueAt(data, vector, shown, step, *b);
    row.deltaY = difference(row.atA, row.atB);
    // B may stand left of A, so the ends are put in order for the range, while deltaY above keeps
    // its direction.
    const auto [first, last] = pointsWithin(data, step, std::min(a, *b), std::max(a, *b));
    const Extent extent = data.extent(vector, shown, first, last);
    // As in addStepRows, only a trace shown as its plain value gets span figures. The extent flags
    // infinities apart from low and high, so a flagged one has to take their place here or the
    // minimum or maximum would look finite.
    if (shown == Shown::Value && !extent.empty) {
        row.span.minimum =
            extent.minusInfinity ? -std::numeric_limits<double>::infinity() : extent.low;
        row.span.maximum =
            extent.plusInfinity ? std::numeric_limits<double>::infinity() : extent.high;
        row.span.peakToPeak = *row.span.maximum - *row.span.minimum;
    }
}

// The rows of one trace's vector in every step of `data` (this plot's, or one drawn beside).
void addStepRows(MeasurementTable& table, const PlotData& data, std::size_t vector, Shown shown,
                 const std::string& name, const std::string& source, const std::string& unit,
                 std::optional<double> a, std::optional<double> b) {
    // `a` must hold a value, since it is dereferenced unchecked; measurementTable returns before
    // this point when cursor A is missing. `b` may be empty.
    const std::size_t steps = data.steps();
    for (std::size_t step = 0; step < steps; ++step) {
        MeasurementRow row;
        row.name = seriesName(name, source, step, steps);
        row.unit = unit;
        row.xUnit = table.xUnit;
        // Without B both ends fall on A, so the samples asked for cover a span of no width. With A
        // at 5 and B at 2 the span is 2 to 5, the order measureSpan needs, as it returns no
        // figures when from exceeds to.
        const double low = std::min(*a, b.value_or(*a));
        const double high = std::max(*a, b.value_or(*a));
        const StepSamples s = stepSamples(data, vector, shown, step, low, high);
        if (s.tooLong) {
            addLongSpan(row, data, vector, shown, step, *a, b);
            table.rows.push_back(std::move(row));
            continue;
        }
        row.atA = seriesValueAt(data, vector, shown, step, *a);
        if (b) {
            row.atB = seriesValueAt(data, vector, shown, step, *b);
            row.deltaY = difference(row.atA, row.atB);
            if (shown == Shown::Value) {
                row.span = measureSpan(s.samples(), low, high);
            }
        }
        table.rows.push_back(std::move(row));
    }
}

// The shortest text that reads back as the same double, without prefix or unit.
std::string plainExact(double value) {
    // Gives NaN a single spelling, whatever its sign bit.
    if (std::isnan(value)) {
        return "NaN";
    }
    return shortestNumberText(value);
}

}  // namespace

// Any unit other than these two gives an empty text, so a frequency measured along a voltage axis
// is shown without a unit.
std::string inverseUnit(const std::string& unit) {
    if (unit == "s") {
        return "Hz";
    }
    return unit == "Hz" ? "s" : std::string();
}

// Cursors, names and units are copied, but the plots beside are held by pointer, so they must
// outlive the request.
MeasurementRequest measurementRequest(const PlotData& data, const PlotView& view) {
    MeasurementRequest request;
    request.a = view.cursorX();
    request.b = view.secondCursorX();
    request.sampleA = view.cursor();
    request.sampleB = view.secondCursor();
    request.xVector = view.xVector();
    request.ownLabel = view.ownLabel();
    // The series the view draws of the plot itself, a trace each: the table measures their
    // steps, and those of the plots beside, from the request alone.
    for (const DrawnSeries& series : seriesDrawn(data, view)) {
        // A sweep draws a series per step, and step 0 stands for them all because addStepRows goes
        // through the steps itself. Taking each series of a three-step sweep would give nine rows
        // instead of three. Overlay series are left out for the same reason: their rows come from
        // request.overlays.
        if (!series.hidden && !series.overlay && series.step == 0) {
            const Trace& trace = view.layout().traces()[series.trace];
            request.traces.push_back({series.vector, series.shown,
                                      traceLabel(data, view.layout(), series.trace), trace.unit});
        }
    }
    for (const Overlay& overlay : view.overlays()) {
        request.overlays.push_back({overlay.data, overlay.label});
    }
    return request;
}

MeasurementTable measurementTable(const PlotData& data, const PlotView& view) {
    return measurementTable(data, measurementRequest(data, view));
}

// `stop` is looked at only between traces, so a trace once begun gets the rows of all its steps
// and of the plots beside it. With no A the table stays empty, deltaX included, even if B is set.
MeasurementTable measurementTable(const PlotData& data, const MeasurementRequest& request,
                                  const std::atomic<bool>* stop) {
    MeasurementTable table;
    const std::optional<double> a = request.a;
    if (!a) {
        return table;
    }
    const std::optional<double> b = request.b;
    if (b) {
        table.deltaX = *b - *a;
    }
    const bool xIsScale = !request.xVector;
    // xVector must be a valid index into this plot's vectors.
    const std::string& xType = xIsScale ? data.scaleType() : data.vectors()[*request.xVector].type;
    table.xUnit = unitOfType(xType);
    for (const MeasurementRequest::Row& trace : request.traces) {
        if (stop != nullptr && stop->load()) {
            break;
        }
        const std::string& name = trace.name;
        if (!xIsScale) {
            // Against another vector x does not order the samples: the cursors' own samples.
            const auto at = [&](std::optional<std::size_t> point) -> std::optional<ValueAt> {
                if (!point) {
                    return std::nullopt;
                }
                // The false marks a value taken from a sample itself, as valueAt does when x falls
                // exactly on one.
                return ValueAt{data.value(trace.vector, trace.shown, *point), false};
            };
            MeasurementRow row;
            row.name = seriesName(name, request.ownLabel, std::nullopt, 1);
            row.unit = trace.unit;
            row.xUnit = table.xUnit;
            row.atA = at(request.sampleA);
            row.atB = at(request.sampleB);
            row.deltaY = difference(row.atA, row.atB);
            table.rows.push_back(std::move(row));
            continue;
        }
        addStepRows(table, data, trace.vector, trace.shown, name, request.ownLabel, trace.unit, a,
                    b);
        for (const MeasurementRequest::Beside& overlay : request.overlays) {
            const PlotData& other = *overlay.data;
            // A plot beside that has no counterpart to this vector simply adds no row.
            if (const auto vector = besideVector(data, other, trace.vector)) {
                addStepRows(table, other, *vector, trace.shown, name, overlay.label, trace.unit, a,
                            b);
            }
        }
    }
    return table;
}

// Counts one trace's samples over all steps and plots, then multiplies by the traces. Two steps
// whose ranges differ by 100 give 2 × 101 = 202, and three traces make 606. Each plot beside
// counts for every trace, even where besideVector would find no counterpart, so this is an
// estimate.
std::size_t measuredSamples(const PlotData& data, const MeasurementRequest& request) {
    if (!request.a || request.xVector) {
        return request.traces.size();
    }
    const double low = std::min(*request.a, request.b.value_or(*request.a));
    const double high = std::max(*request.a, request.b.value_or(*request.a));
    const auto within = [low, high](const PlotData& plot) {
        std::size_t samples = 0;
        for (std::size_t step = 0; step < plot.steps(); ++step) {
            const auto [first, last] = pointsWithin(plot, step, low, high);
            // A span too long to copy from the file takes its summary and the cursors' values.
            samples += last - first > mostCopiedSamples(plot) ? 2 : last - first + 1;
        }
        return samples;
    };
    std::size_t perTrace = within(data);
    for (const MeasurementRequest::Beside& overlay : request.overlays) {
        perTrace += within(*overlay.data);
    }
    return perTrace * request.traces.size();
}

// columnUnit picks units by these names, including the prefixes "rise" and "fall", so renaming a
// column can change its unit. The list is built once and the reference stays valid.
const std::vector<std::string>& measurementColumns() {
    static const std::vector<std::string> columns{"trace",
                                                  "at A",
                                                  "at B",
                                                  "\u0394y",
                                                  "min",
                                                  "max",
                                                  "pk-pk",
                                                  "average",
                                                  "RMS",
                                                  "integral",
                                                  "rise 50 %",
                                                  "fall 50 %",
                                                  "rise 10\u201390 %",
                                                  "fall 10\u201390 %",
                                                  "frequency"};
    return columns;
}

// Has no entry for "trace", so each figure sits one place before its column: the integral is
// column 9 and figure 8.
std::vector<std::optional<double>> rowFigures(const MeasurementRow& row) {
    const auto value = [](const std::optional<ValueAt>& at) {
        return at ? std::optional<double>(at->value) : std::nullopt;
    };
    const SpanFigures& s = row.span;
    return {value(row.atA), value(row.atB), row.deltaY, s.minimum,  s.maximum,
            s.peakToPeak,   s.average,      s.rms,      s.integral, s.rise50,
            s.fall50,       s.riseTime,     s.fallTime, s.frequency};
}

// `column` counts from 0 at "trace" and must be below the number of columns.
std::string columnUnit(const MeasurementRow& row, std::size_t column) {
    const std::string& name = measurementColumns()[column];
    if (name == "integral") {
        // The dot is written only between two units; "V" with no x unit stays "V".
        if (row.unit.empty() || row.xUnit.empty()) {
            return row.unit + row.xUnit;
        }
        return row.unit + "\u00b7" + row.xUnit;
    }
    if (name.starts_with("rise") || name.starts_with("fall")) {
        return row.xUnit;
    }
    if (name == "frequency") {
        return inverseUnit(row.xUnit);
    }
    return name == "trace" ? std::string() : row.unit;
}

std::string leftOutFigures(const MeasurementTable& table) {
    std::optional<std::size_t> atMost;
    for (const MeasurementRow& row : table.rows) {
        if (row.spanTooLong) {
            // Plots may have different limits, and the smallest is reported: rows with 1000 and
            // 500 give 500. The first marked row seeds the minimum with its own limit.
            atMost = std::min(atMost.value_or(row.samplesAtMost), row.samplesAtMost);
        }
    }
    if (!atMost) {
        return {};
    }
    return "A to B spans over " + std::to_string(*atMost) +
           " samples read from the file: only min, max and pk-pk are measured there";
}

// Each row has its name and 14 figures, matching the 15 column names. The closing Δx line has
// three fields and is written even when the table has no rows.
std::string measurementTsv(const MeasurementTable& table) {
    const auto figure = [](const std::optional<double>& value) {
        return value ? plainExact(*value) : std::string("\u2013");
    };
    std::string text;
    for (const std::string& column : measurementColumns()) {
        text += (text.empty() ? "" : "\t") + column;
    }
    text += '\n';
    for (const MeasurementRow& row : table.rows) {
        text += row.name;
        for (const std::optional<double>& value : rowFigures(row)) {
            text += '\t' + figure(value);
        }
        text += '\n';
    }
    std::optional<double> inverse;
    // With both cursors at the same x the inverse is left as a dash instead of an infinity. A Δx
    // of -0.5 gives -2, as the sign is kept.
    if (table.deltaX && *table.deltaX != 0.0) {
        inverse = 1.0 / *table.deltaX;
    }
    text += "\u0394x\t" + figure(table.deltaX) + '\t' + figure(inverse) + '\n';
    return text;
}

}  // namespace korvane::plotview
