#include "plotview/min_max_summary.h"

#include <algorithm>
#include <limits>

namespace korvane::plotview {

namespace {

// The extent of a run of samples without a branch per sample: a NaN compares false both ways
// and so moves neither bound. Only a run that holds an infinity is gone through again, one
// sample at a time.
Extent extentOf(const double* values, std::size_t count) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    double low = kInfinity;
    double high = -kInfinity;
    for (std::size_t i = 0; i < count; ++i) {
        low = values[i] < low ? values[i] : low;
        high = values[i] > high ? values[i] : high;
    }
    Extent extent;
    if (low == -kInfinity || high == kInfinity) {
        for (std::size_t i = 0; i < count; ++i) {
            extent.add(values[i]);
        }
        return extent;
    }
    if (low <= high) {
        extent.low = low;
        extent.high = high;
        extent.empty = false;
    }
    return extent;
}

}  // namespace

void MinMaxSummary::append(const double* values, std::size_t count) {
    if (count == 0) {
        return;
    }
    const std::size_t before = samples_;
    prepare(before + count);
    add(before, values, count);
    buildLevels(before);
}

std::size_t MinMaxSummary::bytesFor(std::size_t samples, std::size_t baseSpan) {
    std::size_t blocks = (samples + baseSpan - 1) / baseSpan;
    for (std::size_t span = baseSpan * kFanOut; samples > span / kFanOut; span *= kFanOut) {
        blocks += (samples + span - 1) / span;
    }
    return blocks * sizeof(Extent);
}

void MinMaxSummary::prepare(std::size_t samples) {
    if (levels_.empty()) {
        levels_.emplace_back();
    }
    levels_.front().resize((samples + baseSpan_ - 1) / baseSpan_);
    samples_ = samples;
}

void MinMaxSummary::add(std::size_t at, const double* values, std::size_t count) {
    std::vector<Extent>& base = levels_.front();
    const std::size_t end = at + count;
    for (std::size_t from = at; from < end;) {
        const std::size_t blockEnd = std::min(end, (from / baseSpan_ + 1) * baseSpan_);
        base[from / baseSpan_].add(extentOf(values + (from - at), blockEnd - from));
        from = blockEnd;
    }
}

void MinMaxSummary::truncate(std::size_t samples) {
    if (samples >= samples_) {
        return;
    }
    prepare(samples);
    levels_.resize(1);
    buildLevels(0);
}

void MinMaxSummary::buildLevels(std::size_t from) {
    // A level is there once the one below has more than one block; the blocks the new samples
    // reach are made again from the blocks below.
    const std::size_t total = samples_;
    std::size_t span = baseSpan_ * kFanOut;
    for (std::size_t level = 1; total > span / kFanOut; ++level, span *= kFanOut) {
        if (levels_.size() <= level) {
            levels_.emplace_back();
        }
        const std::vector<Extent>& lower = levels_[level - 1];
        std::vector<Extent>& upper = levels_[level];
        upper.resize((total + span - 1) / span);
        for (std::size_t block = from / span; block < upper.size(); ++block) {
            Extent extent;
            const std::size_t last = std::min(lower.size(), (block + 1) * kFanOut);
            for (std::size_t child = block * kFanOut; child < last; ++child) {
                extent.add(lower[child]);
            }
            upper[block] = extent;
        }
    }
}

}  // namespace korvane::plotview
