#include "plotview/plot_data.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "plotview/axis_ticks.h"

namespace korvane::plotview {

namespace {

double decibel(double real, double imaginary) {
    return 20.0 * std::log10(std::hypot(real, imaginary));
}

double degree(double real, double imaginary) {
    return std::atan2(imaginary, real) * (180.0 / std::numbers::pi);
}

}  // namespace

PlotData::PlotData(std::string scaleName, std::string scaleType, bool complex,
                   std::vector<PlotVector> vectors)
    : scaleName_(std::move(scaleName)),
      scaleType_(std::move(scaleType)),
      complex_(complex),
      vectors_(std::move(vectors)),
      summaries_(vectors_.size() * static_cast<std::size_t>(panes())) {}

void PlotData::reserve(std::size_t points) {
    scale_.reserve(points);
    for (PlotVector& vector : vectors_) {
        vector.real.reserve(points);
        if (complex_) {
            vector.imaginary.reserve(points);
        }
    }
}

void PlotData::append(const double* rows, std::size_t points) {
    const std::size_t width = complex_ ? 2 : 1;
    const std::size_t rowWidth = (vectors_.size() + 1) * width;
    const std::size_t first = scale_.size();
    // Column by column: each vector is written in one sweep.
    const auto column = [&](std::vector<double>& into, std::size_t offset) {
        into.resize(first + points);
        double* out = into.data() + first;
        for (std::size_t p = 0; p < points; ++p) {
            out[p] = rows[p * rowWidth + offset];
        }
    };
    column(scale_, 0);
    for (std::size_t v = 0; v < vectors_.size(); ++v) {
        column(vectors_[v].real, (v + 1) * width);
        if (complex_) {
            column(vectors_[v].imaginary, (v + 1) * width + 1);
        }
    }
    if (!complex_) {
        for (std::size_t v = 0; v < vectors_.size(); ++v) {
            summary(v, 0).append(vectors_[v].real.data() + first, points);
        }
        return;
    }
    std::vector<double> shown(points);
    for (std::size_t v = 0; v < vectors_.size(); ++v) {
        for (int pane = 0; pane < panes(); ++pane) {
            for (std::size_t p = 0; p < points; ++p) {
                shown[p] = value(v, pane, first + p);
            }
            summary(v, pane).append(shown.data(), points);
        }
    }
}

Shown PlotData::shownIn(int pane) const {
    if (!complex_) {
        return Shown::Value;
    }
    return pane == 0 ? Shown::Decibel : Shown::Degree;
}

std::string PlotData::paneUnit(int pane) const {
    switch (shownIn(pane)) {
        case Shown::Decibel:
            return "dB";
        case Shown::Degree:
            return "\u00b0";
        case Shown::Value:
            break;
    }
    std::string unit;
    for (std::size_t v = 0; v < vectors_.size(); ++v) {
        const std::string own = unitOfType(vectors_[v].type);
        if (v > 0 && own != unit) {
            return {};
        }
        unit = own;
    }
    return unit;
}

double PlotData::value(std::size_t vector, int pane, std::size_t point) const {
    const PlotVector& v = vectors_[vector];
    switch (shownIn(pane)) {
        case Shown::Decibel:
            return decibel(v.real[point], v.imaginary[point]);
        case Shown::Degree:
            return degree(v.real[point], v.imaginary[point]);
        case Shown::Value:
            break;
    }
    return v.real[point];
}

Extent PlotData::extent(std::size_t vector, int pane, std::size_t first, std::size_t last) const {
    return summary(vector, pane)
        .extent([&](std::size_t point) { return value(vector, pane, point); }, first, last);
}

bool PlotData::logarithmicScale() const {
    return scaleType_ == "frequency" && !scale_.empty() &&
           std::min(scale_.front(), scale_.back()) > 0.0;
}

std::size_t PlotData::pointAtOrAfter(double x) const {
    if (descending()) {
        return static_cast<std::size_t>(
            std::lower_bound(scale_.begin(), scale_.end(), x, std::greater<>()) - scale_.begin());
    }
    return static_cast<std::size_t>(std::lower_bound(scale_.begin(), scale_.end(), x) -
                                    scale_.begin());
}

}  // namespace korvane::plotview
