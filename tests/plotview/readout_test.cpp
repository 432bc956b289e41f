// The readout under the chart against the measurement table: every series at a cursor (the
// plot's own, each step of a sweep, an earlier run, plots drawn together, a compared file)
// reads the value the table shows there, on real ngspice runs; and a typed x at the end of a
// plot reaches its sample.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotview/measurement_table.h"
#include "plotview/plot_data.h"
#include "plotview/plot_reading.h"
#include "plotview/plot_view.h"
#include "plotview/readout.h"
#include "rawfile/rawfile_reader.h"
#include "shared/engineering_text.h"
#include "support/ngspice_run.h"
#include "support/temp_folder.h"
#include "support/text_parts.h"

namespace {

namespace fs = std::filesystem;
using korvane::plotview::MeasurementRow;
using korvane::plotview::MeasurementTable;
using korvane::plotview::measurementTable;
using korvane::plotview::Overlay;
using korvane::plotview::OverlayLook;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::PlotView;
using korvane::plotview::reachingEnds;
using korvane::plotview::readoutText;
using korvane::testing::runNgspice;
using korvane::testing::split;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// Writes the deck `name`.cir into the folder and has ngspice run it into `name`.raw; whether
// it ran.
bool runDeck(const fs::path& dir, const std::string& name, const std::string& text) {
    return korvane::testing::runDeckInto(dir, name, text) == 0;
}

// Every vector of plot `index` of a rawfile, read as the plot window reads it.
PlotData readPlot(const fs::path& raw, std::size_t index) {
    return korvane::testing::readPlotAt(raw, index);
}

// The readout's cell of one line ("A …", "B …" or "Δ …") without its mark; empty when the
// readout has no line of that name.
std::string readoutCell(const std::string& readout, const std::string& name, const char* mark) {
    for (const std::string& line : split(readout, '\n')) {
        if (!line.starts_with(name + "   ")) {
            continue;
        }
        std::string rest = line.substr(name.size());
        for (std::size_t at = 0; at < rest.size();) {
            const std::size_t begin = rest.find_first_not_of(' ', at);
            if (begin == std::string::npos) {
                break;
            }
            std::size_t end = rest.find("   ", begin);
            end = end == std::string::npos ? rest.size() : end;
            const std::string cell = rest.substr(begin, end - begin);
            if (cell.starts_with(std::string(mark) + " ")) {
                return cell.substr(std::string(mark).size() + 1);
            }
            at = end;
        }
        return "(no " + std::string(mark) + ")";
    }
    return {};
}

// What the readout must say for a value of the table.
std::string asReadout(const std::optional<korvane::plotview::ValueAt>& at,
                      const std::string& unit) {
    if (!at) {
        return "\u2013";
    }
    return korvane::exactEngineeringText(at->value, unit) +
           (at->interpolated ? " (interpolated)" : "");
}

// Each row of the table has a readout line of its name that reads the same at A and B; the
// rows named in `outside` read "–" at A.
void expectReadoutAgreesWithTable(const PlotData& data, const PlotView& view,
                                  const std::vector<std::string>& outside, const char* where) {
    const std::string readout = readoutText(data, view);
    const MeasurementTable table = measurementTable(data, view);
    ASSERT_FALSE(table.rows.empty()) << where;
    for (const MeasurementRow& row : table.rows) {
        SCOPED_TRACE(std::string(where) + ", " + row.name + "\n" + readout);
        EXPECT_EQ(readoutCell(readout, row.name, "A"), asReadout(row.atA, row.unit));
        if (view.secondCursor()) {
            EXPECT_EQ(readoutCell(readout, row.name, "B"), asReadout(row.atB, row.unit));
            const std::string delta = row.deltaY
                                          ? korvane::exactEngineeringText(*row.deltaY, row.unit)
                                          : std::string("\u2013");
            EXPECT_EQ(readoutCell(readout, row.name, "\u0394"), delta);
        }
        const bool expectedOutside =
            std::find(outside.begin(), outside.end(), row.name) != outside.end();
        EXPECT_EQ(!row.atA.has_value(), expectedOutside);
    }
}

// An RC step written three times into one file by a control loop, each run with its own
// resistor, step and stop time (so that no two share their samples); another RC step to
// compare with, shorter; and the same RC again with another resistor, as an earlier run.
class ReadoutOnRuns : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        const fs::path dir = folder_->path();
        const std::string write = "write " + (dir / "together.raw").string() + " v(in) v(out)\n";
        writeFile(dir / "together.cir",
                  "RC loop\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\nC1 out 0 1u\n"
                  ".control\nset appendwrite\ntran 7u 3m\n" +
                      write + "alter r1 2k\ntran 13u 2m\n" + write +
                      "alter r1 500\ntran 10u 2.5m\n" + write + ".endc\n.end\n");
        // A deck of control lines only runs no analysis of its own: ngspice ends with 1.
        runNgspice({"-b", (dir / "together.cir").string()}, dir / "together.log");
        ranOk_ = fs::exists(dir / "together.raw") &&
                 runDeck(dir, "other",
                         "RC other\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 700\n"
                         "C1 out 0 1u\n.tran 11u 1.5m\n.end\n") &&
                 runDeck(dir, "earlier",
                         "RC earlier\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\n"
                         "R1 in out 3k\nC1 out 0 1u\n.tran 9u 3m\n.end\n");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    static fs::path file(const char* name) { return folder_->path() / name; }

    static TempFolder* folder_;
    static bool ranOk_;
};

TempFolder* ReadoutOnRuns::folder_ = nullptr;
bool ReadoutOnRuns::ranOk_ = false;

TEST_F(ReadoutOnRuns, EverySeriesBesideReadsWhatTheTableShowsAtTheCursors) {
    ASSERT_TRUE(ranOk_);
    const PlotData first = readPlot(file("together.raw"), 0);
    const PlotData second = readPlot(file("together.raw"), 1);
    const PlotData third = readPlot(file("together.raw"), 2);
    const PlotData other = readPlot(file("other.raw"), 0);
    const PlotData earlier = readPlot(file("earlier.raw"), 0);
    ASSERT_NE(first.scale().size(), second.scale().size());
    // As the window draws plots together, a compared file and an earlier run beside them.
    PlotView view(first);
    view.setWidth(800);
    view.setOwnLabel("plot 1");
    view.setOverlays({Overlay{&earlier, "previous run", false, OverlayLook::Faded},
                      Overlay{&second, "plot 2", false, OverlayLook::Plain},
                      Overlay{&third, "plot 3", false, OverlayLook::Plain},
                      Overlay{&other, "other.raw", false, OverlayLook::Dashed}});

    // Ten places of cursor A: on samples of the plot, typed between them, at a sample of
    // another series only, at the ends, and past the ends of the shorter series.
    const double lastOfSecond = second.scale().back();
    struct Case {
        const char* name;
        double x;
        std::vector<std::string> outside;
    };
    const std::vector<std::string> pastOther{"v(in) \u00b7 other.raw", "v(out) \u00b7 other.raw"};
    std::vector<std::string> pastSecondAndOther = pastOther;
    pastSecondAndOther.insert(pastSecondAndOther.end(),
                              {"v(in) \u00b7 plot 2", "v(out) \u00b7 plot 2"});
    std::vector<std::string> pastAllButFirstAndEarlier = pastSecondAndOther;
    pastAllButFirstAndEarlier.insert(pastAllButFirstAndEarlier.end(),
                                     {"v(in) \u00b7 plot 3", "v(out) \u00b7 plot 3"});
    const std::vector<Case> cases{
        {"the first sample", first.scale().front(), {}},
        {"a sample of the plot", first.scale()[37], {}},
        {"between two samples", 0.5 * (first.scale()[120] + first.scale()[121]), {}},
        {"typed at 0.44439 ms", 4.4439e-4, {}},
        {"a sample of the second plot only", second.scale()[55], {}},
        {"a sample of the compared file only", other.scale()[77], {}},
        {"the compared file's last sample", other.scale().back(), {}},
        {"past the compared file's end", 1.7e-3, pastOther},
        {"the second plot's last sample", lastOfSecond, pastOther},
        {"past every end but the first plot's and the earlier run's", 2.9e-3,
         pastAllButFirstAndEarlier},
    };
    for (const Case& c : cases) {
        view.setCursorX(c.x);
        expectReadoutAgreesWithTable(first, view, c.outside, c.name);
    }
    // A moved by a click and by keys, B typed past the compared file's end: both follow.
    view.placeCursor(view.pixelOf(0.8e-3));
    view.stepCursor(1);
    view.setSecondCursorX(1.6e-3);
    expectReadoutAgreesWithTable(first, view, {}, "A clicked and stepped, B typed");
    const std::string readout = readoutText(first, view);
    EXPECT_NE(readout.find("v(out) \u00b7 other.raw"), std::string::npos) << readout;
    EXPECT_EQ(readoutCell(readout, "v(out) \u00b7 other.raw", "B"), "\u2013") << readout;
    EXPECT_EQ(readoutCell(readout, "v(out) \u00b7 other.raw", "\u0394"), "\u2013") << readout;
    view.cursorToLast();
    expectReadoutAgreesWithTable(first, view, pastAllButFirstAndEarlier, "A at the last sample");
}

TEST_F(ReadoutOnRuns, EachStepOfASweepReadsWhatItsRowShows) {
    ASSERT_TRUE(ranOk_);
    const fs::path dir = folder_->path();
    ASSERT_TRUE(runDeck(dir, "sweep",
                        "Diode sweep\nV1 a 0 0\nV2 b 0 0\nR1 a c 1k\nD1 c b dio\n"
                        ".model dio D\n.dc V1 0 2 0.07 V2 0 1 0.5\n.end\n"));
    const PlotData data = readPlot(dir / "sweep.raw", 0);
    ASSERT_EQ(data.steps(), 3U);
    PlotView view(data);
    view.setWidth(600);
    ASSERT_TRUE(data.vectorNamed("v(c)"));
    for (std::size_t step = 0; step < data.steps(); ++step) {
        for (const double x : {0.35, 1.0 + 0.07 / 3, 2.0}) {
            view.setCursorX(x);
            while (data.stepOf(*view.cursor()) < step) {
                view.cursorToStep(1);
            }
            view.setCursorX(x);  // typed again in this step
            const MeasurementTable table = measurementTable(data, view);
            const std::string readout = readoutText(data, view);
            const std::string rowName = "v(c) \u00b7 step " + std::to_string(step + 1);
            bool found = false;
            for (const MeasurementRow& row : table.rows) {
                if (row.name == rowName) {
                    found = true;
                    EXPECT_EQ(readoutCell(readout, "v(c)", "A"), asReadout(row.atA, row.unit))
                        << rowName << " at " << x << "\n"
                        << readout;
                }
            }
            EXPECT_TRUE(found) << rowName;
        }
    }
}

// A stop time as a deck prints it reaches the last sample, which a switching source's
// breakpoints leave a little short of it.
TEST_F(ReadoutOnRuns, TheStopTimeTypedReachesTheLastSample) {
    ASSERT_TRUE(ranOk_);
    const fs::path dir = folder_->path();
    ASSERT_TRUE(runDeck(dir, "buck",
                        "Switching\nV1 in 0 PULSE(0 5 0 10n 10n 2.3u 5u)\nR1 in out 1k\n"
                        "C1 out 0 10n\n.tran 10u 2m\n.end\n"));
    const PlotData data = readPlot(dir / "buck.raw", 0);
    const double last = data.scale().back();
    ASSERT_NE(last, 2e-3) << "the run no longer shows the case";
    ASSERT_NEAR(last, 2e-3, 1e-15);
    PlotView view(data);
    view.setWidth(600);
    view.setCursorX(0);
    view.setSecondCursorX(2e-3);
    ASSERT_TRUE(view.secondCursor());
    EXPECT_EQ(*view.secondCursor(), data.points() - 1);
    EXPECT_EQ(view.secondCursorX(), std::optional<double>(last));
    const std::string readout = readoutText(data, view);
    const auto out = data.vectorNamed("v(out)");
    ASSERT_TRUE(out);
    EXPECT_EQ(readoutCell(readout, "v(out)", "B"),
              korvane::exactEngineeringText(data.vectors()[*out].real.back(), "V"))
        << readout;
    const MeasurementTable table = measurementTable(data, view);
    for (const MeasurementRow& row : table.rows) {
        EXPECT_TRUE(row.atB && !row.atB->interpolated) << row.name;
    }
}

// A plot of one step, 0 to 1 ms in 11 samples, the last stored a little short.
PlotData millisecond(bool descending = false) {
    PlotData data("time", "time", false, {PlotVector{"v(a)", "voltage", {}, {}}});
    std::vector<double> rows;
    for (int i = 0; i <= 10; ++i) {
        const int k = descending ? 10 - i : i;
        const double t = k == 10 ? 0.0009999999999999998 : k * 1e-4;
        rows.insert(rows.end(), {t, static_cast<double>(k)});
    }
    data.append(rows.data(), 11);
    return data;
}

struct ReachCase {
    const char* name;
    bool descending;
    double typed;
    double reached;
};

class EndsInReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(EndsInReach, ATypedXTakesTheEndItIsWithinReachOf) {
    const ReachCase& c = GetParam();
    const PlotData data = millisecond(c.descending);
    EXPECT_EQ(reachingEnds(data, 0, c.typed), c.reached);
    // The cursor typed there stands on the end's own sample, or exactly where typed.
    PlotView view(data);
    view.setWidth(100);
    view.setCursorX(c.typed);
    ASSERT_TRUE(view.cursorX());
    EXPECT_EQ(*view.cursorX(), c.reached);
}

constexpr double kLast = 0.0009999999999999998;
INSTANTIATE_TEST_SUITE_P(
    Cases, EndsInReach,
    ::testing::Values(ReachCase{"StopTimeAsPrinted", false, 1e-3, kLast},
                      ReachCase{"JustPastTheLast", false, kLast + 0.9e-15, kLast},
                      ReachCase{"TooFarPastTheLast", false, kLast + 2e-15, kLast + 2e-15},
                      ReachCase{"JustBeforeTheFirst", false, -0.5e-15, 0.0},
                      ReachCase{"TooFarBeforeTheFirst", false, -2e-15, -2e-15},
                      ReachCase{"InsideStaysWhereTyped", false, 0.99999e-3, 0.99999e-3},
                      ReachCase{"NearAnInnerSampleStaysWhereTyped", false, 5e-4 + 1e-16,
                                5e-4 + 1e-16},
                      ReachCase{"FallingScaleStopTime", true, 1e-3, kLast},
                      ReachCase{"FallingScaleFirst", true, -0.5e-15, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
