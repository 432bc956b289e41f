// Measurements between two cursors: the rules on small hand-made traces where the right figure
// is known, the copied table reading back exactly, and every figure against what ngspice's own
// `meas` prints for the same rawfile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

constexpr std::optional<double> kNone;

// ---------------------------------------------------------------------------------------------
// The rules on hand-made traces

struct Trace {
    std::vector<double> x;
    std::vector<double> y;
    Samples samples() const { return {x, y}; }
};

Trace tabulate(std::vector<double> x, const std::function<double(double)>& f) {
    Trace t{std::move(x), {}};
    for (const double v : t.x) {
        t.y.push_back(f(v));
    }
    return t;
}

const Trace kRamp = tabulate({0, 1, 2, 3, 4}, [](double x) { return x; });

// Figures a case expects; a field left unset is not looked at, kNone expects no figure.
struct Expected {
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

struct SpanCase {
    const char* name;
    Trace trace;
    double from;
    double to;
    Expected expected;
};

void PrintTo(const SpanCase& c, std::ostream* os) {
    *os << c.name;
}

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
    ASSERT_TRUE(got);
    EXPECT_NEAR(*got, **expected, 1e-12 * std::max(1.0, std::abs(**expected)));
}

class MeasureSpanRules : public ::testing::TestWithParam<SpanCase> {};

TEST_P(MeasureSpanRules, GiveTheFiguresOfTheSpan) {
    const SpanCase& c = GetParam();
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

struct ValueCase {
    const char* name;
    double x;
    std::optional<double> value;
    bool interpolated;
};

class MeasureValueAt : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MeasureValueAt, ReadsTheSampleOrTheLineBetween) {
    const Trace trace = tabulate({0, 1, 2, 4}, square);
    const auto at = valueAt(trace.samples(), GetParam().x);
    ASSERT_EQ(at.has_value(), GetParam().value.has_value());
    if (at) {
        EXPECT_DOUBLE_EQ(at->value, *GetParam().value);
        EXPECT_EQ(at->interpolated, GetParam().interpolated);
    }
}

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
    for (int i = 0; i < 100; ++i) {
        near = std::nextafter(near, 2.0);
    }
    EXPECT_TRUE(almostEqualUlps(1.0, near, 100));
    EXPECT_FALSE(almostEqualUlps(1.0, std::nextafter(near, 2.0), 100));
    EXPECT_TRUE(almostEqualUlps(0.0, -0.0, 100));
    EXPECT_TRUE(almostEqualUlps(5e-324, -5e-324, 100));
    EXPECT_FALSE(almostEqualUlps(1.0, -1.0, 100));
    EXPECT_FALSE(almostEqualUlps(std::numeric_limits<double>::max(),
                                 -std::numeric_limits<double>::max(), 100));
}

TEST(MeasureCrossings, OnlyWithinTheSpan) {
    EXPECT_EQ(firstCrossing(kPulses.samples(), 0.5, true, 0, 7), 0.5);
    EXPECT_EQ(firstCrossing(kPulses.samples(), 0.5, true, 3, 7), 5.5);
    EXPECT_EQ(firstCrossing(kPulses.samples(), 0.5, true, 3, 5), std::nullopt);
    EXPECT_EQ(firstCrossing(kPulses.samples(), 2, true, 0, 7), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The table and its copied text

PlotData rampData(double gain, std::size_t points, double end) {
    PlotData data("time", "time", false, {PlotVector{"v(out)", "voltage", {}, {}}});
    std::vector<double> rows;
    for (std::size_t i = 0; i < points; ++i) {
        const double time = end * static_cast<double>(i) / static_cast<double>(points - 1);
        rows.insert(rows.end(), {time, gain * time * time});
    }
    data.append(rows.data(), points);
    return data;
}

TEST(MeasurementTables, OrderTheCursorsThemselves) {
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
    EXPECT_DOUBLE_EQ(a.rows[0].atA->value, 2 * (0.04 + 0.09) / 2);
    EXPECT_DOUBLE_EQ(*a.rows[0].deltaY, -*b.rows[0].deltaY);
    const auto figuresA = korvane::plotview::rowFigures(a.rows[0]);
    const auto figuresB = korvane::plotview::rowFigures(b.rows[0]);
    // From "min" on, the span's figures are the same either way round.
    for (std::size_t i = 3; i < figuresA.size(); ++i) {
        EXPECT_EQ(figuresA[i], figuresB[i]) << korvane::plotview::measurementColumns()[i + 1];
    }
    EXPECT_TRUE(a.rows[0].span.integral);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

TEST(MeasurementTsv, ReadsBackToTheSameDoubles) {
    MeasurementTable table;
    table.deltaX = 0.1 + 0.2;
    table.xUnit = "s";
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
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "trace\tat A\tat B\t\u0394y\tmin\tmax\tpk-pk\taverage\tRMS\tintegral\t"
              "rise 50 %\tfall 50 %\trise 10\u201390 %\tfall 10\u201390 %\tfrequency");
    const std::vector<std::string> fields = split(lines[1], '\t');
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[0], row.name);
    for (std::size_t i = 0; i < awkward.size(); ++i) {
        char* end = nullptr;
        const double back = std::strtod(fields[i + 1].c_str(), &end);
        EXPECT_EQ(*end, '\0') << fields[i + 1];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(awkward[i]))
            << fields[i + 1];
    }
    for (std::size_t i = awkward.size() + 1; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i], "\u2013");
    }
    const std::vector<std::string> last = split(lines[2], '\t');
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0], "\u0394x");
    EXPECT_EQ(std::strtod(last[1].c_str(), nullptr), 0.1 + 0.2);
    EXPECT_EQ(std::strtod(last[2].c_str(), nullptr), 1 / (0.1 + 0.2));
}

// ---------------------------------------------------------------------------------------------
// Against ngspice's `meas` on real rawfiles

// Runs ngspice in batch mode on `deck`, what it prints going to `log`; its exit status.
int runNgspice(const std::vector<std::string>& arguments, const fs::path& log) {
    std::vector<std::string> strings{"ngspice"};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    // Integrals and RMS printed with every digit.
    std::vector<std::string> env{"NGSPICE_MEAS_PRECISION=17"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string(*entry).starts_with("NGSPICE_MEAS_PRECISION=")) {
            env.emplace_back(*entry);
        }
    }
    std::vector<char*> envp;
    for (std::string& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "ngspice", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The `name = value` lines ngspice prints for its measurements, and what follows the value
// ("from= … to= …"); a failed measurement prints none.
struct Printed {
    double value = 0;
    std::map<std::string, double> extra;
};

std::map<std::string, Printed> printedMeasurements(const std::string& log) {
    std::map<std::string, Printed> found;
    static const std::regex line(R"(^(\w+)\s+=\s+(\S+)(.*)$)");
    static const std::regex extra(R"((\w+)=\s+(\S+))");
    for (const std::string& text : split(log, '\n')) {
        std::smatch m;
        if (std::regex_match(text, m, line)) {
            Printed p{std::strtod(m[2].str().c_str(), nullptr), {}};
            const std::string rest = m[3].str();
            for (auto it = std::sregex_iterator(rest.begin(), rest.end(), extra);
                 it != std::sregex_iterator(); ++it) {
                p.extra[(*it)[1].str()] = std::strtod((*it)[2].str().c_str(), nullptr);
            }
            found[m[1].str()] = p;
        }
    }
    return found;
}

std::string exact(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

struct Window {
    const char* from;  // as written in the deck, read by strtod as well
    const char* to;
};

struct DeckCase {
    const char* name;
    const char* circuit;  // elements and the analysis line
    const char* analysis;
    const char* vector;
    std::vector<Window> windows;
    bool crossings;  // rise and fall are compared
    bool integrals;  // RMS and INTEG are compared (ngspice does not integrate a falling sweep)
};

void PrintTo(const DeckCase& c, std::ostream* os) {
    *os << c.name;
}

// How far ngspice's printed figure may be from ours: 1e-9 of it, 1e-15 near zero; a figure it
// prints with only 7 significant digits ("%e") within those digits.
void expectClose(const char* what, const std::map<std::string, Printed>& printed,
                 const std::string& name, const std::optional<double>& ours, bool sevenDigits) {
    SCOPED_TRACE(std::string(what) + " (" + name + ")");
    const auto it = printed.find(name);
    ASSERT_NE(it, printed.end()) << "ngspice printed no " << name;
    ASSERT_TRUE(ours) << "ngspice: " << it->second.value;
    const double tolerance =
        sevenDigits ? 6e-7 * std::abs(*ours) + 1e-300 : std::max(1e-9 * std::abs(*ours), 1e-15);
    EXPECT_NEAR(it->second.value, *ours, tolerance);
}

// A figure that ngspice printed as the measurement of (trace − ours): zero within 1e-9 of
// ours, or 1e-15 near zero.
void expectResidual(const char* what, const std::map<std::string, Printed>& printed,
                    const std::string& name, double ours) {
    SCOPED_TRACE(std::string(what) + " (" + name + ")");
    const auto it = printed.find(name);
    ASSERT_NE(it, printed.end()) << "ngspice printed no " << name;
    EXPECT_LE(std::abs(it->second.value), std::max(1e-9 * std::abs(ours), 1e-15))
        << "ours " << exact(ours);
}

class MeasureAgainstNgspice : public ::testing::TestWithParam<DeckCase> {};

TEST_P(MeasureAgainstNgspice, FiguresAgreeWithItsMeas) {
    const DeckCase& c = GetParam();
    const TempFolder temp;
    const fs::path raw = temp.path() / "run.raw";
    writeFile(temp.path() / "run.cir",
              std::string(c.name) + "\n" + c.circuit + "\n.options filetype=binary\n.end\n");
    ASSERT_EQ(runNgspice({"-b", "-r", raw.string(), (temp.path() / "run.cir").string()},
                         temp.path() / "run.log"),
              0)
        << readFile(temp.path() / "run.log");

    // The plot as the window reads it.
    const korvane::rawfile::Plot plot = korvane::rawfile::Rawfile(raw.string()).plot(0);
    const std::size_t index = plot.find(c.vector);
    ASSERT_LT(index, plot.variables.size());
    PlotData data(plot.variables[0].name, plot.variables[0].type, false,
                  {PlotVector{c.vector, plot.variables[index].type, {}, {}}});
    std::atomic<std::uint64_t> read{0};
    korvane::plotview::readPlotData(raw.string(), plot, {0, index}, data, 1, read);
    ASSERT_GT(data.points(), 10u);
    const std::string scaleName = plot.variables[0].name;

    // Each window once plainly, its ends as ngspice reads them echoed by INTEG at every digit.
    const auto windowText = [](const Window& w) {
        return std::string(" FROM=") + w.from + " TO=" + w.to;
    };
    const std::string load = "measure\n.control\nload " + raw.string() + "\n";
    std::string plain = load;
    for (std::size_t k = 0; k < c.windows.size(); ++k) {
        const std::string w = windowText(c.windows[k]);
        const std::string n = "w" + std::to_string(k) + "_";
        const std::string meas = std::string("meas ") + c.analysis + " " + n;
        plain += meas + "min MIN " + c.vector + w + "\n";
        plain += meas + "max MAX " + c.vector + w + "\n";
        plain += meas + "pp PP " + c.vector + w + "\n";
        plain += meas + "avg AVG " + c.vector + w + "\n";
        if (c.integrals) {
            plain += meas + "rms RMS " + c.vector + w + "\n";
            plain += meas + "integ INTEG " + c.vector + w + "\n";
        }
    }
    writeFile(temp.path() / "plain.cir", plain + ".endc\n.end\n");
    runNgspice({"-b", (temp.path() / "plain.cir").string()}, temp.path() / "plain.log");
    const auto plainPrinted = printedMeasurements(readFile(temp.path() / "plain.log"));

    struct Ours {
        double from, to;
        bool fromOutside, toOutside;
        MeasurementRow row;
    };
    std::vector<Ours> ours;
    for (std::size_t k = 0; k < c.windows.size(); ++k) {
        double from = std::strtod(c.windows[k].from, nullptr);
        double to = std::strtod(c.windows[k].to, nullptr);
        // The ends as ngspice read them from the deck, which INTEG prints at every digit.
        const auto integ = plainPrinted.find("w" + std::to_string(k) + "_integ");
        if (c.integrals && integ != plainPrinted.end()) {
            from = integ->second.extra.at("from");
            to = integ->second.extra.at("to");
        }
        PlotView view(data);
        view.setCursorX(from);
        view.setSecondCursorX(to);
        const MeasurementTable table = measurementTable(data, view);
        ASSERT_EQ(table.rows.size(), 1u);
        // ngspice reads no value at a cursor past the samples.
        const auto outside = [&](const char* text) {
            const double x = std::strtod(text, nullptr);
            return x < data.scaleExtent().low || x > data.scaleExtent().high;
        };
        ours.push_back({*view.cursorX(), *view.secondCursorX(), outside(c.windows[k].from),
                        outside(c.windows[k].to), table.rows[0]});
    }

    // Then what ngspice measures of the trace less our figure, which it prints at full
    // precision where it prints the figure itself with 7 digits: minimum, maximum, average,
    // the trace at the cursors and the crossing times.
    std::string residual = load;
    std::size_t crossingsCompared = 0;
    std::vector<std::vector<std::string>> crossingChecks(c.windows.size());
    for (std::size_t k = 0; k < c.windows.size(); ++k) {
        const SpanFigures& f = ours[k].row.span;
        const std::string w = windowText(c.windows[k]);
        const std::string n = "w" + std::to_string(k) + "_";
        const std::string meas = std::string("meas ") + c.analysis + " " + n;
        const auto less = [&](const std::string& vector, const std::string& of, double value) {
            residual += "let " + vector + " = " + of + " - (" + exact(value) + ")\n";
        };
        if (f.minimum && f.maximum && f.average) {
            less(n + "lmin", c.vector, *f.minimum);
            less(n + "lmax", c.vector, *f.maximum);
            less(n + "lavg", c.vector, *f.average);
            residual += meas + "rmin MIN " + n + "lmin" + w + "\n";
            residual += meas + "rmax MAX " + n + "lmax" + w + "\n";
            residual += meas + "ravg AVG " + n + "lavg" + w + "\n";
        }
        less(n + "la", c.vector, ours[k].row.atA ? ours[k].row.atA->value : 0.0);
        less(n + "lb", c.vector, ours[k].row.atB ? ours[k].row.atB->value : 0.0);
        residual += meas + "ra FIND " + n + "la AT=" + c.windows[k].from + "\n";
        residual += meas + "rb FIND " + n + "lb AT=" + c.windows[k].to + "\n";
        if (!c.crossings || !f.minimum) {
            continue;
        }
        const double low = *f.minimum;
        const double high = *f.maximum;
        const double half = 0.5 * (low + high);
        const double l10 = low + 0.1 * (high - low);
        const double l90 = low + 0.9 * (high - low);
        // ngspice counts a crossing between the first two samples from FROM on as it should
        // not; such a crossing is left out.
        const auto& xs = data.scale();
        std::size_t first = 0;
        while (first < xs.size() && xs[first] < ours[k].from) {
            ++first;
        }
        const auto clear = [&](const std::optional<double>& t) {
            return t && first + 1 < xs.size() && *t > xs[first + 1];
        };
        const auto when = [&](const char* tag, const char* edge, double level,
                              const std::optional<double>& at) {
            if (!clear(at)) {
                return;
            }
            less(n + "l" + tag, scaleName, *at);
            const std::string condition =
                std::string(" WHEN ") + c.vector + "=" + exact(level) + " " + edge + "=1" + w;
            residual += meas + tag + condition + "\n";
            residual += meas + "r" + tag + " FIND " + n + "l" + tag + condition + "\n";
            crossingChecks[k].push_back(tag);
            ++crossingsCompared;
        };
        when("rise50", "RISE", half, f.rise50);
        when("fall50", "FALL", half, f.fall50);
        const std::string td = std::string(" TD=") + c.windows[k].from;
        const auto edge = [&](const char* tag, const char* dir, double start, double end,
                              const std::optional<double>& time) {
            const Samples samples{data.scale(), data.vectors()[0].real};
            const bool rising = std::string(dir) == "RISE";
            const auto begins = firstCrossing(samples, start, rising, ours[k].from, ours[k].to);
            // ngspice looks for the end from TD on, not from the start: where the window opens
            // half way up an edge it ends on that edge, before the start, and a negative time
            // is no rise time. Ours ends on the edge that starts in the window.
            const auto endFromA = firstCrossing(samples, end, rising, ours[k].from, ours[k].to);
            if (!time || !clear(begins) || !clear(endFromA) || *endFromA < *begins) {
                return;
            }
            residual += meas + tag + " TRIG " + c.vector + " VAL=" + exact(start) + " " + dir +
                        "=1" + td + " TARG " + c.vector + " VAL=" + exact(end) + " " + dir + "=1" +
                        td + "\n";
            crossingChecks[k].push_back(tag);
            ++crossingsCompared;
        };
        edge("tr", "RISE", l10, l90, f.riseTime);
        edge("tf", "FALL", l90, l10, f.fallTime);
    }
    writeFile(temp.path() / "residual.cir", residual + ".endc\n.end\n");
    runNgspice({"-b", (temp.path() / "residual.cir").string()}, temp.path() / "residual.log");
    const auto printed = printedMeasurements(readFile(temp.path() / "residual.log"));

    for (std::size_t k = 0; k < c.windows.size(); ++k) {
        SCOPED_TRACE(std::string("window ") + c.windows[k].from + " to " + c.windows[k].to);
        const SpanFigures& f = ours[k].row.span;
        const std::string n = "w" + std::to_string(k) + "_";
        expectClose("minimum", plainPrinted, n + "min", f.minimum, true);
        expectClose("maximum", plainPrinted, n + "max", f.maximum, true);
        expectClose("peak to peak", plainPrinted, n + "pp", f.peakToPeak, true);
        expectClose("average", plainPrinted, n + "avg", f.average, true);
        if (c.integrals) {
            expectClose("RMS", plainPrinted, n + "rms", f.rms, false);
            expectClose("integral", plainPrinted, n + "integ", f.integral, false);
        }
        expectResidual("minimum", printed, n + "rmin", f.minimum.value_or(0));
        expectResidual("maximum", printed, n + "rmax", f.maximum.value_or(0));
        expectResidual("average", printed, n + "ravg", f.average.value_or(0));
        for (const auto& [tag, at, outside] :
             {std::tuple{"ra", ours[k].row.atA, ours[k].fromOutside},
              std::tuple{"rb", ours[k].row.atB, ours[k].toOutside}}) {
            if (outside) {
                EXPECT_EQ(printed.count(n + tag), 0u) << tag << " outside the samples";
            } else {
                ASSERT_TRUE(at) << tag;
                expectResidual(tag, printed, n + tag, at->value);
            }
        }
        for (const std::string& tag : crossingChecks[k]) {
            if (tag == "tr" || tag == "tf") {
                expectClose(tag.c_str(), printed, n + tag, tag == "tr" ? f.riseTime : f.fallTime,
                            true);
            } else {
                const auto& at = tag == "rise50" ? f.rise50 : f.fall50;
                expectClose(tag.c_str(), printed, n + tag, at, true);
                expectResidual(tag.c_str(), printed, n + "r" + tag, *at);
            }
        }
    }
    if (c.crossings) {
        EXPECT_GE(crossingsCompared, c.windows.size()) << "too few crossings compared";
    }
}

// Windows on samples and between them, and ending at the last sample.
const std::vector<Window> kTransientWindows{{"1e-3", "3e-3"},     {"0.37e-3", "2.91e-3"},
                                            {"1.234e-3", "5e-3"}, {"0.05e-3", "4.5e-3"},
                                            {"2.5e-3", "2.9e-3"}, {"0", "5e-3"}};

INSTANTIATE_TEST_SUITE_P(
    Decks, MeasureAgainstNgspice,
    ::testing::Values(
        DeckCase{"SineThroughRc", "V1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 100n\n.tran 10u 5m",
                 "tran", "v(out)", kTransientWindows, true, true},
        DeckCase{"PulsesThroughRc",
                 "V1 in 0 PULSE(0 1 0.1m 20u 20u 0.4m 1m)\nR1 in out 1k\nC1 out 0 47n\n"
                 ".tran 5u 5m",
                 "tran", "v(out)", kTransientWindows, true, true},
        DeckCase{"HalfWaveRectifier",
                 "V1 in 0 SIN(0 5 1k)\nD1 in out dmod\nR1 out 0 1k\nC1 out 0 1u\n"
                 ".model dmod D\n.tran 10u 5m",
                 "tran", "v(out)", kTransientWindows, true, true},
        DeckCase{"RisingDcSweep",
                 "V1 in 0 0\nR1 in a 1k\nD1 a 0 dmod\n.model dmod D\n.dc V1 -1 5 0.05",
                 "dc",
                 "v(a)",
                 {{"0.37", "2.91"}, {"-1", "5"}, {"1.234", "4.321"}, {"0", "3"}},
                 false,
                 true},
        DeckCase{"FallingDcSweep",
                 "V1 in 0 0\nR1 in a 1k\nD1 a 0 dmod\n.model dmod D\n.dc V1 5 -1 -0.05",
                 "dc",
                 "v(a)",
                 {{"0.37", "2.91"}, {"-1", "5"}, {"1.234", "4.321"}},
                 false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
