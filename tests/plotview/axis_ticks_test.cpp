#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "plotview/axis_ticks.h"

using korvane::plotview::kTickLabelBaseline;
using korvane::plotview::kTickLabelHeight;
using korvane::plotview::linearTicks;
using korvane::plotview::logTicks;
using korvane::plotview::paneTicks;
using korvane::plotview::Tick;
using korvane::plotview::unitOfType;

namespace {

std::vector<std::string> labels(const std::vector<Tick>& ticks) {
    std::vector<std::string> result;
    for (const Tick& tick : ticks) {
        result.push_back(tick.label);
    }
    return result;
}

}  // namespace

TEST(LinearTicks, RoundStepsInEngineeringNotation) {
    EXPECT_EQ(labels(linearTicks(0, 1e-3, 5)),
              (std::vector<std::string>{"0", "200u", "400u", "600u", "800u", "1m"}));
    // Ticks sit on multiples of the step inside the range, so -1.2 to 3.3 starts at -1 and ends at
    // 3.
    EXPECT_EQ(labels(linearTicks(-1.2, 3.3, 5)),
              (std::vector<std::string>{"-1", "0", "1", "2", "3"}));
    // Close ticks far from zero keep the digits that tell them apart.
    EXPECT_EQ(labels(linearTicks(1.0001, 1.0004, 3)),
              (std::vector<std::string>{"1.0001", "1.0002", "1.0003", "1.0004"}));
    // An empty or reversed range yields no ticks.
    EXPECT_TRUE(linearTicks(1, 1, 5).empty());
    EXPECT_TRUE(linearTicks(2, 1, 5).empty());
}

// However short a pane, its y axis has three labels or more, in order, each wholly inside
// the pane and none over another.
TEST(PaneTicks, AtLeastThreeLabelsInsideThePaneNoneOverlapping) {
    const struct {
        double low, high, pixels;
    } cases[] = {
        {0, 1, 39},           {0.02, 1.5, 40},
        {-0.05, 1.05, 45},    {0, 1.2e-3, 50},
        {0, 1, 60},           {0.05, 1.15, 61},
        {-1.2, 3.3, 70},      {-3.3, -1.2, 52},
        {-80, 6, 48},         {-91.3, -3.01, 55},
        {-270, 0, 64},        {-181, 179, 41},
        {1.0001, 1.0004, 44}, {2.5e-12, 2.5e-12 + 3e-18, 50},
        {-1e-15, 1e-15, 39},  {0, 7, 600},
        {1e3, 1.01e3, 47},    {-5e9, 5e9, 83},
        {0.999, 1.001, 120},  {123.456, 123.457, 39},
        {0, 3, 60},  // no round step gives three: round values instead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " to " << c.high << " in " << c.pixels);
        const std::vector<Tick> ticks = paneTicks(c.low, c.high, c.pixels);
        std::vector<double> tops;  // of each label, pixels down from the pane's top
        std::vector<std::string> texts;
        for (const Tick& tick : ticks) {
            ASSERT_FALSE(tick.label.empty());
            EXPECT_GE(tick.value, c.low);
            EXPECT_LE(tick.value, c.high);
            const double y = (c.high - tick.value) / (c.high - c.low) * c.pixels;
            const double bottom = y + kTickLabelBaseline;
            EXPECT_GE(bottom - kTickLabelHeight, -1e-9);
            EXPECT_LE(bottom, c.pixels + 1e-9);
            tops.push_back(bottom - kTickLabelHeight);
            texts.push_back(tick.label);
        }
        EXPECT_GE(ticks.size(), 3u);
        for (std::size_t k = 1; k < ticks.size(); ++k) {
            EXPECT_GT(ticks[k].value, ticks[k - 1].value);
            EXPECT_GE(tops[k - 1] - tops[k], kTickLabelHeight - 1e-9);  // lower value, lower label
            EXPECT_NE(texts[k], texts[k - 1]);
        }
        // About one per 40 pixels in a tall pane, not a crowd.
        EXPECT_LE(ticks.size(),
                  std::max<std::size_t>(3, static_cast<std::size_t>(c.pixels / 40) * 3));
    }
}

// Round steps where they give three; a pane too short for three labels gets what fits.
TEST(PaneTicks, RoundStepsAndWhatFitsInAPaneTooShort) {
    EXPECT_EQ(labels(paneTicks(0, 1, 60)), (std::vector<std::string>{"250m", "500m", "750m"}));
    EXPECT_EQ(labels(paneTicks(-80, 6, 160)), (std::vector<std::string>{"-60", "-40", "-20", "0"}));
    EXPECT_LE(paneTicks(0, 1, 20).size(), 1u);
    EXPECT_TRUE(paneTicks(1, 1, 100).empty());
    EXPECT_TRUE(paneTicks(0, 1, 0).empty());
}

TEST(LogTicks, DecadesLabelledAndTheStepsBetweenNot) {
    const auto ticks = logTicks(10, 1e6, 8);
    std::vector<std::string> labelled;
    for (const Tick& tick : ticks) {
        if (!tick.label.empty()) {
            labelled.push_back(tick.label);
        }
    }
    EXPECT_EQ(labelled, (std::vector<std::string>{"10", "100", "1k", "10k", "100k", "1M"}));
    // Five decades of nine ticks each (10, 20 to 90, and so on), plus the closing 1M, make 46.
    EXPECT_EQ(ticks.size(), 5 * 9 + 1);
    EXPECT_DOUBLE_EQ(ticks[1].value, 20);
    // Less than a decade: linear ticks.
    EXPECT_EQ(labels(logTicks(200, 800, 3)),
              (std::vector<std::string>{"200", "400", "600", "800"}));
    // Zero has no place on a logarithmic axis.
    EXPECT_TRUE(logTicks(0, 10, 3).empty());
}

TEST(UnitOfType, TheUnitsOfTheCommonTypes) {
    EXPECT_EQ(unitOfType("time"), "s");
    EXPECT_EQ(unitOfType("voltage"), "V");
    EXPECT_EQ(unitOfType("current"), "A");
    EXPECT_EQ(unitOfType("frequency"), "Hz");
    // A type without a unit gives an empty string.
    EXPECT_EQ(unitOfType("notype"), "");
}

// The plot window names the same units as the launcher's measurement table: every type
// ngspice writes, whatever its letter case.
TEST(UnitOfType, EveryTypeNgspiceWritesInAnyCase) {
    const struct {
        std::string_view type;
        std::string_view unit;
    } cases[] = {
        {"Time", "s"},
        {"VOLTAGE", "V"},
        {"device_current", "A"},
        {"voltage-density", "V/\u221aHz"},
        {"current-density", "A/\u221aHz"},
        {"power", "W"},
        {"impedance", "\u03a9"},
        {"res-sweep", "\u03a9"},
        {"admittance", "S"},
        {"capacitance", "F"},
        {"charge", "C"},
        {"decibel", "dB"},
        {"", ""},
        {"voltage ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unitOfType(c.type), c.unit) << c.type;
    }
}
