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

// The lowest and highest of a series' samples in blocks of 32, 32², 32³, ... samples, so that
// the extent of any range is found in a few hundred steps whatever its length. It takes about
// half a byte per sample and grows by appending: blocks still open are kept and completed as
// samples come.
class MinMaxSummary {
  public:
    static constexpr std::size_t kFanOut = 32;

    void append(const double* values, std::size_t count);
    std::size_t size() const { return samples_; }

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
            for (std::size_t k = 0, s = kFanOut; k < levels_.size(); ++k, s *= kFanOut) {
                if (at % s != 0 || at + s > last || at / s >= levels_[k].size()) {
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
    // levels_[k][i] covers samples [i * 32^(k+1), (i+1) * 32^(k+1)).
    std::vector<std::vector<Extent>> levels_;
    std::size_t samples_ = 0;
};

}  // namespace korvane::plotview
