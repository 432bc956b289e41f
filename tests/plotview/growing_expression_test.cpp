// An expression drawn on a plot that grows is extended as the points come: equal to the bit to
// the same expression worked out over the whole plot at once, whether it is worked out at the
// new points alone (pointwise) or again over all (running along the scale).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "plotview/computed_traces.h"
#include "plotview/expression.h"
#include "plotview/plot_data.h"

namespace {

using korvane::plotview::addExpressionVector;
using korvane::plotview::Expression;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::Shown;

constexpr std::size_t kPoints = 700;

// A transient of two vectors whose scale starts over at point 400, as a stepped run writes it;
// complex: a small-signal sweep of the same shape.
std::vector<double> rowsOf(bool complex) {
    std::vector<double> rows;
    for (std::size_t p = 0; p < kPoints; ++p) {
        const double x = static_cast<double>(p < 400 ? p : p - 400) * 1e-5;
        const double a = std::sin(2e3 * x + static_cast<double>(p) * 1e-3);
        const double b = 0.5 + 0.25 * std::cos(3e3 * x) - (p % 97 == 0 ? 1.0 : 0.0);
        rows.push_back(complex ? 1e3 + x * 1e6 : x);
        if (complex) {
            rows.push_back(0);
        }
        rows.push_back(a);
        if (complex) {
            rows.push_back(-b);
        }
        rows.push_back(b);
        if (complex) {
            rows.push_back(a * 0.5);
        }
    }
    return rows;
}

PlotData emptyPlot(bool complex) {
    return PlotData(complex ? "frequency" : "time", complex ? "frequency" : "time", complex,
                    {PlotVector{"v(a)", "voltage", {}, {}}, PlotVector{"v(b)", "voltage", {}, {}}});
}

std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

struct GrowingCase {
    const char* text;
    bool complex;
};

class GrowingExpression : public testing::TestWithParam<GrowingCase> {};

TEST_P(GrowingExpression, IsTheSameToTheBitAsWorkedOutOverTheWholePlot) {
    const GrowingCase& c = GetParam();
    const auto parsed = Expression::parse(c.text);
    ASSERT_TRUE(std::holds_alternative<Expression>(parsed)) << c.text;
    const Expression& expression = std::get<Expression>(parsed);
    const std::vector<double> rows = rowsOf(c.complex);
    const std::size_t width = rows.size() / kPoints;

    PlotData whole = emptyPlot(c.complex);
    whole.append(rows.data(), kPoints);
    const auto wholeIndex = addExpressionVector(whole, expression);
    ASSERT_TRUE(std::holds_alternative<std::size_t>(wholeIndex)) << c.text;

    // Added after the first points, then grown in parts of every size: one point, a few, the
    // step's start among them, the rest.
    PlotData grown = emptyPlot(c.complex);
    grown.append(rows.data(), 5);
    const auto grownIndex = addExpressionVector(grown, expression);
    ASSERT_TRUE(std::holds_alternative<std::size_t>(grownIndex)) << c.text;
    std::size_t at = 5;
    for (const std::size_t part : {std::size_t{1}, std::size_t{1}, std::size_t{13},
                                   std::size_t{380}, std::size_t{1}, std::size_t{299}}) {
        grown.append(rows.data() + at * width, part);
        at += part;
    }
    ASSERT_EQ(at, kPoints);

    const std::size_t v = std::get<std::size_t>(grownIndex);
    ASSERT_EQ(v, std::get<std::size_t>(wholeIndex));
    const PlotVector& mine = grown.vectors()[v];
    const PlotVector& theirs = whole.vectors()[v];
    ASSERT_EQ(mine.real.size(), theirs.real.size()) << c.text;
    ASSERT_EQ(mine.imaginary.size(), theirs.imaginary.size()) << c.text;
    for (std::size_t p = 0; p < kPoints; ++p) {
        ASSERT_EQ(bits(mine.real[p]), bits(theirs.real[p])) << c.text << " at point " << p;
        if (!theirs.imaginary.empty()) {
            ASSERT_EQ(bits(mine.imaginary[p]), bits(theirs.imaginary[p]))
                << c.text << " at point " << p;
        }
    }
    // What the chart is drawn from follows too.
    for (const Shown shown : grown.shownForms(v)) {
        const auto a = grown.extent(v, shown, 0, kPoints);
        const auto b = whole.extent(v, shown, 0, kPoints);
        EXPECT_EQ(bits(a.low), bits(b.low)) << c.text;
        EXPECT_EQ(bits(a.high), bits(b.high)) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GrowingExpression,
    testing::Values(
        // At the new points alone.
        GrowingCase{"v(a)*1.5", false}, GrowingCase{"2", false},
        GrowingCase{"v(a)/v(b)-ln(v(b))", false}, GrowingCase{"min(v(a),v(b))^2", false},
        GrowingCase{"sqrt(v(b))+time", false}, GrowingCase{"db(v(a))", true},
        GrowingCase{"v(a)*v(b)/2", true}, GrowingCase{"ph(v(a))-real(v(b))", true},
        // Running along the scale, each step on its own: worked out again over all.
        GrowingCase{"deriv(v(a))", false}, GrowingCase{"integ(v(b))", false},
        GrowingCase{"mean(v(a))", false}, GrowingCase{"rms(v(a)+v(b))", false},
        GrowingCase{"v(a)+integ(v(b))*2", false}, GrowingCase{"deriv(v(a))", true},
        GrowingCase{"mean(v(b))", true}, GrowingCase{"cph(v(a))", true},
        GrowingCase{"gd(v(b))", true}));

TEST(GrowingExpression, ToldApartByWhetherAPointTakesOthers) {
    for (const auto& [text, alone] :
         std::vector<std::pair<std::string, bool>>{{"v(a)*2", true},
                                                   {"max(db(v(a)),-3)", true},
                                                   {"1+deriv(v(a))", false},
                                                   {"sqrt(integ(v(a)))", false},
                                                   {"mean(v(a))", false},
                                                   {"-rms(v(a))", false},
                                                   {"cph(v(a))", false},
                                                   {"db(v(a))-gd(v(a))", false}}) {
        const auto parsed = Expression::parse(text);
        ASSERT_TRUE(std::holds_alternative<Expression>(parsed)) << text;
        EXPECT_EQ(korvane::plotview::pointwise(std::get<Expression>(parsed)), alone) << text;
    }
}

}  // namespace
