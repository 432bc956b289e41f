// Expressions over a plot's vectors: every operator and function against values worked out
// here from the samples, real and complex, across the steps of a sweep; the units; and where
// and why a wrong expression is refused. Against ngspice's own `let`:
// expression_ngspice_test.cpp.
#include "plotview/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "plotview/plot_data.h"

namespace {

using korvane::plotview::evaluate;
using korvane::plotview::Expression;
using korvane::plotview::ExpressionError;
using korvane::plotview::ExpressionName;
using korvane::plotview::ExpressionValues;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using Complex = std::complex<double>;

// The wanted value wherever a result is undefined, such as a division by zero or the square root
// of a negative real; near() lets it match nothing but another NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Used with a minus sign as the logarithm of zero, which is kept apart from the NaN wanted for the
// logarithm of a negative number.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A plot from its scale and vectors, point by point as a reader hands them.
PlotData makePlot(const std::string& scaleName, const std::string& scaleType,
                  const std::vector<double>& scale,
                  const std::vector<std::pair<PlotVector, std::vector<Complex>>>& vectors,
                  bool complex) {
    // The constructor is given the vectors as declarations with no samples; the samples follow as
    // rows through append().
    std::vector<PlotVector> declared;
    for (const auto& [v, values] : vectors) {
        declared.push_back(v);
    }
    PlotData data(scaleName, scaleType, complex, declared);
    // One flat array, point after point: the scale, then the vectors in declared order. In a
    // complex plot a number takes two places, real then imaginary, so a plot of three vectors has
    // 8 doubles to a point and a real one 4.
    std::vector<double> rows;
    for (std::size_t p = 0; p < scale.size(); ++p) {
        rows.push_back(scale[p]);
        // The scale itself is real, but in complex rows it still needs its imaginary place;
        // without this zero the values after it would shift by one.
        if (complex) {
            rows.push_back(0);
        }
        // Read by the index of the scale, so a vector must hold at least as many values as the
        // scale.
        for (const auto& [v, values] : vectors) {
            rows.push_back(values[p].real());
            if (complex) {
                rows.push_back(values[p].imag());
            }
        }
    }
    // The count is in points, not in doubles.
    data.append(rows.data(), scale.size());
    return data;
}

// Takes the text through both stages, parse and evaluate. A refusal at either one fails the
// running test with the message and gives back empty values, so a caller must check the size
// before it reads a point.
ExpressionValues valuesOf(const std::string& text, const PlotData& data) {
    const auto parsed = Expression::parse(text);
    if (const auto* error = std::get_if<ExpressionError>(&parsed)) {
        ADD_FAILURE() << text << ": " << error->message;
        return {};
    }
    const auto evaluated = evaluate(std::get<Expression>(parsed), data);
    if (const auto* error = std::get_if<ExpressionError>(&evaluated)) {
        ADD_FAILURE() << text << ": " << error->message;
        return {};
    }
    return std::get<ExpressionValues>(evaluated);
}

// Compares with a tolerance of 1e-12, scaled up by the wanted value once that exceeds 1: for 512
// the result may be off by 5.12e-10. The floor of 1 keeps a wanted zero from demanding an exact
// zero.
bool near(double ours, double want) {
    // NaN compares false with everything, itself included, so it has to be settled before the
    // arithmetic below.
    if (std::isnan(want) || std::isnan(ours)) {
        return std::isnan(want) && std::isnan(ours);
    }
    // Infinity minus infinity is NaN and would fail the tolerance test, so an infinite value is
    // compared directly, which also checks its sign.
    if (std::isinf(want)) {
        return ours == want;
    }
    return std::abs(ours - want) <= 1e-12 * std::max(std::abs(want), 1.0);
}

// ---------------------------------------------------------------------------------------------
// A transient of two runs (the scale starts over), uneven steps.

const std::vector<double> kTime{0, 1e-3, 3e-3, 4e-3, 0, 2e-3, 5e-3};
// Holds negative samples and a zero at point 3, so that roots, logarithms and v(out)/v(out) meet
// their undefined cases.
const std::vector<double> kOut{1, -2, 3.5, 0, 2, 5, -1};
// The zero at point 4 is what makes v(out)/i(vdd) undefined there.
const std::vector<double> kVdd{0.5, 0.25, -1, 2, 0, 4, 1e-3};
const std::vector<double> kBlank{3, 1, 4, 1, 5, 9, 2};
// Half-open ranges of points, first included and last not: points 0 to 3, then 4 to 6. They must
// agree with where kTime falls back to 0.
const std::vector<std::pair<std::size_t, std::size_t>> kRuns{{0, 4}, {4, 7}};

// The imaginary parts become 0. makePlot() takes complex samples for both kinds of plot and leaves
// the imaginary parts out of a real one.
std::vector<Complex> complexOf(const std::vector<double>& values) {
    return {values.begin(), values.end()};
}

// Built on the first call and then shared by the tests, which only read it. i(vdd) and v1#branch
// carry the same samples under the two ways of naming a branch current, so either spelling can be
// looked up in the other form.
const PlotData& transient() {
    static const PlotData data =
        makePlot("time", "time", kTime,
                 {{PlotVector{"v(out)", "voltage", {}, {}}, complexOf(kOut)},
                  {PlotVector{"i(vdd)", "current", {}, {}}, complexOf(kVdd)},
                  {PlotVector{"node with blank", "voltage", {}, {}}, complexOf(kBlank)},
                  {PlotVector{"v1#branch", "current", {}, {}}, complexOf(kVdd)},
                  {PlotVector{"Mixed", "voltage", {}, {}}, complexOf(kBlank)}},
                 false);
    return data;
}

using Series = std::vector<double>;

// The wanted series for a pointwise expression: f is given the index of a point and sees no run.
Series each(const std::function<double(std::size_t)>& f) {
    Series out;
    for (std::size_t p = 0; p < kTime.size(); ++p) {
        out.push_back(f(p));
    }
    return out;
}

// Along each run on its own: `f(first, p)` at every point p of the run.
Series perRun(const std::function<double(std::size_t, std::size_t)>& f) {
    // The runs are taken in order and together cover all seven points, so the result lines up with
    // kTime index by index.
    Series out;
    for (const auto& [first, last] : kRuns) {
        for (std::size_t p = first; p < last; ++p) {
            out.push_back(f(first, p));
        }
    }
    return out;
}

// The area under y from the run's start to p, trapezoid by trapezoid.
double area(const Series& y, std::size_t first, std::size_t p) {
    // At the run's first point the loop below does not run and the area is 0. For kVdd at point 1
    // it is 0.5 * (0.25 + 0.5) * 1e-3 = 3.75e-4.
    double sum = 0;
    for (std::size_t k = first + 1; k <= p; ++k) {
        sum += 0.5 * (y[k] + y[k - 1]) * (kTime[k] - kTime[k - 1]);
    }
    return sum;
}

// The slope at p of the parabola through three samples of the run, by divided differences:
// the first three at the first point, the last three at the last, centred between.
Series slope(const Series& y) {
    return perRun([&](std::size_t first, std::size_t p) {
        // The end of the run that holds p, one past its last point. It is written out for the two
        // runs of kRuns and has to change with them.
        const std::size_t last = first == 0 ? 4 : 7;
        // Start of the window of three samples, held inside the run. In the first run points 0, 1,
        // 2, 3 give 0, 0, 1, 1; in the second, which has just three points, it stays at 4. The
        // test for p == first also keeps p - 1 from wrapping round at point 0.
        const std::size_t a = std::clamp(p == first ? first : p - 1, first, last - 3);
        const std::size_t b = a + 1;
        const std::size_t c = a + 2;
        const double ab = (y[b] - y[a]) / (kTime[b] - kTime[a]);
        const double bc = (y[c] - y[b]) / (kTime[c] - kTime[b]);
        const double abc = (bc - ab) / (kTime[c] - kTime[a]);
        // The derivative of Newton's form of the parabola, taken at p. For kOut at point 1: ab =
        // -3000, bc = 2750, abc = 5750 / 3e-3, and the bracket is 1e-3, which gives about -1083.3.
        return ab + abc * ((kTime[p] - kTime[a]) + (kTime[p] - kTime[b]));
    });
}

// An expression over transient() with the value wanted at each of its points and the unit wanted
// for the whole; an empty unit means that none is given.
struct RealCase {
    const char* text;
    Series want;
    const char* unit;
};

// GoogleTest finds this by overload and shows the expression as the parameter in its reports.
void PrintTo(const RealCase& c, std::ostream* os) {
    *os << c.text;
}

class RealExpression : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealExpression, GivesTheValuesWorkedOutFromTheSamples) {
    const RealCase& c = GetParam();
    const ExpressionValues values = valuesOf(c.text, transient());
    // An assertion that stops the test, because the loop below indexes by the points of the plot.
    ASSERT_EQ(values.real.size(), kTime.size());
    // On a real plot no imaginary part may appear, not even for the root of a negative sample:
    // that is NaN, not a complex number.
    EXPECT_TRUE(values.imaginary.empty());
    for (std::size_t p = 0; p < kTime.size(); ++p) {
        EXPECT_TRUE(near(values.real[p], c.want[p]))
            << "point " << p << ": " << values.real[p] << ", not " << c.want[p];
    }
    EXPECT_EQ(values.unit, c.unit);
}

// Short forms of the samples for the tables below. Being at namespace scope, they can be used
// inside the captureless lambdas there.
const auto o = [](std::size_t p) { return kOut[p]; };
const auto d = [](std::size_t p) { return kVdd[p]; };
// An expression without vectors still gives one value for each point of the plot.
Series constant(double v) {
    return Series(kTime.size(), v);
}

// Precedence and grouping show in the numbers: 2^3^2 is 2^9 = 512, -2^2 is -(2^2) = -4, and 1-2-3
// is (1-2)-3 = -4. Dividing by zero gives NaN, not infinity, and so does 0^-1. A bare number takes
// on the unit it is added to or subtracted from, while volts plus amperes leave no unit. v(a,b) is
// a difference of two nodes. Cases are named by their index, so one put in the middle renames
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Operators, RealExpression,
    ::testing::Values(
        RealCase{"v(out) + i(vdd)", each([](auto p) { return o(p) + d(p); }), ""},
        RealCase{"v(out) - 0.5", each([](auto p) { return o(p) - 0.5; }), "V"},
        RealCase{"v(out) * i(vdd)", each([](auto p) { return o(p) * d(p); }), "W"},
        RealCase{"v(out) / i(vdd)", each([](auto p) { return d(p) == 0 ? kNaN : o(p) / d(p); }),
                 "\u03a9"},
        RealCase{"v(out) / v(out)", each([](auto p) { return o(p) == 0 ? kNaN : 1.0; }), ""},
        RealCase{"v(out)^2", each([](auto p) { return o(p) * o(p); }), "V\u00b2"},
        RealCase{"v(out)*i(vdd)*time", each([](auto p) { return o(p) * d(p) * kTime[p]; }),
                 "W\u00b7s"},
        RealCase{"1/time", each([](auto p) { return p == 0 || p == 4 ? kNaN : 1 / kTime[p]; }),
                 "1/s"},
        RealCase{"-v(out)", each([](auto p) { return -o(p); }), "V"},
        RealCase{"- -v(out)", each(o), "V"}, RealCase{"2^3^2", constant(512), ""},
        RealCase{"-2^2", constant(-4), ""}, RealCase{"2^-1", constant(0.5), ""},
        RealCase{"(-8)^(1/3)", constant(kNaN), ""}, RealCase{"0^-1", constant(kNaN), ""},
        RealCase{"8/2/2", constant(2), ""}, RealCase{"1-2-3", constant(-4), ""},
        RealCase{"2*(3+4)*-1", constant(-14), ""}, RealCase{"1 + 2*3 - 4/2", constant(5), ""},
        RealCase{"1/0", constant(kNaN), ""},
        RealCase{"v(out,node with blank)", each([](auto p) { return o(p) - kBlank[p]; }), "V"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Names match whatever their case, a bare node finds its voltage, and i(v1) and v1#branch stand
// for each other. In numbers m or M is milli and meg is mega; letters after the suffix are passed
// over, as in 1kohm. After a full exponent no suffix counts, so 1.5e3k is 1500, and an e without
// digits is dropped, so 2e is 2.
INSTANTIATE_TEST_SUITE_P(
    NamesAndNumbers, RealExpression,
    ::testing::Values(RealCase{"time", kTime, "s"}, RealCase{"TIME", kTime, "s"},
                      RealCase{"V(OUT)", kOut, "V"}, RealCase{"out", kOut, "V"},
                      RealCase{"\"node with blank\"", kBlank, "V"}, RealCase{"mixed", kBlank, "V"},
                      RealCase{"v1#branch", kVdd, "A"}, RealCase{"i(v1)", kVdd, "A"},
                      RealCase{"vdd#branch", kVdd, "A"}, RealCase{"1k", constant(1e3), ""},
                      RealCase{"2.2u", constant(2.2e-6), ""}, RealCase{"3meg", constant(3e6), ""},
                      RealCase{"4.7MEG", constant(4.7e6), ""}, RealCase{"1kohm", constant(1e3), ""},
                      RealCase{"10f", constant(10e-15), ""}, RealCase{"5p", constant(5e-12), ""},
                      RealCase{"3n", constant(3e-9), ""}, RealCase{"7M", constant(7e-3), ""},
                      RealCase{"1T", constant(1e12), ""}, RealCase{"2g", constant(2e9), ""},
                      RealCase{"1a", constant(1e-18), ""},
                      RealCase{"2mil", constant(2 * 25.4e-6), ""},
                      RealCase{".5m", constant(5e-4), ""}, RealCase{"1e-3", constant(1e-3), ""},
                      RealCase{"1.5E+3", constant(1.5e3), ""},
                      RealCase{"1.5e3k", constant(1.5e3), ""}, RealCase{"2e", constant(2), ""},
                      RealCase{"2ex", constant(2), ""}, RealCase{"1.", constant(1), ""},
                      RealCase{"3_volts", constant(3), ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Units follow the mathematics: deriv divides by the scale's unit and integ multiplies by it, so
// deriv(time) has none; sqrt keeps a unit only where it can be halved, V² to V. deriv(3*time^2)
// must come out as 6*time exactly, since a parabola through three samples of a parabola is that
// parabola. min with an undefined argument is undefined. deriv, integ, mean and rms start afresh
// with the second run.
INSTANTIATE_TEST_SUITE_P(
    Functions, RealExpression,
    ::testing::Values(
        RealCase{"db(v(out))", each([](auto p) { return 20 * std::log10(std::abs(o(p))); }), "dB"},
        RealCase{"db(v(out)) - db(2)",
                 each([](auto p) { return 20 * std::log10(std::abs(o(p))) - 20 * std::log10(2); }),
                 "dB"},
        RealCase{"mag(v(out))", each([](auto p) { return std::abs(o(p)); }), "V"},
        RealCase{"abs(i(vdd))", each([](auto p) { return std::abs(d(p)); }), "A"},
        RealCase{"ph(v(out))", each([](auto p) { return o(p) < 0 ? 180.0 : 0.0; }), "\u00b0"},
        RealCase{"real(v(out))", kOut, "V"}, RealCase{"imag(v(out))", constant(0), "V"},
        RealCase{"sqrt(v(out))", each([](auto p) { return o(p) < 0 ? kNaN : std::sqrt(o(p)); }),
                 ""},
        RealCase{"sqrt(v(out)^2)", each([](auto p) { return std::abs(o(p)); }), "V"},
        RealCase{"exp(v(out))", each([](auto p) { return std::exp(o(p)); }), ""},
        RealCase{"ln(v(out))", each([](auto p) {
                     // Negative samples are undefined, while the zero at point 3 gives minus
                     // infinity.
                     return o(p) < 0 ? kNaN : o(p) == 0 ? -kInf : std::log(o(p));
                 }),
                 ""},
        RealCase{"log10(v(out))", each([](auto p) {
                     // The same split between negative and zero as for ln.
                     return o(p) < 0 ? kNaN : o(p) == 0 ? -kInf : std::log10(o(p));
                 }),
                 ""},
        RealCase{"sin(v(out))", each([](auto p) { return std::sin(o(p)); }), ""},
        RealCase{"cos(v(out))", each([](auto p) { return std::cos(o(p)); }), ""},
        RealCase{"min(v(out), 2)", each([](auto p) { return std::min(o(p), 2.0); }), "V"},
        RealCase{"max(v(out), \"node with blank\")",
                 each([](auto p) { return std::max(o(p), kBlank[p]); }), "V"},
        RealCase{"max(v(out), i(vdd))", each([](auto p) { return std::max(o(p), d(p)); }), ""},
        RealCase{"min(1/0, v(out))", constant(kNaN), "V"},
        RealCase{"deriv(v(out))", slope(kOut), "V/s"}, RealCase{"deriv(time)", constant(1), ""},
        RealCase{"deriv(3*time^2)", each([](auto p) { return 6 * kTime[p]; }), "s"},
        RealCase{"integ(i(vdd))", perRun([](auto first, auto p) { return area(kVdd, first, p); }),
                 "A\u00b7s"},
        RealCase{"integ(2)",
                 perRun([](auto first, auto p) { return 2 * (kTime[p] - kTime[first]); }), "s"},
        RealCase{"mean(v(out))", perRun([](auto first, auto p) {
                     // At the start of a run the span is zero and the quotient would be 0/0, so
                     // the sample itself is wanted. At point 1 the mean is -5e-4 / 1e-3 = -0.5.
                     return p == first ? kOut[p] : area(kOut, first, p) / (kTime[p] - kTime[first]);
                 }),
                 "V"},
        RealCase{"rms(v(out))", perRun([](auto first, auto p) {
                     // The samples are squared first and the trapezoids laid through the squares.
                     // At point 1 the squares 1 and 4 give an area of 2.5e-3 over 1e-3, so the
                     // result is sqrt(2.5), about 1.58.
                     Series squares;
                     for (double v : kOut) {
                         squares.push_back(v * v);
                     }
                     // As for the mean, the first point has no span; there the root of the square
                     // is the sample's magnitude.
                     return p == first
                                ? std::abs(kOut[p])
                                : std::sqrt(area(squares, first, p) / (kTime[p] - kTime[first]));
                 }),
                 "V"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---------------------------------------------------------------------------------------------
// An AC sweep: complex vectors against a real frequency scale.

const std::vector<double> kFrequency{10, 100, 1000, 10000};
// The phases are 0, -45, -90 and 180 degrees, so purely real, purely imaginary and mixed values
// all occur.
const std::vector<Complex> kAcOut{{1, 0}, {0.5, -0.5}, {0, -2}, {-3, 0}};
// The zero at point 2 makes the quotients undefined there. The magnitudes lie above those of
// kAcOut at point 1 and below them at points 2 and 3, so min and max have to switch between their
// arguments.
const std::vector<Complex> kAcIn{{1, 0}, {1, 1}, {0, 0}, {2, -1}};

// Built once, like transient(). v(in) and i(v1) share their samples, so dividing v(out) by either
// gives the same numbers and only the unit differs.
const PlotData& ac() {
    static const PlotData data = makePlot("frequency", "frequency", kFrequency,
                                          {{PlotVector{"v(out)", "voltage", {}, {}}, kAcOut},
                                           {PlotVector{"v(in)", "voltage", {}, {}}, kAcIn},
                                           {PlotVector{"i(v1)", "current", {}, {}}, kAcIn}},
                                          true);
    return data;
}

// Both parts are NaN, since the test compares the real and the imaginary part separately.
const Complex kNaNComplex{kNaN, kNaN};

// As RealCase, but over ac(), with the wanted value worked out point by point as a complex number
// even where the result is real.
struct ComplexCase {
    const char* text;
    std::function<Complex(std::size_t)> want;
    bool real;  // the result has no imaginary part at all
    const char* unit;
};

void PrintTo(const ComplexCase& c, std::ostream* os) {
    *os << c.text;
}

class ComplexExpression : public ::testing::TestWithParam<ComplexCase> {};

TEST_P(ComplexExpression, GivesTheValuesWorkedOutFromTheSamples) {
    const ComplexCase& c = GetParam();
    const ExpressionValues values = valuesOf(c.text, ac());
    ASSERT_EQ(values.real.size(), kFrequency.size());
    // A real result has an empty imaginary series rather than one filled with zeros; a complex one
    // has a value for each point.
    ASSERT_EQ(values.imaginary.size(), c.real ? 0 : kFrequency.size());
    for (std::size_t p = 0; p < kFrequency.size(); ++p) {
        const Complex want = c.want(p);
        // The missing part counts as 0, which is why the wanted values of the real cases carry a
        // zero imaginary part.
        const double imaginary = c.real ? 0.0 : values.imaginary[p];
        EXPECT_TRUE(near(values.real[p], want.real()) && near(imaginary, want.imag()))
            << "point " << p << ": " << values.real[p] << " " << imaginary << "i, not " << want;
    }
    EXPECT_EQ(values.unit, c.unit);
}

const auto out = [](std::size_t p) { return kAcOut[p]; };
const auto in = [](std::size_t p) { return kAcIn[p]; };

// The slope of the parabola through three samples (divided differences), the window as for
// real values.
Complex acSlope(const std::vector<Complex>& y, std::size_t p) {
    // The four points leave two windows: points 0 and 1 use the samples from 0, points 2 and 3
    // those from 1. Point 0 is handled apart because p - 1 would wrap round.
    const std::size_t a = std::clamp<std::size_t>(p == 0 ? 0 : p - 1, 0, kFrequency.size() - 3);
    const auto& f = kFrequency;
    const Complex ab = (y[a + 1] - y[a]) / (f[a + 1] - f[a]);
    const Complex bc = (y[a + 2] - y[a + 1]) / (f[a + 2] - f[a + 1]);
    const Complex abc = (bc - ab) / (f[a + 2] - f[a]);
    // The same derivative of Newton's form as in slope(), with complex differences over real steps
    // of frequency.
    return ab + abc * ((f[p] - f[a]) + (f[p] - f[a + 1]));
}

// On complex values min and max compare magnitudes but give back the complex value itself. Roots
// and logarithms that are NaN for negative reals are defined here: ln at point 3, where v(out) is
// -3, is ln 3 + πi. db, mag, abs, ph, real and imag give real results, and so does the frequency
// scale taken by itself.
INSTANTIATE_TEST_SUITE_P(
    Ac, ComplexExpression,
    ::testing::Values(
        ComplexCase{"v(out) + v(in)", [](auto p) { return out(p) + in(p); }, false, "V"},
        ComplexCase{"v(out) - 1", [](auto p) { return out(p) - 1.0; }, false, "V"},
        ComplexCase{"v(out) * i(v1)", [](auto p) { return out(p) * in(p); }, false, "W"},
        ComplexCase{"v(out) / v(in)",
                    [](auto p) { return in(p) == Complex{} ? kNaNComplex : out(p) / in(p); }, false,
                    ""},
        ComplexCase{"v(out) / i(v1)",
                    [](auto p) { return in(p) == Complex{} ? kNaNComplex : out(p) / in(p); }, false,
                    "\u03a9"},
        ComplexCase{"-v(out)^2", [](auto p) { return -out(p) * out(p); }, false, "V\u00b2"},
        ComplexCase{"db(v(out))",
                    [](auto p) {
                        // At point 2 the magnitude is 2, which makes about 6.02 dB.
                        return Complex{20 * std::log10(std::abs(out(p))), 0};
                    },
                    true, "dB"},
        ComplexCase{"mag(v(out))",
                    [](auto p) {
                        return Complex{std::abs(out(p)), 0};
                    },
                    true, "V"},
        ComplexCase{"abs(v(in))",
                    [](auto p) {
                        return Complex{std::abs(in(p)), 0};
                    },
                    true, "V"},
        ComplexCase{"ph(v(out))",
                    [](auto p) {
                        // In degrees and not unwrapped: std::arg lies between -π and π, so -3
                        // gives 180 and 0.5-0.5i gives -45.
                        return Complex{std::arg(out(p)) * 180 / std::numbers::pi, 0};
                    },
                    true, "\u00b0"},
        ComplexCase{"real(v(out))",
                    [](auto p) {
                        return Complex{out(p).real(), 0};
                    },
                    true, "V"},
        ComplexCase{"imag(v(out))",
                    [](auto p) {
                        // The imaginary part comes back as a real series, not as a complex value
                        // on the imaginary axis.
                        return Complex{out(p).imag(), 0};
                    },
                    true, "V"},
        ComplexCase{"sqrt(v(out))", [](auto p) { return std::sqrt(out(p)); }, false, ""},
        ComplexCase{"exp(v(out))", [](auto p) { return std::exp(out(p)); }, false, ""},
        ComplexCase{"ln(v(out))", [](auto p) { return std::log(out(p)); }, false, ""},
        ComplexCase{"log10(v(out))", [](auto p) { return std::log10(out(p)); }, false, ""},
        ComplexCase{"sin(v(out))", [](auto p) { return std::sin(out(p)); }, false, ""},
        ComplexCase{"cos(v(out))", [](auto p) { return std::cos(out(p)); }, false, ""},
        ComplexCase{"frequency",
                    [](auto p) {
                        return Complex{kFrequency[p], 0};
                    },
                    true, "Hz"},
        ComplexCase{"deriv(v(out))", [](auto p) { return acSlope(kAcOut, p); }, false, "V/Hz"},
        ComplexCase{"integ(v(out))",
                    [](auto p) {
                        // Starts at zero, so the first point of the sweep has no area. At point 1
                        // the one trapezoid gives 0.5 * (1.5-0.5i) * 90 = 67.5-22.5i.
                        Complex sum;
                        for (std::size_t k = 1; k <= p; ++k) {
                            sum +=
                                0.5 * (out(k) + out(k - 1)) * (kFrequency[k] - kFrequency[k - 1]);
                        }
                        return sum;
                    },
                    false, "V\u00b7Hz"},
        ComplexCase{"min(v(out), v(in))",
                    [](auto p) { return std::abs(in(p)) < std::abs(out(p)) ? in(p) : out(p); },
                    false, "V"},
        ComplexCase{"max(v(out), v(in))",
                    [](auto p) { return std::abs(in(p)) > std::abs(out(p)) ? in(p) : out(p); },
                    false, "V"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---------------------------------------------------------------------------------------------
// What an expression reads, and where and why a wrong one is refused.

TEST(ExpressionNames, EachVectorOnceInTheOrderOfFirstUseWithItsPlace) {
    const auto parsed = Expression::parse("v(out) + v(out)*\"node with blank\" - v(in, out2)");
    ASSERT_TRUE(std::holds_alternative<Expression>(parsed));
    const Expression& e = std::get<Expression>(parsed);
    // Places count from 1. The second v(out) adds no entry, a quoted name is placed at its opening
    // quote, and v(in, out2) is split into two voltages, the second placed at the o of out2 since
    // no v stands before it.
    const std::vector<std::pair<std::string, std::size_t>> want{
        {"v(out)", 1}, {"node with blank", 17}, {"v(in)", 37}, {"v(out2)", 43}};
    ASSERT_EQ(e.names().size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(e.names()[k].name, want[k].first);
        EXPECT_EQ(e.names()[k].position, want[k].second);
    }
    // The text is kept as it was written, blanks and quotes included.
    EXPECT_EQ(e.text(), "v(out) + v(out)*\"node with blank\" - v(in, out2)");
}

// The place is wanted twice, as a number and within the message, so that the two cannot drift
// apart. It counts characters from 1, not bytes: in "Ω" 1 the last character is at 5, though Ω
// takes two bytes in UTF-8.
struct ErrorCase {
    std::string text;
    std::size_t position;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.text.substr(0, 40);
}

class WrongExpression : public ::testing::TestWithParam<ErrorCase> {};

// An expression can be refused at either stage: parse() sees only the text, so a name that the
// plot lacks can come to light only in evaluate(). The test takes the error from whichever stage
// gives it.
TEST_P(WrongExpression, IsRefusedWithItsPlaceAndWhy) {
    const ErrorCase& c = GetParam();
    const auto parsed = Expression::parse(c.text);
    ExpressionError error;
    if (const auto* e = std::get_if<ExpressionError>(&parsed)) {
        error = *e;
    } else {
        const auto evaluated = evaluate(std::get<Expression>(parsed), transient());
        // Reached when the text parsed; an expression that also evaluates is a failure, and
        // stopping here keeps the std::get below from throwing.
        ASSERT_TRUE(std::holds_alternative<ExpressionError>(evaluated));
        error = std::get<ExpressionError>(evaluated);
    }
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.position, c.position);
}

// Where something is missing at the end, the place is one past the last character: "v(out) +" has
// 8 and is refused at 9. A wrong number of arguments is reported at the function's name, spelled
// as the user wrote it. In v(out, nowhere) the unknown node is placed at its own name, 8, but
// called v(nowhere).
INSTANTIATE_TEST_SUITE_P(
    Errors, WrongExpression,
    ::testing::Values(
        ErrorCase{"", 1, "expression expected at 1"},
        ErrorCase{"   ", 4, "expression expected at 4"},
        ErrorCase{"v(out) +", 9, "expression expected at 9"},
        ErrorCase{"(1+2", 5, "')' expected at 5"}, ErrorCase{"db(v(out)", 10, "')' expected at 10"},
        ErrorCase{"min(1 2)", 7, "')' expected at 7"},
        ErrorCase{"foo(1)", 1, "unknown function foo at 1"},
        ErrorCase{"2 * Sinh(1)", 5, "unknown function Sinh at 5"},
        ErrorCase{"1 + .", 5, "number expected at 5"}, ErrorCase{"1 x", 3, "unexpected 'x' at 3"},
        ErrorCase{"2*)", 3, "unexpected ')' at 3"}, ErrorCase{"1 + 2)", 6, "unexpected ')' at 6"},
        ErrorCase{"*2", 1, "unexpected '*' at 1"}, ErrorCase{"1 % 2", 3, "unexpected '%' at 3"},
        ErrorCase{"\"\u03a9\" 1", 5, "unexpected '1' at 5"},
        ErrorCase{"1 \u03a9", 3, "unexpected '\u03a9' at 3"},
        ErrorCase{"min(1)", 1, "too few arguments to min at 1"},
        ErrorCase{"1+MAX()", 3, "too few arguments to MAX at 3"},
        ErrorCase{"db(1, 2)", 1, "too many arguments to db at 1"},
        ErrorCase{"db()", 1, "too few arguments to db at 1"},
        ErrorCase{"\"open", 6, "'\"' expected at 6"},
        ErrorCase{"\"\" + 1", 2, "name expected at 2"}, ErrorCase{"v( )", 4, "name expected at 4"},
        ErrorCase{"v(out", 6, "')' expected at 6"},
        ErrorCase{"1 + v(outt)", 5, "unknown vector v(outt) at 5"},
        ErrorCase{"\"\u03a9\" + x", 1, "unknown vector \u03a9 at 1"},
        ErrorCase{"db(v(out)) - i(vss)", 14, "unknown vector i(vss) at 14"},
        ErrorCase{"v(out, nowhere)", 8, "unknown vector v(nowhere) at 8"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Nesting past the limit is refused, however deep: neither parsing nor evaluating may run out
// of stack.
TEST(WrongExpression, NestedTooDeeplyIsRefusedNotOverflowed) {
    // Far beyond what recursion to that depth could be expected to survive, so a missing limit
    // would show as a crash and not merely as a wrong result.
    const std::size_t deep = 100000;
    // Different ways to nest: brackets, signs, brackets left open inside a call, a long sum and a
    // long power. The unclosed one must be refused for its depth before its missing brackets are
    // noticed.
    const std::vector<std::string> texts{std::string(deep, '(') + "1" + std::string(deep, ')'),
                                         std::string(deep, '-') + "1",
                                         "db(" + std::string(deep, '(') + "1",
                                         [&] {
                                             // A sum has no brackets, but grouped to the left it
                                             // is ((1+1)+1)+..., one level for each term, so the
                                             // limit has to hold here too.
                                             std::string sum = "1";
                                             for (std::size_t k = 0; k < deep; ++k) {
                                                 sum += "+1";
                                             }
                                             return sum;
                                         }(),
                                         [&] {
                                             // Grouped to the right, 1^(1^(1^...)), so the depth
                                             // grows on the other side from the sum's.
                                             std::string power = "1";
                                             for (std::size_t k = 0; k < deep; ++k) {
                                                 power += "^1";
                                             }
                                             return power;
                                         }()};
    for (const std::string& text : texts) {
        const auto parsed = Expression::parse(text);
        // Only the first 20 characters are shown on failure, as the texts run to 100000 characters
        // and more.
        ASSERT_TRUE(std::holds_alternative<ExpressionError>(parsed)) << text.substr(0, 20);
        const ExpressionError& error = std::get<ExpressionError>(parsed);
        // The exact place where the limit strikes is left open; the message and the position only
        // have to agree.
        EXPECT_EQ(error.message, "too deeply nested at " + std::to_string(error.position));
    }
    // Within the limit it is an expression like any other.
    const std::string nested = std::string(50, '(') + "v(out)" + std::string(50, ')');
    // v(out) is -2 at point 1, so the expression gives -(-2) + 0 * (-2) = 2. Using the nested part
    // twice shows that two branches of 50 levels side by side are still accepted.
    EXPECT_EQ(valuesOf("-" + nested + "+0*" + nested, transient()).real[1], 2.0);
}

TEST(ExpressionValuesOf, AnEmptyPlotGivesNoPoints) {
    // Declared but never appended to, so the plot has a vector and a scale without a single point.
    const PlotData empty("time", "time", false, {PlotVector{"v(out)", "voltage", {}, {}}});
    // The plain number must give no points either, and the running functions must cope without a
    // first sample to start from.
    for (const char* text : {"v(out)*2", "3", "deriv(v(out))", "rms(v(out))"}) {
        const ExpressionValues values = valuesOf(text, empty);
        EXPECT_TRUE(values.real.empty()) << text;
    }
}

}  // namespace

// The continuous phase starts over with each step of a family: a step's phase is unwrapped
// along its own sweep, never from where the step before it ended.
TEST(ContinuousPhase, EachStepOfAFamilyUnwrappedOnItsOwn) {
    // A value of magnitude 1 at the given phase, so that only the angle matters.
    const auto at = [](double degrees) {
        return std::polar(1.0, degrees * std::numbers::pi / 180);
    };
    // The frequency falls back from 1000 to 10 at the fourth point, and that starts the second
    // step.
    const PlotData data = makePlot("frequency", "frequency", {10, 100, 1000, 10, 100, 1000},
                                   {{PlotVector{"v(out)", "voltage", {}, {}},
                                     {at(0), at(-170), at(170), at(170), at(100), at(-170)}}},
                                   true);
    // Checked first, because the wanted phases below hold only if the plot is split into two
    // steps.
    ASSERT_EQ(data.steps(), 2u);
    const ExpressionValues values = valuesOf("cph(v(out))", data);
    EXPECT_TRUE(values.imaginary.empty());
    // In the first step the move from -170 to 170 is a jump of 340, more than half a turn, so 170
    // becomes -190. The second step starts again at its own 170, and its last value, -170, becomes
    // 190 after 100. Carried on from -190, the second step would read -190, -260, -170 instead.
    const std::vector<double> want{0, -170, -190, 170, 100, 190};
    ASSERT_EQ(values.real.size(), want.size());
    for (std::size_t p = 0; p < want.size(); ++p) {
        // The angles go through sine, cosine and arctangent and come back in degrees, so they are
        // compared within 1e-9 and not exactly.
        EXPECT_NEAR(values.real[p], want[p], 1e-9) << "point " << p;
    }
    EXPECT_EQ(values.unit, "\u00b0");
}
