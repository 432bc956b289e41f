/*
 * Checks the scripts made for the simulator from a load line, a selection line and, for exports, a
 * separator line. Those pieces go into a plot or an export template, and the finished lines are
 * written to disk, where the tests compare them byte for byte, CRLF line ends included.
 * Parameterised cases cover the selection line by itself and then prepareScript, which joins the
 * steps for one purpose. The remaining tests cover rewriting and failing writes, and input that
 * must be refused or left out.
 */
#include "plotter/plot_scripts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace korvane::plotter;
using korvane::PathStyle;
using korvane::testing::readFile;

namespace {

// Turns name and selected pairs into rows, keeping their order; row 0 stands for the scale in the
// cases below.
VariableTable table(std::initializer_list<std::pair<const char*, bool>> rows) {
    VariableTable result;
    for (const auto& [name, selected] : rows) {
        result.push_back({name, selected});
    }
    return result;
}

// Gives "v(in) v(out) " when all four rows are read: time is marked but, as row 0, is left out,
// and vdd#branch is not marked.
const VariableTable kAmplifier =
    table({{"time", true}, {"v(in)", true}, {"v(out)", true}, {"vdd#branch", false}});

// Each test gets a new fixture object and with it a folder of its own, so scripts of the same name
// don't meet.
class ScriptFolder : public ::testing::Test {
  protected:
    korvane::testing::TempFolder temp_{"plot-scripts-"};
    // Refers to temp_, and members are initialised in the order they are declared, so temp_ has to
    // stay above this line.
    const fs::path& folder_ = temp_.path();
};

TEST_F(ScriptFolder, PlotScriptOfTheAmplifierExampleByteForByte) {
    // "abc" is passed with manual commands switched off and must not show up in the script. The
    // Windows style turns the path's backslashes into slashes.
    const std::vector<std::string> script =
        plotScript(loadLine("C:\\Sim\\amp.out", PathStyle::Windows),
                   selectionLine(kPlotPrefix, kAmplifier, 4, false, "abc"));
    const fs::path path = folder_ / "Wendrak_In.inp";
    writeScriptFile(path.string(), script);
    EXPECT_EQ(readFile(path),
              "Plot Output\r\n\r\n.control \r\n\r\nload \"C:/Sim/amp.out\"\r\n"
              "plot v(in) v(out) \r\n\r\n\r\n.endc\r\n");
}

TEST_F(ScriptFolder, ExportScriptOfTheAmplifierExampleByteForByte) {
    const std::vector<std::string> script =
        exportScript(separatorLine(","), loadLine("C:\\Sim\\amp.out", PathStyle::Windows),
                     selectionLine(kExportPrefix, kAmplifier, 4, false, ""));
    const fs::path path = folder_ / "ExcelPlot.inp";
    writeScriptFile(path.string(), script);
    EXPECT_EQ(readFile(path),
              "Save Output for EXCEL\r\n\r\n.control\r\nset dez_sep=komma\r\n"
              "load \"C:/Sim/amp.out\"\r\nexwrite sp_plot.plt v(in) v(out) \r\nquit\r\n.endc\r\n");
}

// A plot number above 1 adds a comment line just before the load line. In the plot script it takes
// the place of the template's blank line; in the export script it is an extra line.
TEST_F(ScriptFolder, ScriptsOfALaterPlotNameIt) {
    const fs::path plotPath = folder_ / "Wendrak_In.inp";
    writeScriptFile(plotPath.string(),
                    plotScript(loadLine("/sim/amp.out"),
                               selectionLine(kPlotPrefix, kAmplifier, 4, false, ""), 3));
    EXPECT_EQ(readFile(plotPath),
              "Plot Output\r\n\r\n.control \r\n* rawfile plot 3\r\nload \"/sim/amp.out\"\r\n"
              "plot v(in) v(out) \r\n\r\n\r\n.endc\r\n");
    const fs::path exportPath = folder_ / "ExcelPlot.inp";
    writeScriptFile(exportPath.string(),
                    exportScript(separatorLine("."), loadLine("/sim/amp.out"),
                                 selectionLine(kExportPrefix, kAmplifier, 4, false, ""), 2));
    EXPECT_EQ(readFile(exportPath),
              "Save Output for EXCEL\r\n\r\n.control\r\nset dez_sep=punkt\r\n"
              "* rawfile plot 2\r\nload \"/sim/amp.out\"\r\nexwrite sp_plot.plt v(in) v(out) "
              "\r\nquit\r\n.endc\r\n");
    // The first plot's scripts are the templates' alone.
    EXPECT_EQ(plotScript("l", "s", 1), plotScript("l", "s"));
    // The export script for plot 1 has as many lines as its template: no plot comment, and no gap
    // left for one.
    EXPECT_EQ(exportScript("x", "l", "s", 1).size(), exportScriptTemplate().size());
}

TEST_F(ScriptFolder, RewritingReplacesTheWholeFile) {
    const fs::path path = folder_ / "Wendrak_In.inp";
    // The script is made again at each press, also over one the user write-protected.
    for (const bool writeProtected : {false, true}) {
        SCOPED_TRACE(writeProtected ? "write-protected" : "writable");
        // Far longer than the text that follows, so any rest of the old content would show in the
        // comparison.
        writeScriptFile(path.string(), {std::string(5000, 'x')});
        if (writeProtected) {
            // Leaves only the owner's read permission, so simply opening the file for writing
            // would fail for an ordinary user.
            fs::permissions(path, fs::perms::owner_read);
        }
        writeScriptFile(path.string(), {"short"});
        EXPECT_EQ(readFile(path), "short\r\n");
    }
}

TEST_F(ScriptFolder, UnwritableScriptNamesTheFileAndLeavesNothingBehind) {
    const fs::path inTheWay = folder_ / "Wendrak_In.inp";
    fs::create_directories(inTheWay);  // a folder in the file's place, for root too
    try {
        writeScriptFile(inTheWay.string(), plotScriptTemplate());
        FAIL() << "no error";
    } catch (const ScriptWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Datei " + inTheWay.string() + " kann nicht erstellt werden");
    }
    // The one entry is the folder made above; a temporary file left by the failed write would make
    // it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    // A missing parent folder is not created; it ends in the same error type.
    EXPECT_THROW(writeScriptFile((folder_ / "no such folder" / "x.inp").string(), {"a"}),
                 ScriptWriteError);
}

// One table and the line it should give. The name becomes part of the test's name, so it may hold
// only letters, digits and underscores.
struct SelectionCase {
    const char* name;
    VariableTable rows;
    // How many rows are read, the scale's row included: with 2, a marked third row stays out.
    int variableCount;
    bool manualOn;
    const char* manualText;
    // Without the prefix, because each case is run with both the plot and the export prefix.
    const char* expected;
    bool nothing;
};

class SelectionLines : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionLines, BuildTheLineAndTellWhetherAnythingIsChosen) {
    const SelectionCase& c = GetParam();
    for (const std::string_view prefix : {kPlotPrefix, kExportPrefix}) {
        const std::string line =
            selectionLine(prefix, c.rows, c.variableCount, c.manualOn, c.manualText);
        EXPECT_EQ(line, std::string(prefix) + c.expected);
        // Judged from the finished line, so it needs the same prefix the line was built with.
        EXPECT_EQ(nothingToPlot(line, prefix), c.nothing);
    }
}

// Each chosen name brings its own trailing blank and manual text is added as typed, hence the two
// blanks in "a  xlimit 0 1 ". Repeats are counted over the rows read, chosen or not: in
// OnlyTheSecondOfTwo the first i(a5) is unmarked, yet the second still becomes "i(a5)#2".
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionLines,
    ::testing::Values(
        SelectionCase{"OnlyTheScale", table({{"time", true}, {"a", false}}), 2, false, "", "",
                      true},
        SelectionCase{"RowOrderNotChoiceOrder",
                      table({{"t", false}, {"a", true}, {"b", false}, {"c", true}}), 4, false, "",
                      "a c ", false},
        SelectionCase{"RowsPastTheCountAreNeverRead",
                      table({{"t", false}, {"a", true}, {"b", true}}), 2, false, "", "a ", false},
        SelectionCase{"ManualCommandsOnlyWhenSwitchedOn", table({{"t", false}, {"a", true}}), 2,
                      false, "xlimit 0 1", "a ", false},
        SelectionCase{"ManualCommandsAppendedUntrimmed", table({{"t", false}, {"a", true}}), 2,
                      true, " xlimit 0 1 ", "a  xlimit 0 1 ", false},
        SelectionCase{"BlankManualCommandsCountAsNone", table({{"t", true}}), 1, true, " \t ", "",
                      true},
        SelectionCase{"ManualCommandsAlone", table({{"t", true}}), 1, true, "abc", "abc", false},
        SelectionCase{"NoRowsAtAll", VariableTable{{}}, 0, false, "", "", true},
        // Names the simulator would split, or take for the first of their spelling, go in
        // quoted, the second of one name (letter case ignored) numbered.
        SelectionCase{"NameWithABlankQuoted",
                      table({{"time", false}, {"v(m1#body diode)", true}, {"v(d)", true}}), 3,
                      false, "", "\"v(m1#body diode)\" v(d) ", false},
        SelectionCase{"RepeatedNamesNumbered",
                      table({{"time", false},
                             {"i(a5)", true},
                             {"I(A5)", true},
                             {"v(1)", false},
                             {"i(a5)", true}}),
                      5, false, "", "i(a5) \"I(A5)#2\" \"i(a5)#3\" ", false},
        SelectionCase{"OnlyTheSecondOfTwo",
                      table({{"time", false}, {"i(a5)", false}, {"i(a5)", true}}), 3, false, "",
                      "\"i(a5)#2\" ", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct PressCase {
    const char* name;
    ScriptPurpose purpose;
    VariableTable rows;
    // Counted from 1; the first plot gets no comment line in the script.
    std::size_t plot;
    std::vector<std::string> expected;
    bool nothing;
};

class PreparedScripts : public ::testing::TestWithParam<PressCase> {};

// Each press gets its own template and prefix; the script is made also when it names nothing.
TEST_P(PreparedScripts, TakeThePurposesTemplateAndPrefix) {
    const PressCase& c = GetParam();
    // Manual commands are switched on but hold just a blank, which must neither lengthen the line
    // nor count as something to plot. The separator line is given for exports only.
    const PreparedScript script = prepareScript(
        c.purpose, "load \"/sim/amp.out\"", {c.rows, static_cast<int>(c.rows.size()), true, " "},
        c.plot, c.purpose == ScriptPurpose::Export ? "set dez_sep=punkt" : "");
    EXPECT_EQ(script.lines, c.expected);
    EXPECT_EQ(script.nothingToPlot, c.nothing);
}

// The cases that choose nothing still expect the complete script, ending its command at the bare
// prefix; only the flag tells the caller.
INSTANTIATE_TEST_SUITE_P(
    Presses, PreparedScripts,
    ::testing::Values(PressCase{"PlotSpice",
                                ScriptPurpose::Plot,
                                kAmplifier,
                                1,
                                {"Plot Output", "", ".control ", "", "load \"/sim/amp.out\"",
                                 "plot v(in) v(out) ", "", "", ".endc"},
                                false},
                      PressCase{"PlotExcelOfALaterPlot",
                                ScriptPurpose::Export,
                                kAmplifier,
                                2,
                                {"Save Output for EXCEL", "", ".control", "set dez_sep=punkt",
                                 "* rawfile plot 2", "load \"/sim/amp.out\"",
                                 "exwrite sp_plot.plt v(in) v(out) ", "quit", ".endc"},
                                false},
                      PressCase{"PlotSpiceOfNothing",
                                ScriptPurpose::Plot,
                                table({{"time", true}, {"v(in)", false}}),
                                1,
                                {"Plot Output", "", ".control ", "", "load \"/sim/amp.out\"",
                                 "plot ", "", "", ".endc"},
                                true},
                      PressCase{"PlotExcelOfNothing",
                                ScriptPurpose::Export,
                                table({{"time", true}, {"v(in)", false}}),
                                1,
                                {"Save Output for EXCEL", "", ".control", "set dez_sep=punkt",
                                 "load \"/sim/amp.out\"", "exwrite sp_plot.plt ", "quit", ".endc"},
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadLine, KeepsBlanksInsideTheQuotes) {
    EXPECT_EQ(loadLine("/home/me/my sims/amp.out", PathStyle::Posix),
              "load \"/home/me/my sims/amp.out\"");
    EXPECT_EQ(loadLine("C:\\My Sims\\amp.out", PathStyle::Windows), "load \"C:/My Sims/amp.out\"");
}

// A quote would end the quoted path early, and a line break would start a new script line, such as
// the "quit" here. A backslash is refused in the Posix style, while the Windows style turns it
// into a slash.
TEST(LoadLine, RefusesPathsThatWouldChangeTheScript) {
    for (const char* path :
         {"/tmp/a\"b.out", "/tmp/a\nquit\n.out", "/tmp/a\rb.out", "/tmp/a\\b.out"}) {
        EXPECT_THROW(loadLine(path, PathStyle::Posix), UnquotablePathError) << path;
    }
    EXPECT_THROW(loadLine("C:\\a\"b.out", PathStyle::Windows), UnquotablePathError);
}

// Anything else gives an empty line instead of an error. The whole text has to match, so a doubled
// comma is not taken for a comma.
TEST(SeparatorLine, KnowsCommaAndFullStopOnly) {
    EXPECT_EQ(separatorLine(","), "set dez_sep=komma");
    EXPECT_EQ(separatorLine("."), "set dez_sep=punkt");
    for (const char* other : {"", ";", "\xd9\xab", ",,"}) {
        EXPECT_EQ(separatorLine(other), "") << other;
    }
}

}  // namespace
