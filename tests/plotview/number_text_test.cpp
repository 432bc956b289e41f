#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "plotview/number_text.h"

using korvane::plotview::byteSizeText;
using korvane::plotview::engineeringText;
using korvane::plotview::groupedCount;
using korvane::plotview::shortestText;

TEST(EngineeringText, PrefixesAndDigits) {
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {0.01, 3, "10m"},        {2500, 3, "2.5k"},
        {1e-7, 3, "100n"},       {0, 3, "0"},
        {-1.25e-6, 3, "-1.25u"}, {1, 3, "1"},
        {999.96, 3, "1k"},       {1.5e9, 3, "1.5G"},
        {123456, 3, "123k"},     {0.0012345, 5, "1.2345m"},
        {-0.5, 3, "-500m"},      {1e-30, 3, "1e-30"},
        {4.2e-3, 2, "4.2m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engineeringText(c.value, c.digits), c.text) << c.value;
    }
}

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
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = shortestText(value);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(back, value) << text;
    }
}

TEST(CountAndSizeTexts, GroupAndScale) {
    EXPECT_EQ(groupedCount(0), "0");
    EXPECT_EQ(groupedCount(999), "999");
    EXPECT_EQ(groupedCount(1000), "1,000");
    EXPECT_EQ(groupedCount(1542732), "1,542,732");
    EXPECT_EQ(byteSizeText(300), "300 B");
    EXPECT_EQ(byteSizeText(1536), "1.5 KiB");
    EXPECT_EQ(byteSizeText(1ULL << 30), "1.0 GiB");
    EXPECT_EQ(byteSizeText(12 * (1ULL << 20) + (1ULL << 19)), "12.5 MiB");
}
