/*
 * Checks how a plot view maps pixels to axis values, moves cursors over samples, and zooms, pans
 * and follows growing data, and how cursor readouts and complex values are derived. Tests append
 * interleaved rows to a `PlotData`, build a `PlotView` on it, drive the view, then compare ranges,
 * sample indices or text. The view reads the data it was built on rather than a snapshot, so that
 * data must outlive it, and appended samples are announced with `dataGrew`.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"
#include "plotview/readout.h"

using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::PlotView;
using korvane::plotview::readoutText;
using korvane::plotview::Shown;

namespace {

// A transient of `points` samples, time i/1000 and v(a) = i * 0.1 + 0.2 (values with long
// shortest forms).
PlotData transient(std::size_t points) {
    PlotData data("time", "time", false, {PlotVector{"v(a)", "voltage", {}, {}}});
    std::vector<double> rows;
    for (std::size_t i = 0; i < points; ++i) {
        rows.push_back(static_cast<double>(i) / 1000);
        rows.push_back(static_cast<double>(i) * 0.1 + 0.2);
    }
    // The count is in samples, not doubles: a real sample takes two values here, scale first.
    data.append(rows.data(), points);
    return data;
}

}  // namespace

TEST(PlotView, CursorStepsOneSampleOrOneColumn) {
    // Fewer samples than columns: one sample a step.
    const PlotData few = transient(50);
    PlotView view(few);
    // The width comes before stepping because the step depends on samples per column: 50 samples
    // over 500 columns move one by one.
    view.setWidth(500);
    view.cursorToFirst();
    view.stepCursor(1);
    view.stepCursor(1);
    EXPECT_EQ(view.cursor(), 2U);
    view.stepCursor(-1);
    EXPECT_EQ(view.cursor(), 1U);
    view.cursorToLast();
    EXPECT_EQ(view.cursor(), 49U);
    // A step past the last sample leaves the cursor there instead of wrapping or clearing it.
    view.stepCursor(1);
    EXPECT_EQ(view.cursor(), 49U);

    // About 20 samples a column: a step goes to the next column.
    const PlotData many = transient(10001);
    PlotView wide(many);
    wide.setWidth(500);
    wide.cursorToFirst();
    wide.stepCursor(1);
    EXPECT_NEAR(static_cast<double>(*wide.cursor()), 20.0, 1.0);
    const std::size_t at = *wide.cursor();
    wide.stepCursor(1);
    EXPECT_NEAR(static_cast<double>(*wide.cursor() - at), 20.0, 1.0);
    // Stepping back lands on the very sample it left, so column steps are reversible.
    wide.stepCursor(-1);
    EXPECT_EQ(wide.cursor(), at);
}

TEST(PlotView, ZoomPanAndWholeView) {
    const PlotData data = transient(1001);  // 0 .. 1 s
    PlotView view(data);
    view.setWidth(100);
    EXPECT_TRUE(view.showingAll());
    EXPECT_DOUBLE_EQ(view.axisRange().first, 0.0);
    EXPECT_DOUBLE_EQ(view.axisRange().second, 1.0);

    view.zoomAt(25, 2.0);  // around x = 0.25
    EXPECT_FALSE(view.showingAll());
    // The width halves to 0.5 while 0.25 stays a quarter of the way in: 0.25 - 0.25 * 0.5 = 0.125.
    EXPECT_DOUBLE_EQ(view.axisRange().first, 0.125);
    EXPECT_DOUBLE_EQ(view.axisRange().second, 0.625);
    EXPECT_DOUBLE_EQ(view.xOfPixel(25), 0.25);

    view.panPixels(50);  // drag right by half the chart: the range moves left
    // Half of the 0.5 range is 0.25, so 0.125 becomes -0.125: panning may go beyond the data.
    EXPECT_DOUBLE_EQ(view.axisRange().first, -0.125);

    // The pixels may come in either order. On -0.125 .. 0.375, pixel 20 is -0.025 and pixel 60 is
    // 0.175.
    view.zoomToPixels(60, 20);
    EXPECT_NEAR(view.axisRange().first, -0.025, 1e-12);
    EXPECT_NEAR(view.axisRange().second, 0.175, 1e-12);

    view.placeCursor(50.4);  // x = 0.0758: sample 76
    EXPECT_EQ(view.cursor(), 76U);
    view.zoomAroundCursor(2.0);  // the cursor stays where it was on the screen
    // Sample 76 sat at (0.076 + 0.025) / 0.2 * 100 = 50.5, its own position rather than the 50.4
    // that was clicked.
    EXPECT_NEAR(view.pixelOf(0.076), 50.5, 1e-9);
    EXPECT_NEAR(view.axisRange().second - view.axisRange().first, 0.1, 1e-12);

    // The cursor sent past the view's edge brings the view along.
    view.cursorToLast();
    EXPECT_GE(view.pixelOf(1.0), 0.0);
    EXPECT_LE(view.pixelOf(1.0), 100.0);

    // A range typed in either order; an empty or infinite one changes nothing.
    view.showRange(0.75, 0.25);
    EXPECT_EQ(view.axisRange(), std::make_pair(0.25, 0.75));
    view.showRange(0.5, 0.5);
    view.showRange(0.1, INFINITY);
    EXPECT_EQ(view.axisRange(), std::make_pair(0.25, 0.75));

    view.showAll();
    EXPECT_TRUE(view.showingAll());
    EXPECT_DOUBLE_EQ(view.axisRange().second, 1.0);
}

TEST(PlotView, GrowingDataMovesOnlyTheWholePlotView) {
    PlotData data = transient(101);  // 0 .. 0.1 s
    PlotView whole(data);
    PlotView zoomed(data);
    PlotView withCursor(data);
    zoomed.zoomAt(50, 2.0);
    // Placing a cursor is enough to pin the range, even without zooming.
    withCursor.placeCursor(10);
    const auto zoomedRange = zoomed.axisRange();
    const auto cursorRange = withCursor.axisRange();
    const double more[] = {0.101, 1, 0.102, 2};
    data.append(more, 2);
    for (PlotView* view : {&whole, &zoomed, &withCursor}) {
        view->dataGrew();
    }
    EXPECT_DOUBLE_EQ(whole.axisRange().second, 0.102);
    EXPECT_EQ(zoomed.axisRange(), zoomedRange);
    EXPECT_EQ(withCursor.axisRange(), cursorRange);
    // The old peak, 100 * 0.1 + 0.2 = 10.2 at sample 100, still tops the appended 1 and 2.
    EXPECT_EQ(data.extent(0, Shown::Value, 0, data.points()).high, data.vectors()[0].real[100]);
    // The end index is exclusive: 103 is the new sample count, and samples 100 to 102 hold 10.2, 1
    // and 2.
    EXPECT_EQ(data.extent(0, Shown::Value, 100, 103).low, 1);
}

TEST(PlotView, FrequencyScaleOnALogAxis) {
    PlotData data("frequency", "frequency", true, {PlotVector{"v(out)", "voltage", {}, {}}});
    std::vector<double> rows;
    for (int i = 0; i <= 40; ++i) {
        // A complex sample takes four doubles, real and imaginary parts of the scale, then of the
        // vector. The scale runs from 10 to 1e5 at ten samples a decade.
        rows.insert(rows.end(), {std::pow(10.0, 1 + i / 10.0), 0.0, 1.0, 0.0});
    }
    data.append(rows.data(), 41);
    ASSERT_TRUE(data.logarithmicScale());
    PlotView view(data);
    view.setWidth(400);
    // Four decades over 400 pixels give 100 a decade, so 100 is one decade in and pixel 200 is
    // 10^3.
    EXPECT_NEAR(view.pixelOf(100), 100.0, 1e-9);
    EXPECT_NEAR(view.xOfPixel(200), 1000.0, 1e-9);
    view.placeCursor(100);
    EXPECT_EQ(view.cursor(), 10U);
}

TEST(Readout, ExactStoredValuesInEngineeringFormAndTheDifferences) {
    const PlotData data = transient(100);
    PlotView view(data);
    view.setWidth(100);
    // Without a cursor there is no readout at all.
    EXPECT_EQ(readoutText(data, view), "");
    view.cursorToFirst();
    EXPECT_EQ(readoutText(data, view), "time   A 0 s\nv(a)   A 200 mV");
    view.stepCursor(1);
    EXPECT_EQ(readoutText(data, view), "time   A 1 ms\nv(a)   A 300.00000000000004 mV");
    view.placeSecondCursor(view.pixelOf(0.011));
    // Differences come from the stored doubles, not the printed text: 0.011 - 0.001 gives
    // 9.999999999999998 ms, and its inverse carries the same rounding.
    EXPECT_EQ(readoutText(data, view),
              "time   A 1 ms                    B 11 ms   \u0394 9.999999999999998 ms   "
              "1/\u0394 100.00000000000001 Hz\n"
              "v(a)   A 300.00000000000004 mV   B 1.3 V   \u0394 1 V");
}

TEST(PlotData, ComplexShowsDecibelAndDegree) {
    PlotData data("frequency", "frequency", true, {PlotVector{"v(out)", "voltage", {}, {}}});
    const double rows[] = {1000, 0, 0.5, -0.5};
    data.append(rows, 1);
    // For 0.5 - 0.5j the magnitude is 0.7071, so 20 * log10 gives -3.0103, and the phase is -45
    // degrees.
    EXPECT_NEAR(data.value(0, Shown::Decibel, 0), -3.0103, 1e-4);
    EXPECT_DOUBLE_EQ(data.value(0, Shown::Degree, 0), -45.0);
    const PlotView view(data);
    // Complex data is split into a decibel pane and a degree pane below, in that order.
    ASSERT_EQ(view.layout().panes().size(), 2U);
    EXPECT_EQ(view.layout().paneUnit(0), "dB");
    EXPECT_EQ(view.layout().paneUnit(1), "\u00b0");
    EXPECT_DOUBLE_EQ(data.vectors()[0].imaginary[0], -0.5);
}
