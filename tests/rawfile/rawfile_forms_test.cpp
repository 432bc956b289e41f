// The reader on hand-made rawfiles in the forms ngspice, Xyce and LTspice write, whole and cut
// short, and on what it must refuse.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "rawfile/rawfile_reader.h"
#include "support/fixture_bytes.h"
#include "support/other_simulator_rawfiles.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using korvane::rawfile::Plot;
using korvane::rawfile::Rawfile;
using korvane::rawfile::RawfileError;
using korvane::testing::doubles;
using korvane::testing::floats;
using korvane::testing::TempFolder;
using korvane::testing::utf16;
using korvane::testing::writeBytes;

// What expectPlots holds one plot of a file against. The header's count and the points the data
// really holds stand apart because they may differ: the case Utf16WithByteOrderMark declares 2
// points and carries the bytes of one.
struct ExpectedPlot {
    std::string plotName;
    std::vector<std::string> names;
    std::uint64_t declared;
    std::uint64_t complete;
    bool complex;
    // Every variable of every complete point, (re, im) for complex values.
    std::vector<double> values;
};

// One whole file as bytes and the plots it must give, in file order. Since the bytes are the
// entire input, a case also fixes where the data starts: right after the line end behind
// "Binary:", so one byte more or less there would shift every value.
struct FormCase {
    // Becomes the last part of the test's name, so it must be unique within its suite and made of
    // letters, digits and underscores only, as GoogleTest demands.
    const char* name;
    std::string bytes;
    std::vector<ExpectedPlot> plots;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failure would show the struct as a dump of raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

// Asks for the variables in their own order and joins the blocks into one flat list, point after
// point. For 2 complex points of 2 variables that is 2 * 2 * 2 = 8 doubles, the real part before
// the imaginary one.
std::vector<double> allValues(Rawfile& file, const Plot& plot) {
    std::vector<std::size_t> every;
    for (std::size_t v = 0; v < plot.variables.size(); ++v) {
        every.push_back(v);
    }
    std::vector<double> values;
    // The callback may run several times for one plot, each time with the next points, so it
    // appends and never assigns. Its second argument counts points, not doubles, hence the
    // multiplication by variables and width.
    file.read(plot, every, [&](const double* block, std::size_t points) {
        values.insert(values.end(), block, block + points * every.size() * plot.valueWidth());
    });
    return values;
}

std::vector<std::string> names(const Plot& plot) {
    std::vector<std::string> result;
    for (const auto& variable : plot.variables) {
        result.push_back(variable.name);
    }
    return result;
}

// Needs a void return type because ASSERT_EQ leaves the function by a plain return. That ends only
// this helper: a caller goes on with its own checks after a wrong number of plots.
void expectPlots(Rawfile& file, const std::vector<ExpectedPlot>& expected) {
    // All plots are listed before the first value is read, so reading plot 1 here has to work
    // after the reader has already been past plot 2.
    const std::vector<Plot> plots = file.plots();
    // Guards the loop below, which uses the same index for both lists.
    ASSERT_EQ(plots.size(), expected.size());
    for (std::size_t i = 0; i < plots.size(); ++i) {
        // Traces count plots from 1, as the reader's messages do, while Plot::index counts from 0.
        SCOPED_TRACE("plot " + std::to_string(i + 1));
        EXPECT_EQ(plots[i].index, i);
        EXPECT_EQ(plots[i].plotName, expected[i].plotName);
        EXPECT_EQ(names(plots[i]), expected[i].names);
        EXPECT_EQ(plots[i].declaredPoints, expected[i].declared);
        EXPECT_EQ(plots[i].completePoints, expected[i].complete);
        EXPECT_EQ(plots[i].complex, expected[i].complex);
        // Compares doubles exactly, so expected literals must be the very values the reader
        // yields. Two limits follow from ==: -0.0 equals 0.0, so the sign of a zero is not
        // checked, and a NaN would never match.
        EXPECT_EQ(allValues(file, plots[i]), expected[i].values);
    }
}

// Both tests below run for every FormCase, so a new form added to the list is checked for whole
// reads and for split reads alike.
class RawfileFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(RawfileFormTest, ListsEveryPlotAndReadsEveryValue) {
    // Declared before the Rawfile and so destroyed after it: the folder outlives the reader that
    // has a file in it open.
    TempFolder temp;
    const fs::path path = temp.path() / "file.raw";
    writeBytes(path, GetParam().bytes);
    Rawfile file(path.string());
    expectPlots(file, GetParam().plots);
}

// Any two ranges that meet read what one whole read does; an ASCII plot is read from its
// first point only.
TEST_P(RawfileFormTest, TwoRangesReadWhatOneWholeReadDoes) {
    TempFolder temp;
    const fs::path path = temp.path() / "file.raw";
    writeBytes(path, GetParam().bytes);
    Rawfile file(path.string());
    for (const Plot& plot : file.plots()) {
        SCOPED_TRACE("plot " + std::to_string(plot.index + 1));
        const std::vector<double> whole = allValues(file, plot);
        std::vector<std::size_t> every;
        for (std::size_t v = 0; v < plot.variables.size(); ++v) {
            every.push_back(v);
        }
        // Reads the points from first up to but not including last, and appends them. Two calls
        // with the same vector therefore give the joined result that is compared with the whole
        // read.
        const auto range = [&](std::uint64_t first, std::uint64_t last,
                               std::vector<double>& values) {
            file.read(plot, every, first, last, [&](const double* block, std::size_t points) {
                values.insert(values.end(), block,
                              block + points * every.size() * plot.valueWidth());
            });
        };
        // Runs to completePoints inclusive, so that empty ranges are tried at both ends. With 2
        // points the pairs are 0-0 and 0-2, then 0-1 and 1-2, then 0-2 and 2-2.
        for (std::uint64_t split = 0; split <= plot.completePoints; ++split) {
            SCOPED_TRACE("split at " + std::to_string(split));
            std::vector<double> values;
            range(0, split, values);
            const bool ascii = plot.form == korvane::rawfile::DataForm::Ascii;
            // Only a start strictly inside the plot is refused for ASCII. Split 0 starts the
            // second range at the first point, and a split at the end leaves it empty, so both
            // fall through to the comparison. An ASCII plot of one point has no inner split and
            // never gets here.
            if (ascii && split > 0 && split < plot.completePoints) {
                // A wrong request by the caller is std::invalid_argument, not the RawfileError
                // used for a bad file. The loop must then skip the comparison, because values
                // holds the first range only.
                EXPECT_THROW(range(split, plot.completePoints, values), std::invalid_argument);
                continue;
            }
            range(split, plot.completePoints, values);
            EXPECT_EQ(values, whole);
        }
    }
}

// A header alone, up to and including the line end after "Binary:". It declares one real point of
// two variables, so a user appends exactly two doubles to make a whole plot, and can put further
// plots or junk straight behind them.
const std::string kOperatingPoint =
    "Title: two plots\nDate: Wed Dec 16 01:58:03  2026\nPlotname: Operating Point\n"
    "Flags: real\nNo. Variables: 2\nNo. Points: 1       \nVariables:\n\t0\tv(a)\tvoltage\n"
    "\t1\ti(v1)\tcurrent\nBinary:\n";

// Values stored as floats, such as 1.5 and -2.25, are exact in binary, so they equal the double
// literals after widening; 0.1 would not, and appears only where the flag makes all values
// doubles. 6.951594538792516e-310 is below the smallest normal double and must survive, not become
// zero. In LtspiceFastaccess the stored runs {0, 1e-6}, {1, 2}, {3, 4} must come out by point: 0,
// 1, 3 and then 1e-6, 2, 4.
INSTANTIATE_TEST_SUITE_P(
    Forms, RawfileFormTest,
    ::testing::Values(
        // ngspice: several plots one after another, the count padded with blanks.
        FormCase{"NgspiceBinaryPlotsBackToBack",
                 kOperatingPoint + doubles({1.5, -2e-3}) +
                     "Title: two plots\nDate: d\nPlotname: Transient Analysis\nFlags: real\n"
                     "No. Variables: 2\nNo. Points: 2       \nVariables:\n\t0\ttime\ttime\n"
                     "\t1\tv(a)\tvoltage\nBinary:\n" +
                     doubles({0, 0.25, 1e-9, -0.5}),
                 {{"Operating Point", {"v(a)", "i(v1)"}, 1, 1, false, {1.5, -2e-3}},
                  {"Transient Analysis", {"time", "v(a)"}, 2, 2, false, {0, 0.25, 1e-9, -0.5}}}},
        FormCase{"NgspiceAsciiComplexWithGridField",
                 "Title: ac\nDate: d\nCommand: ngspice-44.2, Build \nPlotname: AC Analysis\n"
                 "Flags: complex\nNo. Variables: 2\nNo. Points: 2      \nVariables:\n"
                 "\t0\tfrequency\tfrequency\tgrid=3\n\t1\tv(out)\tvoltage\nValues:\n"
                 "0\t\t1.000000000000000e+01,0.000000000000000e+00\n"
                 "\t9.999605231408795e-01,-6.282937266758386e-03\n"
                 "1\t\t1.258925411794167e+01,6.951594538792516e-310\n"
                 "\t9.999374348393341e-01,-7.909566755942099e-03\n",
                 {{"AC Analysis",
                   {"frequency", "v(out)"},
                   2,
                   2,
                   true,
                   {10, 0, 9.999605231408795e-01, -6.282937266758386e-03, 1.258925411794167e+01,
                    6.951594538792516e-310, 9.999374348393341e-01, -7.909566755942099e-03}}}},
        // Beyond a double's range: infinity and zero, whatever the locale's decimal mark.
        FormCase{"AsciiValuesBeyondADouble",
                 "Title: t\nDate: d\nPlotname: Transient Analysis\nFlags: real\n"
                 "No. Variables: 2\nNo. Points: 2\nVariables:\n\t0\ttime\ttime\n"
                 "\t1\tv(a)\tvoltage\nValues:\n0\t0.000e+00\n\t1.5e400\n"
                 "1\t1.0e-3\n\t-2.5e-400\n",
                 {{"Transient Analysis",
                   {"time", "v(a)"},
                   2,
                   2,
                   false,
                   {0, std::numeric_limits<double>::infinity(), 1e-3, -0.0}}}},
        FormCase{"NgspiceAsciiEmptyNameAndDims",
                 "Title: dc\nDate: d\nPlotname: DC transfer characteristic\nFlags: real\n"
                 "No. Variables: 3\nNo. Points: 2\nVariables:\n\t0\tv-sweep\tvoltage\n"
                 "\t1\t\tvoltage\n\t2\ti(x)\tcurrent dims=0\nValues:\n"
                 " 0\t0.000000000000000e+00\n\t1.5e+00\n\t-2.5e-03\n"
                 " 1\t1.000000000000000e-02\n\t1.75e+00\n\t-3.5e-03\n",
                 {{"DC transfer characteristic",
                   {"v-sweep", "", "i(x)"},
                   2,
                   2,
                   false,
                   {0, 1.5, -2.5e-3, 1e-2, 1.75, -3.5e-3}}}},
        // Noise: the scale's extra field after a blank; the second plot has another scale.
        FormCase{"NgspiceNoiseTwoPlots",
                 "Title: n\nDate: d\nPlotname: Noise Spectral Density Curves\nFlags: real\n"
                 "No. Variables: 2\nNo. Points: 2\nVariables:\n\t0\tfrequency\tfrequency grid=3\n"
                 "\t1\tonoise_spectrum\tvoltage-density\nBinary:\n" +
                     doubles({10, 1e-8, 100, 2e-8}) +
                     "Title: n\nDate: d\nPlotname: Integrated Noise\nFlags: real\n"
                     "No. Variables: 2\nNo. Points: 1\nVariables:\n\t0\tv(onoise_total)\tvoltage\n"
                     "\t1\ti(inoise_total)\tcurrent\nBinary:\n" +
                     doubles({2e-4, 3e-10}),
                 {{"Noise Spectral Density Curves",
                   {"frequency", "onoise_spectrum"},
                   2,
                   2,
                   false,
                   {10, 1e-8, 100, 2e-8}},
                  {"Integrated Noise",
                   {"v(onoise_total)", "i(inoise_total)"},
                   1,
                   1,
                   false,
                   {2e-4, 3e-10}}}},
        // Xyce: the next plot's Plotname: right after the last data byte, no Title: or Date:.
        FormCase{"XyceBinaryComplexPlotnameRightAfterData",
                 "Title: x\nDate: d\nPlotname: AC Analysis\nFlags: complex\nNo. Variables: 2\n"
                 "No. Points: 2                 \nVariables:\n\t0\tFREQUENCY\tfrequency\n"
                 "\t1\tV(1)\tvoltage\nBinary:\n" +
                     doubles({100, 0, 1, 2, 200, 0, 3, 4}) +
                     "Plotname: AC Analysis\nFlags: complex\nNo. Variables: 2\n"
                     "No. Points: 1                 \nVersion: (D)Release 6.0\nVariables:\n"
                     "\t0\tFREQUENCY\tfrequency\n\t1\tV(1)\tvoltage\nBinary:\n" +
                     doubles({300, 0, 5, 6}),
                 {{"AC Analysis", {"FREQUENCY", "V(1)"}, 2, 2, true, {100, 0, 1, 2, 200, 0, 3, 4}},
                  {"AC Analysis", {"FREQUENCY", "V(1)"}, 1, 1, true, {300, 0, 5, 6}}}},
        FormCase{"XyceAsciiBlankAfterCommaAndPlotsWithoutTitle",
                 "Title: * Noise simulation for Xyce.  \nDate: d\n"
                 "Plotname: Step Analysis: Step 1 of 2  DC operating point\nFlags: real\n"
                 "No. Variables: 2\nNo. Points: 1                 \nVariables:\n"
                 "\t0\tfrequency\tfrequency\n\t1\tBASE\tvoltage\nValues:\n"
                 "0\t0.00000000e+00\n\t7.00000000e-01\n\n"
                 "Plotname: Step Analysis: Step 1 of 2  Noise Analysis\nFlags: complex\n"
                 "No. Variables: 2\nNo. Points: 1                 \nVariables:\n"
                 "\t0\tfrequency\tfrequency\n\t1\tBASE\tvoltage\nValues:\n"
                 "0\t1.00000000e+03, 0.00000000e+00\n\t2.50000000e-01, -0.00000000e+00\n\n",
                 {{"Step Analysis: Step 1 of 2  DC operating point",
                   {"frequency", "BASE"},
                   1,
                   1,
                   false,
                   {0, 0.7}},
                  {"Step Analysis: Step 1 of 2  Noise Analysis",
                   {"frequency", "BASE"},
                   1,
                   1,
                   true,
                   {1000, 0, 0.25, -0.0}}}},
        // LTspice: UTF-16 header, the scale a double and the rest floats; the sign of a time
        // value marks nothing.
        FormCase{"LtspiceUtf16BinaryFloats",
                 korvane::testing::ltspiceTransientRawfile(),
                 {{"Transient Analysis",
                   {"time", "V(n001)", "I(L1)"},
                   2,
                   2,
                   false,
                   {0, 1.5, -2.25, 1e-3, 3.5, 4.75}}}},
        FormCase{"LtspiceAsciiCrLf",
                 "Title: C:\\sim\\ac.net\r\nDate: d\r\nPlotname: AC Analysis\r\n"
                 "Flags: complex forward log\r\nNo. Variables: 2\r\nNo. Points:            1\r\n"
                 "Offset:    0.0000000000000000e+00\r\n"
                 "Command: Linear Technology Corporation LTspice\r\nVariables:\r\n"
                 "\t0\tfrequency\tfrequency\r\n\t1\tV(out)\tvoltage\r\nValues:\r\n"
                 "0\t\t1.000000000000000e+00,0.000000000000000e+00\r\n"
                 "\t9.999605231408795e-01,-6.282937266758386e-03\r\n",
                 {{"AC Analysis",
                   {"frequency", "V(out)"},
                   1,
                   1,
                   true,
                   {1, 0, 9.999605231408795e-01, -6.282937266758386e-03}}}},
        FormCase{
            "Utf16WithByteOrderMark",
            "\xFF\xFE" + utf16(korvane::testing::kLtspiceTransientHeader) + doubles({0}) +
                floats({1.5F, -2.25F}),
            {{"Transient Analysis", {"time", "V(n001)", "I(L1)"}, 2, 1, false, {0, 1.5, -2.25}}}},
        // Variable by variable: all times, then all values of the next variable, ...
        FormCase{"LtspiceFastaccess",
                 utf16("Title: t\nDate: d\nPlotname: Transient Analysis\n"
                       "Flags: real forward fastaccess\nNo. Variables: 3\nNo. Points:           2\n"
                       "Variables:\n\t0\ttime\ttime\n\t1\tV(out)\tvoltage\n"
                       "\t2\tI(R1)\tdevice_current\nBinary:\n") +
                     doubles({0, 1e-6}) + floats({1, 2}) + floats({3, 4}),
                 {{"Transient Analysis",
                   {"time", "V(out)", "I(R1)"},
                   2,
                   2,
                   false,
                   {0, 1, 3, 1e-6, 2, 4}}}},
        FormCase{"LtspiceDoubleFlag",
                 utf16("Title: t\nDate: d\nPlotname: Transient Analysis\n"
                       "Flags: real forward double\nNo. Variables: 2\nNo. Points: 2\n"
                       "Variables:\n\t0\ttime\ttime\n\t1\tV(out)\tvoltage\nBinary:\n") +
                     doubles({0, 0.1, 1e-6, 0.2}),
                 {{"Transient Analysis", {"time", "V(out)"}, 2, 2, false, {0, 0.1, 1e-6, 0.2}}}},
        // Header lines in another order, unknown ones among them, blanks between fields.
        FormCase{"HeaderLinesInAnyOrder",
                 "Plotname: P\nBackannotation: u\nNo. Points: 1\nflags: REAL\nOption: x\n"
                 "No. Variables: 2\nTitle: late\nVariables:\n 0 time time\n 1  v(x)  voltage\n"
                 "Binary:\n" +
                     doubles({5, 6}),
                 {{"P", {"time", "v(x)"}, 1, 1, false, {5, 6}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Files cut short: a simulator killed, or still writing before its point count is final.
struct ShortCase {
    // Follows the same naming rules as the name of a FormCase, as it too ends up in the test's
    // name.
    const char* name;
    std::string bytes;
    // The count as the header gives it. 0 is what a simulator leaves there while it is still
    // writing, and the reader then has to find the number of points from the data.
    std::uint64_t declared;
    // Points of which every variable is there in full. A started point does not count, however
    // many of its values can be read.
    std::uint64_t complete;
    // The two wordings depend on the declared count: "2 of 3 points" where there is one, and a
    // note that the count is not final where it is 0.
    const char* pointsText;
    std::vector<double> values;  // of every variable
    // The first variable at the last complete point. A scale value that belongs to a torn point
    // must not show up: AsciiKilledBetweenValues has 2.0e-03 in the file for its third point, yet
    // 1e-3 is expected.
    double lastScale;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << c.name;
}

class RawfileCutShortTest : public ::testing::TestWithParam<ShortCase> {};

// A file cut short is no error: plots() must not throw, and the points before the cut stay
// readable.
TEST_P(RawfileCutShortTest, GivesTheCompletePointsAndSaysHowMany) {
    const ShortCase& c = GetParam();
    TempFolder temp;
    const fs::path path = temp.path() / "file.raw";
    writeBytes(path, c.bytes);
    Rawfile file(path.string());
    const std::vector<Plot> plots = file.plots();
    // Must be fatal, as every check below uses plots[0].
    ASSERT_EQ(plots.size(), 1U);
    EXPECT_EQ(plots[0].declaredPoints, c.declared);
    EXPECT_EQ(plots[0].completePoints, c.complete);
    // Also true with a declared count of 0, where more points are complete than declared, so it
    // cannot rest on complete being below declared alone.
    EXPECT_TRUE(plots[0].cutShort());
    EXPECT_EQ(plots[0].pointsText(), c.pointsText);
    EXPECT_EQ(allValues(file, plots[0]), c.values);
    EXPECT_EQ(file.lastScaleValue(), c.lastScale);
}

// Two variables, so a binary point with real flags takes 2 * 8 = 16 bytes, the figure behind the
// byte counts in the cases. The points text goes in as given, which lets a case keep the blanks of
// a padded count; end is the line that opens the data, "Binary:" or "Values:".
std::string transientHeader(const char* points, const char* end, const char* flags = "real") {
    // The first piece must be a std::string: adding two plain character pointers would not
    // compile.
    return std::string("Title: t\nDate: d\nPlotname: Transient Analysis\nFlags: ") + flags +
           "\nNo. Variables: 2\nNo. Points: " + points +
           "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\n" + end + "\n";
}

// BinaryKilled keeps 36 of 40 bytes: two points of 16 and 4 bytes of a third. BinaryStillWriting
// has 56 bytes: three points and the scale of a fourth. In the fastaccess case the declared 3
// tells where each variable's run begins: 3 doubles of time fill 24 bytes, then come the floats,
// of which only 2 exist. Point 3 has a time but no second value, so 2 points are complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawfileCutShortTest,
    ::testing::Values(
        ShortCase{
            "BinaryKilled",
            transientHeader("3       ", "Binary:") + doubles({0, 1, 1e-3, 2, 2e-3}).substr(0, 36),
            3,
            2,
            "holds 2 of 3 points",
            {0, 1, 1e-3, 2},
            1e-3},
        ShortCase{"BinaryStillWriting",
                  transientHeader("0       ", "Binary:") + doubles({0, 1, 1e-3, 2, 2e-3, 3}) +
                      doubles({3e-3}),
                  0,
                  3,
                  "holds 3 points, its point count not final yet",
                  {0, 1, 1e-3, 2, 2e-3, 3},
                  2e-3},
        ShortCase{"AsciiKilledInsideANumber",
                  transientHeader("3", "Values:") + "0\t0.0e+00\n\t1.0e+00\n1\t1.0e-03\n\t2.5",
                  3,
                  1,
                  "holds 1 of 3 points",
                  {0, 1},
                  0},
        ShortCase{"AsciiKilledBetweenValues",
                  transientHeader("3", "Values:") +
                      "0\t0.0e+00\n\t1.0e+00\n1\t1.0e-03\n\t2.0e+00\n2\t2.0e-03\n",
                  3,
                  2,
                  "holds 2 of 3 points",
                  {0, 1, 1e-3, 2},
                  1e-3},
        // Without a final count the last value may still grow: it counts once a blank follows.
        ShortCase{"AsciiStillWriting",
                  transientHeader("0       ", "Values:") +
                      "0\t0.0e+00\n\t1.0e+00\n1\t1.0e-03\n\t2.0e+00\n2\t2.0e-03\n\t3.0",
                  0,
                  2,
                  "holds 2 points, its point count not final yet",
                  {0, 1, 1e-3, 2},
                  1e-3},
        ShortCase{"FastaccessKilledInTheLastVariable",
                  utf16(transientHeader("3", "Binary:", "real forward fastaccess")) +
                      doubles({0, 1e-3, 2e-3}) + floats({1, 2}),
                  3,
                  2,
                  "holds 2 of 3 points",
                  {0, 1, 1e-3, 2},
                  1e-3}),
    [](const auto& info) { return std::string(info.param.name); });

// A plot still without points, its header followed directly by the next plot.
TEST(RawfileCutShort, EmptyPlotBeforeAnother) {
    TempFolder temp;
    const fs::path path = temp.path() / "file.raw";
    // The count of 0 gives no hint where the plot ends, and the header text behind it is long
    // enough to fill several points of 16 bytes. The reader has to recognise the next header at
    // the very first data byte.
    writeBytes(path, transientHeader("0", "Binary:") + kOperatingPoint + doubles({1.5, 2.5}));
    Rawfile file(path.string());
    expectPlots(file, {{"Transient Analysis", {"time", "v(a)"}, 0, 0, false, {}},
                       {"Operating Point", {"v(a)", "i(v1)"}, 1, 1, false, {1.5, 2.5}}});
    // The value comes from the last plot, whose first variable is v(a) = 1.5. The empty plot
    // before it has no scale value to offer.
    EXPECT_EQ(file.lastScaleValue(), 1.5);
}

// A run cut off before its point count was filled in, after which the simulator began the
// next plot right behind the last point, without a line end: its header stops at
// "Variables:" (it was cut off too), or it goes on to its data.
struct CutOffRunCase {
    // Follows the naming rules of the other case structs.
    const char* name;
    std::string bytes;
    // Points before the next header begins. The declared count is 0 in all these cases, so this
    // number can come from the data alone.
    std::uint64_t complete;
    std::vector<double> values;
    // Chooses between two outcomes of a walk: true if the second plot must be found and readable,
    // false if the walk must throw after handing on the first.
    bool nextPlotWhole;
};

void PrintTo(const CutOffRunCase& c, std::ostream* os) {
    *os << c.name;
}

class RawfileCutOffRunTest : public ::testing::TestWithParam<CutOffRunCase> {};

// The first plot must be usable whatever state the second header is in, so its checks come first
// and the walk over the whole file follows.
TEST_P(RawfileCutOffRunTest, PlotEndsWhereTheNextHeaderBegins) {
    const CutOffRunCase& c = GetParam();
    TempFolder temp;
    const fs::path path = temp.path() / "file.raw";
    writeBytes(path, c.bytes);
    Rawfile file(path.string());
    // Must succeed even where the next header is broken. Asking for plot 0 may not fail on damage
    // that lies behind it, while the full walk further down does.
    const Plot first = file.plot(0);
    EXPECT_EQ(first.declaredPoints, 0U);
    EXPECT_EQ(first.completePoints, c.complete);
    // The wording keeps its plural for a single point, so the case with complete = 1 expects
    // "holds 1 points".
    EXPECT_EQ(first.pointsText(),
              "holds " + std::to_string(c.complete) + " points, its point count not final yet");
    EXPECT_EQ(allValues(file, first), c.values);
    std::vector<Plot> found;
    // Collects into a vector outside the lambda, so the plots handed on before an exception are
    // still there to be counted after it.
    auto walk = [&] {
        file.walk([&found](const Plot& plot) {
            found.push_back(plot);
            return true;
        });
    };
    if (c.nextPlotWhole) {
        walk();
        // Fatal, since found[1] is used next.
        ASSERT_EQ(found.size(), 2U);
        EXPECT_EQ(found[1].plotName, "Operating Point");
        // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
        // separator between macro arguments.
        EXPECT_EQ(allValues(file, found[1]), (std::vector<double>{1.5, 2.5}));
    } else {
        EXPECT_THROW(walk(), RawfileError);
        // Exactly the first plot was handed on: the cut header neither hides it nor appears as a
        // second, half-filled one.
        EXPECT_EQ(found.size(), 1U);
    }
}

// Promises two variables and stops before listing the first. It starts without a line end of its
// own, so it can sit directly behind the last data byte.
const std::string kCutOffHeader =
    "Title: t\nDate: d\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\n"
    "No. Points: 0       \nVariables:\n";

// The cut header is over 100 bytes long, room for six more points of 16 bytes: counting by file
// size would report 9 points instead of 3 in BinaryThenCutHeader. The opposite case is "Date: d",
// 7 bytes and so less than one point, which could pass for a torn point but must still make the
// walk throw. BinaryThenWholePlot shows that a header which is complete lets the walk go on.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawfileCutOffRunTest,
    ::testing::Values(
        CutOffRunCase{"BinaryThenCutHeader",
                      transientHeader("0       ", "Binary:") + doubles({0, 1, 1e-3, 2, 2e-3, 3}) +
                          kCutOffHeader,
                      3,
                      {0, 1, 1e-3, 2, 2e-3, 3},
                      false},
        // The next header is shorter than a point: it is still no point.
        CutOffRunCase{"BinaryThenShortHeaderLine",
                      transientHeader("0       ", "Binary:") + doubles({0, 1}) + "Date: d",
                      1,
                      {0, 1},
                      false},
        CutOffRunCase{"BinaryThenWholePlot",
                      transientHeader("0       ", "Binary:") + doubles({0, 1, 1e-3, 2}) +
                          kOperatingPoint + doubles({1.5, 2.5}),
                      2,
                      {0, 1, 1e-3, 2},
                      true},
        CutOffRunCase{"AsciiThenCutHeader",
                      transientHeader("0       ", "Values:") +
                          "0\t0.0e+00\n\t1.0e+00\n1\t1.0e-03\n\t2.0e+00\n" + kCutOffHeader,
                      2,
                      {0, 1, 1e-3, 2},
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the reader must reject, with the number of good plots before the fault and a piece of the
// message.
struct RefusalCase {
    const char* name;
    std::string bytes;
    std::size_t plotsBefore;  // handed on before the refusal
    // Only a part of the message, searched for anywhere in it, so the text around it may change
    // without breaking the case.
    const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RawfileRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RawfileRefusalTest, SaysWhyAndHandsOnNothingWrong) {
    const RefusalCase& c = GetParam();
    TempFolder temp;
    // The blank in the name shows that the path appears in the message unchanged.
    const fs::path path = temp.path() / "bad name.raw";
    writeBytes(path, c.bytes);
    // Stands outside the try block: opening such a file must succeed, and the refusal has to come
    // from the walk. An exception here would fail the test.
    Rawfile file(path.string());
    std::size_t found = 0;
    try {
        file.walk([&found](const Plot&) {
            ++found;
            return true;
        });
        // Reached only if the walk returns normally. An exception of another type is not caught
        // below and fails the test as well.
        ADD_FAILURE() << "no refusal";
    } catch (const RawfileError& error) {
        const std::string text = error.what();
        // The message has to begin its explanation with the file's path and a colon, so that a
        // user with many files knows which one is meant.
        EXPECT_NE(text.find(path.string() + ": "), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
    // Checked after the try block because the count matters in spite of the exception: plots
    // before the fault are handed on, the faulty one is not.
    EXPECT_EQ(found, c.plotsBefore);
}

// BinaryJunk gives its length of 11 because it holds zero bytes, at which a plain literal would
// end; its literal is split because "\x7fE" would read E as another hex digit.
// PointCountBeyondAnyFile declares 2^62 points of 4 variables: 2^64 values, which wrap to 0 in 64
// bits. Multiplying without a check would make this huge plot look empty instead of refused.
// JunkAfterTheFirstPlot expects "plot 2", as messages count from 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawfileRefusalTest,
    ::testing::Values(
        RefusalCase{"NoRawfile", "hello world\nthis is no rawfile\n", 0, "no rawfile header"},
        RefusalCase{"BinaryJunk",
                    std::string("\x7f"
                                "ELF\x02\x01\x01\0\0\0\n",
                                11),
                    0, "no rawfile header"},
        RefusalCase{"ShortVariableList",
                    "Title: t\nPlotname: p\nFlags: real\nNo. Variables: 3\nNo. Points: 1\n"
                    "Variables:\n\t0\ttime\ttime\nBinary:\n",
                    0, "the variable list ends after 1 of 3 variables"},
        RefusalCase{"ListBeforeItsCount",
                    "Title: t\nPlotname: p\nVariables:\n\t0\ttime\ttime\nBinary:\n", 0,
                    "before No. Variables"},
        RefusalCase{"PointCountNoNumber",
                    "Title: t\nNo. Variables: 1\nNo. Points: many\nVariables:\n"
                    "\t0\ttime\ttime\nBinary:\n",
                    0, "\"many\" is no count"},
        RefusalCase{"NoPointCount",
                    "Title: t\nNo. Variables: 1\nVariables:\n\t0\ttime\ttime\nBinary:\n", 0,
                    "lacks No. Points"},
        RefusalCase{"VariableLineWithoutNumber",
                    "Title: t\nNo. Variables: 1\nNo. Points: 1\nVariables:\ntime time\n"
                    "Binary:\n",
                    0, "does not begin with its number 0"},
        RefusalCase{"VariableWithoutType",
                    "Title: t\nNo. Variables: 1\nNo. Points: 1\nVariables:\n\t0\ttime\n"
                    "Binary:\n",
                    0, "lacks the type"},
        RefusalCase{"HeaderCutShort", "Title: t\nNo. Variables: 1\nNo. Poi", 0,
                    "ends inside the header"},
        RefusalCase{"AsciiValueNoNumber",
                    transientHeader("2", "Values:") + "0\t0.0e+00\n\t1.0x+00\n", 0,
                    "\"1.0x+00\" is no number"},
        RefusalCase{"AsciiComplexWithoutImaginaryPart",
                    transientHeader("1", "Values:", "complex") + "0\t1.0e+00\n\t2.0e+00\n", 0,
                    "without its imaginary part"},
        RefusalCase{"AsciiRealValueWithComma",
                    transientHeader("1", "Values:") + "0\t1.0e+00\n\t2.0e+00,0.0e+00\n", 0,
                    "\",\" after its last value"},
        RefusalCase{"PointCountBeyondAnyFile",
                    "Title: t\nNo. Variables: 4\nNo. Points: 4611686018427387904\nVariables:\n"
                    "\t0\ttime\ttime\n\t1\ta\tv\n\t2\tb\tv\n\t3\tc\tv\nBinary:\n",
                    0, "more than any file can hold"},
        // The plots before a damaged one are handed on, the damage is not.
        RefusalCase{"JunkAfterTheFirstPlot",
                    kOperatingPoint + doubles({1, 2}) + "\x01\x02garbage\n", 1,
                    "plot 2: no rawfile header"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a damaged header, these two are refused by the constructor, which is why it stands inside
// the try block. The folder is a case of its own because on Linux a folder can be opened for
// reading and fails only at the first read.
TEST(RawfileOpen, MissingFileAndFolderAreRefused) {
    TempFolder temp;
    for (const fs::path& path : {temp.path() / "missing.raw", temp.path()}) {
        try {
            Rawfile file(path.string());
            ADD_FAILURE() << path << " opened";
        } catch (const RawfileError& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
        }
    }
}

TEST(RawfilePlot, AskingForAPlotBeyondTheLastSaysHowManyThereAre) {
    TempFolder temp;
    const fs::path path = temp.path() / "file.raw";
    // The same header twice gives two plots that differ only in their values, so they can be told
    // apart by position alone.
    writeBytes(path, kOperatingPoint + doubles({1, 2}) + kOperatingPoint + doubles({3, 4}));
    Rawfile file(path.string());
    EXPECT_EQ(file.plot(1).index, 1U);
    try {
        // The argument counts from 0 and the message from 1, so asking for plot(2) must speak of
        // plot 3.
        file.plot(2);
        ADD_FAILURE() << "plot 3 found";
    } catch (const RawfileError& error) {
        EXPECT_NE(std::string(error.what()).find("there is no plot 3, only 2"), std::string::npos)
            << error.what();
    }
}

// Many points cross the reader's blocks and buffers: chosen vectors in any order, also twice,
// every value where it belongs.
TEST(RawfileRead, ChosenVectorsAcrossBlocks) {
    constexpr std::size_t kPoints = 200000;  // 4.8 MB binary: more than one read
    std::string binary = transientHeader(std::to_string(kPoints).c_str(), "Binary:");
    // The ASCII file gets a quarter of the points, 50000, which is still enough for more than one
    // block.
    std::string ascii = transientHeader(std::to_string(kPoints / 4).c_str(), "Values:");
    binary.reserve(binary.size() + kPoints * 16);
    for (std::size_t p = 0; p < kPoints; ++p) {
        // Each value tells which point and variable it belongs to: point 7 holds 7.25 and 7.5.
        // Quarters and halves are exact in binary at this size, so the check below can use ==.
        binary += doubles({static_cast<double>(p) + 0.25, static_cast<double>(p) + 0.5});
        if (p < kPoints / 4) {
            ascii += std::to_string(p) + "\t" + std::to_string(p) + ".25\n\t" + std::to_string(p) +
                     ".5\n";
        }
    }
    TempFolder temp;
    // The same check runs over both data forms; only the expected number of points differs.
    for (const auto& [name, bytes, points] :
         {std::tuple{"binary.raw", binary, kPoints}, std::tuple{"ascii.raw", ascii, kPoints / 4}}) {
        SCOPED_TRACE(name);
        writeBytes(temp.path() / name, bytes);
        Rawfile file((temp.path() / name).string());
        const Plot plot = file.plot(0);
        ASSERT_EQ(plot.completePoints, points);
        // Counts points over all blocks and so gives the number of the next expected point. The
        // index i in the callback starts again at 0 with each block.
        std::size_t seen = 0;
        std::size_t blocks = 0;
        // Gathers all comparisons in one flag, so a misplaced value gives one failure and not a
        // message for each of up to 200000 points.
        bool right = true;
        // A row has one value for each index asked for, here 3, although the plot has only 2
        // variables. Point 7 must arrive as 7.5, 7.25, 7.5.
        file.read(plot, {1, 0, 1}, [&](const double* values, std::size_t count) {
            ++blocks;
            for (std::size_t i = 0; i < count; ++i, ++seen) {
                const double* row = values + i * 3;
                const double p = static_cast<double>(seen);
                right = right && row[0] == p + 0.5 && row[1] == p + 0.25 && row[2] == p + 0.5;
            }
        });
        // Together with the value check this shows that no point is lost or given twice where two
        // blocks meet.
        EXPECT_EQ(seen, points);
        EXPECT_TRUE(right);
        // Had everything come in a single block, the test would not have crossed a border at all.
        EXPECT_GT(blocks, 1U);
    }
}

// The return value tells a walk that reached the end of the file (true) from one that was ended
// early (false), whether by the callback or by the flag.
TEST(RawfileWalk, EndsWhenAskedAndAtOnceWhenStopped) {
    TempFolder temp;
    const fs::path path = temp.path() / "file.raw";
    // With a declared count of 0 the reader can learn the number of points only by going through
    // the text, which makes this plot the slow one that a stop must be able to cut off.
    std::string ascii = transientHeader("0", "Values:");
    for (int p = 0; p < 100000; ++p) {
        ascii += std::to_string(p) + "\t1.0e+00\n\t2.0e+00\n";
    }
    writeBytes(path, kOperatingPoint + doubles({1, 2}) + ascii);
    Rawfile file(path.string());

    std::vector<std::size_t> found;
    // Returning false ends the walk after the plot just handed on, so the second plot is never
    // reported.
    EXPECT_FALSE(file.walk([&found](const Plot& plot) {
        found.push_back(plot.index);
        return false;
    }));
    EXPECT_EQ(found, std::vector<std::size_t>{0});

    // Set by another thread while the ASCII plot is read through: here before it begins.
    std::atomic<bool> stop = false;
    found.clear();
    // The callback returns true, so nothing but the flag can end this walk. The flag is set while
    // plot 1 is handed on, and the ASCII plot behind it must not be reported, not even with part
    // of its points.
    EXPECT_FALSE(file.walk(
        [&](const Plot& plot) {
            found.push_back(plot.index);
            stop = true;
            return true;
        },
        &stop));
    EXPECT_EQ(found, std::vector<std::size_t>{0});

    found.clear();
    // The same Rawfile is walked a third time without a flag. It must start again at plot 0 and
    // reach the end, so the two walks ended early may leave nothing behind in the reader.
    EXPECT_TRUE(file.walk([&found](const Plot& plot) {
        found.push_back(plot.index);
        return true;
    }));
    EXPECT_EQ(found, (std::vector<std::size_t>{0, 1}));
}

}  // namespace
