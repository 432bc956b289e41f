// The one reader of numbers, in its three dialects, under a locale whose decimal mark is a
// comma: none of them may follow it.
#include "shared/number_reader.h"
#include "support/german_locale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "shared/engineering_text.h"

namespace korvane {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMil = 25.4e-6;

// The German locale that scripts/setup.sh generates: its decimal mark is the comma, which
// strtod and the like would follow.
class NumberReader : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        previous_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, korvane::testing::kGermanLocale), nullptr)
            << "the locale " << korvane::testing::kGermanLocale
            << " is missing: run scripts/setup.sh";
        ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    }
    static void TearDownTestSuite() { std::setlocale(LC_ALL, previous_.c_str()); }

  private:
    static inline std::string previous_;
};

struct ReadCase {
    const char* text;
    std::optional<double> value;  // none: no number
};

// Bit for bit, so that a second rounding or a lost sign of zero shows.
void expectReads(NumberDialect dialect, const ReadCase& c) {
    const std::optional<double> read = readNumber(c.text, dialect);
    ASSERT_EQ(read.has_value(), c.value.has_value())
        << '"' << c.text << "\" reads as " << (read ? std::to_string(*read) : "nothing");
    if (read) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(*c.value))
            << '"' << c.text << "\" reads as " << *read << ", not " << *c.value;
    }
}

TEST_F(NumberReader, SpiceExpressionsTakeNgspicesScales) {
    const ReadCase cases[] = {
        {"1M", 1e-3},
        {"1m", 1e-3},
        {"1meg", 1e6},
        {"1MEG", 1e6},
        {"4.7Meg", 4.7e6},
        {"2.2u", 2.2e-6},
        {"2.2U", 2.2e-6},
        {"1k", 1e3},
        {"1K", 1e3},
        {"2g", 2e9},
        {"1T", 1e12},
        {"3n", 3e-9},
        {"5p", 5e-12},
        {"10f", 10e-15},
        {"1a", 1e-18},
        {"2mil", 2 * kMil},
        {"1MIL", kMil},
        {"0.3m", 0.3e-3},
        {".5m", 0.5e-3},
        {"1.", 1},
        {"1.5", 1.5},
        {"-1.5", -1.5},
        {"+2", 2},
        {"-0", -0.0},
        // A unit after the number, with or without a scale before it.
        {"3ms", 3e-3},
        {"10kHz", 10e3},
        {"1kohm", 1e3},
        {"0.5sec", 0.5},
        {"3_volts", 3},
        {"2Mohm", 2e-3},
        // An exponent takes no scale after it; an "e" with no exponent is a letter.
        {"1e-3", 1e-3},
        {"1.5E+3", 1.5e3},
        {"1e3k", 1e3},
        {"1.5e-3m", 1.5e-3},
        {"2e", 2},
        {"2ex", 2},
        {"1e2.5", 100 * std::sqrt(10.0)},
        // Beyond a double, as ngspice prints them.
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0.0},
        // Zero stays zero whatever its decimal exponent.
        {"0e1250.5", 0.0},
        {"1e-999.5", 0.0},
        {"1e999999999999", kInf},
        {"  7k  ", 7e3},
        // No number.
        {"", std::nullopt},
        {"k", std::nullopt},
        {"abc", std::nullopt},
        {".", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1 k", std::nullopt},
        {"--1", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1k2", std::nullopt},
        {"1e3 k", std::nullopt},
        {"2\xC2\xB5", std::nullopt},
    };
    for (const ReadCase& c : cases) {
        expectReads(NumberDialect::SpiceExpression, c);
    }
}

TEST_F(NumberReader, SpiceNetlistsScaleAnExponentToo) {
    const ReadCase cases[] = {
        {"2e-3k", 2},
        {"1.5e3m", 1.5},
        {"10ms", 10e-3},
        {"2M", 2e-3},
        {"2MEG", 2e6},
        {"1mil", kMil},
        {"+5u", 5e-6},
        {"1E5", 1e5},
        // ngspice's netlist has no atto: "1a" is 1 with a unit.
        {"1a", 1},
        {"3A", 3},
        {"1e400", kInf},
        {"2.5e1.5", std::nullopt},
        {"", std::nullopt},
        {"m", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const ReadCase& c : cases) {
        expectReads(NumberDialect::SpiceNetlist, c);
    }
}

TEST_F(NumberReader, TheWindowsFormTakesTheCaseOfItsPrefixes) {
    const ReadCase cases[] = {
        {"1M", 1e6},
        {"1m", 1e-3},
        {"1meg", 1e6},
        {"1MEG", 1e6},
        {"100meg", 1e8},
        {"100 meg", 1e8},
        {"2.5 \xC2\xB5", 2.5e-6},
        {"2.5 \xCE\xBC"
         "A",
         2.5e-6},
        {"2.5u", 2.5e-6},
        {"1 a", 1e-18},
        {"1E", 1e18},
        {"1.5 kHz", 1.5e3},
        {"3ms", 3e-3},
        {"10kHz", 10e3},
        {"1e3 k", 1e6},
        {"0.3 m", 0.3e-3},
        {"-0 V", -0.0},
        {"+Inf V", kInf},
        {"-inf", -kInf},
        {"1.8736750587792464 ms", 0.0018736750587792464},
        {"1e400", std::nullopt},
        {"1e-400", std::nullopt},
        {"1,5", std::nullopt},
        {"1 k V", std::nullopt},
        {"1.5 k 3", std::nullopt},
        {"0x10", std::nullopt},
        {"e5", std::nullopt},
        {"", std::nullopt},
        {"1e+", std::nullopt},
    };
    for (const ReadCase& c : cases) {
        expectReads(NumberDialect::Engineering, c);
    }
}

// The lexer's view: where a number ends in an expression.
TEST_F(NumberReader, ALeadingNumberEndsAfterItsUnit) {
    const struct {
        const char* text;
        double value;
        std::size_t length;
    } cases[] = {
        {"1.5*v(out)", 1.5, 3}, {"2kohm+1", 2e3, 5}, {"1e-3)", 1e-3, 4},
        {"3meg/2", 3e6, 4},     {"2e+x", 2, 2},      {".5m v", 0.5e-3, 3},
    };
    for (const auto& c : cases) {
        const auto read = readLeadingNumber(c.text, NumberDialect::SpiceExpression);
        ASSERT_TRUE(read.has_value()) << c.text;
        EXPECT_EQ(read->value, c.value) << c.text;
        EXPECT_EQ(read->length, c.length) << c.text;
    }
    EXPECT_EQ(readLeadingNumber("v(out)", NumberDialect::SpiceExpression), std::nullopt);
    EXPECT_EQ(readLeadingNumber("-1", NumberDialect::SpiceExpression), std::nullopt);
}

// What the files and the window write reads back to the same double in every dialect that
// takes plain numbers, whatever the locale.
TEST_F(NumberReader, TheShortestTextReadsBackBitForBit) {
    std::mt19937_64 random(20270105);
    const double fixed[] = {0.1, 1e-9, -2.5, DBL_MIN, DBL_MAX, 5e-324, -0.0, 1.0 / 3.0};
    const auto readsBack = [](double value) {
        const std::string text = shortestNumberText(value);
        for (const NumberDialect dialect :
             {NumberDialect::SpiceExpression, NumberDialect::SpiceNetlist,
              NumberDialect::Engineering}) {
            const auto read = readNumber(text, dialect);
            if (!read ||
                std::bit_cast<std::uint64_t>(*read) != std::bit_cast<std::uint64_t>(value)) {
                return false;
            }
        }
        return readEngineeringText(exactEngineeringText(value, "V")) == value;
    };
    for (const double value : fixed) {
        EXPECT_TRUE(readsBack(value)) << shortestNumberText(value);
    }
    for (int i = 0; i < 5000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) {
            ASSERT_TRUE(readsBack(value)) << shortestNumberText(value);
        }
    }
    EXPECT_EQ(shortestNumberText(0.1), "0.1");
    EXPECT_EQ(shortestNumberText(-2.5e-9), "-2.5e-09");
}

}  // namespace
}  // namespace korvane
