#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plotview/chart_layout.h"
#include "plotview/plot_data.h"
#include "plotview/plot_view.h"
#include "plotview/series_list.h"

namespace korvane::plotview {

struct Point {
    double x = 0;
    double y = 0;
};

struct Box {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool contains(Point p) const {
        return p.x >= left && p.x < left + width && p.y >= top && p.y < top + height;
    }
    double bottom() const { return top + height; }
};

struct SceneLine {
    Point from;
    Point to;
    Colour colour;
    Dash dash = Dash::Solid;
};

enum class Anchor { Start, Middle, End };

struct SceneText {
    Point at;  // the baseline point the anchor names
    std::string text;
    Colour colour;
    Anchor anchor = Anchor::Start;
};

// One series: one step of a trace in its pane, a line through its parts, clipped to the pane.
struct ScenePath {
    std::string title;  // the series' name: "v(out)", "v(g) \u00b7 step 2" in a sweep
    Colour colour;
    Dash dash = Dash::Solid;
    int pane = 0;
    std::size_t trace = 0;
    std::vector<std::vector<Point>> parts;
};

// Where a trace's legend entry lies: clicking it hides or shows the trace. An entry of the
// trace in an earlier run names that run.
struct SceneLegendEntry {
    Box box;
    std::size_t trace = 0;
    std::optional<std::size_t> overlay;
};

// The "+N more" of a pane whose legend shows only what fits, and the traces it stands for.
struct SceneMore {
    Box box;
    std::size_t pane = 0;
    std::vector<std::size_t> traces;
};

// Everything a picture of the chart holds, in pixels: drawn alike on the screen, into a PNG
// and as SVG.
struct Scene {
    int width = 0;
    int height = 0;
    std::vector<Box> panes;
    std::vector<std::string> paneTitles;  // the unit each pane shows: "V", "dB", "V, s"
    std::vector<SceneLine> lines;         // grid, frames, cursors, marks of infinite samples
    std::vector<SceneText> texts;         // tick labels, units, legend
    std::vector<ScenePath> traces;
    std::vector<SceneLegendEntry> legend;
    std::vector<SceneMore> more;
};

// Where the chart's panes lie in a picture of this size, each with its legend above it.
std::vector<Box> paneBoxes(const ChartLayout& layout, int width, int height);

// What lies under a point of a scene.
struct Hit {
    enum class Kind { Nothing, Pane, LegendEntry, More, PaneEdge };
    Kind kind = Kind::Nothing;
    std::size_t pane = 0;                // Pane, More; PaneEdge: the pane above the edge
    std::size_t trace = 0;               // LegendEntry
    std::optional<std::size_t> overlay;  // LegendEntry of an earlier run
};
Hit hitTest(const Scene& scene, Point point);

// The y range a pane shows: the one a box chose, else the finite values of what the view
// shows of its traces with a little room.
std::pair<double, double> paneRange(const PlotData& data, const PlotView& view, std::size_t pane);

// The chart of `data` as `view` shows it. Against the scale, each pixel column of a series
// with more samples than columns spans the lowest and highest sample of that step falling in
// it, so no peak is ever lost; with fewer, the line joins the samples. Against another vector,
// the samples are joined in file order. NaN and infinite samples leave a gap, an infinite one
// a mark at the pane's edge. The view is given the chart's width first.
Scene buildScene(const PlotData& data, PlotView& view, int width, int height);

// The scene as a standalone SVG document; each pane a group titled with its unit, each series
// a <path> titled with its name.
std::string svgDocument(const Scene& scene);

}  // namespace korvane::plotview
