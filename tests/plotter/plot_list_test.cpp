/*
 * Tests the plotter's list of the plots in one rawfile, with made-up plots in place of a file.
 * plot() builds a plot from counts alone, found() puts it into a PlotList, and the tests read back
 * entry texts, listings, groups and the choice. The list is told of plots in index order, as a
 * walk through the file meets them, and may be told of the same index again on a later walk. A
 * declared count of 0 beside complete points stands for a plot still being written, and both the
 * entry text and growing() go by it.
 */
#include "plotter/plot_list.h"

#include <gtest/gtest.h>

#include "plotter/header_scanner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::plotter {
namespace {

// Variable 0 is named "time" and variable i is "v(i)", so 3 variables give time, v(1) and v(2),
// the names the listing test expects back. The two counts go in unchecked, which lets a test build
// a plot cut short (1000 declared, 500 complete) or one still growing (0 declared, 10 complete).
rawfile::Plot plot(std::size_t index, const std::string& name, std::size_t variables,
                   std::uint64_t declared, std::uint64_t complete) {
    rawfile::Plot result;
    result.index = index;
    result.plotName = name;
    for (std::size_t i = 0; i < variables; ++i) {
        result.variables.push_back({i == 0 ? "time" : "v(" + std::to_string(i) + ")", "voltage"});
    }
    result.declaredPoints = declared;
    result.completePoints = complete;
    return result;
}

struct CountCase {
    std::uint64_t count;
    const char* text;
};

// Digits are cut off, not rounded: 118'999 gives "118 k" and 25'499'999 gives "25.4 M", where
// rounding would claim points that are not there. The neighbouring rows stand on both sides of
// each change of form, as 9'999 and 10'000, or 99'999'999 and 100'000'000, where the decimal is
// dropped.
TEST(ShortCountTest, NeverClaimsMoreThanThereIs) {
    const CountCase cases[] = {
        {0, "0"},
        {1, "1"},
        {9'999, "9999"},
        {10'000, "10 k"},
        {118'999, "118 k"},
        {999'999, "999 k"},
        {1'000'000, "1 M"},
        {1'542'732, "1.5 M"},
        {25'499'999, "25.4 M"},
        {99'999'999, "99.9 M"},
        {100'000'000, "100 M"},
        {123'456'789, "123 M"},
    };
    for (const CountCase& c : cases) {
        EXPECT_EQ(shortCount(c.count), c.text) << c.count;
    }
}

struct EntryCase {
    const char* name;
    std::size_t variables;
    std::uint64_t declared;
    std::uint64_t complete;
    const char* entry;
};

// Entries count from 1 though indexes start at 0. Singular and plural are chosen for each count by
// itself, as in "4 variables, 1 point so far".
TEST(PlotListTest, EntriesSayHowManyPointsThePlotHolds) {
    const EntryCase cases[] = {
        {"AC Analysis", 4, 41, 41, "1: AC Analysis (4 variables, 41 points)"},
        {"Operating Point", 3, 1, 1, "1: Operating Point (3 variables, 1 point)"},
        {"Transient Analysis", 1, 1, 1, "1: Transient Analysis (1 variable, 1 point)"},
        // Cut short by a run that ended early: what it holds, as before.
        {"Transient Analysis", 4, 1000, 500, "1: Transient Analysis (4 variables, 500 points)"},
        // Still being written: the count is not final yet.
        {"Transient Analysis", 4, 0, 118'432,
         "1: Transient Analysis (4 variables, 118 k points so far)"},
        {"Transient Analysis", 4, 0, 1, "1: Transient Analysis (4 variables, 1 point so far)"},
        {"Transient Analysis", 4, 0, 42, "1: Transient Analysis (4 variables, 42 points so far)"},
    };
    for (const EntryCase& c : cases) {
        // A new list for each case, since index 0 found again in the same list would be an update
        // of the plot before.
        PlotList list;
        list.found(plot(0, c.name, c.variables, c.declared, c.complete));
        EXPECT_EQ(list.entryText(0), c.entry);
    }
}

// found() goes by the index: a new one is Added, a known one with the same counts is None, and one
// with other counts is Updated. The last update changes the declared count alone, from 0 to 250,
// and that is what ends growing(). Starting a walk again takes back complete() but keeps the
// plots, so the size stays 2.
TEST(PlotListTest, AWalkAgainOverAGrowingFileUpdatesThePlotsItKnows) {
    PlotList list;
    EXPECT_EQ(list.found(plot(0, "AC Analysis", 3, 21, 21)), PlotList::Change::Added);
    EXPECT_EQ(list.found(plot(1, "Transient Analysis", 3, 0, 10)), PlotList::Change::Added);
    list.walkEnded("");
    EXPECT_TRUE(list.complete());
    EXPECT_TRUE(list.growing());

    list.walkStarted();
    EXPECT_FALSE(list.complete());
    EXPECT_EQ(list.found(plot(0, "AC Analysis", 3, 21, 21)), PlotList::Change::None);
    EXPECT_EQ(list.found(plot(1, "Transient Analysis", 3, 0, 250)), PlotList::Change::Updated);
    EXPECT_EQ(list.plot(1).completePoints, 250U);
    // The run ended and wrote the final count.
    EXPECT_EQ(list.found(plot(1, "Transient Analysis", 3, 250, 250)), PlotList::Change::Updated);
    list.walkEnded("");
    EXPECT_FALSE(list.growing());
    EXPECT_EQ(list.size(), 2U);
}

// The listing set beforehand belongs to index 0 only and outlives found(): the count stays 5
// although the plot found there has 2 variables. Its names may be fewer than the declared count.
TEST(PlotListTest, PlotOneListsTheHeaderScansNamesTheOthersTheirOwn) {
    PlotList list;
    // Before the walk has found anything, plot 1 is what the scan listed.
    list.setFirstListing({{"time", "v(a)"}, 5});
    EXPECT_EQ(list.listing(0).names, (std::vector<std::string>{"time", "v(a)"}));
    EXPECT_EQ(list.listing(0).declaredVariables, 5);
    list.found(plot(0, "Transient Analysis", 2, 3, 3));
    list.found(plot(1, "AC Analysis", 3, 3, 3));
    EXPECT_EQ(list.listing(0).declaredVariables, 5);
    EXPECT_EQ(list.listing(1).names, (std::vector<std::string>{"time", "v(1)", "v(2)"}));
    EXPECT_EQ(list.listing(1).declaredVariables, 3);
}

// choose() answers whether the choice changed. Index 0 is chosen from the start, so choosing it is
// no change, and 2 is one past the last of two plots.
TEST(PlotListTest, ChoosingTakesOnlyAPlotThatIsThereAndNotListedYet) {
    PlotList list;
    list.found(plot(0, "a", 2, 1, 1));
    list.found(plot(1, "b", 2, 1, 1));
    EXPECT_EQ(list.chosen(), 0U);
    EXPECT_FALSE(list.choose(0));
    EXPECT_FALSE(list.choose(2));
    EXPECT_TRUE(list.choose(1));
    EXPECT_EQ(list.chosen(), 1U);
    list.clear();
    EXPECT_EQ(list.chosen(), 0U);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.complete());
}

// A kind is the name together with the vectors, so plot 7, a transient of 4 variables, stays out
// of the first group. Kinds with a single plot make no group, which leaves two groups out of eight
// plots.
TEST(PlotListTest, PlotsOfOneKindAreListedTogether) {
    PlotList list;
    // A sweep's four transients with an AC between, then two steps as Xyce names them, and a
    // transient of other vectors.
    for (std::size_t index : {0U, 1U, 3U, 4U}) {
        list.found(plot(index, "Transient Analysis", 3, 5, 5));
        // The AC plot goes in right after index 1, so that the list still receives 0 to 7 in
        // order.
        if (index == 1) {
            list.found(plot(2, "AC Analysis", 3, 5, 5));
        }
    }
    list.found(plot(5, "Step Analysis: Step 1 of 2 params: name = TEMP value = -10", 2, 5, 5));
    list.found(plot(6, "Step Analysis: Step 2 of 2 params: name = TEMP value = 27", 2, 5, 5));
    list.found(plot(7, "Transient Analysis", 4, 5, 5));
    const auto groups = list.groups();
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0], (std::vector<std::size_t>{0, 1, 3, 4}));
    EXPECT_EQ(groups[1], (std::vector<std::size_t>{5, 6}));
    EXPECT_EQ(list.groupEntryText(groups[0]),
              "plots 1, 2, 4, 5 together: Transient Analysis (3 variables)");
    // substr() counts bytes, and the dash takes three in UTF-8: 6 + 1 + 3 + 1 + 11 = 22. The name
    // after that is left open.
    EXPECT_EQ(list.groupEntryText(groups[1]).substr(0, 22), "plots 6\u20137 together: ");
    // Choosing a group lists its first plot and draws the rest with it.
    EXPECT_TRUE(list.chooseGroup(1));
    EXPECT_EQ(list.chosen(), 5U);
    EXPECT_EQ(list.together(), (std::vector<std::size_t>{5, 6}));
    // The group already chosen is no change, and 2 is past the last group.
    EXPECT_FALSE(list.chooseGroup(1));
    EXPECT_FALSE(list.chooseGroup(2));
    // Its first plot alone is another choice.
    EXPECT_TRUE(list.choose(5));
    EXPECT_TRUE(list.together().empty());
}

// The cut falls at the end of the names, so the scale keeps its place in front.
TEST(PlotListTest, ListedNamesStopAtTheMostThePlotterLists) {
    const rawfile::Plot wide = plot(0, "wide", static_cast<std::size_t>(kMaxVariables) + 5, 1, 1);
    EXPECT_EQ(listedNames(wide).size(), static_cast<std::size_t>(kMaxVariables));
    EXPECT_EQ(listedNames(wide).front(), "time");
}

}  // namespace
}  // namespace korvane::plotter
