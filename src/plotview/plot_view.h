#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "plotview/plot_data.h"

namespace korvane::plotview {

// What part of a plot is shown and where its cursors stand: the x range (in the axis's own
// measure, the logarithm of x on a logarithmic axis), a fixed y range per pane once a box
// was drawn (else each pane fits what is shown), and up to two cursors on samples. Pixels
// count from the left edge of the chart area, `width` of them.
class PlotView {
  public:
    explicit PlotView(const PlotData& data);

    void setWidth(int width) { width_ = width > 1 ? width : 1; }
    int width() const { return width_; }

    // The x range of the whole plot, every pane fitted.
    void showAll();
    // The data grew: at the whole-plot view the range follows it; once the user zoomed, panned
    // or set a cursor, the view stays.
    void dataGrew();
    bool showingAll() const { return showingAll_; }

    void zoomAt(double pixel, double factor);           // factor > 1 zooms in
    void zoomAroundCursor(double factor);               // around the cursor, else the middle
    void zoomToPixels(double from, double to);          // a box's x extent
    void setYRange(int pane, double low, double high);  // a box's y extent
    void panPixels(double pixels);

    std::optional<std::size_t> cursor() const { return cursor_; }
    std::optional<std::size_t> secondCursor() const { return second_; }
    // The sample nearest to the pixel.
    void placeCursor(double pixel);
    void placeSecondCursor(double pixel);
    // One sample, or one pixel column when a column holds several samples; the view follows.
    void stepCursor(int direction);
    void cursorToFirst();
    void cursorToLast();

    double pixelOf(double x) const;
    double xOfPixel(double pixel) const;
    // The axis measure of a scale value and back: log10 on a logarithmic axis.
    double toAxis(double x) const;
    double fromAxis(double axis) const;
    std::pair<double, double> axisRange() const { return {from_, to_}; }
    const std::optional<std::pair<double, double>>& yRange(int pane) const {
        return yRange_[static_cast<std::size_t>(pane)];
    }
    // The points whose scale value lies in the pixel range [from, to).
    std::pair<std::size_t, std::size_t> pointsIn(double from, double to) const;

  private:
    std::size_t nearestPoint(double pixel) const;
    void keepInView(std::size_t point);

    const PlotData& data_;
    bool log_;
    int width_ = 1;
    double from_ = 0;
    double to_ = 1;
    bool showingAll_ = true;
    std::array<std::optional<std::pair<double, double>>, 2> yRange_;
    std::optional<std::size_t> cursor_;
    std::optional<std::size_t> second_;
};

}  // namespace korvane::plotview
