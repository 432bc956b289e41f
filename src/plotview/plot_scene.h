#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

namespace korvane::plotview {

struct Point {
    double x = 0;
    double y = 0;
};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct Box {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool contains(Point p) const {
        return p.x >= left && p.x < left + width && p.y >= top && p.y < top + height;
    }
};

struct SceneLine {
    Point from;
    Point to;
    Colour colour;
    bool dashed = false;
};

enum class Anchor { Start, Middle, End };

struct SceneText {
    Point at;  // the baseline point the anchor names
    std::string text;
    Colour colour;
    Anchor anchor = Anchor::Start;
};

// One vector in one pane: a line through its parts, clipped to the pane.
struct ScenePath {
    std::string title;
    Colour colour;
    int pane = 0;
    std::vector<std::vector<Point>> parts;
};

// Everything a picture of the chart holds, in pixels: drawn alike on the screen, into a PNG
// and as SVG.
struct Scene {
    int width = 0;
    int height = 0;
    std::vector<Box> panes;
    std::vector<SceneLine> lines;  // grid, frames, cursors
    std::vector<SceneText> texts;  // tick labels, units, legend
    std::vector<ScenePath> traces;
};

// Where the chart's panes lie in a picture of this size.
std::vector<Box> paneBoxes(int panes, int width, int height);

// The y range a pane shows: the one a box chose, else what the view shows of its traces with
// a little room.
std::pair<double, double> paneRange(const PlotData& data, const PlotView& view, int pane);

// The chart of `data` as `view` shows it. Each pixel column of a trace with more samples than
// columns spans the lowest and highest sample falling in it, so no peak is ever lost; with
// fewer, the line joins the samples. The view is given the chart's width first.
Scene buildScene(const PlotData& data, PlotView& view, int width, int height);

// The colour of the n-th vector.
Colour traceColour(std::size_t n);

// The scene as a standalone SVG document; each trace is one <path> titled with its name.
std::string svgDocument(const Scene& scene);

}  // namespace korvane::plotview
