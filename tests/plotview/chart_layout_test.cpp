// The chart's model: panes by unit, traces moved between them, the steps of a sweep drawn as
// families of curves, numbers that are not numbers, many traces, and another vector on x.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "plotview/chart_layout.h"
#include "plotview/plot_data.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"
#include "plotview/readout.h"

using korvane::plotview::buildScene;
using korvane::plotview::ChartLayout;
using korvane::plotview::Hit;
using korvane::plotview::hitTest;
using korvane::plotview::paneRange;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::PlotView;
using korvane::plotview::readoutText;
using korvane::plotview::Scene;
using korvane::plotview::ScenePath;
using korvane::plotview::Shown;
using korvane::plotview::svgDocument;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

PlotVector vector(const std::string& name, const std::string& type) {
    return PlotVector{name, type, {}, {}};
}

// A real plot of the given vectors and rows (the scale first in each).
PlotData realPlot(std::vector<PlotVector> vectors, const std::vector<double>& rows,
                  const std::string& scale = "time") {
    const std::size_t width = vectors.size() + 1;
    PlotData data(scale, scale == "time" ? "time" : "voltage", false, std::move(vectors));
    data.append(rows.data(), rows.size() / width);
    return data;
}

// A nested sweep as an outer source stepping an inner one writes it: the scale runs 0..3
// `outer` times, v(g) holds the outer value and v(d) = x * outer value.
PlotData nestedSweep(std::size_t outer, std::size_t inner = 61) {
    std::vector<double> rows;
    for (std::size_t o = 0; o < outer; ++o) {
        for (std::size_t i = 0; i < inner; ++i) {
            const double x = 3.0 * static_cast<double>(i) / static_cast<double>(inner - 1);
            const double g = 1.0 + 0.5 * static_cast<double>(o);
            rows.insert(rows.end(), {x, g, x * g});
        }
    }
    return realPlot({vector("v(g)", "voltage"), vector("v(d)", "voltage")}, rows, "v-sweep");
}

std::vector<std::string> paneUnits(const ChartLayout& layout) {
    std::vector<std::string> units;
    for (std::size_t pane = 0; pane < layout.panes().size(); ++pane) {
        units.push_back(layout.paneTitle(pane));
    }
    return units;
}

std::vector<const ScenePath*> pathsTitled(const Scene& scene, const std::string& prefix) {
    std::vector<const ScenePath*> paths;
    for (const auto& path : scene.traces) {
        if (path.title.rfind(prefix, 0) == 0) {
            paths.push_back(&path);
        }
    }
    return paths;
}

}  // namespace

TEST(ChartLayout, EachUnitHasItsOwnPaneVoltsFirst) {
    const PlotData data = realPlot(
        {vector("i(v1)", "current"), vector("v(in)", "voltage"), vector("x", "notype"),
         vector("v(out)", "voltage"), vector("i(l1)", "device_current"), vector("f", "frequency")},
        {0, 1e-3, 1, 2, 3, 4e-3, 5});
    const ChartLayout layout(data);
    EXPECT_EQ(paneUnits(layout), (std::vector<std::string>{"V", "A", "no unit, Hz"}));
    EXPECT_EQ(layout.panes()[0].traces, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(layout.panes()[1].traces, (std::vector<std::size_t>{0, 4}));
    // Where a pane mixes units each entry says its own.
    EXPECT_EQ(layout.label(5), "f [Hz]");
    EXPECT_EQ(layout.label(1), "v(in)");
    // Every vector its own colour.
    std::set<std::size_t> palette;
    for (const auto& trace : layout.traces()) {
        palette.insert(trace.palette);
    }
    EXPECT_EQ(palette.size(), 6U);
}

TEST(ChartLayout, AComplexPlotHasADecibelAndADegreePane) {
    PlotData data("frequency", "frequency", true,
                  {vector("v(out)", "voltage"), vector("i(v1)", "current")});
    const double rows[] = {1000, 0, 0.5, -0.5, 1e-3, 0};
    data.append(rows, 1);
    const ChartLayout layout(data);
    ASSERT_EQ(paneUnits(layout), (std::vector<std::string>{"dB", "\u00b0"}));
    for (const std::size_t trace : layout.panes()[0].traces) {
        EXPECT_EQ(layout.traces()[trace].shown, Shown::Decibel);
    }
    for (const std::size_t trace : layout.panes()[1].traces) {
        EXPECT_EQ(layout.traces()[trace].shown, Shown::Degree);
    }
}

TEST(ChartLayout, TracesMoveBetweenPanesAndBackHideAndGo) {
    const PlotData data =
        realPlot({vector("v(a)", "voltage"), vector("v(b)", "voltage"), vector("i(v1)", "current")},
                 {0, 1, 2, 3e-3, 1, 2, 3, 4e-3});
    ChartLayout layout(data);
    layout.panes()[0].yRange = std::make_pair(0.0, 1.0);
    // v(b) into a pane of its own below, then into the amperes' pane, then back.
    layout.moveTrace(1, layout.panes().size());
    EXPECT_EQ(paneUnits(layout), (std::vector<std::string>{"V", "A", "V"}));
    EXPECT_FALSE(layout.panes()[0].yRange) << "the pane a trace left fits again";
    layout.moveTrace(1, 1);
    EXPECT_EQ(paneUnits(layout), (std::vector<std::string>{"V", "A, V"}));
    EXPECT_EQ(layout.label(1), "v(b) [V]");
    layout.moveTrace(1, 0);
    EXPECT_EQ(paneUnits(layout), (std::vector<std::string>{"V", "A"}));
    // The current alone in its pane: moved away, its pane goes.
    layout.moveTrace(2, 0);
    EXPECT_EQ(layout.panes().size(), 1U);
    layout.setHidden(0, true);
    EXPECT_EQ(layout.shownTraces(0), (std::vector<std::size_t>{1, 2}));
    layout.removeTrace(1);
    layout.removeTrace(2);
    layout.removeTrace(0);
    EXPECT_EQ(layout.panes().size(), 1U) << "an empty chart keeps its axes";
    EXPECT_TRUE(layout.panes()[0].traces.empty());
    layout.moveTrace(0, 0);  // a removed trace stays removed
    EXPECT_TRUE(layout.panes()[0].traces.empty());
}

TEST(ChartLayout, APaneEdgeMovesWithinBounds) {
    const PlotData data =
        realPlot({vector("v(a)", "voltage"), vector("i(v1)", "current")}, {0, 1, 1e-3, 1, 2, 2e-3});
    ChartLayout layout(data);
    const auto before = korvane::plotview::paneBoxes(layout, 800, 600);
    layout.moveEdge(0, 0.25);
    const auto after = korvane::plotview::paneBoxes(layout, 800, 600);
    EXPECT_NEAR(after[0].height - before[0].height, (before[0].height + before[1].height) * 0.25,
                1e-9);
    EXPECT_NEAR(after[0].height + after[1].height, before[0].height + before[1].height, 1e-9);
    layout.moveEdge(0, 5);
    const auto most = korvane::plotview::paneBoxes(layout, 800, 600);
    EXPECT_NEAR(most[1].height, (before[0].height + before[1].height) / 10, 1e-9);
    // Its edge is where a press takes it.
    Scene scene;
    scene.panes = most;
    const Hit edge = hitTest(scene, {most[0].left + 10, most[0].bottom() + 1});
    EXPECT_EQ(edge.kind, Hit::Kind::PaneEdge);
    EXPECT_EQ(edge.pane, 0U);
}

// Where the scale steps against its direction a new step begins; equal values and NaN do not.
struct StepCase {
    const char* name;
    std::vector<double> scale;
    std::vector<std::size_t> starts;
    bool descending;
};

class SweepSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(SweepSteps, StartWhereTheScaleGoesBack) {
    const StepCase& c = GetParam();
    std::vector<double> rows;
    for (const double x : c.scale) {
        rows.insert(rows.end(), {x, 1.0});
    }
    const PlotData whole = realPlot({vector("v(a)", "voltage")}, rows);
    // Appended a point at a time, as a file being written grows, the steps are the same.
    PlotData growing("time", "time", false, {vector("v(a)", "voltage")});
    for (std::size_t p = 0; p < c.scale.size(); ++p) {
        growing.append(rows.data() + 2 * p, 1);
    }
    for (const PlotData* data : {&whole, static_cast<const PlotData*>(&growing)}) {
        std::vector<std::size_t> starts;
        for (std::size_t step = 0; step < data->steps(); ++step) {
            starts.push_back(data->stepPoints(step).first);
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(data->descending(), c.descending);
        EXPECT_EQ(data->stepPoints(data->steps() - 1).second, c.scale.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, SweepSteps,
    ::testing::Values(StepCase{"Rising", {0, 1, 2, 3}, {0}, false},
                      StepCase{"RisingThreeTimes", {0, 1, 2, 0, 1, 2, 0, 1, 2}, {0, 3, 6}, false},
                      StepCase{"FallingTwice", {3, 2, 1, 3, 2, 1}, {0, 3}, true},
                      StepCase{"EqualNeighboursStayInTheStep", {0, 0, 1, 1, 2, 0}, {0, 5}, false},
                      StepCase{"NaNIsPassedOver", {0, 1, kNaN, 2, 0.5, kNaN, 1}, {0, 4}, false},
                      StepCase{"OnePointSteps", {5, 4, 3}, {0}, true},
                      StepCase{"DirectionFromTheFirstMove", {1, 1, 1, 2, 1, 2}, {0, 4}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Families, EachStepIsItsOwnCurveAndNoLineRunsBack) {
    const PlotData data = nestedSweep(5);
    ASSERT_EQ(data.steps(), 5U);
    PlotView view(data);
    const Scene scene = buildScene(data, view, 800, 500);
    const auto paths = pathsTitled(scene, "v(g)");
    ASSERT_EQ(paths.size(), 5U);
    for (std::size_t step = 0; step < paths.size(); ++step) {
        EXPECT_EQ(paths[step]->title, "v(g) \u00b7 step " + std::to_string(step + 1));
        // Within a step x only rises: nothing is drawn from x = 3 back to x = 0.
        for (const auto& part : paths[step]->parts) {
            for (std::size_t i = 1; i < part.size(); ++i) {
                EXPECT_GE(part[i].x, part[i - 1].x);
            }
        }
    }
    // The legend says how many there are.
    bool told = false;
    for (const auto& text : scene.texts) {
        told = told || text.text == "v(g) (5 steps)";
    }
    EXPECT_TRUE(told);
    // The SVG has a path for each, in the volts' pane group.
    const std::string svg = svgDocument(scene);
    EXPECT_NE(svg.find("<g><title>V</title>"), std::string::npos);
    for (int step = 1; step <= 5; ++step) {
        EXPECT_NE(svg.find("<title>v(g) \u00b7 step " + std::to_string(step) + "</title></path>"),
                  std::string::npos);
    }
}

TEST(Families, ManySamplesPerColumnNeverMixTwoSteps) {
    // Each step a rising ramp from 0 to its own top, with far more samples than columns: a
    // column of step 1 must never reach step 2's values.
    std::vector<double> rows;
    const std::size_t inner = 20000;
    for (int o = 0; o < 2; ++o) {
        for (std::size_t i = 0; i < inner; ++i) {
            const double x = static_cast<double>(i) / inner;
            rows.insert(rows.end(), {x, o == 0 ? 0.0 : 10.0});
        }
    }
    const PlotData data = realPlot({vector("v(a)", "voltage")}, rows);
    PlotView view(data);
    const Scene scene = buildScene(data, view, 600, 400);
    const auto paths = pathsTitled(scene, "v(a)");
    ASSERT_EQ(paths.size(), 2U);
    std::set<double> firstStepYs;
    for (const auto& part : paths[0]->parts) {
        for (const auto& point : part) {
            firstStepYs.insert(point.y);
        }
    }
    EXPECT_EQ(firstStepYs.size(), 1U) << "step 1 is flat at 0";
}

TEST(Families, TheCursorNamesItsStepAndMovesBetweenSteps) {
    const PlotData data = nestedSweep(5);
    PlotView view(data);
    view.setWidth(600);
    view.placeCursor(view.pixelOf(1.5));
    ASSERT_TRUE(view.cursor());
    EXPECT_EQ(data.stepOf(*view.cursor()), 0U);
    view.cursorToStep(1);
    view.cursorToStep(1);
    EXPECT_EQ(data.stepOf(*view.cursor()), 2U);
    EXPECT_EQ(data.scale()[*view.cursor()], 1.5);
    EXPECT_NE(readoutText(data, view).find("A 1.5 V (step 3 of 5)"), std::string::npos)
        << readoutText(data, view);
    view.cursorToStep(-1);
    EXPECT_EQ(data.stepOf(*view.cursor()), 1U);
    view.cursorToLast();
    view.cursorToStep(1);  // no step after the last
    EXPECT_EQ(*view.cursor(), data.points() - 1);
    // Right at a step's end goes on into the next, in file order.
    view.cursorToFirst();
    view.cursorToStep(1);
    const std::size_t end = data.stepPoints(1).second - 1;
    view.zoomAt(view.pixelOf(3), 1e3);
    while (*view.cursor() < end) {
        view.stepCursor(1);
    }
    view.stepCursor(1);
    EXPECT_EQ(*view.cursor(), end + 1);
    EXPECT_EQ(data.stepOf(*view.cursor()), 2U);
}

TEST(NotANumber, GapsMarksAndAxesOfTheFiniteValues) {
    // One +Inf and one NaN among v(a)'s samples, a -Inf in v(b), and a NaN in the scale.
    const PlotData data =
        realPlot({vector("v(a)", "voltage"), vector("v(b)", "voltage")},
                 {0, 1, 5, 1, 2, 6, 2, kInf, 7, 3, kNaN, -kInf, kNaN, 5, 9, 5, 3, 10, 6, 4, 11});
    PlotView view(data);
    const auto [low, high] = paneRange(data, view, 0);
    EXPECT_LT(low, 1);
    EXPECT_GT(high, 11);
    EXPECT_LT(high, 12) << "the axis spans the finite values only";
    EXPECT_TRUE(std::isfinite(view.axisRange().first));
    EXPECT_DOUBLE_EQ(view.axisRange().second, 6);
    const Scene scene = buildScene(data, view, 640, 480);
    std::size_t drawn = 0;
    for (const auto* path : pathsTitled(scene, "v(a)")) {
        for (const auto& part : path->parts) {
            drawn += part.size();
        }
    }
    EXPECT_EQ(drawn, 4U) << "every finite sample of v(a) whose scale is a number";
    // +Inf marks the pane's top, -Inf its bottom, in the trace's colour.
    const auto& box = scene.panes.front();
    int top = 0;
    int bottom = 0;
    for (const auto& line : scene.lines) {
        if (line.from.x == line.to.x && line.colour == korvane::plotview::traceColour(0) &&
            line.from.y == box.top) {
            ++top;
        }
        if (line.from.x == line.to.x && line.colour == korvane::plotview::traceColour(1) &&
            line.from.y == box.bottom()) {
            ++bottom;
        }
    }
    EXPECT_EQ(top, 1);
    EXPECT_EQ(bottom, 1);
    // The cursor never rests on the sample whose scale is NaN.
    view.setWidth(640);
    view.cursorToFirst();
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(std::isfinite(data.scale()[*view.cursor()]));
        view.stepCursor(1);
    }
    EXPECT_EQ(*view.cursor(), data.points() - 1);
    view.placeCursor(view.pixelOf(3.5));
    EXPECT_TRUE(std::isfinite(data.scale()[*view.cursor()]));
}

TEST(ManyTraces, TheLegendSaysHowManyMoreAndColoursStayApart) {
    std::vector<PlotVector> vectors;
    std::vector<double> rows;
    for (int n = 0; n < 322; ++n) {
        vectors.push_back(vector("v(n" + std::to_string(n) + ")", "voltage"));
    }
    for (int p = 0; p < 3; ++p) {
        rows.push_back(p);
        for (int n = 0; n < 322; ++n) {
            rows.push_back(n + p);
        }
    }
    const PlotData data = realPlot(std::move(vectors), rows);
    PlotView view(data);
    const Scene scene = buildScene(data, view, 820, 560);
    ASSERT_EQ(scene.more.size(), 1U);
    const std::size_t shown = scene.legend.size();
    EXPECT_GT(shown, 3U);
    EXPECT_EQ(scene.more.front().traces.size(), 322 - shown);
    bool said = false;
    for (const auto& text : scene.texts) {
        said = said || text.text == "+" + std::to_string(322 - shown) + " more";
    }
    EXPECT_TRUE(said);
    // The "+N more" is where a click finds it.
    const auto& more = scene.more.front().box;
    EXPECT_EQ(hitTest(scene, {more.left + 2, more.top + 5}).kind, Hit::Kind::More);
    // 20 colours before any repeats; then the same colours dashed.
    std::set<std::tuple<int, int, int>> colours;
    for (std::size_t n = 0; n < 20; ++n) {
        const auto c = korvane::plotview::traceColour(n);
        colours.insert({c.red, c.green, c.blue});
        EXPECT_EQ(korvane::plotview::traceDash(n), korvane::plotview::Dash::Solid);
    }
    EXPECT_EQ(colours.size(), 20U);
    EXPECT_NE(korvane::plotview::traceDash(20), korvane::plotview::Dash::Solid);
    // v(n0) and v(n8) apart.
    EXPECT_FALSE(korvane::plotview::traceColour(0) == korvane::plotview::traceColour(8));
}

TEST(XVector, SamplesAreJoinedInFileOrderAndKeysWalkThem) {
    // A loop: x goes 0, 1, 0, -1, 0 while y goes 1, 0, -1, 0, 1 (a diamond).
    const PlotData data = realPlot({vector("v(a)", "voltage"), vector("v(b)", "voltage")},
                                   {0, 0, 1, 1, 1, 0, 2, 0, -1, 3, -1, 0, 4, 0, 1});
    PlotView view(data);
    view.setXVector(0);
    EXPECT_FALSE(view.xIsScale());
    // The x vector's range, with a little room.
    EXPECT_LT(view.axisRange().first, -1.0);
    EXPECT_GT(view.axisRange().first, -1.1);
    EXPECT_GT(view.axisRange().second, 1.0);
    EXPECT_LT(view.axisRange().second, 1.1);
    const Scene scene = buildScene(data, view, 400, 300);
    const auto paths = pathsTitled(scene, "v(b)");
    ASSERT_EQ(paths.size(), 1U);
    ASSERT_EQ(paths[0]->parts.size(), 1U);
    const auto& part = paths[0]->parts[0];
    ASSERT_EQ(part.size(), 5U);
    // In file order, never sorted: right, back to the middle, left, back.
    EXPECT_LT(part[0].x, part[1].x);
    EXPECT_GT(part[1].x, part[2].x);
    EXPECT_GT(part[2].x, part[3].x);
    EXPECT_LT(part[3].x, part[4].x);
    EXPECT_EQ(scene.texts.back().text, "v(a) [V]");
    view.cursorToFirst();
    for (std::size_t p = 1; p < 5; ++p) {
        view.stepCursor(1);
        EXPECT_EQ(*view.cursor(), p);
    }
    // The readout: the x vector, then the scale, then the traces.
    EXPECT_EQ(readoutText(data, view).substr(0, 12), "v(a)   A 0 V");
    view.setXVector(std::nullopt);
    EXPECT_TRUE(view.xIsScale());
}
