#include "plotview/plot_data.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>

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

template <typename Each>
void PlotData::forEachColumn(const Each& each) {
    each(scale_);
    for (PlotVector& vector : vectors_) {
        each(vector.real);
        if (complex_) {
            each(vector.imaginary);
        }
    }
}

void PlotData::reserve(std::size_t points) {
    forEachColumn([points](Column& column) { column.reserve(points); });
}

void PlotData::append(const double* rows, std::size_t points) {
    const std::size_t first = scale_.size();
    resize(first + points);
    put(first, rows, points);
    for (std::size_t s = 0; s < series(); ++s) {
        summarizeSeries(s, first, points);
    }
}

void PlotData::resize(std::size_t points) {
    forEachColumn([points](Column& column) { column.resize(points); });
}

void PlotData::put(std::size_t at, const double* rows, std::size_t count) {
    const std::size_t width = complex_ ? 2 : 1;
    const std::size_t rowWidth = (vectors_.size() + 1) * width;
    // Column by column: each vector is written in one sweep.
    const auto column = [&](Column& into, std::size_t offset) {
        double* out = into.data() + at;
        const double* in = rows + offset;
        for (std::size_t p = 0; p < count; ++p, in += rowWidth) {
            out[p] = *in;
        }
    };
    column(scale_, 0);
    for (std::size_t v = 0; v < vectors_.size(); ++v) {
        column(vectors_[v].real, (v + 1) * width);
        if (complex_) {
            column(vectors_[v].imaginary, (v + 1) * width + 1);
        }
    }
}

void PlotData::summarize(unsigned threads) {
    for (MinMaxSummary& summary : summaries_) {
        summary = MinMaxSummary();
    }
    if (series() == 0) {
        return;
    }
    const std::size_t workers = std::clamp<std::size_t>(threads, 1, series());
    const auto work = [this, workers](std::size_t worker) {
        for (std::size_t s = worker; s < series(); s += workers) {
            summarizeSeries(s, 0, points());
        }
    };
    std::vector<std::jthread> others;
    for (std::size_t worker = 1; worker < workers; ++worker) {
        others.emplace_back(work, worker);
    }
    work(0);
}

void PlotData::summarizeSeries(std::size_t series, std::size_t first, std::size_t count) {
    const std::size_t vector = series / static_cast<std::size_t>(panes());
    const int pane = static_cast<int>(series % static_cast<std::size_t>(panes()));
    MinMaxSummary& into = summaries_[series];
    if (!complex_) {
        into.append(vectors_[vector].real.data() + first, count);
        return;
    }
    // What the pane shows, worked out a block at a time.
    constexpr std::size_t kBlock = 4096;
    std::vector<double> shown(std::min(count, kBlock));
    for (std::size_t done = 0; done < count; done += kBlock) {
        const std::size_t part = std::min(kBlock, count - done);
        for (std::size_t p = 0; p < part; ++p) {
            shown[p] = value(vector, pane, first + done + p);
        }
        into.append(shown.data(), part);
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
