// The y axes of a real MOSFET family's panes, drawn in windows as short as a laptop's chart
// gets: every pane labels three ticks or more, inside the pane, none over another.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "plotview/axis_ticks.h"
#include "plotview/plot_data.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"
#include "support/ngspice_run.h"
#include "support/temp_folder.h"
#include "support/text_parts.h"

namespace {

namespace fs = std::filesystem;
using korvane::plotview::Anchor;
using korvane::plotview::buildScene;
using korvane::plotview::kTickLabelBaseline;
using korvane::plotview::kTickLabelHeight;
using korvane::plotview::PlotData;
using korvane::plotview::PlotView;
using korvane::plotview::Scene;
using korvane::testing::readFile;
using korvane::testing::readFirstPlot;
using korvane::testing::runNgspice;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// Runs ngspice in batch mode on a level 1 NMOS deck and reads the first plot of the rawfile it
// writes. The .dc line sweeps vds within vgs: 37 points from 0 to 1.8 V, started over for each of
// 7 gate voltages, which gives the family its steps.
PlotData mosfetFamily(const TempFolder& temp) {
    const fs::path raw = temp.path() / "family.raw";
    writeFile(temp.path() / "family.cir",
              "nmos family\n"
              "vds d 0 0\nvgs g 0 0\nm1 d g 0 0 nch w=10u l=1u\n"
              ".model nch nmos level=1 vto=0.5 kp=100u lambda=0.05\n"
              ".dc vds 0 1.8 0.05 vgs 0 1.8 0.3\n.end\n");
    // An EXPECT, since gtest's ASSERT macros need a function returning void; after a failed run
    // the read below is still tried.
    EXPECT_EQ(runNgspice({"-b", "-r", raw.string(), (temp.path() / "family.cir").string()},
                         temp.path() / "family.log"),
              0)
        << readFile(temp.path() / "family.log");
    return readFirstPlot(raw);
}

TEST(PaneTicks, EveryPaneOfAMosfetFamilyLabelsThreeTicksOrMore) {
    const TempFolder temp;
    const PlotData data = mosfetFamily(temp);
    // Without several steps this would be a single curve and not the family the test is about.
    ASSERT_GT(data.steps(), 1u);
    for (const int height : {170, 200, 240, 300, 420, 700}) {
        PlotView view(data);
        const Scene scene = buildScene(data, view, 900, height);
        ASSERT_GE(scene.panes.size(), 2u);
        for (std::size_t pane = 0; pane < scene.panes.size(); ++pane) {
            const auto& box = scene.panes[pane];
            SCOPED_TRACE(testing::Message()
                         << height << " px, pane " << pane << " of " << box.height << " px");
            // The y labels: right-aligned against the axis, their baselines by the pane.
            std::vector<double> baselines;
            for (const auto& text : scene.texts) {
                // The band reaches below the pane's bottom on purpose: a label that slipped out
                // there is still collected, and then fails the check on the bottom edge instead of
                // going unseen.
                if (text.anchor == Anchor::End && text.at.x == box.left - 4 &&
                    text.at.y >= box.top && text.at.y <= box.bottom() + kTickLabelBaseline) {
                    EXPECT_FALSE(text.text.empty());
                    // The baseline less the label's height is its upper edge; 1e-9 forgives
                    // rounding only.
                    EXPECT_GE(text.at.y - kTickLabelHeight, box.top - 1e-9) << text.text;
                    EXPECT_LE(text.at.y, box.bottom() + 1e-9) << text.text;
                    baselines.push_back(text.at.y);
                }
            }
            EXPECT_GE(baselines.size(), 3u);
            // Once sorted, comparing neighbours is enough to rule out any overlap; two labels on
            // one baseline have a gap of 0 and fail.
            std::sort(baselines.begin(), baselines.end());
            for (std::size_t k = 1; k < baselines.size(); ++k) {
                EXPECT_GE(baselines[k] - baselines[k - 1], kTickLabelHeight - 1e-9);
            }
        }
    }
}

}  // namespace
