/*
 * Checks the ways numbers become text for people and are read back. One form rounds to a number of
 * significant digits and adds a prefix; the exact form keeps the shortest digits that still give
 * the same double, which the reader must then return bit for bit. Counts are separate: they follow
 * the user's locale, while the numbers keep the decimal point under any locale. Tests that switch
 * the process-wide numeric locale save the old one first and put it back at the end.
 */
#include "shared/engineering_text.h"
#include "support/german_locale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(EngineeringText, PrefixesAndDigits) {
    // Rounding comes before the choice of prefix: 999.96 to three digits is 1000, so it reads 1k
    // and not 1000. Too few digits do not force an exponent, as 120000 with two digits is still
    // 120k. Values outside the prefixes, such as 1e-30, take the exponent form.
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
    // The ends count in steps of a thousand: -5 is 1e-15, femto, and 0 is the plain unit. So 3e-18
    // becomes 0.003 with f, and 1500 becomes 1.5e+03 without a k. Rounding can still move a value
    // up within the range: 0.99996 is 999.96 m, which rounds to 1 with no prefix.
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

using korvane::testing::kGermanLocale;

// The toolkit sets the user's locale; a number written here keeps the point all the same.
TEST(EngineeringText, PointWhateverTheLocale) {
    // The returned pointer may be overwritten by the next setlocale call, so the name is copied
    // into a string before the locale changes.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // Without the locale the call changes nothing and the test would pass without having met a
    // decimal comma, so a missing locale fails it.
    ASSERT_NE(std::setlocale(LC_NUMERIC, kGermanLocale), nullptr)
        << "no locale " << kGermanLocale << " here: scripts/setup.sh generates it";
    // The texts are made while the comma is in force and compared after the old locale is back.
    // They cover the prefixed form and the exponent form, since each prints a decimal mark.
    const std::string texts[] = {engineeringText(2500), engineeringText(1.5e-30),
                                 engineeringNumber(1500, 3, {-5, 0, true}).digits};
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(texts[0], "2.5k");
    EXPECT_EQ(texts[1], "1.5e-30");
    EXPECT_EQ(texts[2], "1.5e+03");
}

TEST(ExactEngineeringText, PointWhateverTheLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, kGermanLocale), nullptr)
        << "no locale " << kGermanLocale << " here: scripts/setup.sh generates it";
    const std::string text = exactEngineeringText(1500.25, "V");
    // A reader that followed the locale would stop at the point after the 1, so reading is tested
    // here as well as writing.
    const std::optional<double> read = readEngineeringText("1.50025 kV");
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(text, "1.50025 kV");
    EXPECT_EQ(read, 1500.25);
}

TEST(ExactEngineeringText, KeepsEveryShortestDigit) {
    const double inf = std::numeric_limits<double>::infinity();
    // Prefixes run from atto to exa: 1e-18 is 1 aV and 1e20 is 100 E, but 9.99e-19 and 1e21 fall
    // outside and take an exponent. A space stands before a prefix even without a unit, as in 100
    // m, yet a bare 1 has none. Moving the point must not add or lose digits: 0.30000000000000004
    // becomes 300.00000000000004 m.
    const struct {
        double value;
        const char* unit;
        const char* text;
    } cases[] = {
        {0.0018736750587792464, "s", "1.8736750587792464 ms"},
        {-0.00099750312109862, "A", "-997.50312109862 \u00b5A"},
        {1500, "Hz", "1.5 kHz"},
        {0, "V", "0 V"},
        {-0.0, "V", "-0 V"},
        {1, "", "1"},
        {100, "", "100"},
        {0.1, "", "100 m"},
        {1e5, "", "100 k"},
        {1e-18, "V", "1 aV"},
        {1e15, "V", "1 PV"},
        {999.9999999999999, "V", "999.9999999999999 V"},
        {1e20, "", "100 E"},
        {0.30000000000000004, "V", "300.00000000000004 mV"},
        {1e-30, "V", "1e-30 V"},
        {9.99e-19, "V", "9.99e-19 V"},
        {1e21, "", "1e+21"},
        {1e300, "V", "1e+300 V"},
        {5e-324, "V", "5e-324 V"},
        {DBL_MAX, "", "1.7976931348623157e+308"},
        {std::numeric_limits<double>::quiet_NaN(), "", "NaN"},
        {std::numeric_limits<double>::quiet_NaN(), "V", "NaN V"},
        {inf, "V", "+Inf V"},
        {-inf, "", "-Inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exactEngineeringText(c.value, c.unit), c.text) << c.value;
    }
}

// Whether the text of the value reads back to the very same double, sign of zero included.
::testing::AssertionResult readsBack(double value) {
    const std::string text = exactEngineeringText(value, "V");
    const std::optional<double> read = readEngineeringText(text);
    if (!read) {
        return ::testing::AssertionFailure() << "\"" << text << "\" does not read";
    }
    // Comparing with == would let -0.0 pass for 0.0 and would fail every NaN, so the bits are
    // compared. For a NaN it is enough that a NaN comes back, since the text holds no payload.
    const bool same = std::isnan(value) ? std::isnan(*read)
                                        : std::bit_cast<std::uint64_t>(*read) ==
                                              std::bit_cast<std::uint64_t>(value);
    if (!same) {
        return ::testing::AssertionFailure()
               << "\"" << text << "\" reads as " << exactEngineeringText(*read, "V");
    }
    return ::testing::AssertionSuccess();
}

TEST(ExactEngineeringText, ReadsBackToTheSameDouble) {
    // Both zeros, the smallest subnormal, the largest double and neighbours of a prefix border are
    // the values where a lost sign, a lost digit or a second rounding would show. The double just
    // below 1e-3, for one, must not be rounded up to 1 m.
    std::vector<double> values = {
        0.0,
        -0.0,
        0.0018736750587792464,
        -0.00099750312109862,
        0.30000000000000004,
        1.2345678901234567e-9,
        -9.876543210987654e14,
        999.9999999999999,
        std::nextafter(1e-3, 0.0),
        std::nextafter(1.0, 2.0),
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        DBL_MIN,
        DBL_MAX,
        -DBL_MAX,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    // Each decade through the prefixes, from its nearest double and not a product of powers.
    for (int exponent = -18; exponent <= 15; ++exponent) {
        const std::string decade = "1e" + std::to_string(exponent);
        double value = 0;
        // from_chars gives the double nearest to the decimal text and ignores the locale.
        std::from_chars(decade.data(), decade.data() + decade.size(), value);
        // The factor 0.3 takes each value into the decade below, so the lowest, 1e-18, also yields
        // about 3e-19, which lies under atto and is written with an exponent.
        values.insert(values.end(), {value, -value, 3 * value, 0.3 * value});
    }
    for (const double value : values) {
        EXPECT_TRUE(readsBack(value)) << value;
    }
}

// Any bit pattern at all: subnormals, NaNs with payloads, every exponent.
TEST(ExactEngineeringText, RandomDoublesReadBack) {
    // The fixed seed makes each run draw the same doubles, so the index printed on a failure leads
    // back to the same value.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 5000; ++i) {
        const double value = std::bit_cast<double>(random());
        ASSERT_TRUE(readsBack(value)) << i;
    }
}

TEST(ReadEngineeringText, ReadsNumbersPrefixesAndUnits) {
    const double inf = std::numeric_limits<double>::infinity();
    // An E followed by digits is an exponent, but one without is the prefix exa: 1E5 is 100000 and
    // 1E is 1e18. Exponent and prefix may meet, so 1e3 k is 1e6. Micro is taken as u, as the micro
    // sign U+00B5 and as the Greek letter U+03BC.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5 kHz", 1500},
        {"1.5kHz", 1500},
        {"  1.5   k  ", 1500},
        {"2.5 uA", 2.5e-6},
        {"2.5 \u00b5A", 2.5e-6},
        {"2.5 \u03bcA", 2.5e-6},
        {"-2e-3", -2e-3},
        {"+2", 2},
        {"1E5", 1e5},
        {"1e3 k", 1e6},
        {"1E", 1e18},
        {"1 a", 1e-18},
        {".5 m", 0.5e-3},
        {"1. V", 1},
        {"100 V", 100},
        {"-0 V", -0.0},
        // The prefix moves the decimal exponent: 0.3 * 1e-3 is 2.9999999999999997e-4.
        {"0.3 m", 0.3e-3},
        {"1.8736750587792464 ms", 0.0018736750587792464},
        {"+Inf V", inf},
        {"-inf", -inf},
        {"Infinity", inf},
    };
    for (const auto& c : cases) {
        const std::optional<double> read = readEngineeringText(c.text);
        // The value is dereferenced below, so a text that does not read has to end the test here.
        ASSERT_TRUE(read.has_value()) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(c.value))
            << c.text << " reads as " << *read;
    }
    // NaN stands apart from the table because its bits are not fixed by the text.
    const std::optional<double> nan = readEngineeringText("NaN V");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(ReadEngineeringText, RefusesWhatIsNoNumber) {
    // Values beyond a double are refused and do not turn into infinity or zero, as 1e400 and
    // 1e-400 show. A prefix must touch its unit, so 1 k V fails, and nothing may follow a number
    // but these, so Inf3 and information fail although they start like an infinity.
    const char* const texts[] = {
        "",    " ",  "k",   "V",     ".",    "abc",         "1.5 k 3", "1,5",    "1..5", "--1",
        "+-1", "e5", "1e+", "1 k V", "Inf3", "information", "1e400",   "1e-400", "0x10", "1 2",
    };
    for (const char* text : texts) {
        EXPECT_EQ(readEngineeringText(text), std::nullopt) << '"' << text << '"';
    }
}

// Counts group their digits as the user's locale does, so the launcher and the plot window
// write one count alike.
TEST(GroupedCount, FollowsTheLocalesGrouping) {
    // The C locale defines no grouping, so its digits run on unbroken. 999 and 1000 stand on
    // either side of the first separator, and the longest count is the largest 64-bit value, with
    // six separators.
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
