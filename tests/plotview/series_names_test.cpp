// A series has one name wherever it shows: the scene's legend, the SVG's path titles, the
// readout's lines and the measurement table's rows give the same names for the same view, on
// a real ngspice sweep of three steps beside an earlier run of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "plotview/measurement_table.h"
#include "plotview/plot_data.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"
#include "plotview/readout.h"
#include "support/ngspice_run.h"
#include "support/temp_folder.h"
#include "support/text_parts.h"

namespace {

using korvane::plotview::buildScene;
using korvane::plotview::measurementTable;
using korvane::plotview::Overlay;
using korvane::plotview::OverlayLook;
using korvane::plotview::PlotData;
using korvane::plotview::PlotView;
using korvane::plotview::readoutText;
using korvane::plotview::Scene;
using korvane::plotview::svgDocument;
using korvane::testing::readFirstPlot;
using korvane::testing::runDeckInto;
using korvane::testing::split;
using korvane::testing::TempFolder;

std::string deck(const char* resistance) {
    return std::string("Diode sweep\nV1 a 0 0\nV2 b 0 0\nR1 a c ") + resistance +
           "\nD1 c b dio\n.model dio D\n.dc V1 0 2 0.1 V2 0 1 0.5\n.end\n";
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> svgTitles(const Scene& scene) {
    const std::string svg = svgDocument(scene);
    const std::regex title("<title>([^<]*)</title></path>");
    std::vector<std::string> titles;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), title);
         it != std::sregex_iterator(); ++it) {
        titles.push_back((*it)[1]);
    }
    return titles;
}

// The texts of the legend's entries: the text that starts where each entry's line ends.
std::vector<std::string> legendTexts(const Scene& scene) {
    std::vector<std::string> texts;
    for (const auto& entry : scene.legend) {
        for (const auto& text : scene.texts) {
            if (text.at.x == entry.box.left + 20 &&
                entry.box.contains({text.at.x, text.at.y - 1})) {
                texts.push_back(text.text);
            }
        }
    }
    return texts;
}

// The names the readout's lines begin with, but the x axis's.
std::vector<std::string> readoutNames(const std::string& readout, const std::string& scale) {
    std::vector<std::string> names;
    for (const std::string& line : split(readout, '\n')) {
        const std::string name = line.substr(0, line.find("   "));
        if (name != scale) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> tableNames(const PlotData& data, const PlotView& view) {
    std::vector<std::string> names;
    for (const auto& row : measurementTable(data, view).rows) {
        names.push_back(row.name);
    }
    return names;
}

TEST(SeriesNames, LegendPathsReadoutAndTableAgreeOnASweepBesideAnEarlierRun) {
    const TempFolder folder;
    ASSERT_EQ(runDeckInto(folder.path(), "earlier", deck("2k")), 0);
    ASSERT_EQ(runDeckInto(folder.path(), "now", deck("1k")), 0);
    const PlotData earlier = readFirstPlot(folder.path() / "earlier.raw", {"v(c)", "i(v1)"});
    const PlotData now = readFirstPlot(folder.path() / "now.raw", {"v(c)", "i(v1)"});
    ASSERT_EQ(now.steps(), 3U);
    PlotView view(now);
    view.setOverlays({Overlay{&earlier, "previous run", false, OverlayLook::Faded}});
    view.setCursorX(0.5);
    view.setSecondCursorX(1.5);

    std::vector<std::string> series;
    for (const char* trace : {"v(c)", "i(v1)"}) {
        for (const char* source : {"", " \u00b7 previous run"}) {
            for (int step = 1; step <= 3; ++step) {
                series.push_back(std::string(trace) + source + " \u00b7 step " +
                                 std::to_string(step));
            }
        }
    }
    const std::vector<std::string> traces{"v(c)", "v(c) \u00b7 previous run", "i(v1)",
                                          "i(v1) \u00b7 previous run"};
    const std::vector<std::string> legend{"v(c) (3 steps)", "v(c) \u00b7 previous run",
                                          "i(v1) (3 steps)", "i(v1) \u00b7 previous run"};

    const Scene scene = buildScene(now, view, 1600, 600);
    EXPECT_EQ(sorted(svgTitles(scene)), sorted(series));
    EXPECT_EQ(tableNames(now, view), series);
    EXPECT_EQ(sorted(legendTexts(scene)), sorted(legend));
    // The readout reads each series in the cursor's step, which its x line names.
    const std::string readout = readoutText(now, view);
    EXPECT_EQ(readoutNames(readout, now.scaleName()), traces) << readout;

    // Hidden, a trace leaves the paths and the table, not the legend.
    view.layout().setHidden(0, true);
    const Scene hidden = buildScene(now, view, 1600, 600);
    const std::vector<std::string> shown(series.begin() + 6, series.end());
    EXPECT_EQ(sorted(svgTitles(hidden)), sorted(shown));
    EXPECT_EQ(tableNames(now, view), shown);
    EXPECT_EQ(sorted(legendTexts(hidden)), sorted(legend));
}

}  // namespace
