#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "rawfile/plot.h"

namespace korvane::rawfile {

// Called with the values of a block of points: `points` rows of the chosen variables in the
// order asked for, each one double, or two (real, imaginary) in a complex plot.
using ValuesFound = std::function<void(const double* values, std::size_t points)>;

// A block handed on holds this many doubles at most (and one point at least): 64 KiB.
inline constexpr std::size_t kBlockDoubles = std::size_t{1} << 13;

// The block the chosen values are gathered in, made once and handed on whenever it is full:
// `points` rows of the chosen variables, each `width` doubles wide.
class BlockBuilder {
  public:
    // `expected`: the most points that will come, so that a short read takes a small block.
    BlockBuilder(const Plot& plot, std::size_t chosen, std::uint64_t expected,
                 const ValuesFound& values)
        : width_(chosen * plot.valueWidth()),
          points_(static_cast<std::size_t>(std::clamp<std::uint64_t>(
              expected, 1,
              std::max<std::size_t>(1, kBlockDoubles / std::max<std::size_t>(width_, 1))))),
          values_(values),
          block_(std::make_unique_for_overwrite<double[]>(points_ *
                                                          std::max<std::size_t>(width_, 1))) {}

    // The next row to fill; call added() once it is filled.
    double* addPoint() { return block_.get() + filled_ * width_; }
    // Rows that still fit before the block is handed on.
    std::size_t room() const { return points_ - filled_; }
    // `count` rows from addPoint() on are filled; a full block is handed on.
    void added(std::size_t count = 1) {
        filled_ += count;
        if (filled_ == points_) {
            flush();
        }
    }
    void flush() {
        if (filled_ > 0 && width_ > 0) {
            values_(block_.get(), filled_);
        }
        filled_ = 0;
    }
    std::size_t points() const { return points_; }

  private:
    std::size_t width_;
    std::size_t points_;
    const ValuesFound& values_;
    std::unique_ptr<double[]> block_;
    std::size_t filled_ = 0;
};

}  // namespace korvane::rawfile
