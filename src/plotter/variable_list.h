#pragma once

#include <array>
#include <string>
#include <vector>

#include "plotter/page_layout.h"
#include "plotter/variable_table.h"

namespace korvane::plotter {

// What one of the 40 boxes shows.
struct BoxState {
    std::string text;
    bool enabled = false;
    bool checked = false;
};

using PageBoxes = std::array<BoxState, kBoxesPerPage>;
using PageTicks = std::array<bool, kBoxesPerPage>;

// The plot's variables paged 40 to a page, all of them or those a filter lets through. A
// page's ticks live in its boxes while it is shown and come into the table when the page is
// kept (before paging, filtering or plotting); ticks belong to variables, so they survive
// both. The form mirrors the boxes this gives it.
class VariableList {
  public:
    VariableList();

    // The names listed by a header, and the count it declares (which may differ).
    void load(const std::vector<std::string>& names, int declaredVariables);
    // Blank names and no ticks for the rows the first page shows, as before a new file.
    void clearFirstPage();

    // Shows only the variables whose names hold `text`, ignoring letter case (all of them
    // when it is empty), from the first page on. Keep the shown page first.
    void setFilter(const std::string& text);
    const std::string& filter() const { return filter_; }
    // Variables the filter lets through (all listed ones without a filter).
    int shownVariables() const;

    const VariableTable& rows() const { return rows_; }
    int variableCount() const { return variableCount_; }
    int declaredVariables() const { return declaredVariables_; }
    int pageCount() const { return pageCount_; }
    int currentPage() const { return currentPage_; }
    bool hasPreviousPage() const { return currentPage_ > 1; }
    bool hasNextPage() const { return currentPage_ < pageCount_; }
    // Boxes in use on the shown page.
    int boxesInUse() const;
    // The row box `box` of the shown page stands for; -1 for none.
    int rowOfBox(int box) const;
    // Box `box` of the shown page stands for the scale, which "Cancel" leaves as it is.
    bool isScaleBox(int box) const;

    // The shown page's ticks into the table; boxes past the listed rows keep nothing.
    void keepPage(const PageTicks& ticks);
    // Ticks the variables of these names (a view kept for the file); the scale stays as it is.
    void tick(const std::vector<std::string>& names);
    void showNextPage();
    void showPreviousPage();

    // The boxes of the shown page, ticked as the table says.
    PageBoxes pageBoxes() const;
    // The boxes right after loading: the first page, only the scale's box ticked.
    PageBoxes firstBoxes() const;

  private:
    void countPages();

    // Rows 0 to variableCount_ - 1 hold the variables; there is never less than one row.
    VariableTable rows_;
    int variableCount_ = 0;
    int declaredVariables_ = 1;
    int pageCount_ = 1;
    int currentPage_ = 1;
    std::string filter_;
    std::vector<int> shown_;  // the rows the filter lets through, when there is one
};

}  // namespace korvane::plotter
