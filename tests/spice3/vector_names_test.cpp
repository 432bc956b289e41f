/*
 * Checks the two names PlotNames gives each vector of a plot: a label to show, and a name without
 * blanks that ngspice can take. The table cases build a plot from plain names, compare both lists
 * by index and go back from each name to its label and vector. The last test covers the words of a
 * script: looking them up, rewriting a line for ngspice and listing the names that were changed.
 */
#include "vector_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvane::rawfile::Plot;
using korvane::spice3::PlotNames;

// Only the names matter to these tests, so currents and the time vector get the type "voltage" as
// well.
Plot plotOf(const std::vector<std::string>& names) {
    Plot plot;
    for (const std::string& name : names) {
        plot.variables.push_back({name, "voltage"});
    }
    return plot;
}

// The three lists run in parallel: entry i of labels and ngspiceNames belongs to names[i].
struct NamesCase {
    const char* name;
    std::vector<std::string> names;
    std::vector<std::string> labels;
    std::vector<std::string> ngspiceNames;
};

void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << c.name;
}

class PlotNamesTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(PlotNamesTest, EachVectorHasALabelAndAnNgspiceNameOfItsOwn) {
    const NamesCase& c = GetParam();
    const PlotNames names(plotOf(c.names));
    std::vector<std::string> labels;
    std::vector<std::string> ngspice;
    for (std::size_t v = 0; v < names.size(); ++v) {
        labels.push_back(names.label(v));
        ngspice.push_back(names.ngspiceName(v));
        EXPECT_EQ(names.labelOf(names.ngspiceName(v)), names.label(v));
        // The quoted label always finds the vector; so does its word, as the plotter writes it.
        if (!names.label(v).empty()) {
            EXPECT_EQ(names.find("\"" + names.label(v) + "\""), v);
        }
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(ngspice, c.ngspiceNames);
}

// Repeats are counted without regard to case, yet keep their spelling: I(A5) after i(a5) is
// labelled I(A5)#2 and named I(A5#2). In the last case v(a b) would become v(a_b), which vector 2
// already has, so its index 1 is added: v(a_b#1). Likewise vector 4 would be i(a5#2), the name of
// vector 5, and becomes i(a5#2#4).
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotNamesTest,
    ::testing::Values(NamesCase{"PlainNamesStayAsTheyAre",
                                {"time", "v(in)", "vdd#branch"},
                                {"time", "v(in)", "vdd#branch"},
                                {"time", "v(in)", "vdd#branch"}},
                      NamesCase{"BlanksBecomeUnderscores",
                                {"time", "v(m1#body diode)", "v(d)"},
                                {"time", "v(m1#body diode)", "v(d)"},
                                {"time", "v(m1#body_diode)", "v(d)"}},
                      NamesCase{"RepeatsNumberedInsideTheParentheses",
                                {"time", "i(a5)", "I(A5)", "x", "X", "i(a5)"},
                                {"time", "i(a5)", "I(A5)#2", "x", "X#2", "i(a5)#3"},
                                {"time", "i(a5)", "I(A5#2)", "x", "X#2", "i(a5#3)"}},
                      NamesCase{"AnNgspiceNameTakenAlreadyGetsTheIndex",
                                {"time", "v(a b)", "v(a_b)", "i(a5)", "i(a5)", "i(a5#2)"},
                                {"time", "v(a b)", "v(a_b)", "i(a5)", "i(a5)#2", "i(a5#2)"},
                                {"time", "v(a_b#1)", "v(a_b)", "i(a5)", "i(a5#2#4)", "i(a5#2)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlotNames, WordsAsThePlotterWritesThem) {
    const PlotNames names(plotOf({"time", "i(a5)", "i(a5)", "v(m1#body diode)"}));
    // A repeated name without quotes means its first vector, in whatever case it is written.
    EXPECT_EQ(names.find("i(a5)"), 1U);
    EXPECT_EQ(names.find("I(A5)"), 1U);
    EXPECT_EQ(names.find("\"i(a5)#2\""), 2U);
    // Unquoted, a label with a number or a blank is no word of the plot.
    EXPECT_EQ(names.find("i(a5)#2"), names.size());
    EXPECT_EQ(names.find("v(m1#body"), names.size());
    EXPECT_EQ(names.find("\"v(m1#body diode)\""), 3U);
    // Only quoted words that are labels of the plot are replaced, and they lose their quotes.
    // "title x" is no label and keeps them.
    EXPECT_EQ(names.forNgspice("plot i(a5) \"i(a5)#2\" \"v(m1#body diode)\" \"title x\" "),
              "plot i(a5) i(a5#2) v(m1#body_diode) \"title x\" ");
    // A quote that is never closed leaves the text as it was.
    EXPECT_EQ(names.forNgspice("echo \"unclosed"), "echo \"unclosed");
    // Only vectors whose ngspice name differs from the label are listed. 0 and 1 have the same
    // name in both, so the last call gives an empty text.
    EXPECT_EQ(names.renamings({0, 1, 2, 3}),
              "i(a5)#2 as i(a5#2), v(m1#body diode) as v(m1#body_diode)");
    EXPECT_EQ(names.renamings({0, 1}), "");
}

}  // namespace
