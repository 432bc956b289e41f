#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "plotview/chart_layout.h"
#include "plotview/plot_data.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"

namespace korvane::plotview {

// Where the panes of a chart lie in a picture of a given size, and what a point or a drag in
// the picture's pixels stands for there. The canvas hands gestures over in these pixels; the
// rules that turn them into changes of the view live here, beside the scene that draws them.
class ChartGeometry {
  public:
    ChartGeometry(const ChartLayout& layout, int width, int height);

    const std::vector<Box>& panes() const { return panes_; }
    // A picture's x counted from the left edge of the chart area, as the view counts pixels.
    double chartX(double x) const;
    // The pane a point lies in; none between panes and outside them.
    std::optional<std::size_t> paneAt(Point point) const;
    // The value a pixel row `y` of a pane stands for while it shows `range`, its low end at
    // the pane's bottom edge.
    double valueAt(std::size_t pane, std::pair<double, double> range, double y) const;
    // The share of the weights of pane `above` and the one below it by which a drag of the
    // edge between them `pixels` down moves it; none below the last pane.
    std::optional<double> edgeShare(std::size_t above, double pixels) const;

  private:
    std::vector<Box> panes_;
};

// A box drawn less tall than this zooms the x axis alone.
inline constexpr double kLeastBoxHeight = 4;

// A box drawn on the chart from `from` to `to`, in pixels of a picture of `geometry`: the x
// range becomes its extent and, where it starts in a pane and is at least kLeastBoxHeight
// tall, that pane's y range becomes the values its top and bottom stand for now (in the
// pane's own measure: dB, degrees, volts).
void zoomToBox(const PlotData& data, PlotView& view, const ChartGeometry& geometry, Point from,
               Point to);

}  // namespace korvane::plotview
