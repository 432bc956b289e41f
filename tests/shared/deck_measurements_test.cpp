/*
 * Checks how measurement lines are taken out of a SPICE deck and how their results are kept as
 * text. Reading a deck gives its measurements along with its parameter lines and the names they
 * assign, and a second function only says whether the text mentions a measurement, so the two must
 * agree. Results go out as tab-separated lines and must come back equal, in a table whose path is
 * derived from the rawfile's.
 */
#include "shared/deck_measurements.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvane {
namespace {

TEST(DeckMeasurements, ReadsTheMeasureLinesOfTheDeckAlone) {
    // The first line is the title even where it starts with .meas. Lines inside .control or
    // .subckt and those after .end must yield nothing either.
    const DeckMeasurements deck = readDeckMeasurements(
        ".meas tran title LINE is no measurement\n"
        ".PARAM vth = 2.5 gain={vth*2}\n"
        "* .meas tran commented AVG v(x)\n"
        ".MEASURE TRAN Vavg AVG v(out) ; an inline comment\n"
        "+ FROM=1m\r\n"
        ".control\n"
        "meas tran inside AVG v(x)\n"
        ".meas tran inside2 AVG v(x)\n"
        ".endc\n"
        ".subckt amp a b\n"
        ".meas tran local AVG v(a)\n"
        ".param local=1\n"
        ".ends\n"
        ".func twice(x) {2*x}\n"
        ".meas ac f3db WHEN vdb(out)=-3 $ ngspice's other comment\n"
        ".meas tran ratio PARAM='vavg/2'\n"
        ".end\n"
        ".meas tran after AVG v(x)\n");
    const std::vector<DeckMeasurement> expected{
        {"tran", "vavg", "avg", "Vavg AVG v(out) FROM=1m", 4},
        {"ac", "f3db", "when", "f3db WHEN vdb(out)=-3", 15},
        {"tran", "ratio", "param", "ratio PARAM='vavg/2'", 16},
    };
    EXPECT_EQ(deck.measurements, expected);
    EXPECT_EQ(deck.parameterLines,
              (std::vector<std::string>{".PARAM vth = 2.5 gain={vth*2}", ".func twice(x) {2*x}"}));
    EXPECT_EQ(deck.parameterNames, (std::vector<std::string>{"vth", "gain"}));
}

TEST(DeckMeasurements, AssignedNamesPassOverExpressions) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // An = inside quotes or braces belongs to the value: c='a==b ? 1 : 2' d=3 gives c and d, but
    // not a.
    for (const Case& c : {Case{"a=1", {"a"}}, Case{"A = 1 b_2 = {a*2}", {"a", "b_2"}},
                          Case{"c='a==b ? 1 : 2' d=3", {"c", "d"}},
                          Case{"e={f(x=1)} g=2", {"e", "g"}}, Case{"", {}}}) {
        EXPECT_EQ(assignedNames(c.text), c.names) << c.text;
    }
}

TEST(DeckMeasurements, TheQuickLookNeverMissesAMeasurement) {
    for (const char* deck : {"t\n.meas tran a AVG v(x)\n", "t\n.MEASURE tran a AVG v(x)\n",
                             "t\n  .Meas tran a AVG v(x)\n"}) {
        EXPECT_TRUE(mentionsMeasurements(deck)) << deck;
        EXPECT_FALSE(readDeckMeasurements(deck).measurements.empty()) << deck;
    }
    EXPECT_FALSE(mentionsMeasurements("t\nr1 a b 1k\n.tran 1u 1m\n.end\n"));
}

TEST(MeasurementTable, ReadsBackEveryDigit) {
    const std::vector<MeasurementResult> results{
        {"vavg", 4.988877, "tran", ""},
        {"tiny", 1.0000000000000002e-300, "ac", ""},
        {"third", 1.0 / 3.0, "dc", ""},
        {"negative", -0.002263846, "tran", ""},
        {"late", std::nullopt, "tran", "out of interval"},
        {"odd", std::nullopt, "tran", "a reason\twith a tab\nand a line end"},
    };
    const std::string table = measurementTable(results);
    EXPECT_EQ(table.substr(0, table.find('\n')), "vavg\t4.988877\ttran\t");
    std::vector<MeasurementResult> expected = results;
    // Tabs and line ends separate fields and rows, so each becomes a space inside a reason. The
    // other results come back unchanged.
    expected.back().failure = "a reason with a tab and a line end";
    EXPECT_EQ(readMeasurementTable(table), expected);
    // Lines of another form are passed over, a line end of the other system is no field.
    EXPECT_EQ(readMeasurementTable("junk\nx\t1\ttran\t\r\na\tb\n"),
              (std::vector<MeasurementResult>{{"x", 1.0, "tran", ""}}));
}

TEST(MeasurementTable, StandsBesideTheRawfile) {
    struct Case {
        const char* rawfile;
        const char* table;
    };
    // Only a suffix of the file name is replaced: the dot in /a.b is the folder's, and the leading
    // dot of .hidden starts a name.
    for (const Case& c :
         {Case{"/work/amp.out", "/work/amp.meas.tsv"}, Case{"amp.raw", "amp.meas.tsv"},
          Case{"/a.b/amp", "/a.b/amp.meas.tsv"}, Case{"/work/.hidden", "/work/.hidden.meas.tsv"}}) {
        EXPECT_EQ(measurementTablePath(c.rawfile), c.table) << c.rawfile;
    }
}

}  // namespace
}  // namespace korvane
