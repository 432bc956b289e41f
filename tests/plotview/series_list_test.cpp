// The list of series a view draws: which plot, trace and step each comes from, how it looks,
// and the one name it bears, for a plot alone, a sweep, an earlier run, a compared file, plots
// drawn together and hidden or removed traces.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"
#include "plotview/series_list.h"
#include "plotview/values_csv.h"

namespace {

using korvane::plotview::csvOfRange;
using korvane::plotview::Dash;
using korvane::plotview::DrawnSeries;
using korvane::plotview::Overlay;
using korvane::plotview::OverlayLook;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::PlotView;
using korvane::plotview::seriesDrawn;
using korvane::plotview::SeriesSource;

// Voltages `names` over `steps` sweeps of x from 0 to 1, each a different level.
PlotData sweep(const std::vector<std::string>& names, std::size_t steps) {
    // Only the vectors' names and type are given at construction; their samples start empty and
    // come from the append below.
    std::vector<PlotVector> vectors;
    vectors.reserve(names.size());
    for (const std::string& name : names) {
        vectors.push_back({name, "voltage", {}, {}});
    }
    PlotData data("v-sweep", "voltage", false, std::move(vectors));
    // One flat run of numbers, point after point: the scale value first, then one value for each
    // name in the order of names. With two names a point takes three doubles, so this order must
    // match that of the vectors above.
    std::vector<double> rows;
    // The scale runs from 0 to 1 and then starts again at 0 for the next step. No step count is
    // handed to PlotData, so this fall is the only thing that tells the steps apart.
    for (std::size_t step = 0; step < steps; ++step) {
        for (int i = 0; i <= 10; ++i) {
            rows.push_back(i / 10.0);
            for (std::size_t v = 0; v < names.size(); ++v) {
                // For example, in the second step (step 1) at i = 5 the row is 0.5, 1.5, 2.5: x,
                // then v(a), then v(b).
                rows.push_back(static_cast<double>(step + v) + i / 10.0);
            }
        }
    }
    // The count is in points, not doubles: three steps of two vectors give 33 points from 99
    // numbers.
    data.append(rows.data(), steps * 11);
    return data;
}

// Views, overlays and cases refer to these plots by address, so they live at namespace scope and
// outlast each test.
const PlotData kOwn = sweep({"v(a)", "v(b)"}, 1);
const PlotData kSweep = sweep({"v(a)", "v(b)"}, 3);
// Holds the same values as kOwn but must stay an object of its own, since the test tells the plot
// from an overlay by comparing addresses.
const PlotData kEarlier = sweep({"v(a)", "v(b)"}, 1);
const PlotData kColleague = sweep({"v(a)"}, 1);  // lacks v(b)
const PlotData kSecondPlot = sweep({"v(a)", "v(b)"}, 2);

// The name carries the overlay's label and the step, the traceName the label but no step: "v(a) ·
// plot 2 · step 1" has the traceName "v(a) · plot 2".
struct Expected {
    std::string name;
    std::string traceName;
    SeriesSource source;
    bool hidden;
};

struct Case {
    const char* name;
    const PlotData* data;
    // Runs on a fresh view of data, before the series are listed.
    std::function<void(PlotView&)> arrange;
    // In the order they must be listed: trace by trace, and within a trace the plot's own steps
    // before those of the overlay.
    std::vector<Expected> series;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"APlotAlone",
         &kOwn,
         [](PlotView&) {},
         {{"v(a)", "v(a)", SeriesSource::Plot, false},
          {"v(b)", "v(b)", SeriesSource::Plot, false}}},
        {"ASweepOfThreeSteps",
         &kSweep,
         [](PlotView&) {},
         {{"v(a) \u00b7 step 1", "v(a)", SeriesSource::Plot, false},
          {"v(a) \u00b7 step 2", "v(a)", SeriesSource::Plot, false},
          {"v(a) \u00b7 step 3", "v(a)", SeriesSource::Plot, false},
          {"v(b) \u00b7 step 1", "v(b)", SeriesSource::Plot, false},
          {"v(b) \u00b7 step 2", "v(b)", SeriesSource::Plot, false},
          {"v(b) \u00b7 step 3", "v(b)", SeriesSource::Plot, false}}},
        {"AnEarlierRun",
         &kOwn,
         [](PlotView& view) {
             view.setOverlays({Overlay{&kEarlier, "previous run", false, OverlayLook::Faded}});
         },
         {{"v(a)", "v(a)", SeriesSource::Plot, false},
          {"v(a) \u00b7 previous run", "v(a) \u00b7 previous run", SeriesSource::EarlierRun, false},
          {"v(b)", "v(b)", SeriesSource::Plot, false},
          {"v(b) \u00b7 previous run", "v(b) \u00b7 previous run", SeriesSource::EarlierRun,
           false}}},
        {"ASweepBesideAnEarlierRunOfOneStep",
         &kSweep,
         [](PlotView& view) {
             view.setOverlays({Overlay{&kEarlier, "previous run", false, OverlayLook::Faded}});
             // Leaves v(a) alone, so the four series show that the three steps are numbered while
             // the overlay's single step gets no number.
             view.layout().removeTrace(1);
         },
         {{"v(a) \u00b7 step 1", "v(a)", SeriesSource::Plot, false},
          {"v(a) \u00b7 step 2", "v(a)", SeriesSource::Plot, false},
          {"v(a) \u00b7 step 3", "v(a)", SeriesSource::Plot, false},
          {"v(a) \u00b7 previous run", "v(a) \u00b7 previous run", SeriesSource::EarlierRun,
           false}}},
        {"AComparedFileLackingAVector",
         &kOwn,
         [](PlotView& view) {
             // The compared plot has no v(b), so that trace yields only the plot's own series:
             // three in all, not four.
             view.setOverlays({Overlay{&kColleague, "colleague.raw", false, OverlayLook::Dashed}});
         },
         {{"v(a)", "v(a)", SeriesSource::Plot, false},
          {"v(a) \u00b7 colleague.raw", "v(a) \u00b7 colleague.raw", SeriesSource::ComparedFile,
           false},
          {"v(b)", "v(b)", SeriesSource::Plot, false}}},
        {"PlotsDrawnTogether",
         &kOwn,
         [](PlotView& view) {
             // With a label of its own the plot's series bears it too; in the cases without one
             // the name stays bare.
             view.setOwnLabel("plot 1");
             view.setOverlays({Overlay{&kSecondPlot, "plot 2", false, OverlayLook::Plain}});
             view.layout().removeTrace(1);
         },
         {{"v(a) \u00b7 plot 1", "v(a) \u00b7 plot 1", SeriesSource::Plot, false},
          {"v(a) \u00b7 plot 2 \u00b7 step 1", "v(a) \u00b7 plot 2", SeriesSource::PlotTogether,
           false},
          {"v(a) \u00b7 plot 2 \u00b7 step 2", "v(a) \u00b7 plot 2", SeriesSource::PlotTogether,
           false}}},
        {"AHiddenTraceStaysListedAsHidden",
         &kOwn,
         [](PlotView& view) {
             view.setOverlays({Overlay{&kEarlier, "previous run", false, OverlayLook::Faded}});
             // Hiding belongs to the trace, so the earlier run's v(a) is expected hidden along
             // with the plot's own, and both keep their places in the list.
             view.layout().setHidden(0, true);
         },
         {{"v(a)", "v(a)", SeriesSource::Plot, true},
          {"v(a) \u00b7 previous run", "v(a) \u00b7 previous run", SeriesSource::EarlierRun, true},
          {"v(b)", "v(b)", SeriesSource::Plot, false},
          {"v(b) \u00b7 previous run", "v(b) \u00b7 previous run", SeriesSource::EarlierRun,
           false}}},
        {"ARemovedTraceIsNotListed",
         &kOwn,
         [](PlotView& view) { view.layout().removeTrace(0); },
         {{"v(b)", "v(b)", SeriesSource::Plot, false}}},
    };
    return all;
}

class SeriesList : public ::testing::TestWithParam<Case> {};

TEST_P(SeriesList, NamesEverySeriesOnceWithItsSourceAndStep) {
    const Case& c = GetParam();
    PlotView view(*c.data);
    c.arrange(view);
    const std::vector<DrawnSeries> drawn = seriesDrawn(*c.data, view);
    // Fatal on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(drawn.size(), c.series.size());
    std::vector<std::size_t> stepOf;
    for (std::size_t n = 0; n < drawn.size(); ++n) {
        const DrawnSeries& s = drawn[n];
        const Expected& e = c.series[n];
        EXPECT_EQ(s.name, e.name);
        EXPECT_EQ(s.traceName, e.traceName) << e.name;
        EXPECT_EQ(s.source, e.source) << e.name;
        EXPECT_EQ(s.hidden, e.hidden) << e.name;
        EXPECT_EQ(s.overlay.has_value(), e.source != SeriesSource::Plot) << e.name;
        // The series reads its own plot's vector of the trace's name, in its own step.
        ASSERT_NE(s.data, nullptr);
        // The step counts from 0 within the series' own plot, while the names count from 1. An
        // overlay may have more steps than the plot: kSecondPlot has two, kOwn one.
        ASSERT_LT(s.step, s.data->steps()) << e.name;
        // The two indexes belong to different lists: vector to the series' own plot, trace to the
        // view's layout. They need not be equal, so the names are compared.
        EXPECT_EQ(s.data->vectors()[s.vector].name, view.layout().traces()[s.trace].name) << e.name;
        EXPECT_EQ(s.data == c.data, !s.overlay) << e.name;
    }
}

// The case's name becomes part of the test's name, so it may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Views, SeriesList, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each source has its look: the plot's own the trace's colour, an earlier run the same faded,
// a compared file dashed, a plot drawn together the trace's own.
TEST(SeriesLook, EachSourceLooksAsItsKind) {
    PlotView view(kOwn);
    view.setOwnLabel("plot 1");
    view.setOverlays({Overlay{&kEarlier, "previous run", false, OverlayLook::Faded},
                      Overlay{&kColleague, "colleague.raw", false, OverlayLook::Dashed},
                      Overlay{&kSecondPlot, "plot 2", false, OverlayLook::Plain}});
    const std::vector<DrawnSeries> drawn = seriesDrawn(kOwn, view);
    // The first series is the plot's own v(a), the measure for the others of that trace.
    const DrawnSeries& own = drawn.front();
    ASSERT_EQ(own.source, SeriesSource::Plot);
    for (const DrawnSeries& s : drawn) {
        // Series of v(b) have a colour of their own and can't be measured against v(a).
        if (s.trace != own.trace) {
            continue;
        }
        const bool earlier = s.source == SeriesSource::EarlierRun;
        EXPECT_EQ(s.faded, earlier) << s.name;
        // Checks both ways: the earlier run's colour must differ from the plot's own, and that of
        // the other sources must equal it.
        EXPECT_EQ(s.colour == own.colour, !earlier) << s.name;
        EXPECT_EQ(s.dash, s.source == SeriesSource::ComparedFile ? Dash::Dashed : own.dash)
            << s.name;
    }
    // Two traces never share a colour.
    EXPECT_NE(drawn.front().colour, drawn.back().colour);
}

// The CSV's columns are the plot's own vectors of the series drawn: a removed trace leaves
// them, a hidden one and the runs beside do not change them.
TEST(SeriesCsv, ColumnsAreTheVectorsOfTheSeriesDrawn) {
    const auto header = [](const PlotView& view) {
        // No range is given, and only the first line, the column names, is kept.
        const std::string csv = csvOfRange(kOwn, view, std::nullopt);
        return csv.substr(0, csv.find('\n'));
    };
    PlotView view(kOwn);
    EXPECT_EQ(header(view), "v-sweep,v(a),v(b)");
    view.setOverlays({Overlay{&kEarlier, "previous run", false, OverlayLook::Faded}});
    // The overlay and the hidden v(b) are both in place for the next check, which still expects
    // the three columns.
    view.layout().setHidden(1, true);
    EXPECT_EQ(header(view), "v-sweep,v(a),v(b)");
    // v(b) is still hidden here, so the remaining header shows that a hidden trace keeps its
    // column even when it is the only one left.
    view.layout().removeTrace(0);
    EXPECT_EQ(header(view), "v-sweep,v(b)");
}

}  // namespace
