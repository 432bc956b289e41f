/*
 * Checks that a paged list of variables keeps its ticks right while pages turn, a name filter
 * changes and another plot is loaded. The tests load names, read a page as box states through
 * pageBoxes or firstBoxes, and hand ticks back with keepPage, which stores them on the rows the
 * current page shows. Ticks are therefore kept before the page or filter changes, since the view
 * decides which rows the boxes stand for. Small helpers build names and ticks and reduce boxes or
 * rows to short lists for comparison.
 */
#include "plotter/variable_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::plotter {
namespace {

// Row 0 is "time" and row i is "v(i)", so a name tells its own row: names(3) gives time, v(1),
// v(2).
std::vector<std::string> names(int count) {
    std::vector<std::string> result{"time"};
    for (int i = 1; i < count; ++i) {
        result.push_back("v(" + std::to_string(i) + ")");
    }
    return result;
}

// Takes box positions on one page, counted from 0, not row numbers in the table. Each must lie
// within PageTicks; boxes not named stay unticked.
PageTicks ticked(std::initializer_list<int> boxes) {
    PageTicks ticks{};
    for (const int box : boxes) {
        ticks[static_cast<std::size_t>(box)] = true;
    }
    return ticks;
}

std::vector<int> checkedBoxes(const PageBoxes& boxes) {
    std::vector<int> result;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].checked) {
            result.push_back(static_cast<int>(i));
        }
    }
    return result;
}

int enabledBoxes(const PageBoxes& boxes) {
    int count = 0;
    for (const BoxState& box : boxes) {
        count += box.enabled ? 1 : 0;
    }
    return count;
}

TEST(VariableListTest, StartsWithOneEmptyRowAndOnePage) {
    const VariableList list;
    EXPECT_EQ(list.rows().size(), 1U);
    EXPECT_EQ(list.variableCount(), 0);
    EXPECT_EQ(list.pageCount(), 1);
    EXPECT_EQ(list.currentPage(), 1);
    EXPECT_FALSE(list.hasNextPage());
    EXPECT_FALSE(list.hasPreviousPage());
}

TEST(VariableListTest, FirstShowTicksOnlyTheScale) {
    struct Case {
        int listed;
        int declared;
        int enabled;  // boxes usable on the first page
    };
    // The usable count is the larger of listed and declared, cut to the 40 boxes of a page: 10
    // listed with 50 declared gives 40, and so does 50 with 10.
    const Case cases[] = {{4, 4, 4},    {39, 39, 39}, {40, 40, 40}, {85, 85, 40},
                          {10, 50, 40}, {50, 10, 40}, {0, 0, 0},    {1000, 1500, 40}};
    for (const Case& c : cases) {
        VariableList list;
        // names(0) would still hold "time", so the empty case needs a vector of its own.
        list.load(c.listed == 0 ? std::vector<std::string>{} : names(c.listed), c.declared);
        const PageBoxes boxes = list.firstBoxes();
        SCOPED_TRACE(std::to_string(c.listed) + " listed, " + std::to_string(c.declared) +
                     " declared");
        EXPECT_EQ(enabledBoxes(boxes), c.enabled);
        EXPECT_EQ(checkedBoxes(boxes), c.enabled > 0 ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(boxes[0].text, c.listed > 0 ? "time" : "");
        // Not ticked in the table until the page is kept.
        EXPECT_FALSE(list.rows()[0].selected);
    }
}

TEST(VariableListTest, TicksOfEveryPageSurvivePaging) {
    VariableList list;
    list.load(names(85), 85);
    // 85 variables fill two pages of 40 and leave 5 for the third.
    ASSERT_EQ(list.pageCount(), 3);
    list.keepPage(ticked({0, 3}));
    list.showNextPage();
    EXPECT_EQ(list.currentPage(), 2);
    EXPECT_EQ(list.pageBoxes()[0].text, "v(40)");
    EXPECT_TRUE(checkedBoxes(list.pageBoxes()).empty());
    list.keepPage(ticked({7}));
    list.showNextPage();
    EXPECT_EQ(list.boxesInUse(), 5);
    EXPECT_EQ(enabledBoxes(list.pageBoxes()), 5);
    EXPECT_FALSE(list.hasNextPage());
    list.showNextPage();  // past the last page: stays
    EXPECT_EQ(list.currentPage(), 3);
    list.showPreviousPage();
    EXPECT_EQ(checkedBoxes(list.pageBoxes()), std::vector<int>{7});
    list.showPreviousPage();
    EXPECT_EQ(checkedBoxes(list.pageBoxes()), (std::vector<int>{0, 3}));
    EXPECT_FALSE(list.hasPreviousPage());
    list.showPreviousPage();  // before the first page: stays
    EXPECT_EQ(list.currentPage(), 1);

    std::vector<int> selected;
    for (std::size_t row = 0; row < list.rows().size(); ++row) {
        if (list.rows()[row].selected) {
            selected.push_back(static_cast<int>(row));
        }
    }
    // Box 7 of the second page is row 40 + 7 = 47, while on the first page box and row numbers
    // agree.
    EXPECT_EQ(selected, (std::vector<int>{0, 3, 47}));
}

TEST(VariableListTest, BoxesPastTheListedRowsKeepNothing) {
    // Declares 85, lists 45: the second of three pages shows 5 variables and usable boxes
    // without one.
    VariableList list;
    list.load(names(45), 85);
    list.showNextPage();
    const PageBoxes boxes = list.pageBoxes();
    // The second page covers places 40 to 79 of the 85 declared, so its 40 boxes are usable
    // although names exist only for rows 40 to 44.
    EXPECT_EQ(enabledBoxes(boxes), 40);
    EXPECT_EQ(boxes[4].text, "v(44)");
    EXPECT_EQ(boxes[5].text, "");
    PageTicks all{};
    all.fill(true);
    // Boxes 5 to 39 have no row behind them: their ticks must be dropped, not grow the table past
    // 45 rows.
    list.keepPage(all);
    EXPECT_EQ(list.rows().size(), 45U);
    EXPECT_TRUE(list.rows()[44].selected);
    EXPECT_EQ(checkedBoxes(list.pageBoxes()), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(VariableListTest, LoadingAnotherFileStartsAfresh) {
    VariableList list;
    list.load(names(85), 85);
    list.keepPage(ticked({1}));
    list.showNextPage();
    // Loaded while on page 2 with row 1 ticked, so a page number or tick left over from the first
    // list would show below.
    list.load(names(3), 3);
    EXPECT_EQ(list.currentPage(), 1);
    EXPECT_EQ(list.pageCount(), 1);
    EXPECT_EQ(list.rows().size(), 3U);
    EXPECT_FALSE(list.rows()[1].selected);
}

TEST(VariableListTest, ClearingTheFirstPageBlanksItsRowsOnly) {
    VariableList list;
    list.load(names(45), 45);
    list.keepPage(ticked({2}));
    list.clearFirstPage();
    EXPECT_EQ(list.rows()[2].name, "");
    EXPECT_FALSE(list.rows()[2].selected);
    // Row 40 opens the second page, just outside the cleared rows 0 to 39.
    EXPECT_EQ(list.rows()[40].name, "v(40)");
}

std::vector<std::string> texts(const PageBoxes& boxes) {
    std::vector<std::string> result;
    for (const BoxState& box : boxes) {
        if (box.enabled) {
            result.push_back(box.text);
        }
    }
    return result;
}

std::vector<std::size_t> tickedRows(const VariableList& list) {
    std::vector<std::size_t> result;
    for (std::size_t row = 0; row < list.rows().size(); ++row) {
        if (list.rows()[row].selected) {
            result.push_back(row);
        }
    }
    return result;
}

TEST(VariableListTest, FilterShowsMatchingNamesIgnoringCase) {
    // A filter may match anywhere in a name. "v(7" finds v(7), v(70) to v(79) and v(700) to
    // v(799), so 1 + 10 + 100 = 111 names on 3 pages. No match still leaves one page, with a blank
    // first box.
    struct Case {
        const char* filter;
        int shown;
        int pages;
        const char* first;  // the first box's name
    };
    // time, v(1) ... v(1499)
    const Case cases[] = {
        {"", 1500, 38, "time"},      {"v(7", 111, 3, "v(7)"}, {"V(7", 111, 3, "v(7)"},
        {"(1234)", 1, 1, "v(1234)"}, {"TIME", 1, 1, "time"},  {"nothing", 0, 1, ""},
        {"v(", 1499, 38, "v(1)"},
    };
    for (const Case& c : cases) {
        VariableList list;
        list.load(names(1500), 1500);
        list.setFilter(c.filter);
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(list.shownVariables(), c.shown);
        EXPECT_EQ(list.pageCount(), c.pages);
        EXPECT_EQ(list.currentPage(), 1);
        EXPECT_EQ(list.pageBoxes()[0].text, c.first);
        EXPECT_EQ(list.boxesInUse(), std::min(c.shown, kBoxesPerPage));
    }
}

TEST(VariableListTest, TicksBelongToVariablesAcrossFiltersAndPages) {
    VariableList list;
    list.load(names(1500), 1500);
    list.setFilter("v(12");  // v(12), v(120)...v(129), v(1200)...v(1299): 111 names
    ASSERT_EQ(list.shownVariables(), 111);
    EXPECT_EQ(texts(list.pageBoxes())[1], "v(120)");
    list.keepPage(ticked({0, 2}));  // v(12), v(121)
    list.showNextPage();
    EXPECT_EQ(texts(list.pageBoxes())[0], "v(1229)");  // v(12), v(120) to v(1228) before
    PageTicks all{};
    all.fill(true);
    list.keepPage(all);  // "all" on a filtered page ticks only what it shows
    list.setFilter("");
    EXPECT_EQ(list.pageCount(), 38);
    // Unfiltered, row 12 is on the first page but row 121 is on the fourth, so one ticked box
    // shows here.
    EXPECT_EQ(checkedBoxes(list.pageBoxes()), std::vector<int>{12});
    std::vector<std::size_t> expected{12, 121};
    // The filtered second page held matches 41 to 80, v(1229) to v(1268), and v(n) sits in row n.
    for (int v = 1229; v <= 1268; ++v) {
        expected.push_back(static_cast<std::size_t>(v));
    }
    EXPECT_EQ(tickedRows(list), expected);

    // Clearing boxes of a filtered view clears those variables only.
    list.setFilter("v(126");
    EXPECT_EQ(
        texts(list.pageBoxes()),
        (std::vector<std::string>{"v(126)", "v(1260)", "v(1261)", "v(1262)", "v(1263)", "v(1264)",
                                  "v(1265)", "v(1266)", "v(1267)", "v(1268)", "v(1269)"}));
    EXPECT_EQ(checkedBoxes(list.pageBoxes()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    list.keepPage(PageTicks{});
    list.setFilter("");
    // Drops rows 1260 to 1268, the nine that were ticked in this view; v(126) and v(1269) had no
    // tick to lose.
    expected.resize(expected.size() - 9);
    EXPECT_EQ(tickedRows(list), expected);
}

TEST(VariableListTest, ANewPlotKeepsTheFilter) {
    VariableList list;
    list.load(names(100), 100);
    list.setFilter("v(9");
    list.load({"frequency", "v(9)", "v(out)", "v(99)"}, 4);
    EXPECT_EQ(list.shownVariables(), 2);
    EXPECT_EQ(texts(list.firstBoxes()), (std::vector<std::string>{"v(9)", "v(99)"}));
    // Box numbers count matches, not rows: box 1 is the second match, v(99) in row 3. Two names
    // match, so box 2 has no row and gives -1.
    EXPECT_EQ(list.rowOfBox(1), 3);
    EXPECT_EQ(list.rowOfBox(2), -1);
}

}  // namespace
}  // namespace korvane::plotter
