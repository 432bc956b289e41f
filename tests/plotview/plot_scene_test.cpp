#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"

using korvane::plotview::Box;
using korvane::plotview::buildScene;
using korvane::plotview::paneRange;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::PlotView;
using korvane::plotview::Scene;
using korvane::plotview::svgDocument;

namespace {

// `points` samples of a small sine with one sample of 10 at `spike`.
PlotData withSpike(std::size_t points, std::size_t spike) {
    PlotData data("time", "time", false,
                  {PlotVector{"v(a)", "voltage", {}, {}}, PlotVector{"v(b)", "voltage", {}, {}}});
    data.reserve(points);
    std::vector<double> rows;
    rows.reserve(3 * 65536);
    for (std::size_t i = 0; i < points; ++i) {
        rows.push_back(static_cast<double>(i) * 1e-9);
        rows.push_back(i == spike ? 10.0 : std::sin(static_cast<double>(i) * 1e-3) * 0.1);
        rows.push_back(-1.0);
        if (rows.size() == rows.capacity() || i + 1 == points) {
            data.append(rows.data(), rows.size() / 3);
            rows.clear();
        }
    }
    return data;
}

// The top of the trace of vector `name` in the first pane: the smallest y of its points.
double highestPoint(const Scene& scene, const std::string& name) {
    double top = 1e9;
    for (const auto& trace : scene.traces) {
        if (trace.title == name && trace.pane == 0) {
            for (const auto& part : trace.parts) {
                for (const auto& point : part) {
                    top = std::min(top, point.y);
                }
            }
        }
    }
    return top;
}

}  // namespace

// One sample in two million shows as a column reaching 10 at the whole-plot view and zoomed in
// around it; zoomed in elsewhere, the pane fits what is there.
TEST(PlotScene, OneSampleSpikeIsVisibleAtEveryZoom) {
    const std::size_t spike = 1234567;
    const PlotData data = withSpike(2000000, spike);
    PlotView view(data);
    const auto spikeTop = [&](const Scene& scene) {
        const Box pane = scene.panes.front();
        const auto [low, high] = paneRange(data, view, 0);
        return pane.top + (high - 10.0) / (high - low) * pane.height;
    };
    Scene scene = buildScene(data, view, 800, 500);
    EXPECT_NEAR(highestPoint(scene, "v(a)"), spikeTop(scene), 0.5);
    // One column is two points: the path's size does not grow with the samples.
    std::size_t vertices = 0;
    for (const auto& part : scene.traces.front().parts) {
        vertices += part.size();
    }
    EXPECT_LE(vertices, 2 * static_cast<std::size_t>(scene.panes.front().width));

    view.zoomAt(view.pixelOf(static_cast<double>(spike) * 1e-9), 1000.0);
    scene = buildScene(data, view, 800, 500);
    EXPECT_NEAR(highestPoint(scene, "v(a)"), spikeTop(scene), 0.5);

    view.showAll();
    view.zoomToPixels(0, 10);
    scene = buildScene(data, view, 800, 500);
    EXPECT_LT(paneRange(data, view, 0).second, 1.0);
}

TEST(PlotScene, FewSamplesAreJoinedByLines) {
    PlotData data("time", "time", false, {PlotVector{"v(a)", "voltage", {}, {}}});
    const double rows[] = {0, 1, 1, 2, 2, std::nan(""), 3, 0, 4, 1};
    data.append(rows, 5);
    PlotView view(data);
    const Scene scene = buildScene(data, view, 400, 300);
    ASSERT_EQ(scene.traces.size(), 1U);
    // A sample that is no number breaks the line in two.
    ASSERT_EQ(scene.traces[0].parts.size(), 2U);
    EXPECT_EQ(scene.traces[0].parts[0].size(), 2U);
    EXPECT_EQ(scene.traces[0].parts[1].size(), 2U);
    const auto& pane = scene.panes.front();
    EXPECT_DOUBLE_EQ(scene.traces[0].parts[0][0].x, pane.left);
    EXPECT_DOUBLE_EQ(scene.traces[0].parts[1][1].x, pane.left + pane.width);
}

TEST(PlotScene, SvgNamesEachTraceAndEscapesText) {
    PlotData data(
        "time", "time", false,
        {PlotVector{"v(a)", "voltage", {}, {}}, PlotVector{"i(<x>&y)", "current", {}, {}}});
    const double rows[] = {0, 1, 2, 1, 2, 3};
    data.append(rows, 2);
    PlotView view(data);
    const std::string svg = svgDocument(buildScene(data, view, 400, 300));
    EXPECT_NE(svg.find("<title>v(a)</title></path>"), std::string::npos);
    EXPECT_NE(svg.find("<title>i(&lt;x&gt;&amp;y)</title></path>"), std::string::npos);
    std::size_t paths = 0;
    for (std::size_t at = svg.find("<path "); at != std::string::npos;
         at = svg.find("<path ", at + 1)) {
        ++paths;
    }
    EXPECT_EQ(paths, 2U);
    EXPECT_NE(svg.find(">time [s]</text>"), std::string::npos);
}
