#pragma once

#include <cstddef>
#include <vector>

namespace korvane::plotview {

// The lowest and highest finite samples of a range; infinite ones are only noted, so that one
// of them neither hides the rest nor leaves an axis without a range.
struct Extent {
    double low = 0;
    double high = 0;
    bool empty = true;  // no finite sample
    bool plusInfinity = false;
    bool minusInfinity = false;

    void add(double value) {
        if (value != value) {  // NaN: no sample to show
            return;
        }
        if (value - value != 0.0) {  // ±Inf
            (value > 0 ? plusInfinity : minusInfinity) = true;
            return;
        }
        if (empty) {
            low = high = value;
            empty = false;
        } else {
            low = value < low ? value : low;
            high = value > high ? value : high;
        }
    }
    void add(const Extent& other) {
        if (!other.empty) {
            add(other.low);
            add(other.high);
        }
        plusInfinity = plusInfinity || other.plusInfinity;
        minusInfinity = minusInfinity || other.minusInfinity;
    }
};

// The lowest and highest of a series' samples in blocks of B, 32·B, 32²·B, ... samples (B is
// 32 unless chosen larger), so that the extent of any range is found in a few hundred steps
// whatever its length. With B = 32 it takes about half a byte per sample; a larger B keeps a
// summary of a series too long to hold small. It grows by appending: blocks still open are
// kept and completed as samples come.
class MinMaxSummary {
  public:
    static constexpr std::size_t kFanOut = 32;

    explicit MinMaxSummary(std::size_t baseSpan = kFanOut) : baseSpan_(baseSpan) {}

    void append(const double* values, std::size_t count);
    std::size_t size() const { return samples_; }
    std::size_t baseSpan() const { return baseSpan_; }
    // The memory a summary of this many samples takes.
    static std::size_t bytesFor(std::size_t samples, std::size_t baseSpan);

    // Building in parts, possibly from several threads at once: prepare() makes room for
    // `samples` samples; add() takes samples [at, at + count), each block from one thread
    // only; finish() then makes the levels above the blocks from the one holding sample
    // `from` on.
    void prepare(std::size_t samples);
    void add(std::size_t at, const double* values, std::size_t count);
    void finish(std::size_t from = 0) { buildLevels(from); }
    // Keeps the first `samples` samples' blocks; a block cut in two keeps its extent.
    void truncate(std::size_t samples);
    // The extent of the whole blocks of samples [first, last): `first` a multiple of the
    // block's span, `last` too or the end of the series.
    Extent wholeBlocks(std::size_t first, std::size_t last) const {
        return extent([](std::size_t) { return 0.0; }, first, last);
    }
    // The extent of the base block holding sample `at`.
    const Extent& blockOf(std::size_t at) const { return levels_.front()[at / baseSpan_]; }

    // The extent of samples [first, last) of the series the summary was built on; `valueAt(i)`
    // gives sample i.
    template <typename ValueAt>
    Extent extent(const ValueAt& valueAt, std::size_t first, std::size_t last) const {
        Extent result;
        std::size_t at = first;
        while (at < last) {
            // The largest whole block that starts here and ends within the range.
            std::size_t level = levels_.size();
            std::size_t span = 1;
            for (std::size_t k = 0, s = baseSpan_; k < levels_.size(); ++k, s *= kFanOut) {
                // The last block may be open: it holds the samples there are.
                if (at % s != 0 || std::min(at + s, samples_) > last ||
                    at / s >= levels_[k].size()) {
                    break;
                }
                level = k;
                span = s;
            }
            if (level == levels_.size()) {
                result.add(valueAt(at));
                ++at;
            } else {
                result.add(levels_[level][at / span]);
                at += span;
            }
        }
        return result;
    }

  private:
    void buildLevels(std::size_t from);

    // levels_[k][i] covers samples [i * B * 32^k, (i+1) * B * 32^k).
    std::size_t baseSpan_;
    std::vector<std::vector<Extent>> levels_;
    std::size_t samples_ = 0;
};

}  // namespace korvane::plotview
