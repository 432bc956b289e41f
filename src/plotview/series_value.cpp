/*
 * Reads a series at one x from a narrow cut of its step's samples.
 */
#include "plotview/series_value.h"

#include "plotview/step_samples.h"

namespace korvane::plotview {

std::optional<ValueAt> seriesValueAt(const PlotData& data, std::size_t vector, Shown shown,
                                     std::size_t step, double x) {
    if (step >= data.steps()) {
        return std::nullopt;
    }
    // `s` must outlive the valueAt call, which reads through it.
    const StepSamples s = stepSamples(data, vector, shown, step, x, x);
    return valueAt(s.samples(), x);
}

}  // namespace korvane::plotview
