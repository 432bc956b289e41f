/*
 * Feeds small scripts to ControlScript and checks what is read from them and made of them: the
 * text for ngspice with exwrite turned into wrdata, the load request with its plot, the bare
 * commands, and the exports that leave ngspice nothing to do. Throughout, commands count only
 * between .control and .endc. Two scripts in the plotter's own form serve several tables, and
 * small handwritten ones add the edge cases. The last test checks that a number written as text
 * reads back as the same double.
 */
#include "control_script.h"

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "direct_export.h"

namespace {

using korvane::spice3::ControlScript;
using korvane::spice3::decimalSeparatorSetting;

// The scripts exactly as the plotter writes them, CR LF and trailing blanks included.
const std::string kPlotScript =
    "Plot Output\r\n\r\n.control \r\n\r\nload \"/home/me/sim/amp.out\"\r\n"
    "plot v(in) v(out) \r\n\r\n\r\n.endc\r\n";

// An empty separatorLine still takes up a line, so the load stays at index 4, counted from 0,
// whatever the separator; the tables below rely on that.
std::string exportScript(const std::string& separatorLine, const std::string& exwriteLine) {
    return "Save Output for EXCEL\r\n\r\n.control\r\n" + separatorLine +
           "\r\nload \"/home/me/sim/amp.out\"\r\n" + exwriteLine + "\r\nquit\r\n.endc\r\n";
}

// The counterpart of exportScript after the rewrite: line ends are LF, and the two wr_ settings
// stand directly before the wrdata that replaces exwrite. The separator line stays in the text,
// even when empty.
std::string expectedScript(const std::string& separatorLine, const std::string& wrdataLine) {
    return "Save Output for EXCEL\n\n.control\n" + separatorLine +
           "\nload \"/home/me/sim/amp.out\"\nset wr_singlescale\nset wr_vecnames\n" + wrdataLine +
           "\nquit\n.endc\n";
}

struct ExpectedExport {
    std::string target;
    char separator;
};

// The whole rewritten text is compared, so a change to a line that should have been left alone
// fails too.
struct RewriteCase {
    const char* name;
    std::string script;
    std::string expected;
    std::vector<ExpectedExport> exports;
};

void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(Spice3RewriteTest, KeepsUserTextAndReplacesExwrite) {
    const RewriteCase& c = GetParam();
    // The folder given here only prefixes the data files. The user's target name leaves the script
    // altogether and is kept in exports, next to the data file that belongs to it.
    const auto rewritten = ControlScript(c.script).forNgspice("/tmp/d");
    ASSERT_EQ(rewritten.error, "");
    EXPECT_EQ(rewritten.text, c.expected);
    // A mismatch has to end the test here, because the loop uses one index for both lists.
    ASSERT_EQ(rewritten.exports.size(), c.exports.size());
    for (size_t i = 0; i < c.exports.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rewritten.exports[i].target, c.exports[i].target);
        EXPECT_EQ(rewritten.exports[i].decimalSeparator, c.exports[i].separator);
        // Data files are numbered from 1 in script order, so index 0 belongs to exwrite-1.dat.
        EXPECT_EQ(rewritten.exports[i].dataFile,
                  "/tmp/d/exwrite-" + std::to_string(i + 1) + ".dat");
    }
}

// Only the command word and the file name are replaced; indentation, inner blanks and trailing
// blanks of the line stay. A closing quote ends the name even with no blank after it: exwrite
// "a.plt"v(a) gives the target a.plt and wrdata /tmp/d/exwrite-1.dat v(a). Without a dez_sep line
// the separator is a point. In the last row v CR CR LF loses one CR and keeps the other.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3RewriteTest,
    ::testing::Values(
        RewriteCase{
            "Komma",
            exportScript("set dez_sep=komma", "exwrite sp_plot.plt v(in) v(out) "),
            expectedScript("set dez_sep=komma", "wrdata /tmp/d/exwrite-1.dat v(in) v(out) "),
            {{"sp_plot.plt", ','}}},
        RewriteCase{
            "Punkt",
            exportScript("set dez_sep=punkt", "exwrite sp_plot.plt v(in) v(out) "),
            expectedScript("set dez_sep=punkt", "wrdata /tmp/d/exwrite-1.dat v(in) v(out) "),
            {{"sp_plot.plt", '.'}}},
        RewriteCase{"NoSeparatorLine",
                    exportScript("", "exwrite sp_plot.plt v(in) "),
                    expectedScript("", "wrdata /tmp/d/exwrite-1.dat v(in) "),
                    {{"sp_plot.plt", '.'}}},
        RewriteCase{
            "ManualCommandsVerbatim",
            exportScript("set dez_sep=komma",
                         "exwrite sp_plot.plt v(in) v(out) xlimit 0 1m  v(in)  -\tv(out)\t "),
            expectedScript("set dez_sep=komma",
                           "wrdata /tmp/d/exwrite-1.dat v(in) v(out) xlimit 0 1m  v(in)  "
                           "-\tv(out)\t "),
            {{"sp_plot.plt", ','}}},
        RewriteCase{
            "QuotedFileNameIndentedAnyCase",
            exportScript("  SET Dez_Sep = \"Komma\"", "  EXwrite \"my data.plt\" v(a)"),
            expectedScript("  SET Dez_Sep = \"Komma\"", "  wrdata /tmp/d/exwrite-1.dat v(a)"),
            {{"my data.plt", ','}}},
        RewriteCase{"QuotedFileNameWithoutBlankAfter",
                    exportScript("", "exwrite \"a.plt\"v(a)"),
                    expectedScript("", "wrdata /tmp/d/exwrite-1.dat v(a)"),
                    {{"a.plt", '.'}}},
        // Each export takes the separator set last before it, as ngspice runs the lines.
        RewriteCase{
            "SeparatorPerExport",
            "t\n.control\nexwrite a.plt x\nset dez_sep=komma\nexwrite b.plt y\n"
            "set dez_sep=punkt\nexwrite c.plt z\n.endc\n",
            "t\n.control\nset wr_singlescale\nset wr_vecnames\nwrdata /tmp/d/exwrite-1.dat x\n"
            "set dez_sep=komma\nset wr_singlescale\nset wr_vecnames\n"
            "wrdata /tmp/d/exwrite-2.dat y\nset dez_sep=punkt\nset wr_singlescale\n"
            "set wr_vecnames\nwrdata /tmp/d/exwrite-3.dat z\n.endc\n",
            {{"a.plt", '.'}, {"b.plt", ','}, {"c.plt", '.'}}},
        // Outside a control block a line is no command: the title, deck lines, after .endc.
        RewriteCase{"OnlyInsideControl",
                    "exwrite title.plt x\r\nexwrite deck.plt x\r\n.control\r\nexwrite in.plt x\r\n"
                    ".endc\r\nexwrite after.plt x\r\n",
                    "exwrite title.plt x\nexwrite deck.plt x\n.control\nset wr_singlescale\n"
                    "set wr_vecnames\nwrdata /tmp/d/exwrite-1.dat x\n.endc\nexwrite after.plt x\n",
                    {{"in.plt", '.'}}},
        // Only the CR of CR LF goes; a CR inside a line, blanks, tabs and bytes beyond ASCII
        // stay, and a last line without line end gets one.
        RewriteCase{
            "OtherLinesByteForByte",
            "T\xc3\xa4tel \r\n.control \t\r\n* a\rb \r\n  exwrite2 x\r\nprint v(in)\t \r\n"
            "exwrite e.plt v\r\r\nlet x = 1",
            "T\xc3\xa4tel \n.control \t\n* a\rb \n  exwrite2 x\nprint v(in)\t \n"
            "set wr_singlescale\nset wr_vecnames\nwrdata /tmp/d/exwrite-1.dat v\r\nlet x = 1\n",
            {{"e.plt", '.'}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    const char* line;
    const char* message;
};

class Spice3RewriteRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Spice3RewriteRefusalTest, NamesTheLine) {
    const auto rewritten =
        ControlScript(std::string("t\r\n.control\r\n") + GetParam().line + "\r\n.endc\r\n")
            .forNgspice("/d");
    // The line under test follows the title and .control, so it is the third. Messages count lines
    // from 1, whereas load()->line counts from 0.
    EXPECT_NE(rewritten.error.find("line 3"), std::string::npos) << rewritten.error;
    EXPECT_NE(rewritten.error.find(GetParam().message), std::string::npos) << rewritten.error;
}

// Empty quotes are treated as no file name at all, while an open quote is reported as such, even
// though a name could be guessed from it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3RewriteRefusalTest,
    ::testing::Values(RefusedCase{"NoFileName", "exwrite  ", "file name"},
                      RefusedCase{"EmptyQuotes", "exwrite \"\" v", "file name"},
                      RefusedCase{"OpenQuote", "exwrite \"a b v(in)", "quote"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Spice3ScriptKind, ExportOnlyWithExwriteInsideControl) {
    EXPECT_FALSE(ControlScript(kPlotScript).isExportScript());
    EXPECT_TRUE(ControlScript(exportScript("set dez_sep=komma", "exwrite sp_plot.plt v(in) "))
                    .isExportScript());
    // A bare exwrite already makes an export script; that its file name is lacking comes out only
    // in the rewrite, as the NoFileName row above shows.
    EXPECT_TRUE(ControlScript("t\n.control\n\texwrite\n.endc\n").isExportScript());
    // Both exwrite lines lie outside the block, and exwrite2 inside it is a different word, so
    // nothing here counts.
    EXPECT_FALSE(ControlScript("exwrite a b\n.control\nexwrite2 a b\n.endc\nexwrite a b\n")
                     .isExportScript());
    EXPECT_FALSE(ControlScript("").isExportScript());
}

// There are three outcomes: a comma for komma, a point for other values, even unknown or empty
// ones, and no value if the line does not set dez_sep. The name must match in full, so dez_sepx
// gives no value, while semikolon gives a point. Case, quotes and blanks around the equals sign
// make no difference.
TEST(Spice3DecimalSeparator, ReadsTheSetLine) {
    const std::vector<std::pair<const char*, std::optional<char>>> cases = {
        {"set dez_sep=komma", ','},           {"set dez_sep=punkt", '.'},
        {"\tset  dez_sep = komma  ", ','},    {"SET DEZ_SEP=\"KOMMA\"", ','},
        {"set dez_sep=semikolon", '.'},       {"set dez_sep=", '.'},
        {"set dez_sepx=komma", std::nullopt}, {"setdez_sep=komma", std::nullopt},
        {"set wr_vecnames", std::nullopt},    {"* set dez_sep=komma", std::nullopt},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(decimalSeparatorSetting(line), expected) << line;
    }
}

struct LoadCase {
    const char* name;
    std::string script;
    std::optional<size_t> line;  // none: no request
    std::string path;
    // Counted from 0, while the comment in the script counts from 1: "* rawfile plot 3" gives 2.
    size_t plot;
    // A part of the message to look for; empty means that there must be no error.
    const char* error;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(Spice3LoadTest, FindsTheRawfileAndThePlot) {
    const LoadCase& c = GetParam();
    const ControlScript script(c.script);
    // Searching for an empty string succeeds in any text, so this line alone would let an
    // unexpected error through. The next one closes the gap by asking that both be empty or
    // neither.
    EXPECT_NE(script.loadError().find(c.error), std::string::npos) << script.loadError();
    EXPECT_EQ(script.loadError().empty(), std::string(c.error).empty());
    // No request does not imply an error: two loads in one block, or loads outside it, give
    // neither.
    ASSERT_EQ(script.load().has_value(), c.line.has_value());
    if (script.load()) {
        EXPECT_EQ(script.load()->line, *c.line);
        EXPECT_EQ(script.load()->path, c.path);
        EXPECT_EQ(script.load()->plot, c.plot);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3LoadTest,
    ::testing::Values(
        LoadCase{"PlotScriptFirstPlot", kPlotScript, 4, "/home/me/sim/amp.out", 0, ""},
        LoadCase{"ChoiceAfterLoad",
                 "t\r\n.control\r\nload \"/a b/c.raw\"\r\n* rawfile plot 3\r\nplot x\r\n.endc\r\n",
                 2, "/a b/c.raw", 2, ""},
        LoadCase{"ChoiceBeforeLoadAnyCaseUnquoted",
                 "t\n.control\n  *RAWFILE Plot 2\n  LOAD /c.raw\n.endc\n", 3, "/c.raw", 1, ""},
        LoadCase{"OtherCommentsAreNoChoice",
                 "t\n.control\n* rawfile plots are fine\n* plot 2\nload c.raw\n.endc\n", 4, "c.raw",
                 0, ""},
        LoadCase{"OutsideControlNothing", "load c.raw\n.control\nplot x\n.endc\nload d.raw\n",
                 std::nullopt, "", 0, ""},
        LoadCase{"TwoLoadsLeftToNgspice", "t\n.control\nload a.raw\nload b.raw\n.endc\n",
                 std::nullopt, "", 0, ""},
        LoadCase{"PlotNumberZero", "t\n.control\nload a.raw\n* rawfile plot 0\n.endc\n",
                 std::nullopt, "", 0, "line 4: \"* rawfile plot\" needs the plot's number"},
        LoadCase{"PlotNumberMissing", "t\n.control\nload a.raw\n* rawfile plot\n.endc\n",
                 std::nullopt, "", 0, "needs the plot's number"},
        LoadCase{"OpenQuote", "t\n.control\nload \"a.raw\n.endc\n", std::nullopt, "", 0,
                 "line 3: load: the file name lacks its closing quote"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Spice3ScriptText, ReplacesALineAndCollectsTheCommands) {
    // The given text takes the place of the whole load line; the other lines keep their blanks and
    // only change CR LF to LF.
    EXPECT_EQ(ControlScript(kPlotScript).withLoad("load /tmp/x/plot.raw"),
              "Plot Output\n\n.control \n\nload /tmp/x/plot.raw\nplot v(in) v(out) \n\n\n.endc\n");
    // What lies between .control and .endc, without the load: one empty line before it, then the
    // plot line and two empty lines.
    EXPECT_EQ(ControlScript(kPlotScript).commandText(), "\nplot v(in) v(out) \n\n\n");
}

struct PlainCase {
    const char* name;
    std::string script;
    // Counted from 0, like load()->line.
    size_t loadLine;
    // target, names, separator of each export; none: ngspice has work to do
    std::optional<std::vector<std::tuple<std::string, std::vector<std::string>, char>>> exports;
};

void PrintTo(const PlainCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3PlainExportTest : public ::testing::TestWithParam<PlainCase> {};

// A value means that the script does no more than load, set the separator, export and quit, with
// comments allowed. A single other command, such as let y = 2, makes the result empty, and the
// script has to go to ngspice.
TEST_P(Spice3PlainExportTest, OnlyScriptsWithNothingForNgspice) {
    const PlainCase& c = GetParam();
    const ControlScript script(c.script);
    ASSERT_TRUE(script.load());
    EXPECT_EQ(script.load()->line, c.loadLine);
    const auto exports = script.plainExports();
    ASSERT_EQ(exports.has_value(), c.exports.has_value());
    // The assertion above has made both sides agree, so here neither has exports and nothing is
    // left to compare.
    if (!exports) {
        return;
    }
    ASSERT_EQ(exports->size(), c.exports->size());
    for (size_t i = 0; i < exports->size(); ++i) {
        EXPECT_EQ((*exports)[i].target, std::get<0>((*c.exports)[i]));
        EXPECT_EQ((*exports)[i].names, std::get<1>((*c.exports)[i]));
        EXPECT_EQ((*exports)[i].decimalSeparator, std::get<2>((*c.exports)[i]));
    }
}

// A quoted target loses its quotes, so "my file.plt" is stored as my file.plt, but quoted names
// keep theirs and stay one word despite the blank in "v(m1#body diode)". An export that comes
// before the load, names no vectors or has no file name makes the whole script not plain.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3PlainExportTest,
    ::testing::Values(
        PlainCase{"AsThePlotterWritesIt",
                  exportScript("set dez_sep=komma", "exwrite sp_plot.plt v(in) v(out) "),
                  4,
                  {{{"sp_plot.plt", {"v(in)", "v(out)"}, ','}}}},
        PlainCase{"QuotedTargetAndChoiceComment",
                  "t\n.control\nload a.raw\n* rawfile plot 2\nexwrite \"my file.plt\" x\n"
                  "set dez_sep=punkt\nexwrite b.plt y z\nquit\n.endc\n",
                  2,
                  {{{"my file.plt", {"x"}, '.'}, {"b.plt", {"y", "z"}, '.'}}}},
        PlainCase{"QuotedNamesAreOneWordEach",
                  exportScript("set dez_sep=punkt",
                               "exwrite sp_plot.plt v(d) \"v(m1#body diode)\" \"i(a5)#2\" "),
                  4,
                  {{{"sp_plot.plt", {"v(d)", "\"v(m1#body diode)\"", "\"i(a5)#2\""}, '.'}}}},
        PlainCase{"OtherCommand", "t\n.control\nload a.raw\nlet y = 2\nexwrite a.plt y\n.endc\n", 2,
                  std::nullopt},
        PlainCase{"ExportBeforeLoad", "t\n.control\nexwrite a.plt y\nload a.raw\n.endc\n", 3,
                  std::nullopt},
        PlainCase{"NoNames", "t\n.control\nload a.raw\nexwrite a.plt \n.endc\n", 2, std::nullopt},
        PlainCase{"NoFileName", "t\n.control\nload a.raw\nexwrite\n.endc\n", 2, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Spice3NumberText, EveryDoubleReadsBackTheSame) {
    // Pins the form of the text as well: -2.5e-3 is written out as -0,0025 and 123456789 in full,
    // while 1e-300 keeps its exponent.
    const std::vector<std::pair<double, const char*>> cases = {
        {0.1, "0,1"}, {-2.5e-3, "-0,0025"}, {1e-300, "1e-300"}, {123456789.0, "123456789"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(korvane::spice3::numberText(value, ','), text);
    }
    // These values need many digits or lie at the limits: 5e-324 is the smallest positive double,
    // 1.7976931348623157e308 the largest finite one, and 6.951594538792516e-310 lies in the
    // subnormal range.
    for (const double value :
         {1.0 / 3, -2.0 / 3e-7, 5e-324, 1.7976931348623157e308, 0.30000000000000004,
          6.951594538792516e-310, 9.999605231408795e-01}) {
        const std::string text = korvane::spice3::numberText(value, '.');
        double back = 0;
        // from_chars takes only a point, whatever the locale, which is why this half asks
        // numberText for a point and not for a comma.
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, value) << text;
        // The bound is a sign, 17 digits, a point and an exponent such as e-308: 1 + 17 + 1 + 5 =
        // 24.
        EXPECT_LE(text.size(), 24U) << text;
    }
}

}  // namespace
