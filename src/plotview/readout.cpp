#include "plotview/readout.h"

#include "plotview/number_text.h"

namespace korvane::plotview {

std::string readoutText(const PlotData& data, const PlotView& view) {
    if (!view.cursor()) {
        return {};
    }
    const std::size_t at = *view.cursor();
    std::string text = data.scaleName() + " = " + shortestText(data.scale()[at]);
    for (const PlotVector& vector : data.vectors()) {
        text += "   " + vector.name + " = " + shortestText(vector.real[at]);
        if (data.complex()) {
            text += "," + shortestText(vector.imaginary[at]);
        }
    }
    if (view.secondCursor()) {
        const std::size_t other = *view.secondCursor();
        const double dx = data.scale()[other] - data.scale()[at];
        text += "   |   \u0394x = " + shortestText(dx);
        for (std::size_t v = 0; v < data.vectors().size(); ++v) {
            text += "   \u0394" + data.vectors()[v].name + " = " +
                    shortestText(data.value(v, 0, other) - data.value(v, 0, at));
        }
        if (dx != 0.0) {
            text += "   1/\u0394x = " + shortestText(1.0 / dx);
        }
    }
    return text;
}

}  // namespace korvane::plotview
