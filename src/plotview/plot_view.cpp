#include "plotview/plot_view.h"

#include <algorithm>
#include <cmath>

namespace korvane::plotview {

PlotView::PlotView(const PlotData& data) : data_(data), log_(data.logarithmicScale()) {
    showAll();
}

double PlotView::toAxis(double x) const {
    return log_ ? std::log10(x) : x;
}

double PlotView::fromAxis(double axis) const {
    return log_ ? std::pow(10.0, axis) : axis;
}

void PlotView::showAll() {
    showingAll_ = true;
    yRange_ = {};
    const auto& scale = data_.scale();
    if (scale.empty()) {
        from_ = 0;
        to_ = 1;
        return;
    }
    const auto [low, high] = std::minmax(scale.front(), scale.back());
    from_ = toAxis(low);
    to_ = toAxis(high);
    if (!(to_ > from_)) {
        // One point, or a scale that stands still: a range around it.
        const double half = from_ == 0.0 ? 1.0 : std::fabs(from_) * 0.5;
        from_ -= half;
        to_ += half;
    }
}

void PlotView::dataGrew() {
    if (showingAll_) {
        const auto y = yRange_;
        showAll();
        yRange_ = y;
    }
}

double PlotView::pixelOf(double x) const {
    return (toAxis(x) - from_) / (to_ - from_) * width_;
}

double PlotView::xOfPixel(double pixel) const {
    return fromAxis(from_ + pixel / width_ * (to_ - from_));
}

void PlotView::zoomAt(double pixel, double factor) {
    const double at = from_ + pixel / width_ * (to_ - from_);
    const double from = at - (at - from_) / factor;
    const double to = at + (to_ - at) / factor;
    // Below a few ulps the axis could no longer tell its pixels apart.
    if (!(to - from > std::max(std::fabs(at), 1e-300) * 1e-12)) {
        return;
    }
    from_ = from;
    to_ = to;
    showingAll_ = false;
}

void PlotView::zoomAroundCursor(double factor) {
    const double pixel = cursor_ ? pixelOf(data_.scale()[*cursor_]) : width_ / 2.0;
    zoomAt(pixel, factor);
}

void PlotView::zoomToPixels(double from, double to) {
    if (to < from) {
        std::swap(from, to);
    }
    if (to - from < 1) {
        return;
    }
    const double span = to_ - from_;
    const double newFrom = from_ + from / width_ * span;
    to_ = from_ + to / width_ * span;
    from_ = newFrom;
    showingAll_ = false;
}

void PlotView::setYRange(int pane, double low, double high) {
    if (high < low) {
        std::swap(low, high);
    }
    if (high > low && pane >= 0 && pane < 2) {
        yRange_[static_cast<std::size_t>(pane)] = std::make_pair(low, high);
        showingAll_ = false;
    }
}

void PlotView::panPixels(double pixels) {
    const double shift = -pixels / width_ * (to_ - from_);
    from_ += shift;
    to_ += shift;
    showingAll_ = false;
}

std::pair<std::size_t, std::size_t> PlotView::pointsIn(double from, double to) const {
    std::size_t first = data_.pointAtOrAfter(xOfPixel(from));
    std::size_t last = data_.pointAtOrAfter(xOfPixel(to));
    if (data_.descending()) {
        std::swap(first, last);
    }
    return {first, last};
}

std::size_t PlotView::nearestPoint(double pixel) const {
    const auto& scale = data_.scale();
    const std::size_t after = std::min(data_.pointAtOrAfter(xOfPixel(pixel)), scale.size() - 1);
    if (after == 0) {
        return 0;
    }
    const double here = std::fabs(pixelOf(scale[after]) - pixel);
    const double before = std::fabs(pixelOf(scale[after - 1]) - pixel);
    return before <= here ? after - 1 : after;
}

void PlotView::placeCursor(double pixel) {
    if (!data_.scale().empty()) {
        cursor_ = nearestPoint(pixel);
        showingAll_ = false;  // a plot that grows leaves the view where the cursor is
    }
}

void PlotView::placeSecondCursor(double pixel) {
    if (!data_.scale().empty()) {
        second_ = nearestPoint(pixel);
        showingAll_ = false;
    }
}

void PlotView::stepCursor(int direction) {
    const std::size_t points = data_.points();
    if (points == 0) {
        return;
    }
    if (!cursor_) {
        cursor_ = nearestPoint(width_ / 2.0);
        return;
    }
    // Towards higher pixels for an ascending scale, lower for a descending one.
    const int step = data_.descending() ? -direction : direction;
    std::size_t next = *cursor_;
    const double pixel = std::floor(pixelOf(data_.scale()[*cursor_]));
    if (step > 0 && next + 1 < points) {
        const auto [from, to] = pointsIn(pixel, pixel + 1);
        next = std::max(next + 1, data_.descending() ? from : to);
        next = std::min(next, points - 1);
    } else if (step < 0 && next > 0) {
        const auto [from, to] = pointsIn(pixel - 1, pixel);
        const std::size_t column = data_.descending() ? to : from;
        next = std::min(next - 1, column);
    }
    cursor_ = next;
    showingAll_ = false;
    keepInView(next);
}

void PlotView::cursorToFirst() {
    if (data_.points() > 0) {
        cursor_ = 0;
        showingAll_ = false;
        keepInView(0);
    }
}

void PlotView::cursorToLast() {
    if (data_.points() > 0) {
        cursor_ = data_.points() - 1;
        showingAll_ = false;
        keepInView(*cursor_);
    }
}

void PlotView::keepInView(std::size_t point) {
    const double pixel = pixelOf(data_.scale()[point]);
    if (pixel < 0) {
        panPixels(-pixel + width_ / 10.0);
    } else if (pixel > width_) {
        panPixels(-(pixel - width_) - width_ / 10.0);
    }
}

}  // namespace korvane::plotview
