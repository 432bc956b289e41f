#pragma once

namespace korvane::plotter {

inline constexpr int kBoxesPerPage = 40;

// Pages for a declared variable count: count div 40 + 1, so 40 variables give a second,
// empty page, as users of the plotter know it.
int pageCountFor(int declaredVariables);

// The row that box 0 of `page` (from 1) stands for.
int pageBase(int page);

// Boxes in use on `page`: 40 on every page but the last, the rest of the rows there
// (between 0 and 40).
int pageBoxCount(int page, int pageCount, int variableCount);

}  // namespace korvane::plotter
