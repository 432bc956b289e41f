#include "shared/engineering_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

namespace korvane {
namespace {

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
        {4.2e-3, 2, "4.2m"},     {1.5e27, 3, "1.5e+27"},
        {120000, 2, "120k"},     {std::numeric_limits<double>::infinity(), 3, "inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engineeringText(c.value, c.digits), c.text) << c.value;
    }
}

// A narrower range, as simulated seconds take it: femto up to the plain unit, and beyond them
// the nearest end's prefix.
TEST(EngineeringNumber, ARangeKeepsItsEndsPrefixBeyondIt) {
    const PrefixRange seconds{-5, 0, true};
    const struct {
        double value;
        const char* digits;
        const char* prefix;
    } cases[] = {
        {0, "0", ""},        {1.5, "1.5", ""},     {10e-3, "10", "m"},    {123.456e-6, "123", "u"},
        {2e-9, "2", "n"},    {4.2e-3, "4.2", "m"}, {3e-18, "0.003", "f"}, {1500, "1.5e+03", ""},
        {-2e-12, "-2", "p"}, {0.99996, "1", ""},
    };
    for (const auto& c : cases) {
        const EngineeringNumber number = engineeringNumber(c.value, 3, seconds);
        EXPECT_EQ(number.digits, c.digits) << c.value;
        EXPECT_EQ(number.prefix, c.prefix) << c.value;
    }
}

// A locale with a decimal comma and a full stop between thousands, as each C runtime names it
// (scripts/setup.sh generates the POSIX one).
#ifdef _WIN32
constexpr const char* kGermanLocale = "German_Germany.1252";
#else
constexpr const char* kGermanLocale = "de_DE.UTF-8";
#endif

// The toolkit sets the user's locale; a number written here keeps the point all the same.
TEST(EngineeringText, PointWhateverTheLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, kGermanLocale), nullptr)
        << "no locale " << kGermanLocale << " here: scripts/setup.sh generates it";
    const std::string texts[] = {engineeringText(2500), engineeringText(1.5e-30),
                                 engineeringNumber(1500, 3, {-5, 0, true}).digits};
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(texts[0], "2.5k");
    EXPECT_EQ(texts[1], "1.5e-30");
    EXPECT_EQ(texts[2], "1.5e+03");
}

// Counts group their digits as the user's locale does, so the launcher and the plot window
// write one count alike.
TEST(GroupedCount, FollowsTheLocalesGrouping) {
    const struct {
        const char* locale;
        std::uint64_t count;
        const char* text;
    } cases[] = {
        {"C", 0, "0"},
        {"C", 1542732, "1542732"},
        {kGermanLocale, 999, "999"},
        {kGermanLocale, 1000, "1.000"},
        {kGermanLocale, 536473, "536.473"},
        {kGermanLocale, 1542732, "1.542.732"},
        {kGermanLocale, 18446744073709551615ULL, "18.446.744.073.709.551.615"},
#ifndef _WIN32
        // A separator of two bytes in UTF-8 (U+066C), which no Windows code page holds.
        {"ps_AF.UTF-8", 1542732, "1\u066c542\u066c732"},
#endif
    };
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    for (const auto& c : cases) {
        ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr)
            << "no locale " << c.locale << " here: scripts/setup.sh generates it";
        EXPECT_EQ(groupedCount(c.count), c.text) << c.locale << " " << c.count;
    }
    std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
}  // namespace korvane
