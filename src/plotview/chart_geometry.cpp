/*
 * Translates between picture pixels and what a chart shows there. The pane boxes are worked out
 * once from layout and size, so a geometry describes the layout as it was then and has to be made
 * anew after either changes. zoomToBox builds on it to turn a drag into new ranges of the view.
 */
#include "plotview/chart_geometry.h"

#include <cmath>

namespace korvane::plotview {

ChartGeometry::ChartGeometry(const ChartLayout& layout, int width, int height)
    : panes_(paneBoxes(layout, width, height)) {}

double ChartGeometry::chartX(double x) const {
    return x - panes_.front().left;
}

std::optional<std::size_t> ChartGeometry::paneAt(Point point) const {
    for (std::size_t pane = 0; pane < panes_.size(); ++pane) {
        if (panes_[pane].contains(point)) {
            return pane;
        }
    }
    return std::nullopt;
}

double ChartGeometry::valueAt(std::size_t pane, std::pair<double, double> range, double y) const {
    const Box& box = panes_[pane];
    // Pixels count downwards while values grow upwards, hence the subtraction from the high end.
    // With a range of 0 to 10 in a box 200 tall, a row 50 below its top gives 10 - 50/200 * 10 =
    // 7.5. Nothing is clamped, so a drag that ends outside the pane yields a value beyond the
    // range.
    return range.second - (y - box.top) / box.height * (range.second - range.first);
}

std::optional<double> ChartGeometry::edgeShare(std::size_t above, double pixels) const {
    if (above + 1 >= panes_.size()) {
        return std::nullopt;
    }
    return pixels / (panes_[above].height + panes_[above + 1].height);
}

void zoomToBox(const PlotData& data, PlotView& view, const ChartGeometry& geometry, Point from,
               Point to) {
    const std::optional<std::size_t> pane = geometry.paneAt(from);
    if (pane && std::abs(to.y - from.y) >= kLeastBoxHeight) {
        const std::pair<double, double> range = paneRange(data, view, *pane);
        view.setYRange(static_cast<int>(*pane), geometry.valueAt(*pane, range, to.y),
                       geometry.valueAt(*pane, range, from.y));
    }
    view.zoomToPixels(geometry.chartX(from.x), geometry.chartX(to.x));
}

}  // namespace korvane::plotview
