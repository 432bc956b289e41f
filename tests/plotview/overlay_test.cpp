// Earlier runs and other files beside a plot: telling a new run from a grown file, drawing
// them beside the plot, reading them at the cursor, and a new run's view taking over the old.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"
#include "plotview/rawfile_source.h"
#include "plotview/readout.h"

using korvane::plotview::buildScene;
using korvane::plotview::isNewRun;
using korvane::plotview::Overlay;
using korvane::plotview::OverlayLook;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::PlotView;
using korvane::plotview::readoutText;
using korvane::plotview::RunStamp;

namespace {

// v(out) = gain * time over `points` samples from 0 to `end` seconds.
PlotData ramp(double gain, std::size_t points, double end) {
    PlotData data("time", "time", false, {PlotVector{"v(out)", "voltage", {}, {}}});
    std::vector<double> rows;
    for (std::size_t i = 0; i < points; ++i) {
        const double time = end * static_cast<double>(i) / static_cast<double>(points - 1);
        rows.insert(rows.end(), {time, gain * time});
    }
    data.append(rows.data(), points);
    return data;
}

struct StampCase {
    const char* name;
    RunStamp now;
    bool newRun;
};

const RunStamp kBefore{100, 5000, "Fri Dec 18 03:40:12  2026", "rc", 300, 42};

class RunStamps : public ::testing::TestWithParam<StampCase> {};

TEST_P(RunStamps, TellANewRunFromAGrownFile) {
    EXPECT_EQ(isNewRun(kBefore, GetParam().now), GetParam().newRun);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunStamps,
    ::testing::Values(
        StampCase{"Untouched", kBefore, false},
        StampCase{"PlotsAppended", {200, 9000, kBefore.date, "rc", 300, 42}, false},
        StampCase{"Shorter", {200, 4000, kBefore.date, "rc", 300, 42}, true},
        StampCase{"AnotherDate", {200, 5000, "Fri Dec 18 03:41:02  2026", "rc", 300, 42}, true},
        StampCase{"AnotherTitle", {200, 5000, kBefore.date, "rc2", 300, 42}, true},
        StampCase{"SameLengthOtherValues", {200, 5000, kBefore.date, "rc", 300, 43}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Overlays, DrawnFadedBesideThePlotAndReadAtTheSameX) {
    const PlotData now = ramp(2, 101, 1e-3);
    const PlotData before = ramp(1, 101, 2e-3);  // longer, and sampled otherwise
    PlotView view(now);
    view.setOverlays({Overlay{&before, "previous run", false, OverlayLook::Faded}});
    // The x axis spans both runs.
    EXPECT_DOUBLE_EQ(view.axisRange().second, 2e-3);
    const auto scene = buildScene(now, view, 600, 400);
    const korvane::plotview::ScenePath* own = nullptr;
    const korvane::plotview::ScenePath* earlier = nullptr;
    for (const auto& path : scene.traces) {
        own = path.title == "v(out)" ? &path : own;
        earlier = path.title == "v(out) \u00b7 previous run" ? &path : earlier;
    }
    ASSERT_NE(own, nullptr);
    ASSERT_NE(earlier, nullptr);
    EXPECT_FALSE(own->colour == earlier->colour) << "the earlier run is faded";
    EXPECT_GT(earlier->colour.red, own->colour.red);
    // Its legend entry names the run and finds it.
    bool found = false;
    for (const auto& entry : scene.legend) {
        found = found || (entry.overlay == std::optional<std::size_t>(0));
    }
    EXPECT_TRUE(found);
    // At the cursor (0.5 ms) the earlier run reads its own sample at that time.
    view.setWidth(600);
    view.placeCursor(view.pixelOf(0.5e-3));
    EXPECT_NE(readoutText(now, view).find("v(out) \u00b7 previous run   A 500 \u00b5V"),
              std::string::npos)
        << readoutText(now, view);
}

TEST(Overlays, ANewRunsViewTakesOverZoomAndCursorAtTheSameX) {
    const PlotData old = ramp(1, 101, 1e-3);
    const PlotData next = ramp(3, 201, 1e-3);
    PlotView before(old);
    before.setWidth(500);
    before.zoomAt(250, 4);
    before.placeCursor(before.pixelOf(0.5e-3));
    before.layout().moveTrace(0, 1);  // a pane of its own, as the user made it
    PlotView after(next);
    after.takeOver(before);
    EXPECT_EQ(after.axisRange(), before.axisRange());
    ASSERT_TRUE(after.cursor());
    EXPECT_DOUBLE_EQ(next.scale()[*after.cursor()], 0.5e-3);
    EXPECT_FALSE(after.showingAll());
}

}  // namespace
