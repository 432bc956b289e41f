/*
 * Pins the text form of doubles and of byte counts. Fixed cases show the exact spelling, and a
 * seeded stream of random bit patterns checks that each finite double parses back to an equal
 * value.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "plotview/number_text.h"

using korvane::plotview::byteSizeText;
using korvane::plotview::shortestText;

TEST(ShortestText, ReadsBackAsTheSameDouble) {
    EXPECT_EQ(shortestText(0.1), "0.1");
    EXPECT_EQ(shortestText(1e-9), "1e-09");
    EXPECT_EQ(shortestText(-2.5), "-2.5");
    EXPECT_EQ(shortestText(0.1 + 0.2), "0.30000000000000004");
    std::mt19937_64 random(7);
    for (int i = 0; i < 10000; ++i) {
        const auto bits = random();
        double value = 0;
        static_assert(sizeof bits == sizeof value);
        std::memcpy(&value, &bits, sizeof value);
        // Random bits also form infinities and NaN, and a NaN never equals itself in the check
        // below.
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = shortestText(value);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(back, value) << text;
    }
}

TEST(SizeTexts, Scale) {
    EXPECT_EQ(byteSizeText(300), "300 B");
    EXPECT_EQ(byteSizeText(1536), "1.5 KiB");
    EXPECT_EQ(byteSizeText(1ULL << 30), "1.0 GiB");
    // 12 × 2^20 + 2^19 bytes is 12.5 × 2^20.
    EXPECT_EQ(byteSizeText(12 * (1ULL << 20) + (1ULL << 19)), "12.5 MiB");
}
