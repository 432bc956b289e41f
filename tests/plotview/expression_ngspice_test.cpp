// Expressions against what ngspice's own `let` computes on the same rawfile: each expression
// once by us and once by ngspice, which writes its vectors into a binary rawfile of their own,
// so that both are compared at every digit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "plotview/expression.h"
#include "plotview/plot_data.h"
#include "rawfile/rawfile_reader.h"
#include "support/ngspice_run.h"
#include "support/temp_folder.h"
#include "support/text_parts.h"

namespace {

namespace fs = std::filesystem;
using korvane::plotview::evaluate;
using korvane::plotview::Expression;
using korvane::plotview::ExpressionError;
using korvane::plotview::ExpressionValues;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::testing::readFile;
using korvane::testing::readFirstPlot;
using korvane::testing::runNgspice;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// One expression to compare. The unit is the exact text our evaluation must report, empty where
// units cancel, as in v(out)/v(in); ngspice's side is compared by value only.
struct Agreement {
    const char* ours;
    const char* theirs;  // the same in ngspice's words
    double relative;     // how far apart they may be, relative to ngspice's value; 0: exactly
    const char* unit;
};

// A circuit with the expressions to evaluate on its results. The name serves both as the netlist's
// title line and as the test's name, so it has to stay within letters and digits.
struct Deck {
    const char* name;
    const char* circuit;
    std::vector<Agreement> agreements;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Deck; failures then show the deck's name instead of its bytes.
void PrintTo(const Deck& d, std::ostream* os) {
    *os << d.name;
}

// An amplifier of gain 1000 with poles at 159 Hz, 15.9 kHz and 159 kHz, each behind a buffer.
constexpr const char* kOpenLoop =
    "V1 in 0 AC 1\nE1 a 0 in 0 1000\nR1 a b 1k\nC1 b 0 1u\nE2 c 0 b 0 1\nR2 c d 1k\n"
    "C2 d 0 10n\nE3 e 0 d 0 1\nR3 e out 1k\nC3 out 0 1n\n.ac dec 20 1 100meg";

class ExpressionAgainstNgspice : public ::testing::TestWithParam<Deck> {};

// Simulates the deck once, has a second ngspice run compute every expression from that rawfile,
// then evaluates our expressions on the same file and compares point by point.
TEST_P(ExpressionAgainstNgspice, ValuesAgreeWithItsLet) {
    const Deck& deck = GetParam();
    const TempFolder temp;
    const fs::path run = temp.path() / "run.raw";
    const fs::path theirs = temp.path() / "theirs.raw";
    // SPICE takes the first line of a netlist as its title, so the name goes there; a circuit line
    // in its place would be ignored as an element.
    writeFile(temp.path() / "run.cir",
              std::string(deck.name) + "\n" + deck.circuit + "\n.options filetype=binary\n.end\n");
    ASSERT_EQ(runNgspice({"-b", "-r", run.string(), (temp.path() / "run.cir").string()},
                         temp.path() / "run.log"),
              0)
        << readFile(temp.path() / "run.log");

    // The leading "let" is again only the title line. Each expression k becomes a vector e<k>, and
    // the write lists them in the same order, which is what ties result k to agreement k later.
    std::string script = "let\n.control\nset filetype=binary\nload " + run.string() + "\n";
    std::string written;
    for (std::size_t k = 0; k < deck.agreements.size(); ++k) {
        script += "let e" + std::to_string(k) + " = " + deck.agreements[k].theirs + "\n";
        written += " e" + std::to_string(k);
    }
    script += "write " + theirs.string() + written + "\n.endc\n.end\n";
    writeFile(temp.path() / "let.cir", script);
    runNgspice({"-b", (temp.path() / "let.cir").string()}, temp.path() / "let.log");
    // The written file, not the exit status, decides whether this run worked; its log is shown if
    // the file is absent.
    ASSERT_TRUE(fs::exists(theirs)) << readFile(temp.path() / "let.log");

    const PlotData data = readFirstPlot(run);
    const PlotData expected = readFirstPlot(theirs);
    ASSERT_GT(data.points(), 10u);
    ASSERT_EQ(expected.points(), data.points());
    // Results are looked up by position below, so a single vector lost to a failed let would pair
    // the rest with the wrong expressions.
    ASSERT_EQ(expected.vectors().size(), deck.agreements.size());

    for (std::size_t k = 0; k < deck.agreements.size(); ++k) {
        const Agreement& a = deck.agreements[k];
        SCOPED_TRACE(a.ours);
        const auto parsed = Expression::parse(a.ours);
        ASSERT_TRUE(std::holds_alternative<Expression>(parsed))
            << std::get<ExpressionError>(parsed).message;
        const auto evaluated = evaluate(std::get<Expression>(parsed), data);
        ASSERT_TRUE(std::holds_alternative<ExpressionValues>(evaluated))
            << std::get<ExpressionError>(evaluated).message;
        const ExpressionValues& values = std::get<ExpressionValues>(evaluated);
        EXPECT_EQ(values.unit, a.unit);
        const PlotVector& want = expected.vectors()[k];
        // A real result in a complex plot, such as db, can come with an imaginary part that is
        // zero throughout. It counts as real here, and ours must then have no imaginary values at
        // all.
        const bool complex =
            data.complex() &&
            want.imaginary.end() != std::find_if(want.imaginary.begin(), want.imaginary.end(),
                                                 [](double v) { return v != 0; });
        ASSERT_EQ(values.real.size(), data.points());
        ASSERT_EQ(values.imaginary.size(), complex ? data.points() : 0u);
        std::size_t off = 0;
        double worst = 0;
        for (std::size_t p = 0; p < data.points(); ++p) {
            // The allowance scales with ngspice's value but has a floor of 1e-15: at 1e-9
            // relative, a value of 2e-3 allows 2e-12, while 1e-8 would allow 1e-17 and gets 1e-15.
            // With relative 0 there is no floor and the values must be equal.
            const auto check = [&](double ours, double ngspice) {
                const double error = std::abs(ours - ngspice);
                const double allowed =
                    a.relative == 0 ? 0.0 : std::max(a.relative * std::abs(ngspice), 1e-15);
                // The 1e-300 keeps the division defined where ngspice's value is zero.
                worst = std::max(worst, error / std::max(std::abs(ngspice), 1e-300));
                // Written as a negated comparison so that a NaN on one side only counts as a miss;
                // NaN on both sides agrees.
                if (!(error <= allowed) && !(std::isnan(ours) && std::isnan(ngspice))) {
                    // Only the first five misses are printed, but all are counted for the check
                    // after the loop.
                    if (++off <= 5) {
                        ADD_FAILURE() << "point " << p << " at " << data.scale()[p] << ": ours "
                                      << ours << ", ngspice " << ngspice;
                    }
                }
            };
            check(values.real[p], want.real[p]);
            if (complex) {
                check(values.imaginary[p], want.imaginary[p]);
            }
        }
        EXPECT_EQ(off, 0u) << "points apart; worst relative error " << worst;
    }
}

// ngspice's cph is scaled by 180/pi because it gives radians here and ours degrees. Group delay is
// minus the phase's derivative by angular frequency, hence the 2*pi under a derivative taken over
// hertz.
INSTANTIATE_TEST_SUITE_P(
    Decks, ExpressionAgainstNgspice,
    ::testing::Values(
        Deck{"RcStep",
             "V1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\nC1 out 0 1u\n.tran 10u 5m",
             {{"v(in)*i(v1)", "v(in)*i(v1)", 0, "W"},
              {"v(in,out)/1k", "v(in,out)/1k", 0, "V"},
              {"deriv(v(out))", "deriv(v(out))", 1e-9, "V/s"},
              {"integ(i(v1))", "integ(i(v1))", 1e-9, "A\u00b7s"},
              {"2*v(out)^2 - 3.3m", "2*v(out)^2 - 3.3m", 1e-15, "V\u00b2"}}},
        Deck{"RcFilterAc",
             "V1 in 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n.ac dec 10 1 1meg",
             {{"v(out)/v(in)", "v(out)/v(in)", 1e-15, ""},
              {"db(v(out))", "db(v(out))", 1e-13, "dB"},
              {"mag(v(out)*i(v1))", "mag(v(out)*i(v1))", 1e-15, "W"},
              // ngspice 39 differentiates a complex vector against the scale two samples
              // before its values; its derivatives of the parts one by one are right.
              {"deriv(v(out))", "deriv(real(v(out))) + j(deriv(imag(v(out))))", 1e-9, "V/Hz"}}},
        // Three poles past unity gain: the phase runs on past -180° to near -270°.
        Deck{"OpenLoopAc",
             kOpenLoop,
             {{"cph(v(out))", "cph(v(out))*180/pi", 1e-9, "\u00b0"},
              {"cph(v(out)/v(in))", "cph(v(out)/v(in))*180/pi", 1e-9, "\u00b0"},
              {"gd(v(out))", "-deriv(cph(v(out)))/(2*pi)", 1e-9, "s"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Returns the real parts only. The checks are EXPECT because ASSERT cannot be used in a function
// that returns a value; after a failed parse, std::get throws and ends the test.
std::vector<double> valuesOf(const char* text, const PlotData& data) {
    const auto parsed = Expression::parse(text);
    EXPECT_TRUE(std::holds_alternative<Expression>(parsed));
    const auto evaluated = evaluate(std::get<Expression>(parsed), data);
    EXPECT_TRUE(std::holds_alternative<ExpressionValues>(evaluated));
    return std::get<ExpressionValues>(evaluated).real;
}

// Where ph jumps from -180° to +180°, cph goes on down without a step.
TEST(ContinuousPhase, RunsOnPastMinus180WhereThePhaseWraps) {
    const TempFolder temp;
    const fs::path run = temp.path() / "run.raw";
    writeFile(temp.path() / "run.cir", std::string("open loop\n") + kOpenLoop + "\n.end\n");
    ASSERT_EQ(runNgspice({"-b", "-r", run.string(), (temp.path() / "run.cir").string()},
                         temp.path() / "run.log"),
              0)
        << readFile(temp.path() / "run.log");
    const PlotData data = readFirstPlot(run);
    const std::vector<double> wrapped = valuesOf("ph(v(out))", data);
    const std::vector<double> continuous = valuesOf("cph(v(out))", data);
    const std::vector<double> delay = valuesOf("gd(v(out))", data);
    ASSERT_EQ(continuous.size(), data.points());
    bool jumped = false;
    for (std::size_t p = 1; p < data.points(); ++p) {
        SCOPED_TRACE(p);
        // Neighbouring points turn only a little, so a difference above 180 can only be a wrap:
        // -179 to 179 is 358.
        jumped = jumped || std::abs(wrapped[p] - wrapped[p - 1]) > 180;
        EXPECT_LT(continuous[p], continuous[p - 1] + 1e-9);
        // At 20 points per decade the true phase moves far less than 30 degrees per point, whereas
        // a wrongly added turn would show as about 360.
        EXPECT_LT(continuous[p - 1] - continuous[p], 30.0);
        // Both phases must differ by whole turns: -190 against 170 is -360, whose remainder is 0.
        EXPECT_NEAR(std::remainder(continuous[p] - wrapped[p], 360.0), 0.0, 1e-9);
        EXPECT_GT(delay[p], 0.0);
    }
    // Without a wrap in the data, the checks above would pass even if cph were the same as ph.
    EXPECT_TRUE(jumped);
    // Three poles give up to 90 degrees each, so at 100 MHz, far above the last, the phase is
    // close to -270.
    EXPECT_LT(continuous.back(), -260.0);
    // Far below the first pole the delay is the three time constants' sum.
    EXPECT_NEAR(delay.front(), 1e-3 + 1e-5 + 1e-6, 1e-3 * 1e-3);
}

}  // namespace
