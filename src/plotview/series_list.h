#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

namespace korvane::plotview {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Colour&) const = default;
};

enum class Dash { Solid, Dashed, Dotted, DashDotted };

// The colour and dash of the n-th entry of the palette: 20 colours that stay apart, then the
// same with dashes.
Colour traceColour(std::size_t n);
Dash traceDash(std::size_t n);

// Where the samples of a series come from: the plot itself, or a set drawn beside it.
enum class SeriesSource { Plot, EarlierRun, ComparedFile, PlotTogether };

// One series drawn: one trace in one step of the plot, or of a run, file or plot drawn beside
// it, with the name every view of it (legend, path, readout, table) gives it.
struct DrawnSeries {
    std::size_t trace = 0;  // into the view's layout
    std::size_t pane = 0;
    const PlotData* data = nullptr;
    std::size_t vector = 0;  // of `data`
    Shown shown = Shown::Value;
    std::optional<std::size_t> xVector;  // of `data`; none: the scale
    SeriesSource source = SeriesSource::Plot;
    std::optional<std::size_t> overlay;  // into the view's overlays; none: the plot's own
    std::size_t step = 0;
    std::size_t steps = 1;  // of `data`
    // The run, file or plot it comes from as names give it: "previous run", "colleague.raw",
    // "plot 2"; the plot's own label (none, or "plot 1" among plots drawn together).
    std::string sourceLabel;
    // The trace in its source, all steps together: "v(out)", "v(out) · previous run".
    std::string traceName;
    // This series: "v(out)", "v(out) · step 2", "v(out) · previous run · step 2".
    std::string name;
    Colour colour;
    Dash dash = Dash::Solid;
    bool faded = false;   // an earlier run's, paler than the trace's own
    bool hidden = false;  // listed in the legend, not drawn or measured
};

// The name of a series: its trace's, the run, file or plot it comes from and, in a sweep, its
// step, parted by " · ". One rule for every place that names a series.
std::string seriesName(const std::string& trace, const std::string& source,
                       std::optional<std::size_t> step, std::size_t steps);

// The trace's name in the legend and the names of its series: the layout's label, with the
// unit where the plot shows its vector in two forms (dB and degrees).
std::string traceLabel(const PlotData& data, const ChartLayout& layout, std::size_t trace);

// The vector of `other` that a set drawn beside `data` shows for `data`'s vector: the one of
// the same name, when both are alike complex or real.
std::optional<std::size_t> besideVector(const PlotData& data, const PlotData& other,
                                        std::size_t vector);

// Every series of the view, hidden traces too: trace by trace in the layout's order, the
// plot's own first and then each overlay that has the trace's vector (and, against another
// vector, that one too), each step in order.
std::vector<DrawnSeries> seriesDrawn(const PlotData& data, const PlotView& view);

}  // namespace korvane::plotview
