/*
 * Turns pixels into x values and back for a chart, and keeps up to two cursors on samples of the
 * data. The visible range from_ to to_ is held in the axis's measure, so zooming and panning stay
 * linear sums even on a logarithmic axis. A pixel or typed x becomes a point index through
 * sampleAt and finiteNear, or through a scan of the points when another vector is on x.
 * showingAll_ links range and cursors: zooms, pans and cursor moves clear it, showAll sets it, and
 * dataGrew refits the range while it holds.
 */
#include "plotview/plot_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::plotview {

PlotView::PlotView(const PlotData& data) : data_(data), layout_(data) {
    showAll();
}

void PlotView::setXVector(std::optional<std::size_t> vector) {
    // A plot read from its file is drawn against its scale only: another vector on x would
    // read the whole file for every picture.
    if (vector && (data_.complex() || !data_.inMemory() || *vector >= data_.vectors().size())) {
        vector.reset();
    }
    // Set before showAll, which reads it to choose the extent and to decide whether the axis is
    // logarithmic.
    xVector_ = vector;
    showAll();
}

double PlotView::xOf(std::size_t point) const {
    return xVector_ ? data_.realAt(*xVector_, point) : data_.scaleAt(point);
}

double PlotView::toAxis(double x) const {
    return log_ ? std::log10(x) : x;
}

double PlotView::fromAxis(double axis) const {
    return log_ ? std::pow(10.0, axis) : axis;
}

Extent PlotView::ownXExtent() const {
    return xIsScale() ? data_.scaleExtent()
                      : data_.extent(*xVector_, Shown::Value, 0, data_.points());
}

// The panes' y ranges are cleared too, so a caller that wants to keep them has to save them first,
// as dataGrew does.
void PlotView::showAll() {
    showingAll_ = true;
    layout_.clearYRanges();
    // Settled before toAxis is used below. On a logarithmic axis a scale from 1 to 1000 is then
    // held as 0 to 3.
    log_ = xIsScale() && data_.logarithmicScale();
    Extent all = ownXExtent();
    if (xIsScale()) {
        for (const Overlay& overlay : overlays_) {
            all.add(overlay.data->scaleExtent());
        }
    }
    // With nothing to span, 0 to 1 keeps to_ - from_ above zero, as pixelOf divides by it.
    if (all.empty) {
        from_ = 0;
        to_ = 1;
        return;
    }
    from_ = toAxis(all.low);
    to_ = toAxis(all.high);
    if (!xIsScale() && to_ > from_) {
        // A curve against another vector may turn at its ends: a little room keeps the turn
        // off the frame. The scale's axis ends where the run does.
        const double pad = (to_ - from_) * 0.025;
        // A range of 0 to 4 becomes -0.1 to 4.1. Near the largest doubles the pad could overflow
        // to infinity, and the range is then left unpadded.
        if (std::isfinite(from_ - pad) && std::isfinite(to_ + pad)) {
            from_ -= pad;
            to_ += pad;
        }
    }
    if (!(to_ > from_)) {
        // One point, or a scale that stands still: a range around it.
        const double half = from_ == 0.0 ? 1.0 : std::fabs(from_) * 0.5;
        from_ -= half;
        to_ += half;
    }
}

void PlotView::dataGrew() {
    if (showingAll_) {
        // showAll clears the y ranges, so they are saved by position and put back afterwards. This
        // relies on the panes keeping their number and order in between.
        std::vector<std::optional<std::pair<double, double>>> kept;
        for (const Pane& pane : layout_.panes()) {
            kept.push_back(pane.yRange);
        }
        showAll();
        for (std::size_t pane = 0; pane < kept.size(); ++pane) {
            layout_.panes()[pane].yRange = kept[pane];
        }
    }
}

// With an axis range of 0 to 3 on a logarithmic axis 300 pixels wide, x = 100 lies at pixel 200.
// The result is not clamped to the chart: keepInView needs to see how far outside a point lies.
double PlotView::pixelOf(double x) const {
    return (toAxis(x) - from_) / (to_ - from_) * width_;
}

double PlotView::xOfPixel(double pixel) const {
    return fromAxis(from_ + pixel / width_ * (to_ - from_));
}

// The x under the pixel stays in place, because its distances to both ends are divided by the same
// factor. With a range of 0 to 10, a width of 100, pixel 20 and factor 2, the fixed value is 2 and
// the range becomes 1 to 6.
void PlotView::zoomAt(double pixel, double factor) {
    const double at = from_ + pixel / width_ * (to_ - from_);
    const double from = at - (at - from_) / factor;
    const double to = at + (to_ - at) / factor;
    // Below a few ulps the axis could no longer tell its pixels apart.
    if (!(to - from > std::max(std::fabs(at), 1e-300) * 1e-12)) {
        // The test is negated so that a range that came out as NaN leaves the view unchanged as
        // well.
        return;
    }
    from_ = from;
    to_ = to;
    showingAll_ = false;
}

void PlotView::zoomAroundCursor(double factor) {
    const double pixel = cursor_ ? pixelOf(xOf(*cursor_)) : width_ / 2.0;
    zoomAt(pixel, factor);
}

void PlotView::zoomToPixels(double from, double to) {
    if (to < from) {
        std::swap(from, to);
    }
    // A box narrower than one pixel is no zoom; the view stays as it is.
    if (to - from < 1) {
        return;
    }
    const double span = to_ - from_;
    // Both new ends are worked out from the old from_, so it is overwritten last.
    const double newFrom = from_ + from / width_ * span;
    to_ = from_ + to / width_ * span;
    from_ = newFrom;
    showingAll_ = false;
}

void PlotView::showRange(double from, double to) {
    if (to < from) {
        std::swap(from, to);
    }
    // The negated comparison turns away a NaN end as well as two equal ones.
    if (!(to > from) || !std::isfinite(from) || !std::isfinite(to)) {
        return;
    }
    from_ = from;
    to_ = to;
    showingAll_ = false;
}

void PlotView::setYRange(int pane, double low, double high) {
    if (high < low) {
        std::swap(low, high);
    }
    auto& panes = layout_.panes();
    if (high > low && pane >= 0 && static_cast<std::size_t>(pane) < panes.size()) {
        panes[static_cast<std::size_t>(pane)].yRange = std::make_pair(low, high);
        // A y range set by hand ends the whole-plot view too, so x no longer follows growing data.
        // A pane out of range or an empty extent changes nothing.
        showingAll_ = false;
    }
}

// Positive pixels move the curves to the right, so the range moves to lower values: 10 pixels in a
// width of 100 turn 0 to 10 into -1 to 9.
void PlotView::panPixels(double pixels) {
    const double shift = -pixels / width_ * (to_ - from_);
    from_ += shift;
    to_ += shift;
    showingAll_ = false;
}

std::pair<std::size_t, std::size_t> PlotView::pointsIn(std::size_t step, double from,
                                                       double to) const {
    return pointsIn(data_, step, from, to);
}

std::pair<std::size_t, std::size_t> PlotView::pointsIn(const PlotData& data, std::size_t step,
                                                       double from, double to) const {
    std::size_t first = data.pointAtOrAfter(xOfPixel(from), step);
    std::size_t last = data.pointAtOrAfter(xOfPixel(to), step);
    // On a descending scale the higher x comes earlier in the file, so the two indices are
    // exchanged to keep the first at or before the last.
    if (data.descending()) {
        std::swap(first, last);
    }
    return {first, last};
}

std::optional<std::size_t> PlotView::sampleAt(const PlotData& data, double x,
                                              std::size_t step) const {
    if (data.points() == 0 || step >= data.steps()) {
        return std::nullopt;
    }
    const auto [first, last] = data.stepPoints(step);
    if (first >= last) {
        return std::nullopt;
    }
    // Nearest in the axis's own measure: on a logarithmic axis, by ratio.
    const std::size_t after = std::min(data.pointAtOrAfter(x, step), last - 1);
    const double at = toAxis(x);
    // The sample before is taken on a tie. Between samples at 1 and 10, x = 4 goes to 1 on a
    // linear axis but to 10 on a logarithmic one, where it lies at 0.602 between 0 and 1.
    if (after > first && std::fabs(toAxis(data.scaleAt(after - 1)) - at) <=
                             std::fabs(toAxis(data.scaleAt(after)) - at)) {
        return after - 1;
    }
    return after;
}

void PlotView::setOverlays(std::vector<Overlay> overlays) {
    overlays_ = std::move(overlays);
    if (showingAll_) {
        // Refits x to the new set of overlays while the y ranges of the panes are kept.
        dataGrew();
    }
}

void PlotView::takeOver(const PlotView& old) {
    // The layout is kept where the new run has the same vectors, as it is read by name.
    if (old.layout().traces().size() == layout_.traces().size()) {
        layout_ = old.layout();
    }
    if (old.xVector_ && !data_.complex()) {
        xVector_ = old.xVector_;
    }
    width_ = old.width_;
    ownLabel_ = old.ownLabel_;
    if (old.showingAll_) {
        showAll();
        for (std::size_t pane = 0; pane < layout_.panes().size(); ++pane) {
            layout_.panes()[pane].yRange.reset();
        }
    } else {
        // log_ is otherwise set in showAll, which this branch does not call.
        log_ = xIsScale() && data_.logarithmicScale();
        from_ = old.from_;
        to_ = old.to_;
        showingAll_ = false;
    }
    // Comes after log_ is settled, as sampleAt measures nearness with toAxis. A cursor keeps its
    // step number, or takes the last step of a run with fewer: step 4 of the old run becomes step
    // 2 in a run of three steps.
    const auto sameX = [&](std::optional<std::size_t> point) -> std::optional<std::size_t> {
        if (!point || data_.points() == 0) {
            return std::nullopt;
        }
        const std::size_t step = std::min(old.data_.stepOf(*point), data_.steps() - 1);
        const auto found = sampleAt(data_, old.data_.scaleAt(*point), step);
        return found ? finiteNear(*found) : std::nullopt;
    };
    cursor_ = sameX(old.cursor_);
    second_ = sameX(old.second_);
    // A typed x is carried over only while its cursor still has a sample to stand on.
    typedX_ = cursor_ ? old.typedX_ : std::nullopt;
    typedSecondX_ = second_ ? old.typedSecondX_ : std::nullopt;
}

std::optional<double> PlotView::cursorX() const {
    if (typedX_) {
        return typedX_;
    }
    return cursor_ ? std::optional<double>(xOf(*cursor_)) : std::nullopt;
}

std::optional<double> PlotView::secondCursorX() const {
    if (typedSecondX_) {
        return typedSecondX_;
    }
    return second_ ? std::optional<double>(xOf(*second_)) : std::nullopt;
}

double reachingEnds(const PlotData& data, std::size_t step, double x) {
    const auto [first, last] = data.stepPoints(step);
    const Extent& scale = data.scaleExtent();
    if (first >= last || scale.empty || !std::isfinite(x)) {
        return x;
    }
    const double reach = kEndReach * (scale.high - scale.low);
    for (const std::size_t end : {first, last - 1}) {
        const double at = data.scaleAt(end);
        if (std::fabs(x - at) <= reach) {
            // The stored value itself is returned, not x, so that typedPlace can compare it
            // exactly with the samples.
            return at;
        }
    }
    return x;
}

std::pair<std::optional<std::size_t>, std::optional<double>> PlotView::typedPlace(
    double x, std::optional<std::size_t> current) const {
    if (!std::isfinite(x) || data_.points() == 0) {
        // An x that cannot be placed gives back the current sample with no typed x, so the cursor
        // stays on its sample.
        return {current, std::nullopt};
    }
    if (!xIsScale()) {
        std::optional<std::size_t> best;
        // Against another vector the values need not be in order, so all points are compared. The
        // strict comparison keeps the earliest of equally near ones.
        for (std::size_t point = 0; point < data_.points(); ++point) {
            const double at = xOf(point);
            if (std::isfinite(at) && std::isfinite(data_.scaleAt(point)) &&
                (!best || std::fabs(at - x) < std::fabs(xOf(*best) - x))) {
                best = point;
            }
        }
        return {best ? best : current, std::nullopt};
    }
    // The cursor's own step where x lies within it, else the first step that holds x; an x
    // within reach of a step's end is that end.
    const auto holds = [&](std::size_t step) {
        const auto [first, last] = data_.stepPoints(step);
        if (last <= first) {
            return false;
        }
        const double one = data_.scaleAt(first);
        const double other = data_.scaleAt(last - 1);
        const double at = reachingEnds(data_, step, x);
        return at >= std::min(one, other) && at <= std::max(one, other);
    };
    std::size_t step = current ? data_.stepOf(*current) : 0;
    // Where no step holds x, the cursor's own step is kept, or step 0 without a cursor, and the
    // search below ends at a sample of that step's edge.
    if (!holds(step)) {
        for (std::size_t s = 0; s < data_.steps(); ++s) {
            if (holds(s)) {
                step = s;
                break;
            }
        }
    }
    x = reachingEnds(data_, step, x);
    const auto point = nearestInStep(step, x);
    if (!point) {
        return {current, std::nullopt};
    }
    // The typed x is kept only where it differs from the sample's. With samples at 1 and 2 on a
    // linear ascending axis, 1.5 gives the sample at 1 and keeps 1.5, while 2 keeps nothing.
    return {point, xOf(*point) == x ? std::nullopt : std::optional<double>(x)};
}

void PlotView::setCursorX(double x) {
    const auto [point, typed] = typedPlace(x, cursor_);
    if (point) {
        setCursor(point);
        // Stored after setCursor, which clears it.
        typedX_ = typed;
    }
}

void PlotView::setSecondCursorX(double x) {
    // A second cursor not set yet is looked for in the step of the first one.
    const auto [point, typed] = typedPlace(x, second_ ? second_ : cursor_);
    if (point) {
        second_ = point;
        typedSecondX_ = typed;
        showingAll_ = false;
    }
}

// Searches outwards from the point, the earlier sample first at equal distance: from point 3 of 5
// the order is 3, 2, 4, 1, 0. The index is compared with the distance before subtracting, as
// unsigned values would wrap below zero. The result is empty when no sample has a finite x.
std::optional<std::size_t> PlotView::finiteNear(std::size_t point) const {
    const std::size_t points = data_.points();
    const auto usable = [this](std::size_t p) {
        return std::isfinite(data_.scaleAt(p)) && std::isfinite(xOf(p));
    };
    for (std::size_t distance = 0; distance < points; ++distance) {
        if (point >= distance && usable(point - distance)) {
            return point - distance;
        }
        if (point + distance < points && usable(point + distance)) {
            return point + distance;
        }
        if (point < distance && point + distance >= points) {
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> PlotView::nearestInStep(std::size_t step, double x) const {
    const auto nearest = sampleAt(data_, x, step);
    return nearest ? finiteNear(*nearest) : std::nullopt;
}

std::optional<std::size_t> PlotView::nearestPoint(double pixel) const {
    std::optional<std::size_t> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    const auto consider = [&](std::optional<std::size_t> point) {
        if (!point) {
            return;
        }
        const double distance = std::fabs(pixelOf(xOf(*point)) - pixel);
        // On a logarithmic axis an x of 0 lies infinitely far left. Its distance is not below the
        // infinite starting value, so such a point is not chosen.
        if (distance < bestDistance) {
            best = point;
            bestDistance = distance;
        }
    };
    if (!xIsScale()) {
        for (std::size_t point = 0; point < data_.points(); ++point) {
            if (std::isfinite(xOf(point)) && std::isfinite(data_.scaleAt(point))) {
                consider(point);
            }
        }
        return best;
    }
    // The cursor's step first, so that it stays there where another step is as near.
    const double x = xOfPixel(pixel);
    const std::size_t own = cursor_ ? data_.stepOf(*cursor_) : 0;
    consider(nearestInStep(own, x));
    for (std::size_t step = 0; step < data_.steps(); ++step) {
        if (step != own) {
            consider(nearestInStep(step, x));
        }
    }
    return best;
}

// An empty point leaves the cursor where it was instead of removing it, so callers can pass on a
// search that found nothing.
void PlotView::setCursor(std::optional<std::size_t> point) {
    if (point) {
        cursor_ = point;
        typedX_.reset();
        showingAll_ = false;  // a plot that grows leaves the view where the cursor is
        keepInView(*point);
    }
}

// Unlike setCursor, this does not pan the view to the chosen sample.
void PlotView::placeCursor(double pixel) {
    if (const auto point = nearestPoint(pixel)) {
        cursor_ = point;
        typedX_.reset();
        showingAll_ = false;
    }
}

void PlotView::placeSecondCursor(double pixel) {
    if (const auto point = nearestPoint(pixel)) {
        second_ = point;
        typedSecondX_.reset();
        showingAll_ = false;
    }
}

void PlotView::stepCursor(int direction) {
    const std::size_t points = data_.points();
    if (points == 0) {
        return;
    }
    if (!cursor_) {
        // The first move only places the cursor, at the middle of the chart, whatever the
        // direction.
        placeCursor(width_ / 2.0);
        return;
    }
    setCursor(stepFrom(*cursor_, direction));
}

void PlotView::stepSecondCursor(int direction) {
    if (data_.points() == 0 || !cursor_) {
        return;
    }
    // A second cursor not set yet starts from the first one.
    const std::size_t next = stepFrom(second_.value_or(*cursor_), direction);
    second_ = next;
    typedSecondX_.reset();
    showingAll_ = false;
    keepInView(next);
}

std::size_t PlotView::stepFrom(std::size_t current, int direction) const {
    const std::size_t points = data_.points();
    // Towards higher pixels for an ascending scale, lower for a descending one; against
    // another vector, in file order.
    const int step = xIsScale() && data_.descending() ? -direction : direction;
    std::size_t next = current;
    if (!xIsScale()) {
        next = step > 0 ? std::min(current + 1, points - 1) : (current > 0 ? current - 1 : 0);
    } else {
        const std::size_t run = data_.stepOf(current);
        const auto [first, last] = data_.stepPoints(run);
        const double pixel = std::floor(pixelOf(xOf(current)));
        if (step > 0 && current + 1 < last) {
            const auto [from, to] = pointsIn(run, pixel, pixel + 1);
            // On an ascending scale this is the first sample past the cursor's pixel column, at
            // least one sample on and at most the step's last. In a column that holds samples 8 to
            // 14, a cursor on 10 goes to 15.
            next = std::min(std::max(current + 1, data_.descending() ? from : to), last - 1);
        } else if (step > 0 && last < points) {
            next = last;  // on into the next step
        } else if (step < 0 && current > first) {
            const auto [from, to] = pointsIn(run, pixel - 1, pixel);
            // On an ascending scale this is the first sample of the column to the left, at least
            // one sample back. From 15, with 8 to 14 in that column, the cursor goes to 8.
            next = std::max(std::min(current - 1, data_.descending() ? to : from), first);
        } else if (step < 0 && first > 0) {
            next = first - 1;
        }
    }
    // Past samples that have no x, in the same direction; none: the cursor stays.
    const auto usable = [this](std::size_t p) {
        return std::isfinite(data_.scaleAt(p)) && std::isfinite(xOf(p));
    };
    while (next != current && !usable(next)) {
        // The end is tested before moving, since stepping back from index 0 would wrap around.
        if (step > 0 ? next + 1 >= points : next == 0) {
            next = current;
            break;
        }
        next = step > 0 ? next + 1 : next - 1;
    }
    return next;
}

void PlotView::cursorToStep(int direction) {
    if (!cursor_) {
        return;
    }
    const std::size_t step = data_.stepOf(*cursor_);
    if ((direction < 0 && step == 0) || (direction > 0 && step + 1 >= data_.steps())) {
        return;
    }
    const std::size_t target = direction < 0 ? step - 1 : step + 1;
    // The value carried over is the scale's even when another vector is on x, because sampleAt
    // searches the scale.
    setCursor(nearestInStep(target, data_.scaleAt(*cursor_)));
}

void PlotView::cursorToFirst() {
    if (data_.points() > 0) {
        setCursor(finiteNear(0));
    }
}

void PlotView::cursorToLast() {
    if (data_.points() > 0) {
        setCursor(finiteNear(data_.points() - 1));
    }
}

// Pans a point outside the chart to a tenth of the width inside the edge it had passed. With a
// width of 200, a point at pixel -30 ends at 20 and one at 230 ends at 180.
void PlotView::keepInView(std::size_t point) {
    const double pixel = pixelOf(xOf(point));
    if (pixel < 0) {
        panPixels(-pixel + width_ / 10.0);
    } else if (pixel > width_) {
        panPixels(-(pixel - width_) - width_ / 10.0);
    }
}

}  // namespace korvane::plotview
