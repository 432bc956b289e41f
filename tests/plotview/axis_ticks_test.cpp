#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "plotview/axis_ticks.h"

using korvane::plotview::linearTicks;
using korvane::plotview::logTicks;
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
    EXPECT_EQ(labels(linearTicks(-1.2, 3.3, 5)),
              (std::vector<std::string>{"-1", "0", "1", "2", "3"}));
    // Close ticks far from zero keep the digits that tell them apart.
    EXPECT_EQ(labels(linearTicks(1.0001, 1.0004, 3)),
              (std::vector<std::string>{"1.0001", "1.0002", "1.0003", "1.0004"}));
    EXPECT_TRUE(linearTicks(1, 1, 5).empty());
    EXPECT_TRUE(linearTicks(2, 1, 5).empty());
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
    EXPECT_EQ(ticks.size(), 5 * 9 + 1);
    EXPECT_DOUBLE_EQ(ticks[1].value, 20);
    // Less than a decade: linear ticks.
    EXPECT_EQ(labels(logTicks(200, 800, 3)),
              (std::vector<std::string>{"200", "400", "600", "800"}));
    EXPECT_TRUE(logTicks(0, 10, 3).empty());
}

TEST(UnitOfType, TheUnitsOfTheCommonTypes) {
    EXPECT_EQ(unitOfType("time"), "s");
    EXPECT_EQ(unitOfType("voltage"), "V");
    EXPECT_EQ(unitOfType("current"), "A");
    EXPECT_EQ(unitOfType("frequency"), "Hz");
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
