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
    const std::size_t total = samples_ + count;
    if (levels_.empty()) {
        levels_.emplace_back();
    }
    std::vector<Extent>& base = levels_.front();
    base.resize((total + kFanOut - 1) / kFanOut);
    for (std::size_t at = before; at < total;) {
        const std::size_t blockEnd = std::min(total, (at / kFanOut + 1) * kFanOut);
        base[at / kFanOut].add(extentOf(values + (at - before), blockEnd - at));
        at = blockEnd;
    }
    // A level is there once the one below has more than one block; the blocks the new samples
    // reach are made again from the blocks below.
    std::size_t span = kFanOut * kFanOut;
    for (std::size_t level = 1; total > span / kFanOut; ++level, span *= kFanOut) {
        if (levels_.size() <= level) {
            levels_.emplace_back();
        }
        const std::vector<Extent>& lower = levels_[level - 1];
        std::vector<Extent>& upper = levels_[level];
        upper.resize((total + span - 1) / span);
        for (std::size_t block = before / span; block < upper.size(); ++block) {
            Extent extent;
            const std::size_t last = std::min(lower.size(), (block + 1) * kFanOut);
            for (std::size_t child = block * kFanOut; child < last; ++child) {
                extent.add(lower[child]);
            }
            upper[block] = extent;
        }
    }
    samples_ = total;
}

}  // namespace korvane::plotview
