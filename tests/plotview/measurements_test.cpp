// Measurements between two cursors: the rules on small hand-made traces where the right figure
// is known, and the copied table reading back exactly. Against ngspice's own `meas`:
// measurements_ngspice_test.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "plotview/measurement_table.h"
#include "plotview/measurements.h"
#include "plotview/plot_data.h"
#include "plotview/plot_reading.h"
#include "plotview/plot_view.h"
#include "rawfile/rawfile_reader.h"
#include "support/temp_folder.h"
#include "support/text_parts.h"

// Checks the figures taken between two cursors on traces small enough to work out by hand, then
// the table built from them and its tab-separated text. The parameterized cases feed literal
// samples straight to the measuring functions, so a failure there points at a measuring rule. The
// table tests go through plot data and a view with two cursors set, and compare figures or the
// exported text. The last tests copy plots, let the originals grow, and compare what the copies
// hold or yield. Shared traces are constants, and each table test builds its own plots, so the
// tests can run in any order.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using korvane::plotview::almostEqualUlps;
using korvane::plotview::firstCrossing;
using korvane::plotview::MeasurementRow;
using korvane::plotview::MeasurementTable;
using korvane::plotview::measurementTable;
using korvane::plotview::measurementTsv;
using korvane::plotview::measureSpan;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::PlotView;
using korvane::plotview::Samples;
using korvane::plotview::SpanFigures;
using korvane::plotview::valueAt;
using korvane::testing::readFile;
using korvane::testing::split;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// The type matters: assigned to a field of Expected, this fills the outer optional with an empty
// inner one, which means "expect no figure". A plain std::nullopt would empty the outer one
// instead, and the figure would silently go unchecked.
constexpr std::optional<double> kNone;

// ---------------------------------------------------------------------------------------------
// The rules on hand-made traces

struct Trace {
    // Both arrays run in parallel, one y for each x, with x rising.
    std::vector<double> x;
    std::vector<double> y;
    Samples samples() const { return {x, y}; }
};

Trace tabulate(std::vector<double> x, const std::function<double(double)>& f) {
    Trace t{std::move(x), {}};
    // Walks t.x, not the parameter, which was moved from on the line before.
    for (const double v : t.x) {
        t.y.push_back(f(v));
    }
    return t;
}

// The value equals the position, so expected figures can be read off the cursors: at 2.5 the line
// gives 2.5.
const Trace kRamp = tabulate({0, 1, 2, 3, 4}, [](double x) { return x; });

// Figures a case expects; a field left unset is not looked at, kNone expects no figure.
struct Expected {
    // The outer optional says whether the figure is checked at all, the inner one what it must be.
    // Designated initializers have to follow declaration order, so moving a field here breaks
    // cases that name it together with others.
    std::optional<std::optional<double>> minimum{};
    std::optional<std::optional<double>> maximum{};
    std::optional<std::optional<double>> peakToPeak{};
    std::optional<std::optional<double>> average{};
    std::optional<std::optional<double>> rms{};
    std::optional<std::optional<double>> integral{};
    std::optional<std::optional<double>> rise50{};
    std::optional<std::optional<double>> fall50{};
    std::optional<std::optional<double>> riseTime{};
    std::optional<std::optional<double>> fallTime{};
    std::optional<std::optional<double>> frequency{};
};

// The span is given as two plain positions and may run backwards or have no width; the cases use
// both.
struct SpanCase {
    const char* name;
    Trace trace;
    double from;
    double to;
    Expected expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpanCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SpanCase& c, std::ostream* os) {
    *os << c.name;
}

// Has three outcomes: an unset expectation returns at once, an empty one demands that no figure
// was produced, and a number is compared within a tolerance.
void expectFigure(const char* what, const std::optional<double>& got,
                  const std::optional<std::optional<double>>& expected) {
    if (!expected) {
        return;
    }
    SCOPED_TRACE(what);
    if (!*expected) {
        EXPECT_FALSE(got) << "got " << got.value_or(0);
        return;
    }
    // Guards the dereference below. It leaves only this helper, so the test still goes on to the
    // remaining figures.
    ASSERT_TRUE(got);
    // The tolerance is relative above 1 and absolute below it: an expected 10.5 allows 1.05e-11,
    // while 0.8 or 0 allows 1e-12. A purely relative one would demand exact equality at zero.
    EXPECT_NEAR(*got, **expected, 1e-12 * std::max(1.0, std::abs(**expected)));
}

class MeasureSpanRules : public ::testing::TestWithParam<SpanCase> {};

TEST_P(MeasureSpanRules, GiveTheFiguresOfTheSpan) {
    const SpanCase& c = GetParam();
    // The ends are handed over in the order given, without sorting, so the case from 3 to 1 really
    // reaches measureSpan reversed and must yield nothing.
    const SpanFigures f = measureSpan(c.trace.samples(), c.from, c.to);
    const Expected& e = c.expected;
    expectFigure("minimum", f.minimum, e.minimum);
    expectFigure("maximum", f.maximum, e.maximum);
    expectFigure("peak to peak", f.peakToPeak, e.peakToPeak);
    expectFigure("average", f.average, e.average);
    expectFigure("rms", f.rms, e.rms);
    expectFigure("integral", f.integral, e.integral);
    expectFigure("rise 50 %", f.rise50, e.rise50);
    expectFigure("fall 50 %", f.fall50, e.fall50);
    expectFigure("rise time", f.riseTime, e.riseTime);
    expectFigure("fall time", f.fallTime, e.fallTime);
    expectFigure("frequency", f.frequency, e.frequency);
}

// y = x² on steps that choose the rule: the integral of x² from 0 to 3 is 9, which Simpson's
// rules give exactly and the trapezoid does not.
double square(double x) {
    return x * x;
}

// Two periods of unequal length: rising through 0.5 at 0.5, 2.5 and 5.5, falling at 1.5, 4.5.
const Trace kPulses{{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 0, 1, 1, 0, 1, 1}};

// Worked figures: x² at 0, 1, 2, 3 integrates by the 3/8 rule to 3/8 · (0 + 3 · (1 + 4) + 9) = 9,
// while trapezoids give 0.5 + 2.5 + 6.5 = 9.5, which the average uses. On the pulses the rises at
// 0.5, 2.5 and 5.5 make a mean period of (5.5 − 0.5) / 2 = 2.5. Their edges go from 0 to 1 in one
// unit, so 10 to 90 % takes 0.8. Case names become part of the test names and must be unique,
// without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureSpanRules,
    ::testing::Values(
        // A = B on a sample: that sample alone, nothing spans.
        SpanCase{"AEqualsBOnASample",
                 kRamp,
                 2,
                 2,
                 {.minimum = 2.0,
                  .maximum = 2.0,
                  .peakToPeak = 0.0,
                  .average = kNone,
                  .rms = kNone,
                  .integral = 0.0,
                  .rise50 = kNone}},
        SpanCase{"AEqualsBBetweenSamples",
                 kRamp,
                 2.5,
                 2.5,
                 {.minimum = kNone, .average = kNone, .rms = kNone, .integral = 0.0}},
        SpanCase{"FromAfterToGivesNothing",
                 kRamp,
                 3,
                 1,
                 {.minimum = kNone,
                  .maximum = kNone,
                  .peakToPeak = kNone,
                  .average = kNone,
                  .rms = kNone,
                  .integral = kNone,
                  .rise50 = kNone,
                  .frequency = kNone}},
        // One sample within: min = max = it, no average (no step); the integral takes the line
        // from 1.5 to 2.5 and the sample at 2 gives way to the start, so y² integrates as a
        // trapezoid from 2.25 to 6.25.
        SpanCase{"OneSampleWithin",
                 kRamp,
                 1.5,
                 2.5,
                 {.minimum = 2.0,
                  .maximum = 2.0,
                  .peakToPeak = 0.0,
                  .average = kNone,
                  .rms = std::sqrt(4.25),
                  .integral = 2.0}},
        // Strictly between two samples: none within, the integral of the line between.
        SpanCase{"StrictlyBetweenTwoSamples",
                 kRamp,
                 2.2,
                 2.7,
                 {.minimum = kNone,
                  .maximum = kNone,
                  .average = kNone,
                  .rms = std::sqrt((2.2 * 2.2 + 2.7 * 2.7) / 2),
                  .integral = (2.2 + 2.7) / 2 * 0.5}},
        SpanCase{"ThreeEqualStepsSimpsonThreeEighths",
                 tabulate({0, 1, 2, 3}, square),
                 0,
                 3,
                 {.minimum = 0.0,
                  .maximum = 9.0,
                  .average = 9.5 / 3,  // the trapezoid over the samples
                  .integral = 9.0}},
        // Steps that differ by a few ulps count as equal.
        SpanCase{"StepsEqualWithinUlps",
                 tabulate({0, 1, 2, 3 + 1e-15}, square),
                 0,
                 3 + 1e-15,
                 {.integral = 3 * (1 + 1e-15) / 8 * (0 + 3 * (1 + 4) + (3 + 1e-15) * (3 + 1e-15))}},
        SpanCase{"TwoEqualStepsSimpsonOneThird",
                 tabulate({0, 1, 2}, square),
                 0,
                 2,
                 {.integral = 8.0 / 3}},
        SpanCase{"UnequalStepsTrapezoid",
                 tabulate({0, 1, 3}, square),
                 0,
                 3,
                 {.average = 10.5 / 3, .integral = 10.5}},
        // Two equal steps then a longer one: 1/3 rule over the first two, the trapezoid after.
        SpanCase{"OneThirdThenTrapezoid",
                 tabulate({0, 1, 2, 3.5}, square),
                 0,
                 3.5,
                 {.integral = 8.0 / 3 + 1.5 * (4 + 12.25) / 2}},
        // The average takes the samples within, not the trace at the ends: (1 + 4) / 2.
        SpanCase{"AverageOfTheSamplesWithin",
                 tabulate({0, 1, 2, 3, 4}, square),
                 0.5,
                 2.5,
                 {.minimum = 1.0, .maximum = 4.0, .peakToPeak = 3.0, .average = 2.5}},
        SpanCase{"FlatTraceCrossesNothing",
                 Trace{{0, 1, 2, 3}, {1, 1, 1, 1}},
                 0,
                 3,
                 {.peakToPeak = 0.0,
                  .average = 1.0,
                  .rise50 = kNone,
                  .fall50 = kNone,
                  .riseTime = kNone,
                  .fallTime = kNone,
                  .frequency = kNone}},
        SpanCase{
            "FrequencyFromTheMeanPeriod",
            kPulses,
            0,
            7,
            {.rise50 = 0.5, .fall50 = 1.5, .riseTime = 0.8, .fallTime = 0.8, .frequency = 1 / 2.5}},
        // From 1 on the first rise is at 2.5, and one rising crossing tells no period.
        SpanCase{"OneRiseNoFrequency",
                 kPulses,
                 1,
                 4,
                 {.rise50 = 2.5, .fall50 = 1.5, .frequency = kNone}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty value means the position lies outside the samples; the interpolated flag is then not
// looked at.
struct ValueCase {
    const char* name;
    double x;
    std::optional<double> value;
    bool interpolated;
};

class MeasureValueAt : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MeasureValueAt, ReadsTheSampleOrTheLineBetween) {
    // The samples are 0, 1, 4 and 16, with a gap from 2 to 4. At 3 the straight line gives (4 +
    // 16) / 2 = 10 where the curve itself would give 9, so the case tells interpolation from the
    // function.
    const Trace trace = tabulate({0, 1, 2, 4}, square);
    const auto at = valueAt(trace.samples(), GetParam().x);
    // Must stop the test on a mismatch, because the comparison below dereferences the expected
    // value whenever a reading came back.
    ASSERT_EQ(at.has_value(), GetParam().value.has_value());
    if (at) {
        EXPECT_DOUBLE_EQ(at->value, *GetParam().value);
        EXPECT_EQ(at->interpolated, GetParam().interpolated);
    }
}

// Both end samples count as inside and are read without interpolation; half a unit beyond either
// end there is no value.
INSTANTIATE_TEST_SUITE_P(Cases, MeasureValueAt,
                         ::testing::Values(ValueCase{"FirstSample", 0, 0.0, false},
                                           ValueCase{"OnASample", 2, 4.0, false},
                                           ValueCase{"LastSample", 4, 16.0, false},
                                           ValueCase{"Between", 3, 10.0, true},
                                           ValueCase{"BeforeTheFirst", -0.5, kNone, false},
                                           ValueCase{"AfterTheLast", 4.5, kNone, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeasureUlps, TellsEqualStepsFromUnequal) {
    double near = 1.0;
    // Each step moves to the next representable double, so after the loop the number is exactly
    // 100 units in the last place above 1.
    for (int i = 0; i < 100; ++i) {
        near = std::nextafter(near, 2.0);
    }
    // The limit is inclusive: a distance of 100 passes and 101, on the next line, does not.
    EXPECT_TRUE(almostEqualUlps(1.0, near, 100));
    EXPECT_FALSE(almostEqualUlps(1.0, std::nextafter(near, 2.0), 100));
    // The two zeros have different bit patterns but must count as equal, so comparing raw bits
    // would not do.
    EXPECT_TRUE(almostEqualUlps(0.0, -0.0, 100));
    // The smallest subnormals on either side of zero are neighbours of zero, so the distance has
    // to be counted across the sign change.
    EXPECT_TRUE(almostEqualUlps(5e-324, -5e-324, 100));
    EXPECT_FALSE(almostEqualUlps(1.0, -1.0, 100));
    // The distance between these two does not fit a signed 64-bit integer. A difference that
    // wrapped to a negative number would pass as being below 100.
    EXPECT_FALSE(almostEqualUlps(std::numeric_limits<double>::max(),
                                 -std::numeric_limits<double>::max(), 100));
}

TEST(MeasureCrossings, OnlyWithinTheSpan) {
    EXPECT_EQ(firstCrossing(kPulses.samples(), 0.5, true, 0, 7), 0.5);
    // The trace is already high at 3, which is no crossing; it falls at 4.5 and first rises again
    // at 5.5.
    EXPECT_EQ(firstCrossing(kPulses.samples(), 0.5, true, 3, 7), 5.5);
    // Ending at 5 leaves only the fall at 4.5, so a rising crossing must not be reported.
    EXPECT_EQ(firstCrossing(kPulses.samples(), 0.5, true, 3, 5), std::nullopt);
    // The trace peaks at 1 and never reaches this level.
    EXPECT_EQ(firstCrossing(kPulses.samples(), 2, true, 0, 7), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The table and its copied text

PlotData rampData(double gain, std::size_t points, double end) {
    PlotData data("time", "time", false, {PlotVector{"v(out)", "voltage", {}, {}}});
    // Rows are laid out flat, point after point: the time, then the value of the one vector.
    std::vector<double> rows;
    for (std::size_t i = 0; i < points; ++i) {
        // Needs at least two points: with one, this divides zero by zero and the time is not a
        // number.
        const double time = end * static_cast<double>(i) / static_cast<double>(points - 1);
        rows.insert(rows.end(), {time, gain * time * time});
    }
    // The count is in points, not doubles: 11 points here stand for 22 numbers.
    data.append(rows.data(), points);
    return data;
}

// Swapping the cursors must flip the sign of the differences and leave the figures of the span
// alone.
TEST(MeasurementTables, OrderTheCursorsThemselves) {
    // Samples of 2 · t² every 0.1 from 0 to 1, so both cursors below fall between samples.
    const PlotData data = rampData(2, 11, 1);
    PlotView forward(data);
    forward.setCursorX(0.25);
    forward.setSecondCursorX(0.75);
    PlotView backward(data);
    backward.setCursorX(0.75);
    backward.setSecondCursorX(0.25);
    const MeasurementTable a = measurementTable(data, forward);
    const MeasurementTable b = measurementTable(data, backward);
    ASSERT_EQ(a.rows.size(), 1u);
    ASSERT_EQ(b.rows.size(), 1u);
    EXPECT_EQ(*a.deltaX, 0.5);
    EXPECT_EQ(*b.deltaX, -0.5);
    EXPECT_TRUE(a.rows[0].atA->interpolated);
    // The cursor at 0.25 is halfway between the samples at 0.2 and 0.3, so the line gives 0.13,
    // not the 0.125 of the curve.
    EXPECT_DOUBLE_EQ(a.rows[0].atA->value, 2 * (0.04 + 0.09) / 2);
    EXPECT_DOUBLE_EQ(*a.rows[0].deltaY, -*b.rows[0].deltaY);
    const auto figuresA = korvane::plotview::rowFigures(a.rows[0]);
    const auto figuresB = korvane::plotview::rowFigures(b.rows[0]);
    // From "min" on, the span's figures are the same either way round.
    for (std::size_t i = 3; i < figuresA.size(); ++i) {
        // The first three figures, at A, at B and their difference, depend on which cursor is
        // which and are skipped. The column headings start with the trace name, hence the shift by
        // one.
        EXPECT_EQ(figuresA[i], figuresB[i]) << korvane::plotview::measurementColumns()[i + 1];
    }
    // Makes sure there was an integral to compare, since two missing ones would also be equal.
    EXPECT_TRUE(a.rows[0].span.integral);
}

TEST(MeasurementTsv, ReadsBackToTheSameDoubles) {
    MeasurementTable table;
    table.deltaX = 0.1 + 0.2;
    table.xUnit = "s";
    // Values that lose digits or their sign when printed carelessly: sums and fractions without a
    // short decimal form, extremes of the exponent, the smallest subnormal, both zeros, and the
    // neighbour of 1.
    const std::vector<double> awkward{0.1 + 0.2,
                                      1.0 / 3,
                                      -1e-300,
                                      5e-324,
                                      1e300,
                                      -2.0 / 3 * 1e-9,
                                      123456789.0123,
                                      0.0,
                                      -0.0,
                                      6.02e23,
                                      std::nextafter(1.0, 2.0)};
    MeasurementRow row;
    row.name = "v(out) \u00b7 step 2";
    row.unit = "V";
    // The figures are filled in column order, so the awkward value at index i must come back in
    // field i + 1, after the name.
    row.atA = korvane::plotview::ValueAt{awkward[0], true};
    row.atB = korvane::plotview::ValueAt{awkward[1], false};
    row.deltaY = awkward[2];
    row.span.minimum = awkward[3];
    row.span.maximum = awkward[4];
    row.span.peakToPeak = awkward[5];
    row.span.average = awkward[6];
    row.span.rms = awkward[7];
    row.span.integral = awkward[8];
    row.span.rise50 = awkward[9];
    row.span.fall50 = awkward[10];
    // rise and fall times and the frequency: none
    table.rows.push_back(row);

    const std::vector<std::string> lines = split(measurementTsv(table), '\n');
    // The heading, the one row and the closing line with the distance between the cursors.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "trace\tat A\tat B\t\u0394y\tmin\tmax\tpk-pk\taverage\tRMS\tintegral\t"
              "rise 50 %\tfall 50 %\trise 10\u201390 %\tfall 10\u201390 %\tfrequency");
    const std::vector<std::string> fields = split(lines[1], '\t');
    // The trace name and 14 figures, of which 11 are set above and three stay empty.
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[0], row.name);
    for (std::size_t i = 0; i < awkward.size(); ++i) {
        char* end = nullptr;
        const double back = std::strtod(fields[i + 1].c_str(), &end);
        // The number has to take up the whole field; a unit or other text after it would leave the
        // end pointer short of the terminator.
        EXPECT_EQ(*end, '\0') << fields[i + 1];
        // Compares bits because == takes 0.0 and -0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(awkward[i]))
            << fields[i + 1];
    }
    for (std::size_t i = awkward.size() + 1; i < fields.size(); ++i) {
        // A missing figure is written as a dash, so it cannot be mistaken for zero and the columns
        // stay aligned.
        EXPECT_EQ(fields[i], "\u2013");
    }
    const std::vector<std::string> last = split(lines[2], '\t');
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0], "\u0394x");
    EXPECT_EQ(std::strtod(last[1].c_str(), nullptr), 0.1 + 0.2);
    // The last field is the reciprocal of the distance between the cursors, again at full
    // precision.
    EXPECT_EQ(std::strtod(last[2].c_str(), nullptr), 1 / (0.1 + 0.2));
}

}  // namespace

// The table of copies keeping only the measured vectors, measured while the plots go on
// growing, is the table of the plots as they were: a sweep of two steps, with a run beside.
TEST(MeasurementTables, OfCopiesAreThoseOfThePlotsAsTheyWere) {
    const auto sweep = [](double gain) {
        PlotData data(
            "time", "time", false,
            {PlotVector{"v(in)", "voltage", {}, {}}, PlotVector{"v(out)", "voltage", {}, {}}});
        std::vector<double> rows;
        // No step count is passed along; time falling back from 0.199 to 0 is what sets the second
        // step apart.
        for (int step = 0; step < 2; ++step) {
            for (int i = 0; i < 200; ++i) {
                const double time = i * 1e-3;
                // The first vector differs between the steps and both depend on the gain, so the
                // two plots, built with gains 3 and 2, give different figures.
                rows.insert(rows.end(), {time, std::sin(gain * time * (step + 1)), gain * time});
            }
        }
        data.append(rows.data(), 400);
        return data;
    };
    PlotData data = sweep(3);
    PlotData before = sweep(2);
    PlotView view(data);
    view.setOverlays({{&before, "previous run"}});
    view.setCursorX(0.0123);
    view.setSecondCursorX(0.1456);
    // Taken before either plot grows, this text is the reference for the copies.
    const std::string expected = korvane::plotview::measurementTsv(measurementTable(data, view));

    korvane::plotview::MeasurementRequest request =
        korvane::plotview::measurementRequest(data, view);
    // There is one trace per vector; the two steps and the plot beside do not add traces of their
    // own.
    ASSERT_EQ(request.traces.size(), 2u);
    // Read before the erase below, which moves this trace to the front.
    const std::vector<std::size_t> kept{request.traces[1].vector};
    request.traces.erase(request.traces.begin());
    // The request goes on naming the vector by its index in the full plot, so the copy has to
    // answer to that same index although v(in) was not kept.
    const PlotData copy = data.copyKeeping(kept);
    const PlotData besideCopy = before.copyKeeping({*before.vectorNamed("v(out)")});
    // The request still points at the live plot beside; without this line the table would mix the
    // copy with a plot that has grown.
    request.overlays[0].data = &besideCopy;
    // Two points of three numbers each. Their times follow on from 0.199, so they lengthen the
    // second step and open no new one.
    const std::vector<double> more{0.2, 1, 1, 0.201, 1, 1};
    data.append(more.data(), 2);
    before.append(more.data(), 2);

    const std::string fromCopies =
        korvane::plotview::measurementTsv(measurementTable(copy, request));
    // Only the rows of v(out) were asked for: each line of theirs as before.
    std::string outRows;
    std::size_t at = 0;
    while (at < expected.size()) {
        // Relies on every line, the last included, ending in a newline. Without one, find returns
        // npos, adding 1 wraps to 0, and the loop would start over for ever.
        const std::size_t end = expected.find('\n', at) + 1;
        const std::string line = expected.substr(at, end - at);
        // Row names begin with the vector name, so this also drops the v(in) rows of other steps
        // and of the plot beside. The heading and the closing line stay.
        if (!line.starts_with("v(in)")) {
            outRows += line;
        }
        at = end;
    }
    EXPECT_EQ(fromCopies, outRows);
    // Equal texts could both lack the plot beside; this proves its second step is really in the
    // table.
    EXPECT_NE(fromCopies.find("v(out) \u00b7 previous run \u00b7 step 2"), std::string::npos)
        << fromCopies;
}

// A copy brought up to date takes the points appended since, and of another plot, or one
// with a vector added, is made anew: either way it holds what a new copy would.
TEST(MeasurementTables, CopiesBroughtUpToDateHoldWhatANewCopyWould) {
    // A row depends only on its index, so a call starting at 50 carries on exactly where one of 50
    // rows from 0 ended.
    const auto rowsFrom = [](int first, int count) {
        std::vector<double> rows;
        for (int i = first; i < first + count; ++i) {
            rows.insert(rows.end(), {i * 1e-3, std::sin(i * 0.1), std::cos(i * 0.1)});
        }
        return rows;
    };
    const auto plot = [] {
        return PlotData(
            "time", "time", false,
            {PlotVector{"v(in)", "voltage", {}, {}}, PlotVector{"v(out)", "voltage", {}, {}}});
    };
    // Point counts are checked first so that the loop stays in range for both plots. A failed
    // assertion leaves only this lambda, not the test.
    const auto same = [](const PlotData& a, const PlotData& b, std::size_t vector) {
        ASSERT_EQ(a.points(), b.points());
        ASSERT_EQ(a.steps(), b.steps());
        for (std::size_t p = 0; p < a.points(); ++p) {
            ASSERT_EQ(a.scaleAt(p), b.scaleAt(p)) << p;
            // Just the given vector is compared, since the copies were asked to keep no other.
            ASSERT_EQ(a.realAt(vector, p), b.realAt(vector, p)) << p;
        }
    };
    const std::vector<std::size_t> kept{1};
    PlotData data = plot();
    const std::vector<double> start = rowsFrom(0, 50);
    data.append(start.data(), 50);
    PlotData copy = data.copyKeeping(kept);
    // Grown, with a new step among the points appended.
    const std::vector<double> more = rowsFrom(50, 30);
    // Time starts again at 0 after 0.079, which opens the second step.
    const std::vector<double> again = rowsFrom(0, 20);
    data.append(more.data(), 30);
    data.append(again.data(), 20);
    // Called on the source, with the copy as the target: it goes from 50 points to 100 and has to
    // pick up the new step as well.
    data.updateCopy(copy, kept);
    same(copy, data.copyKeeping(kept), 1);
    EXPECT_EQ(copy.steps(), 2u);

    // Another plot, shorter: copied anew.
    PlotData other = plot();
    // Ten points from 0.007 to 0.016, fewer than the 100 the copy holds and with a different first
    // time, so adding to the old contents could not give the right result.
    const std::vector<double> few = rowsFrom(7, 10);
    other.append(few.data(), 10);
    other.updateCopy(copy, kept);
    same(copy, other.copyKeeping(kept), 1);
    // Would still be 0 if points of the earlier plot had been left in the copy.
    EXPECT_EQ(copy.scaleAt(0), 7e-3);
}
