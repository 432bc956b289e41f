// The units of a real .noise run: its spectral densities in V/√Hz or A/√Hz (as the input
// source is a voltage or a current), in their pane and in the readout; the integrated noise
// in volts and amperes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plotview/chart_layout.h"
#include "plotview/plot_data.h"
#include "plotview/plot_reading.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"
#include "plotview/readout.h"
#include "rawfile/rawfile_reader.h"
#include "support/ngspice_run.h"
#include "support/temp_folder.h"
#include "support/text_parts.h"

namespace {

namespace fs = std::filesystem;
using korvane::plotview::Anchor;
using korvane::plotview::buildScene;
using korvane::plotview::ChartLayout;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::PlotView;
using korvane::plotview::readoutText;
using korvane::plotview::Scene;
using korvane::testing::readFile;
using korvane::testing::runNgspice;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// Every vector of plot `index` of the rawfile, read as the plot window reads them.
PlotData readPlot(const fs::path& raw, std::size_t index) {
    return korvane::testing::readPlotAt(raw, index);
}

std::string paneTitleOf(const ChartLayout& layout, const std::string& name) {
    for (std::size_t trace = 0; trace < layout.traces().size(); ++trace) {
        if (layout.traces()[trace].name == name) {
            return layout.paneTitle(layout.paneOf(trace));
        }
    }
    return "(no trace " + name + ")";
}

struct NoiseRun {
    const char* name;
    const char* input;   // the input source, a voltage or a current
    const char* source;  // its element line
    const char* inputUnit;
    const char* inputTotal;
    const char* inputTotalUnit;
};

void PrintTo(const NoiseRun& run, std::ostream* os) {
    *os << run.name;
}

class NoiseUnits : public ::testing::TestWithParam<NoiseRun> {};

TEST_P(NoiseUnits, DensitiesPerRootHertzAndTotalsInVoltsOrAmperes) {
    const NoiseRun& run = GetParam();
    const TempFolder temp;
    const fs::path raw = temp.path() / "noise.raw";
    writeFile(temp.path() / "noise.cir", std::string("noise\n") + run.source +
                                             "\nr1 in out 1k\nc1 out 0 1u\nr2 out 0 10k\n"
                                             ".noise v(out) " +
                                             run.input + " dec 10 10 100k\n.end\n");
    ASSERT_EQ(runNgspice({"-b", "-r", raw.string(), (temp.path() / "noise.cir").string()},
                         temp.path() / "noise.log"),
              0)
        << readFile(temp.path() / "noise.log");

    const PlotData spectrum = readPlot(raw, 0);
    const ChartLayout densities(spectrum);
    EXPECT_EQ(paneTitleOf(densities, "onoise_spectrum"), "V/\u221aHz");
    EXPECT_EQ(paneTitleOf(densities, "inoise_spectrum"), run.inputUnit);
    PlotView view(spectrum);
    view.setCursorX(1e3);
    const std::string readout = readoutText(spectrum, view);
    EXPECT_NE(readout.find("V/\u221aHz"), std::string::npos) << readout;
    EXPECT_NE(readout.find(run.inputUnit), std::string::npos) << readout;

    // A density flat but for its last digits (a current source's input noise) still labels
    // its axis with numbers told apart.
    const Scene scene = buildScene(spectrum, view, 820, 400);
    ASSERT_EQ(scene.panes.size(), scene.paneTitles.size());
    for (std::size_t pane = 0; pane < scene.panes.size(); ++pane) {
        SCOPED_TRACE(scene.paneTitles[pane]);
        const auto& box = scene.panes[pane];
        std::set<std::string> labels;
        for (const auto& text : scene.texts) {
            if (text.anchor == Anchor::End && text.at.x == box.left - 4 && text.at.y >= box.top &&
                text.at.y <= box.bottom() + 4) {
                EXPECT_LE(text.text.size(), 8u) << text.text;
                labels.insert(text.text);
            }
        }
        EXPECT_GE(labels.size(), 3u);
    }

    // The totals: the first is the plot's scale, the other its one vector.
    const PlotData totals = readPlot(raw, 1);
    EXPECT_EQ(totals.scaleName(), "v(onoise_total)");
    EXPECT_EQ(korvane::plotview::unitOf(totals.vectors().front()), run.inputTotalUnit);
    const ChartLayout total(totals);
    EXPECT_EQ(paneTitleOf(total, run.inputTotal), run.inputTotalUnit);
}

INSTANTIATE_TEST_SUITE_P(Inputs, NoiseUnits,
                         ::testing::Values(NoiseRun{"VoltageInput", "vsrc", "vsrc in 0 dc 0 ac 1",
                                                    "V/\u221aHz", "v(inoise_total)", "V"},
                                           NoiseRun{"CurrentInput", "isrc",
                                                    "isrc 0 in dc 0 ac 1\nrs in 0 1k", "A/\u221aHz",
                                                    "i(inoise_total)", "A"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
