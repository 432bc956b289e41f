#include "plotview/computed_traces.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "plotview/step_samples.h"

namespace korvane::plotview {

std::variant<std::size_t, ExpressionError> addExpressionVector(PlotData& data,
                                                               const Expression& expression) {
    if (!data.inMemory()) {
        // Its values would take as much memory as the plot's, which does not fit.
        return ExpressionError{1,
                               "an expression is worked out on a plot held in memory; this "
                               "one is too large and is read from its file"};
    }
    auto first = evaluate(expression, data);
    if (const auto* error = std::get_if<ExpressionError>(&first)) {
        return *error;
    }
    const ExpressionValues& values = std::get<ExpressionValues>(first);
    PlotVector vector{expression.text(), "", {}, {}};
    vector.unit = values.unit;
    vector.realOnly = data.complex() && values.imaginary.empty();
    // Where a later read lacks what it reads the vector has no numbers, as a gap. As the plot
    // grows, a pointwise expression is worked out at the new points only; one that runs along
    // the scale (deriv, integ, mean, rms) again over all, since its last values change too.
    const bool alone = pointwise(expression);
    auto fill = [expression, alone](const PlotData& from, PlotVector& into, std::size_t first) {
        const std::size_t start = alone ? first : 0;
        into.real.resize(start);
        into.imaginary.resize(std::min(start, into.imaginary.size()));
        auto result = evaluate(expression, from, start);
        if (auto* computed = std::get_if<ExpressionValues>(&result)) {
            if (!computed->imaginary.empty()) {
                // A complex value over points that were real (none before): zeros there.
                into.imaginary.resize(start, 0.0);
            }
            into.real.insert(into.real.end(), computed->real.begin(), computed->real.end());
            into.imaginary.insert(into.imaginary.end(), computed->imaginary.begin(),
                                  computed->imaginary.end());
        }
        return start == first;
    };
    return data.addComputed(std::move(vector), std::move(fill));
}

Spectrum traceSpectrum(const PlotData& data, const PlotView& view, std::size_t trace,
                       SpectrumWindow window) {
    const Trace& chosen = view.layout().traces()[trace];
    const std::size_t step = view.cursor() ? data.stepOf(*view.cursor()) : 0;
    const auto a = view.cursorX();
    const auto b = view.secondCursorX();
    constexpr double kEverything = std::numeric_limits<double>::infinity();
    // Two cursors at the same x enclose nothing, so they count as no span and the whole step is
    // used.
    const bool span = a && b && *a != *b;
    const double low = span ? std::min(*a, *b) : -kEverything;
    const double high = span ? std::max(*a, *b) : kEverything;
    const StepSamples samples = stepSamples(data, chosen.vector, chosen.shown, step, low, high);
    if (samples.tooLong) {
        Spectrum none;
        none.spanTooLong = true;
        return none;
    }
    const Samples s = samples.samples();
    if (s.x.empty()) {
        return {};
    }
    // Without a span the limits come from the samples, as the infinite ones served only to select
    // everything.
    return spectrumOf(s, span ? low : s.x.front(), span ? high : s.x.back(), window);
}

}  // namespace korvane::plotview
