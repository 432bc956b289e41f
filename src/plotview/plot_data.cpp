#include "plotview/plot_data.h"

#include "plotview/axis_ticks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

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
      readVectors_(vectors_.size()),
      summaries_(vectors_.size() * forms()) {}

std::string unitOf(const PlotVector& vector) {
    return vector.unit ? *vector.unit : unitOfType(vector.type);
}

// The columns the reader fills: the scale and the vectors read.
template <typename Each>
void PlotData::forEachColumn(const Each& each) {
    each(scale_);
    for (std::size_t v = 0; v < readVectors_; ++v) {
        each(vectors_[v].real);
        if (complex_) {
            each(vectors_[v].imaginary);
        }
    }
}

std::size_t PlotData::addComputed(PlotVector vector, Fill fill) {
    vectors_.push_back(std::move(vector));
    fills_.push_back(std::move(fill));
    summaries_.resize(vectors_.size() * forms());
    refreshComputed();
    return vectors_.size() - 1;
}

void PlotData::refreshComputed() {
    for (std::size_t c = 0; c < fills_.size(); ++c) {
        const std::size_t v = readVectors_ + c;
        // Filled aside, from the vectors before it.
        PlotVector filled = std::move(vectors_[v]);
        filled.real.clear();
        filled.imaginary.clear();
        fills_[c](*this, filled);
        filled.real.resize(points(), std::nan(""));
        if (complex_) {
            filled.imaginary.resize(points(), 0.0);
        }
        vectors_[v] = std::move(filled);
        for (std::size_t f = 0; f < forms(); ++f) {
            const std::size_t series = v * forms() + f;
            summaries_[series] = MinMaxSummary();
            summarizeSeries(series, 0, points());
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
    for (std::size_t s = 0; s < readVectors_ * forms(); ++s) {
        summarizeSeries(s, first, points);
    }
    followScale(first);
    refreshComputed();
}

void PlotData::resize(std::size_t points) {
    forEachColumn([points](Column& column) { column.resize(points); });
}

void PlotData::put(std::size_t at, const double* rows, std::size_t count) {
    const std::size_t width = complex_ ? 2 : 1;
    const std::size_t rowWidth = (readVectors_ + 1) * width;
    // Column by column: each vector is written in one sweep.
    const auto column = [&](Column& into, std::size_t offset) {
        double* out = into.data() + at;
        const double* in = rows + offset;
        for (std::size_t p = 0; p < count; ++p, in += rowWidth) {
            out[p] = *in;
        }
    };
    column(scale_, 0);
    for (std::size_t v = 0; v < readVectors_; ++v) {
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
    scaleExtent_ = Extent();
    stepStarts_ = {0};
    direction_ = 0;
    anyFinite_ = false;
    followScale(0);
    if (series() == 0) {
        return;
    }
    const std::size_t readSeries = readVectors_ * forms();
    const std::size_t workers =
        std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(readSeries, 1));
    const auto work = [this, workers, readSeries](std::size_t worker) {
        for (std::size_t s = worker; s < readSeries; s += workers) {
            summarizeSeries(s, 0, points());
        }
    };
    {
        std::vector<std::jthread> others;
        for (std::size_t worker = 1; worker < workers; ++worker) {
            others.emplace_back(work, worker);
        }
        work(0);
    }
    refreshComputed();
}

void PlotData::summarizeSeries(std::size_t series, std::size_t first, std::size_t count) {
    const std::size_t vector = series / forms();
    const bool real = !complex_ || vectors_[vector].realOnly;
    const Shown shown =
        real ? Shown::Value : (series % forms() == 0 ? Shown::Decibel : Shown::Degree);
    MinMaxSummary& into = summaries_[series];
    if (real) {
        into.append(vectors_[vector].real.data() + first, count);
        return;
    }
    // What the trace shows, worked out a block at a time.
    constexpr std::size_t kBlock = 4096;
    std::vector<double> shownValues(std::min(count, kBlock));
    for (std::size_t done = 0; done < count; done += kBlock) {
        const std::size_t part = std::min(kBlock, count - done);
        for (std::size_t p = 0; p < part; ++p) {
            shownValues[p] = value(vector, shown, first + done + p);
        }
        into.append(shownValues.data(), part);
    }
}

void PlotData::followScale(std::size_t first) {
    for (std::size_t point = first; point < scale_.size(); ++point) {
        const double x = scale_[point];
        if (!std::isfinite(x)) {
            scaleExtent_.add(x);
            continue;
        }
        if (anyFinite_) {
            const double step = x - lastFinite_;
            if (direction_ == 0 && step != 0.0) {
                direction_ = step > 0 ? 1 : -1;
            } else if (step * direction_ < 0) {
                stepStarts_.push_back(point);
            }
        }
        scaleExtent_.add(x);
        lastFinite_ = x;
        anyFinite_ = true;
    }
}

std::optional<std::size_t> PlotData::vectorNamed(const std::string& name) const {
    for (std::size_t v = 0; v < vectors_.size(); ++v) {
        if (vectors_[v].name == name) {
            return v;
        }
    }
    return std::nullopt;
}

std::vector<Shown> PlotData::shownForms(std::size_t vector) const {
    if (complex_ && !vectors_[vector].realOnly) {
        return {Shown::Decibel, Shown::Degree};
    }
    return {Shown::Value};
}

double PlotData::value(std::size_t vector, Shown shown, std::size_t point) const {
    const PlotVector& v = vectors_[vector];
    switch (shown) {
        case Shown::Decibel:
            return decibel(v.real[point], v.imaginary[point]);
        case Shown::Degree:
            return degree(v.real[point], v.imaginary[point]);
        case Shown::Value:
            break;
    }
    return v.real[point];
}

Extent PlotData::extent(std::size_t vector, Shown shown, std::size_t first,
                        std::size_t last) const {
    return summary(vector, shown)
        .extent([&](std::size_t point) { return value(vector, shown, point); }, first, last);
}

bool PlotData::logarithmicScale() const {
    return scaleType_ == "frequency" && !scaleExtent_.empty && scaleExtent_.low > 0.0;
}

std::pair<std::size_t, std::size_t> PlotData::stepPoints(std::size_t step) const {
    const std::size_t last = step + 1 < stepStarts_.size() ? stepStarts_[step + 1] : points();
    return {stepStarts_[step], last};
}

std::size_t PlotData::stepOf(std::size_t point) const {
    return static_cast<std::size_t>(
               std::upper_bound(stepStarts_.begin(), stepStarts_.end(), point) -
               stepStarts_.begin()) -
           1;
}

std::size_t PlotData::pointAtOrAfter(double x, std::size_t step) const {
    auto [low, high] = stepPoints(step);
    const bool descending = direction_ < 0;
    // A binary search that passes over NaN samples, which stand nowhere on the scale: each
    // probe takes the first number at or after the middle.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        std::size_t probe = middle;
        while (probe < high && std::isnan(scale_[probe])) {
            ++probe;
        }
        if (probe < high && (descending ? scale_[probe] > x : scale_[probe] < x)) {
            low = probe + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace korvane::plotview
