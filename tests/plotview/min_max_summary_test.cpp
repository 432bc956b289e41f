/*
 * Checks a summary that answers minimum and maximum queries against a plain scan of the same
 * samples. The data is built once from a fixed seed, then summarised anew for each piece size and
 * queried over many half-open ranges. The summary is handed a sample reader with each query, so
 * the values must stay unchanged between append and extent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "plotview/min_max_summary.h"

using korvane::plotview::Extent;
using korvane::plotview::MinMaxSummary;

// Any range's extent equals the one found sample by sample, also when the summary was built
// by appending pieces of odd sizes (a growing file), and across block edges.
TEST(MinMaxSummary, ExtentOfAnyRangeEqualsTheSamplesOwn) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise;
    std::vector<double> values(100000);
    for (double& value : values) {
        value = noise(random);
    }
    values[54321] = 1e6;  // one spike
    // NaN is unequal even to itself, so the comparisons below would fail if it ever became a
    // bound.
    values[777] = std::nan("");
    for (const std::size_t piece :
         {values.size(), std::size_t{1}, std::size_t{1000}, std::size_t{33}}) {
        MinMaxSummary summary;
        for (std::size_t at = 0; at < values.size(); at += piece) {
            summary.append(values.data() + at, std::min(piece, values.size() - at));
        }
        ASSERT_EQ(summary.size(), values.size());
        const auto valueAt = [&](std::size_t i) { return values[i]; };
        // Both limits are inclusive, so a range may end one past the last sample or be empty.
        std::uniform_int_distribution<std::size_t> position(0, values.size());
        for (int round = 0; round < 300; ++round) {
            std::size_t first = position(random);
            std::size_t last = position(random);
            // The first rounds are fixed: the whole data, then starts at 1024, 2048 and 3072 with
            // ends at multiples of 32.
            if (round < 4) {
                first = round * 1024;
                last = values.size() - round * 32;
            }
            if (first > last) {
                std::swap(first, last);
            }
            Extent expected;
            for (std::size_t i = first; i < last; ++i) {
                expected.add(values[i]);
            }
            const Extent found = summary.extent(valueAt, first, last);
            ASSERT_EQ(found.empty, expected.empty);
            if (!expected.empty) {
                ASSERT_EQ(found.low, expected.low) << first << " " << last << " " << piece;
                ASSERT_EQ(found.high, expected.high) << first << " " << last << " " << piece;
            }
        }
        EXPECT_EQ(summary.extent(valueAt, 0, values.size()).high, 1e6);
    }
}
