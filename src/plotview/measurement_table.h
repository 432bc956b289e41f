#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "plotview/measurements.h"
#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

namespace korvane::plotview {

// One line of the table: one visible trace in one step of a sweep, or of a run or file drawn
// beside it, with its values at the cursors and what it does between them.
struct MeasurementRow {
    std::string name;   // "v(out)", "v(out) · step 2", "v(out) · previous run"
    std::string unit;   // of the values: "V", "dB", "°"
    std::string xUnit;  // of the x axis: "s"
    std::optional<ValueAt> atA;
    std::optional<ValueAt> atB;
    std::optional<double> deltaY;
    // Over the span between the cursors, for a real trace against the scale.
    SpanFigures span;
    // The span holds more samples of a plot read from its file than are measured there: only
    // minimum, maximum and peak to peak, from the plot's summary.
    bool spanTooLong = false;
    std::size_t samplesAtMost = 0;  // then: the most samples it would measure
};

struct MeasurementTable {
    std::vector<MeasurementRow> rows;
    std::optional<double> deltaX;  // B − A
    std::string xUnit;
};

// What the table of a view measures, as plain values: the cursors, the visible traces and the
// plots drawn beside, so that it can be measured apart from the view (on another thread, of
// copies of the plots).
struct MeasurementRequest {
    struct Row {
        std::size_t vector = 0;
        Shown shown = Shown::Value;
        std::string name;  // "v(out)", "v(out) [dB]"
        std::string unit;
    };
    struct Beside {
        const PlotData* data = nullptr;
        std::string label;
    };
    std::optional<double> a;  // cursor A's x, then B's
    std::optional<double> b;
    // The cursors' samples, for an x axis that is not the scale.
    std::optional<std::size_t> sampleA;
    std::optional<std::size_t> sampleB;
    std::optional<std::size_t> xVector;  // none: the scale
    std::vector<Row> traces;
    std::string ownLabel;
    std::vector<Beside> overlays;
};
MeasurementRequest measurementRequest(const PlotData& data, const PlotView& view);

// The table of the view's visible traces at its cursors: empty without cursor A; the
// figures over the span once both stand. A sweep's steps and the runs drawn beside the plot
// have a row each.
MeasurementTable measurementTable(const PlotData& data, const PlotView& view);
// The same of a request; once `stop` is set it ends soon, its table then incomplete.
MeasurementTable measurementTable(const PlotData& data, const MeasurementRequest& request,
                                  const std::atomic<bool>* stop = nullptr);
// How many samples the table of a request goes through, about: the work it is (a span too
// long to copy from the file counts the cursors' two).
std::size_t measuredSamples(const PlotData& data, const MeasurementRequest& request);

// The columns, in order: "trace", "at A", "at B", "Δy", "min", … "frequency".
const std::vector<std::string>& measurementColumns();
// The unit of a column's figures for a row ("V·s" for the integral, "s" for a crossing).
std::string columnUnit(const MeasurementRow& row, std::size_t column);
// A row's figures in the order of the columns after "trace"; none where there is none.
std::vector<std::optional<double>> rowFigures(const MeasurementRow& row);
// The unit of 1/Δx: "Hz" for seconds, "s" for hertz, else none.
std::string inverseUnit(const std::string& unit);

// Why figures of the table are left out, as the window's status and the command line say it:
// "A to B spans over 1048576 samples read from the file: only min, max and pk-pk are measured
// there"; empty when every figure that can be measured is.
std::string leftOutFigures(const MeasurementTable& table);

// The table as tab-separated text: the column names, a line per row, and "Δx" with Δx and
// 1/Δx; every number in its shortest plain form that reads back as the same double, "–"
// where there is none.
std::string measurementTsv(const MeasurementTable& table);

}  // namespace korvane::plotview
