#include "plotter/variable_list.h"

#include <algorithm>

namespace korvane::plotter {

VariableList::VariableList() : rows_{VariableRow{}} {}

void VariableList::load(const std::vector<std::string>& names, int declaredVariables) {
    declaredVariables_ = declaredVariables;
    pageCount_ = pageCountFor(declaredVariables);
    currentPage_ = 1;
    rows_.clear();
    for (const std::string& name : names) {
        rows_.push_back({name, false});
    }
    variableCount_ = static_cast<int>(names.size());
    if (rows_.empty()) {
        rows_.push_back({});
    }
}

void VariableList::clearFirstPage() {
    const std::size_t rows = std::min<std::size_t>(rows_.size(), kBoxesPerPage);
    for (std::size_t row = 0; row < rows; ++row) {
        rows_[row] = {};
    }
}

int VariableList::boxesInUse() const {
    return pageBoxCount(currentPage_, pageCount_, variableCount_);
}

void VariableList::keepPage(const PageTicks& ticks) {
    const int base = pageBase(currentPage_);
    for (int i = 0; i < kBoxesPerPage && base + i < variableCount_; ++i) {
        rows_[static_cast<std::size_t>(base + i)].selected = ticks[static_cast<std::size_t>(i)];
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
    const int base = pageBase(currentPage_);
    const int inUse = boxesInUse();
    for (int i = 0; i < inUse; ++i) {
        BoxState& box = boxes[static_cast<std::size_t>(i)];
        box.enabled = true;
        // A header declaring more variables than it lists leaves boxes without a variable.
        if (base + i < variableCount_) {
            const VariableRow& row = rows_[static_cast<std::size_t>(base + i)];
            box.text = row.name;
            box.checked = row.selected;
        }
    }
    return boxes;
}

PageBoxes VariableList::firstBoxes() const {
    PageBoxes boxes;
    const int shown = pageCount_ == 1 ? std::min(variableCount_, kBoxesPerPage) : kBoxesPerPage;
    for (int i = 0; i < shown; ++i) {
        BoxState& box = boxes[static_cast<std::size_t>(i)];
        box.text = i < variableCount_ ? rows_[static_cast<std::size_t>(i)].name : std::string();
        box.enabled = true;
        box.checked = i == 0;
    }
    return boxes;
}

}  // namespace korvane::plotter
