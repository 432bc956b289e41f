#include "plotter/page_layout.h"

#include <gtest/gtest.h>

using korvane::plotter::pageBase;
using korvane::plotter::pageBoxCount;
using korvane::plotter::pageCountFor;

namespace {

TEST(PageLayoutTest, PageCountForDeclaredVariables) {
    struct Case {
        int declared;
        int pages;
    };
    // A full last page is followed by an empty one.
    const Case cases[] = {{0, 1},  {1, 1},  {39, 1}, {40, 2},    {41, 2},
                          {79, 2}, {80, 3}, {85, 3}, {1000, 26}, {1500, 38}};
    for (const Case& c : cases) {
        EXPECT_EQ(pageCountFor(c.declared), c.pages) << c.declared << " variables";
    }
}

TEST(PageLayoutTest, PageBaseIsTheFirstRowOfThePage) {
    struct Case {
        int page;
        int base;
    };
    const Case cases[] = {{1, 0}, {2, 40}, {3, 80}, {26, 1000}, {38, 1480}};
    for (const Case& c : cases) {
        EXPECT_EQ(pageBase(c.page), c.base) << "page " << c.page;
    }
}

TEST(PageLayoutTest, BoxesInUseOnAPage) {
    struct Case {
        int page;
        int pageCount;
        int rows;
        int boxes;
    };
    const Case cases[] = {
        // 85 variables: two full pages, then the rest.
        {1, 3, 85, 40},
        {2, 3, 85, 40},
        {3, 3, 85, 5},
        // 40 variables: the second page is empty.
        {1, 2, 40, 40},
        {2, 2, 40, 0},
        {1, 1, 39, 39},
        {1, 1, 0, 0},
        // Declared and listed counts disagree.
        {2, 2, 10, 0},
        {1, 1, 100, 40},
        // 1500 declared, 1000 listed: the last page lies beyond the list.
        {38, 38, 1000, 0},
        {25, 38, 1000, 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageBoxCount(c.page, c.pageCount, c.rows), c.boxes)
            << "page " << c.page << " of " << c.pageCount << ", " << c.rows << " rows";
    }
}

}  // namespace
