// The plotter's own scripts, as it writes them, read by the adapter: both sides spell the
// shared script words alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_script.h"
#include "plotter/plot_scripts.h"
#include "vector_names.h"

namespace {

namespace plotter = korvane::plotter;
using korvane::spice3::ControlScript;
using korvane::spice3::PlotNames;

// As writeScriptFile writes the lines.
std::string fileText(const std::vector<std::string>& lines) {
    // The result ends in CR LF after each line, the last one included, so the adapter has to read
    // its script words with a carriage return behind them.
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

struct ScriptCase {
    const char* name;
    const char* plotFile;
    korvane::PathStyle style;
    const char* loaded;  // the path the adapter reads
    std::size_t plot;    // from 1
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

// One variable table serves all the cases. The flags in table_ mark the ticked rows, and ticked_
// holds the indexes that must come back. Row 0, time, is flagged true but is missing from ticked_,
// because the selection must not name it.
class PlotterScriptsTest : public ::testing::TestWithParam<ScriptCase> {
  protected:
    // Rows 4 and 5 share the name i(a5) and only the second is ticked. The written word therefore
    // has to say which one is meant, or the adapter would find 4 instead of 5.
    const plotter::VariableTable table_{{"time", true},    {"v(in)", true},
                                        {"v(out)", false}, {"v(m1#body diode)", true},
                                        {"i(a5)", false},  {"i(a5)", true}};
    const std::vector<std::size_t> ticked_{1, 3, 5};
    int count() const { return static_cast<int>(table_.size()); }
};

TEST_P(PlotterScriptsTest, AdapterFindsTheFileThePlotAndTheTickedVectors) {
    const ScriptCase& c = GetParam();
    const std::string load = plotter::loadLine(c.plotFile, c.style);

    const ControlScript plot(fileText(plotter::plotScript(
        load, plotter::selectionLine(plotter::kPlotPrefix, table_, count(), false, ""), c.plot)));
    EXPECT_FALSE(plot.isExportScript());
    EXPECT_EQ(plot.loadError(), "");
    // An assertion, since the next lines dereference load().
    ASSERT_TRUE(plot.load());
    EXPECT_EQ(plot.load()->path, c.loaded);
    // The plotter counts plots from 1 and the adapter from 0: LaterPlot writes 3 and the adapter
    // must read 2.
    EXPECT_EQ(plot.load()->plot, c.plot - 1);

    const ControlScript exported(fileText(plotter::exportScript(
        plotter::separatorLine(","), load,
        plotter::selectionLine(plotter::kExportPrefix, table_, count(), false, ""), c.plot)));
    EXPECT_TRUE(exported.isExportScript());
    EXPECT_EQ(exported.exportError(), "");
    ASSERT_TRUE(exported.load());
    EXPECT_EQ(exported.load()->path, c.loaded);
    EXPECT_EQ(exported.load()->plot, c.plot - 1);
    const auto exports = exported.plainExports();
    ASSERT_TRUE(exports);
    ASSERT_EQ(exports->size(), 1U);
    EXPECT_EQ((*exports)[0].target, "sp_plot.plt");
    EXPECT_EQ((*exports)[0].decimalSeparator, ',');

    // The plot lists the same names in the same order as table_, so an index from find() is also a
    // row of table_. All get the type "voltage", as only names matter here.
    korvane::rawfile::Plot listed;
    for (const auto& row : table_) {
        listed.variables.push_back({row.name, "voltage"});
    }
    const PlotNames names(listed);
    std::vector<std::size_t> found;
    for (const std::string& word : (*exports)[0].names) {
        found.push_back(names.find(word));
    }
    EXPECT_EQ(found, ticked_);
}

// FirstPlot has a blank in its path, and WindowsPath must arrive with forward slashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotterScriptsTest,
    ::testing::Values(ScriptCase{"FirstPlot", "/home/me/sim data/amp.out",
                                 korvane::PathStyle::Posix, "/home/me/sim data/amp.out", 1},
                      ScriptCase{"LaterPlot", "/home/me/sim/amp.out", korvane::PathStyle::Posix,
                                 "/home/me/sim/amp.out", 3},
                      ScriptCase{"WindowsPath", "C:\\Sim\\amp.out", korvane::PathStyle::Windows,
                                 "C:/Sim/amp.out", 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
