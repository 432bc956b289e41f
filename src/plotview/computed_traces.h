#pragma once

#include <cstddef>
#include <variant>

#include "plotview/expression.h"
#include "plotview/plot_data.h"
#include "plotview/plot_view.h"
#include "plotview/spectrum.h"

namespace korvane::plotview {

// Adds what the expression gives to `data` as a vector named by its text, computed again
// whenever the plot grows; real on a complex plot where its values are real. Its index, or
// why it cannot be computed.
std::variant<std::size_t, ExpressionError> addExpressionVector(PlotData& data,
                                                               const Expression& expression);

// The spectrum of what a trace shows: of its step where cursor A stands (else the first), over
// the span between the cursors where both stand, else over the whole step.
Spectrum traceSpectrum(const PlotData& data, const PlotView& view, std::size_t trace,
                       SpectrumWindow window);

}  // namespace korvane::plotview
