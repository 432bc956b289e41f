#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotview/chart_layout.h"
#include "plotview/plot_data.h"

namespace korvane::plotview {

// A typed x this near to the first or last x of a step, relative to the scale's span, stands
// on that sample: a stop time printed as "2m" reaches a last sample stored as
// 0.0019999999999999996.
inline constexpr double kEndReach = 1e-12;
// `x`, or the x of the step's first or last sample where x lies within reach of it.
double reachingEnds(const PlotData& data, std::size_t step, double x);

// How the curves of another set of the same vectors are drawn in a trace's colour: faded
// (an earlier run), dashed (another file), or as the trace's own (another plot of a sweep).
enum class OverlayLook { Faded, Dashed, Plain };

// Another set of the same vectors drawn beside the plot: an earlier run of the file, another
// file, matched to the traces by vector name.
struct Overlay {
    const PlotData* data = nullptr;
    std::string label;    // "previous run", "run of 14:02:31", "rc_colleague.raw"
    bool pinned = false;  // an earlier run kept through later runs
    OverlayLook look = OverlayLook::Faded;
};

// What part of a plot is shown, against what, in which panes, and where its cursors stand:
// the x range (in the axis's own measure, the logarithm of x on a logarithmic axis), the
// vector on the x axis (the scale, or any real vector, its samples then joined in file order),
// the chart's layout with its y ranges, and up to two cursors on samples. Pixels count from
// the left edge of the chart area, `width` of them.
class PlotView {
  public:
    explicit PlotView(const PlotData& data);

    void setWidth(int width) { width_ = width > 1 ? width : 1; }
    int width() const { return width_; }

    ChartLayout& layout() { return layout_; }
    const ChartLayout& layout() const { return layout_; }

    // Earlier runs drawn beside the plot, faded; the x range spans them too.
    void setOverlays(std::vector<Overlay> overlays);
    const std::vector<Overlay>& overlays() const { return overlays_; }
    // What the plot's own curves are called beside others of its kind ("plot 1"); empty when
    // they need no name.
    void setOwnLabel(std::string label) { ownLabel_ = std::move(label); }
    const std::string& ownLabel() const { return ownLabel_; }
    // Takes over what the user made of `old`, a view of an earlier run of the same plot: its
    // layout, x axis, zoom and cursors (on the samples nearest to the same x).
    void takeOver(const PlotView& old);

    // The vector on the x axis: the scale when empty, else a vector of the data (real plots
    // only). The view shows all of it again.
    void setXVector(std::optional<std::size_t> vector);
    const std::optional<std::size_t>& xVector() const { return xVector_; }
    // Against the scale, samples lie in order along x within each step.
    bool xIsScale() const { return !xVector_; }
    double xOf(std::size_t point) const;
    bool logarithmic() const { return log_; }

    // The x range of the whole plot, every pane fitted.
    void showAll();
    // The x values of the plot itself, on x (the scale or the x vector), without those beside it.
    Extent ownXExtent() const;
    // The data grew: at the whole-plot view the range follows it; once the user zoomed, panned
    // or set a cursor, the view stays.
    void dataGrew();
    bool showingAll() const { return showingAll_; }

    void zoomAt(double pixel, double factor);           // factor > 1 zooms in
    void zoomAroundCursor(double factor);               // around the cursor, else the middle
    void zoomToPixels(double from, double to);          // a box's x extent
    void setYRange(int pane, double low, double high);  // a box's y extent
    void panPixels(double pixels);
    // Shows the x range between two values of the axis's measure, in either order (a range
    // typed on the command line); an empty or infinite one leaves the view as it is.
    void showRange(double from, double to);

    std::optional<std::size_t> cursor() const { return cursor_; }
    std::optional<std::size_t> secondCursor() const { return second_; }
    // Where the cursors stand on x: exactly where one was typed, else on its sample's x.
    std::optional<double> cursorX() const;
    std::optional<double> secondCursorX() const;
    // A cursor typed at x: against the scale it stands exactly there, its sample the nearest
    // one of its step (the first step where it has none yet); against another vector it goes
    // to the sample nearest to x. A click or a key puts it on a sample again.
    void setCursorX(double x);
    void setSecondCursorX(double x);
    // The sample nearest to the pixel (of the cursor's step where it is as near).
    void placeCursor(double pixel);
    void placeSecondCursor(double pixel);
    // Against the scale: one sample, or one pixel column when a column holds several samples,
    // on into the next step at a step's end; against another vector: one sample in file
    // order. The view follows.
    void stepCursor(int direction);
    // The same for the second cursor, which starts from the first where it is not set yet.
    void stepSecondCursor(int direction);
    // The same x in the previous (-1) or next (+1) step of a sweep.
    void cursorToStep(int direction);
    void cursorToFirst();
    void cursorToLast();

    double pixelOf(double x) const;
    double xOfPixel(double pixel) const;
    // The axis measure of an x value and back: log10 on a logarithmic axis.
    double toAxis(double x) const;
    double fromAxis(double axis) const;
    std::pair<double, double> axisRange() const { return {from_, to_}; }
    // Against the scale: the points of a step whose scale value lies in the pixel range
    // [from, to).
    std::pair<std::size_t, std::size_t> pointsIn(std::size_t step, double from, double to) const;
    // The same for the points of another plot drawn against this view's x axis.
    std::pair<std::size_t, std::size_t> pointsIn(const PlotData& data, std::size_t step,
                                                 double from, double to) const;
    // The sample of `data` whose scale value is nearest to `x` in the same step as the
    // cursor's (or its last step); none when it has no such step or no samples.
    std::optional<std::size_t> sampleAt(const PlotData& data, double x, std::size_t step) const;

  private:
    std::optional<std::size_t> nearestPoint(double pixel) const;
    // The sample of a step whose scale value is nearest to `x`.
    std::optional<std::size_t> nearestInStep(std::size_t step, double x) const;
    // A sample whose x is a number, the nearest to `point` in file order.
    std::optional<std::size_t> finiteNear(std::size_t point) const;
    void setCursor(std::optional<std::size_t> point);
    // The sample one step (or pixel column) on from `current`, past samples without an x.
    std::size_t stepFrom(std::size_t current, int direction) const;
    // The sample a cursor typed at x stands on, and the x it keeps (none: its sample's).
    std::pair<std::optional<std::size_t>, std::optional<double>> typedPlace(
        double x, std::optional<std::size_t> current) const;
    void keepInView(std::size_t point);

    const PlotData& data_;
    ChartLayout layout_;
    std::optional<std::size_t> xVector_;
    bool log_ = false;
    int width_ = 1;
    double from_ = 0;
    double to_ = 1;
    bool showingAll_ = true;
    std::optional<std::size_t> cursor_;
    std::optional<std::size_t> second_;
    // Typed positions, kept while the cursor stays on the sample found for them.
    std::optional<double> typedX_;
    std::optional<double> typedSecondX_;
    std::vector<Overlay> overlays_;
    std::string ownLabel_;
};

}  // namespace korvane::plotview
