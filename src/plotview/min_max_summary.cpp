#include "plotview/min_max_summary.h"

namespace korvane::plotview {

void MinMaxSummary::append(const double* values, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t at = samples_ + n;
        std::size_t span = kFanOut;
        for (std::size_t level = 0;; ++level, span *= kFanOut) {
            if (level == levels_.size()) {
                // A level begins once its first block reaches past the lower level's first:
                // that block holds every sample so far.
                if (level > 0 && at < span / kFanOut) {
                    break;
                }
                levels_.emplace_back();
                if (level > 0) {
                    levels_[level].push_back(levels_[level - 1][0]);
                }
            }
            auto& blocks = levels_[level];
            const std::size_t block = at / span;
            if (blocks.size() <= block) {
                blocks.resize(block + 1);
            }
            blocks[block].add(values[n]);
        }
    }
    samples_ += count;
}

}  // namespace korvane::plotview
