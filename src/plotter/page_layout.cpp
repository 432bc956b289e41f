/*
 * Splits variables into pages by integer arithmetic: 85 give three pages, the third starting at
 * row 80 with 5 boxes.
 */
#include "plotter/page_layout.h"

#include <algorithm>

namespace korvane::plotter {

int pageCountFor(int declaredVariables) {
    return declaredVariables / kBoxesPerPage + 1;
}

int pageBase(int page) {
    return (page - 1) * kBoxesPerPage;
}

int pageBoxCount(int page, int pageCount, int variableCount) {
    if (page != pageCount) {
        return kBoxesPerPage;
    }
    return std::clamp(variableCount - pageBase(pageCount), 0, kBoxesPerPage);
}

}  // namespace korvane::plotter
