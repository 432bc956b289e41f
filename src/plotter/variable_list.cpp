/*
 * Keeps the variables with their ticks in a table and works out which row each box of the shown
 * page stands for. Without a filter a box's position counted over the pages is its row; with one
 * it picks from the matching rows that setFilter() collects. pageBoxes() and keepPage() both go
 * through rowOfBox(), so ticks are read and written by the same mapping.
 */
#include "plotter/variable_list.h"

#include <algorithm>
#include <cctype>

namespace korvane::plotter {
namespace {

bool containsIgnoringCase(const std::string& text, const std::string& part) {
    const auto lower = [](char c) {
        // std::tolower() is undefined for negative values, which a plain char can hold for bytes
        // above 127.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

}  // namespace

VariableList::VariableList() : rows_{VariableRow{}} {}

void VariableList::load(const std::vector<std::string>& names, int declaredVariables) {
    declaredVariables_ = declaredVariables;
    rows_.clear();
    for (const std::string& name : names) {
        rows_.push_back({name, false});
    }
    variableCount_ = static_cast<int>(names.size());
    // The blank row is not counted: variableCount_ stays 0, so no box maps to it and no filter
    // matches it.
    if (rows_.empty()) {
        rows_.push_back({});
    }
    // The filter in force also applies to the new names; the call returns to page 1 and counts the
    // pages anew.
    setFilter(filter_);
}

void VariableList::clearFirstPage() {
    const std::size_t rows = std::min<std::size_t>(rows_.size(), kBoxesPerPage);
    for (std::size_t row = 0; row < rows; ++row) {
        rows_[row] = {};
    }
}

void VariableList::setFilter(const std::string& text) {
    filter_ = text;
    shown_.clear();
    if (!filter_.empty()) {
        for (int row = 0; row < variableCount_; ++row) {
            if (containsIgnoringCase(rows_[static_cast<std::size_t>(row)].name, filter_)) {
                shown_.push_back(row);
            }
        }
    }
    currentPage_ = 1;
    countPages();
}

// Without a filter the declared count sets the pages, as users of the plotter know it.
void VariableList::countPages() {
    pageCount_ = pageCountFor(filter_.empty() ? declaredVariables_ : shownVariables());
}

int VariableList::shownVariables() const {
    return filter_.empty() ? variableCount_ : static_cast<int>(shown_.size());
}

int VariableList::boxesInUse() const {
    return pageBoxCount(currentPage_, pageCount_, shownVariables());
}

int VariableList::rowOfBox(int box) const {
    // With rows 0, 4 and 7 let through and a page base of 0, box 2 gives row 7, while box 3 is
    // past the matches and gives -1.
    const int index = pageBase(currentPage_) + box;
    if (box < 0 || box >= boxesInUse() || index >= shownVariables()) {
        return -1;
    }
    return filter_.empty() ? index : shown_[static_cast<std::size_t>(index)];
}

bool VariableList::isScaleBox(int box) const {
    // Without a filter this holds even when no variable is listed and rowOfBox() would give -1.
    return filter_.empty() ? currentPage_ == 1 && box == 0 : rowOfBox(box) == 0;
}

void VariableList::keepPage(const PageTicks& ticks) {
    for (int i = 0; i < kBoxesPerPage; ++i) {
        const int row = rowOfBox(i);
        if (row >= 0) {
            rows_[static_cast<std::size_t>(row)].selected = ticks[static_cast<std::size_t>(i)];
        }
    }
}

void VariableList::showNextPage() {
    if (hasNextPage()) {
        ++currentPage_;
    }
}

void VariableList::showPreviousPage() {
    if (hasPreviousPage()) {
        --currentPage_;
    }
}

PageBoxes VariableList::pageBoxes() const {
    PageBoxes boxes;
    const int inUse = boxesInUse();
    for (int i = 0; i < inUse; ++i) {
        BoxState& box = boxes[static_cast<std::size_t>(i)];
        box.enabled = true;
        // A header declaring more variables than it lists leaves boxes without a variable.
        const int row = rowOfBox(i);
        if (row >= 0) {
            const VariableRow& variable = rows_[static_cast<std::size_t>(row)];
            box.text = variable.name;
            box.checked = variable.selected;
        }
    }
    return boxes;
}

PageBoxes VariableList::firstBoxes() const {
    if (!filter_.empty()) {
        return pageBoxes();
    }
    PageBoxes boxes;
    // With several pages all 40 boxes are enabled: if 30 names are listed, boxes 30 to 39 are
    // blank. The tick on box 0 is not in the table until keepPage() brings it there.
    const int shown = pageCount_ == 1 ? std::min(variableCount_, kBoxesPerPage) : kBoxesPerPage;
    for (int i = 0; i < shown; ++i) {
        BoxState& box = boxes[static_cast<std::size_t>(i)];
        box.text = i < variableCount_ ? rows_[static_cast<std::size_t>(i)].name : std::string();
        box.enabled = true;
        box.checked = i == 0;
    }
    return boxes;
}

void VariableList::tick(const std::vector<std::string>& names) {
    // Ticks are only added, none cleared; rows sharing a name are all ticked.
    for (std::size_t row = 1; row < rows_.size(); ++row) {
        if (std::find(names.begin(), names.end(), rows_[row].name) != names.end()) {
            rows_[row].selected = true;
        }
    }
}

}  // namespace korvane::plotter
