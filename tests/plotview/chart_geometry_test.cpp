// What the chart's gestures mean, given in a picture's pixels as the canvas hands them over: a
// box zooms x and the y of the pane it starts in (dB, degrees, volts alike), the keys walk
// and move the traces in legend order, and the panes lie apart at any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotview/chart_geometry.h"
#include "plotview/chart_layout.h"
#include "plotview/plot_data.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"

using korvane::plotview::Box;
using korvane::plotview::ChartGeometry;
using korvane::plotview::ChartLayout;
using korvane::plotview::kLeastBoxHeight;
using korvane::plotview::paneRange;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::PlotView;
using korvane::plotview::Point;
using korvane::plotview::Shown;
using korvane::plotview::zoomToBox;

namespace {

constexpr int kWidth = 801;
constexpr int kHeight = 613;

// An AC sweep of v(out) and i(v1) over 1 Hz .. 1 MHz: a dB pane above a degree pane.
PlotData acPlot() {
    PlotData data(
        "frequency", "frequency", true,
        {PlotVector{"v(out)", "voltage", {}, {}}, PlotVector{"i(v1)", "current", {}, {}}});
    std::vector<double> rows;
    for (int i = 0; i <= 60; ++i) {
        const double f = std::pow(10.0, i / 10.0);
        const double phase = -std::atan(f / 1e3);
        const double gain = 1 / std::sqrt(1 + (f / 1e3) * (f / 1e3));
        rows.insert(rows.end(), {f, 0, gain * std::cos(phase), gain * std::sin(phase), 1e-3, 0});
    }
    data.append(rows.data(), rows.size() / 6);
    return data;
}

// A transient of two voltages and a current: a volt pane above an ampere pane.
PlotData transient() {
    PlotData data("time", "time", false,
                  {PlotVector{"v(in)", "voltage", {}, {}}, PlotVector{"i(v1)", "current", {}, {}},
                   PlotVector{"v(out)", "voltage", {}, {}}});
    std::vector<double> rows;
    for (int i = 0; i <= 100; ++i) {
        const double t = i * 1e-5;
        rows.insert(rows.end(), {t, std::sin(t * 1e4), -1e-3 * std::sin(t * 1e4), 0.5});
    }
    data.append(rows.data(), rows.size() / 4);
    return data;
}

// The pixel `across` of the way along a pane's width and `down` of the way down its height,
// whole pixels as the mouse gives them.
Point inPane(const Box& box, double across, double down) {
    return {std::round(box.left + across * box.width), std::round(box.top + down * box.height)};
}

struct BoxCase {
    const char* what;
    bool fitted;       // the panes fit their traces; else they show the ranges set below
    std::size_t pane;  // where the box starts
    double fromAcross, fromDown, toAcross, toDown;  // in shares of that pane's box
    double toBelow;  // pixels added to the end's y (out of the pane, or a flat box)
    bool zoomsY;     // the pane's y range is the box's then
};

class BoxZoom : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxZoom, TakesTheXExtentAndTheYOfThePaneItStartsIn) {
    const BoxCase& c = GetParam();
    const PlotData data = acPlot();
    PlotView view(data);
    ASSERT_EQ(view.layout().traces()[view.layout().panes()[0].traces.front()].shown,
              Shown::Decibel);
    ASSERT_EQ(view.layout().traces()[view.layout().panes()[1].traces.front()].shown, Shown::Degree);
    if (!c.fitted) {
        view.setYRange(0, -60, 0);
        view.setYRange(1, -90, 90);
    }
    const ChartGeometry geometry(view.layout(), kWidth, kHeight);
    view.setWidth(static_cast<int>(geometry.panes().front().width));
    const std::vector<std::pair<double, double>> before{paneRange(data, view, 0),
                                                        paneRange(data, view, 1)};
    const Box& box = geometry.panes()[c.pane];
    const Point from = inPane(box, c.fromAcross, c.fromDown);
    Point to = inPane(box, c.toAcross, c.toDown);
    to.y += c.toBelow;
    // The frequencies under the box's left and right edge, on the log axis as they are now.
    const double left = view.xOfPixel(geometry.chartX(std::min(from.x, to.x)));
    const double right = view.xOfPixel(geometry.chartX(std::max(from.x, to.x)));

    zoomToBox(data, view, geometry, from, to);

    const auto [axisFrom, axisTo] = view.axisRange();
    EXPECT_NEAR(view.fromAxis(axisFrom) / left, 1, 1e-9) << c.what;
    EXPECT_NEAR(view.fromAxis(axisTo) / right, 1, 1e-9) << c.what;
    for (std::size_t pane = 0; pane < 2; ++pane) {
        const auto [low, high] = paneRange(data, view, pane);
        if (pane != c.pane || !c.zoomsY) {
            if (c.fitted) {
                EXPECT_FALSE(view.layout().panes()[pane].yRange) << c.what << ", pane " << pane;
            } else {
                EXPECT_EQ(low, before[pane].first) << c.what << ", pane " << pane;
                EXPECT_EQ(high, before[pane].second) << c.what << ", pane " << pane;
            }
            continue;
        }
        // The value each edge of the box stands for, read off the pane's axis as drawn.
        const auto valueAt = [&](double y) {
            const double down = (y - box.top) / box.height;
            return before[pane].second - down * (before[pane].second - before[pane].first);
        };
        const double a = valueAt(from.y);
        const double b = valueAt(to.y);
        EXPECT_NEAR(low, std::min(a, b), 1e-9 * std::abs(a - b)) << c.what;
        EXPECT_NEAR(high, std::max(a, b), 1e-9 * std::abs(a - b)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    DecibelAndDegreePanes, BoxZoom,
    ::testing::Values(
        BoxCase{"the middle half of the dB pane", false, 0, 0.2, 0.25, 0.6, 0.75, 0, true},
        BoxCase{"drawn upwards in the degree pane", false, 1, 0.7, 0.9, 0.1, 0.1, 0, true},
        BoxCase{"the full height of the fitted dB pane", true, 0, 0.1, 0, 0.9, 1, 0, true},
        BoxCase{"a quarter of the fitted degree pane", true, 1, 0.3, 0.5, 0.5, 0.75, 0, true},
        BoxCase{"from the dB pane down into the degree pane", false, 0, 0.4, 0.5, 0.5, 1, 40, true},
        BoxCase{"flatter than the least box height", false, 0, 0.1, 0.5, 0.8, 0.5,
                kLeastBoxHeight - 1, false},
        BoxCase{"just as tall as the least box height", false, 1, 0.1, 0.5, 0.8, 0.5,
                kLeastBoxHeight, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(BoxZoom, ABoxStartingOutsideThePanesZoomsXAlone) {
    const PlotData data = transient();
    PlotView view(data);
    view.setYRange(0, -2, 2);
    const ChartGeometry geometry(view.layout(), kWidth, kHeight);
    view.setWidth(static_cast<int>(geometry.panes().front().width));
    const Box& first = geometry.panes().front();
    // In the legend above the first pane, then in the gap between the panes.
    for (const Point start :
         {Point{first.left + 100, first.top - 5}, Point{first.left + 100, first.bottom() + 2}}) {
        ASSERT_FALSE(geometry.paneAt(start));
        PlotView zoomed = view;
        zoomToBox(data, zoomed, geometry, start, {first.left + 300, first.bottom() - 50});
        EXPECT_EQ(paneRange(data, zoomed, 0), std::make_pair(-2.0, 2.0));
        EXPECT_FALSE(zoomed.layout().panes()[1].yRange);
        EXPECT_NEAR(zoomed.axisRange().first, view.xOfPixel(100), 1e-15);
        EXPECT_NEAR(zoomed.axisRange().second, view.xOfPixel(300), 1e-15);
    }
}

struct OrderCase {
    const char* what;
    std::optional<std::size_t> from;
    int direction;
    std::optional<std::size_t> expected;
};

// The transient's layout with v(in) (trace 0) moved into the ampere pane after i(v1): legend
// order 2 | 1, 0 across two panes.
ChartLayout reordered(const PlotData& data) {
    ChartLayout layout(data);
    layout.moveTrace(0, 1);
    return layout;
}

class TraceOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TraceOrder, FollowsTheLegendPaneByPaneRoundPastTheEnds) {
    const OrderCase& c = GetParam();
    const PlotData data = transient();
    const ChartLayout layout = reordered(data);
    ASSERT_EQ(layout.legendOrder(), (std::vector<std::size_t>{2, 1, 0}));
    EXPECT_EQ(layout.nextTrace(c.from, c.direction), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Keys, TraceOrder,
                         ::testing::Values(OrderCase{"none chosen, forward", std::nullopt, 1, 2},
                                           OrderCase{"none chosen, back", std::nullopt, -1, 0},
                                           OrderCase{"on into the next pane", 2, 1, 1},
                                           OrderCase{"on within a pane", 1, 1, 0},
                                           OrderCase{"past the last to the first", 0, 1, 2},
                                           OrderCase{"back before the first to the last", 2, -1, 0},
                                           OrderCase{"back within a pane", 0, -1, 1},
                                           OrderCase{"back into the pane above", 1, -1, 2},
                                           OrderCase{"from a trace no pane holds", 7, 1, 2}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(TraceOrder, HiddenTracesTakePartAndRemovedOnesDoNot) {
    const PlotData data = transient();
    ChartLayout layout = reordered(data);
    layout.setHidden(1, true);
    EXPECT_EQ(layout.nextTrace(2, 1), 1U);
    layout.removeTrace(1);
    EXPECT_EQ(layout.legendOrder(), (std::vector<std::size_t>{2, 0}));
    EXPECT_EQ(layout.nextTrace(2, 1), 0U);
    EXPECT_EQ(layout.nextTrace(1, -1), 0U);  // the removed one: from the last
    layout.removeTrace(0);
    layout.removeTrace(2);
    EXPECT_EQ(layout.nextTrace(std::nullopt, 1), std::nullopt);
}

struct MoveCase {
    const char* what;
    std::size_t trace;
    int direction;
    std::vector<std::vector<std::size_t>> panes;  // the traces of each pane afterwards
};

class MoveBy : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveBy, GoesToTheNeighbouringPaneOrANewOneBelow) {
    const MoveCase& c = GetParam();
    const PlotData data = transient();
    ChartLayout layout(data);  // volts {0, 2} above amperes {1}
    layout.moveTraceBy(c.trace, c.direction);
    std::vector<std::vector<std::size_t>> panes;
    for (const auto& pane : layout.panes()) {
        panes.push_back(pane.traces);
    }
    EXPECT_EQ(panes, c.panes) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MoveBy,
    ::testing::Values(MoveCase{"down into the pane below", 0, 1, {{2}, {1, 0}}},
                      MoveCase{"up from the first pane: stays", 2, -1, {{0, 2}, {1}}},
                      MoveCase{"up into the pane above", 1, -1, {{0, 2, 1}}},
                      MoveCase{"down alone in the last pane: stays", 1, 1, {{0, 2}, {1}}},
                      MoveCase{"no direction: stays", 0, 0, {{0, 2}, {1}}},
                      MoveCase{"a trace no pane holds: nothing moves", 9, 1, {{0, 2}, {1}}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(MoveBy, DownFromALastPaneWithCompanyMakesANewPane) {
    const PlotData data = transient();
    ChartLayout layout(data);
    layout.moveTrace(1, 0);  // all three in one pane
    ASSERT_EQ(layout.panes().size(), 1U);
    layout.moveTraceBy(2, 1);
    ASSERT_EQ(layout.panes().size(), 2U);
    EXPECT_EQ(layout.panes()[1].traces, (std::vector<std::size_t>{2}));
}

struct SizeCase {
    int width;
    int height;
    std::vector<double> weights;  // of each pane
};

class PaneGeometry : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PaneGeometry, PanesLieApartInOrderSharingTheHeightByWeight) {
    const SizeCase& c = GetParam();
    const PlotData data = transient();
    ChartLayout layout(data);
    layout.moveTraceBy(0, 1);
    layout.moveTraceBy(0, 1);  // three panes: v(out), i(v1), v(in)
    ASSERT_EQ(layout.panes().size(), 3U);
    for (std::size_t pane = 0; pane < 3; ++pane) {
        layout.panes()[pane].weight = c.weights[pane];
    }
    const ChartGeometry geometry(layout, c.width, c.height);
    const auto& boxes = geometry.panes();
    ASSERT_EQ(boxes.size(), 3U);
    for (std::size_t pane = 0; pane < boxes.size(); ++pane) {
        const Box& box = boxes[pane];
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", pane " << pane);
        EXPECT_GE(box.width, 1);
        EXPECT_GE(box.height, 1);
        EXPECT_EQ(box.left, boxes.front().left);
        EXPECT_EQ(box.width, boxes.front().width);
        EXPECT_EQ(geometry.paneAt({box.left + box.width / 2, box.top + box.height / 2}), pane);
        if (pane > 0) {
            // Below the one above, its legend between them: that gap is no pane's.
            EXPECT_GT(box.top, boxes[pane - 1].bottom());
            EXPECT_FALSE(geometry.paneAt({box.left + 1, (box.top + boxes[pane - 1].bottom()) / 2}));
        }
        // Where no pane is held at its least height, the height goes by weight.
        const bool byWeight = std::all_of(boxes.begin(), boxes.end(),
                                          [](const Box& each) { return each.height > 1; });
        if (byWeight) {
            EXPECT_NEAR(box.height / boxes.front().height, c.weights[pane] / c.weights.front(),
                        1e-9);
        }
        // A point's value: the top edge stands for the range's high end, the bottom for its low.
        EXPECT_DOUBLE_EQ(geometry.valueAt(pane, {-3, 5}, box.top), 5);
        EXPECT_NEAR(geometry.valueAt(pane, {-3, 5}, box.bottom()), -3, 1e-12);
    }
    // A drag of an edge by both panes' height is their whole weight; below the last, no edge.
    for (std::size_t above = 0; above + 1 < boxes.size(); ++above) {
        const double both = boxes[above].height + boxes[above + 1].height;
        EXPECT_DOUBLE_EQ(geometry.edgeShare(above, both).value_or(0), 1);
        EXPECT_DOUBLE_EQ(geometry.edgeShare(above, -both / 4).value_or(0), -0.25);
    }
    EXPECT_FALSE(geometry.edgeShare(2, 10));
    // Within the picture wherever it is large enough to hold them.
    if (c.height >= 200) {
        EXPECT_LE(boxes.back().bottom(), c.height);
        EXPECT_LE(boxes.back().left + boxes.back().width, c.width);
    }
}

INSTANTIATE_TEST_SUITE_P(OddSizes, PaneGeometry,
                         ::testing::Values(SizeCase{241, 161, {1, 1, 1}},
                                           SizeCase{999, 333, {1, 2, 1}},
                                           SizeCase{801, 613, {0.3, 1.7, 1}},
                                           SizeCase{1, 1, {1, 1, 1}}, SizeCase{0, 0, {1, 1, 1}},
                                           SizeCase{97, 131, {2, 1, 5}},
                                           SizeCase{3001, 2001, {1, 10, 0.1}}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
