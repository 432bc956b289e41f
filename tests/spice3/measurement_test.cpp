// A batch run with a rawfile has ngspice measure it afterwards; each result must be what
// ngspice prints for the same deck run without a rawfile. Real ngspice on decks of our own.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "measure_run.h"
#include "measure_script.h"
#include "process_helpers.h"
#include "shared/deck_measurements.h"
#include "shared/number_reader.h"

namespace spice3_test {
namespace {

using korvane::MeasurementResult;

// Runs real decks through the adapter program and checks the table it leaves in deck.meas.tsv,
// then checks the functions behind it on their own. The parameterized test runs each deck twice,
// once through the adapter with a rawfile and once straight through ngspice, and pairs the results
// by name. The other end-to-end tests compare with fixed values, or compare two ways of measuring
// one rawfile. The last tests start no process: they pin down how plots are named, in which order
// measurements are asked for and how a command line is read.
struct DeckCase {
    // Ends up as the last part of the test's name, where GoogleTest accepts only letters, digits
    // and underscores.
    const char* name;
    // Must contain ".end", because the reference run inserts a line before its last occurrence.
    const char* deck;
    // Measurements that must fail, with ngspice's reason.
    std::map<std::string, std::string> failures;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DeckCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const DeckCase& c, std::ostream* os) {
    *os << c.name;
}

// The title follows the opening parenthesis directly because SPICE takes a deck's first line as
// its title. RC is 1k * 100n = 0.1 ms, short against the 1 ms pulse, so v(out) nearly reaches 5 V.
// The pulses start at 1, 3.5, 6 and 8.5 ms, which puts t2, the second rise through 2.5 V, near
// 3.62 ms. "late" asks for 20 ms of a 10 ms run and "never" for 7 V from a 5 V source, so both
// must fail.
constexpr const char* kTransientDeck = R"(transient measurements
.param vth=2.5
v1 in 0 pulse(0 5 1m 0.1m 0.1m 1m 2.5m)
r1 in out 1k
c1 out 0 100n
.tran 10u 10m
.meas tran vavg AVG v(out) FROM=1.5m TO=2m
.meas tran vrms RMS v(out) FROM=0 TO=10m
.measure tran vmax MAX v(out)
* a comment between the line and its continuation
.meas tran vpp PP v(out) FROM=2m
+ TO=9m
.meas tran vint INTEG v(out) FROM=1m TO=3m
.meas tran slope DERIV v(out) AT=1.2m
.meas tran t2 WHEN v(out)=vth RISE=2
.meas tran tlast WHEN v(out)=1 FALL=LAST
.meas tran tr TRIG v(out) VAL=0.5 RISE=1 TD=2m TARG v(out) VAL=4.5 RISE=1 TD=2m
.meas tran vat FIND v(out) AT=1.7m
.meas tran ratio PARAM='vmax/vavg'
.meas tran late FIND v(out) AT=20m
.meas tran never WHEN v(out)=7
.end
)";

// The corner frequency is 1 / (2 pi * 1k * 100n) = 1591.5 Hz, where the gain is -3.01 dB. At
// exactly -3 dB the frequency is slightly lower, 1587.8 Hz.
constexpr const char* kAcDeck = R"(ac measurements
v1 in 0 dc 0 ac 1
r1 in out 1k
c1 out 0 100n
.ac dec 20 10 1meg
.meas ac gain1k FIND vdb(out) AT=1k
.meas ac f3db WHEN vdb(out)=-3
.meas ac phase1k FIND vp(out) AT=1k
.end
)";

// The divider gives v(out) = 2/3 v(in): vhalf is 1.667 V, vin2 is 3 V and vmax, at the upper end
// of its range, is 2.667 V.
constexpr const char* kDcDeck = R"(dc measurements
v1 in 0 dc 0
r1 in out 1k
r2 out 0 2k
.dc v1 0 5 0.1
.meas dc vhalf FIND v(out) WHEN v(in)=2.5
.meas dc vin2 WHEN v(out)=2
.meas dc vmax MAX v(out) FROM=1 TO=4
.end
)";

// The lines "name = value ..." that ngspice prints for the measurements of a deck.
std::map<std::string, std::string> printedResults(const std::string& output) {
    std::map<std::string, std::string> printed;
    // The value ends at the first blank, so anything ngspice adds after it on the line is left
    // out. Blanks are required on both sides of the equals sign.
    const std::regex line(R"(^(\w+)\s+=\s+(\S+))");
    std::smatch match;
    std::size_t start = 0;
    // Each line is cut out before it is searched, so that ^ can only mean the start of that line.
    // A last line without a newline is still read, and start then moves to the end of the text to
    // stop the loop.
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        const std::string text =
            output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (std::regex_search(text, match, line)) {
            // A name printed twice keeps its last value.
            printed[match[1]] = match[2];
        }
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return printed;
}

// Half a unit of the last digit that `printed` ("4.988877e+00") shows.
double halfLastDigit(const std::string& printed) {
    // For "1.587781e+03" the point is at 1 and the exponent at 8, which leaves 6 decimals. With a
    // power of 3 the result is 0.5 * 10^(3-6) = 0.0005.
    const std::size_t point = printed.find('.');
    const std::size_t exponent = printed.find_first_of("eE");
    const int decimals =
        point == std::string::npos
            ? 0
            : static_cast<int>((exponent == std::string::npos ? printed.size() : exponent) - point -
                               1);
    // stoi takes the sign and leading zeros, so "+03" gives 3 and "-03" gives -3. Text without an
    // exponent counts as power 0.
    const int power = exponent == std::string::npos ? 0 : std::stoi(printed.substr(exponent + 1));
    return 0.5 * std::pow(10.0, power - decimals);
}

// GoogleTest builds a new fixture object for each deck, so each has a TempFolder of its own.
class MeasuredBatchTest : public ::testing::TestWithParam<DeckCase> {
  protected:
    TempFolder temp_;
};

TEST_P(MeasuredBatchTest, EachResultIsWhatNgspicePrintsWithoutARawfile) {
    const DeckCase& c = GetParam();
    const std::string ngspice = installedNgspice();
    ASSERT_FALSE(ngspice.empty());
    writeFile(temp_.path() / "deck.cir", c.deck);
    const Outcome run = runProgram(kAdapter, {"deck.cir", "-b", "-r", "deck.out", "-o", "deck.log"},
                                   temp_.path(), temp_.path(), {});
    // Three measurements of the transient deck fail, and the run must still exit with 0: a failed
    // measurement is a result, not a failed run.
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    const std::vector<MeasurementResult> results =
        korvane::readMeasurementTable(readFile(temp_.path() / "deck.meas.tsv"));

    // ngspice's own batch run keeps no vector for a deck without .save: as with .save all.
    std::string reference = c.deck;
    // The line goes before the last ".end" because ngspice stops reading the deck there.
    reference.insert(reference.rfind(".end"), ".save all\n");
    // The reference has its own subfolder, so that its deck and output cannot replace those of the
    // adapter's run.
    fs::create_directories(temp_.path() / "reference");
    writeFile(temp_.path() / "reference" / "deck.cir", reference);
    const Outcome referenceRun = runProgram(ngspice, {"-b", "deck.cir"}, temp_.path() / "reference",
                                            temp_.path() / "reference", {});
    ASSERT_EQ(referenceRun.exitStatus, 0) << referenceRun.errorText;
    const std::map<std::string, std::string> printed =
        printedResults(readFile(temp_.path() / "reference" / "stdout.txt"));

    const korvane::DeckMeasurements deck = korvane::readDeckMeasurements(c.deck);
    // Results are paired with the deck's measurements by index below, so a difference in number
    // has to end the test here.
    ASSERT_EQ(results.size(), deck.measurements.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        const MeasurementResult& result = results[i];
        SCOPED_TRACE(result.name);
        EXPECT_EQ(result.name, deck.measurements[i].name);
        EXPECT_EQ(result.analysis, deck.measurements[i].analysis);
        // A measurement not listed in failures has to succeed.
        const auto failure = c.failures.find(result.name);
        if (failure != c.failures.end()) {
            EXPECT_FALSE(result.value);
            EXPECT_EQ(result.failure, failure->second);
            // The reference run has to have failed on it too, and so printed no value.
            EXPECT_EQ(printed.count(result.name), 0U);
            continue;
        }
        // Stops the test before an empty value is dereferenced below.
        ASSERT_TRUE(result.value) << result.failure;
        EXPECT_EQ(result.failure, "");
        ASSERT_EQ(printed.count(result.name), 1U);
        const std::string& shown = printed.at(result.name);
        const std::optional<double> value =
            korvane::readNumber(shown, korvane::NumberDialect::SpiceExpression);
        ASSERT_TRUE(value) << shown;
        // A value rounded to the digits shown is off by at most half a unit of the last one:
        // 3.623546e-03 allows 0.5e-9. The factor leaves room for floating-point error when the
        // value lies right on that limit.
        EXPECT_LE(std::abs(*result.value - *value), halfLastDigit(shown) * (1 + 1e-9))
            << "ngspice printed " << shown;
    }

    // The listing keeps ngspice's own lines of the measurements, the simulation's before them.
    const std::string log = readFile(temp_.path() / "deck.log");
    EXPECT_NE(log.find("No. of Data Rows"), std::string::npos);
    const std::size_t measurements = log.find("Measurements of the rawfile");
    ASSERT_NE(measurements, std::string::npos) << log;
    // The search starts at the heading, because the name may also occur earlier in the listing.
    // The blank after it keeps a longer name with the same beginning from matching.
    EXPECT_NE(log.find(deck.measurements.front().name + " ", measurements), std::string::npos);
    EXPECT_EQ(log.find("@korvane"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Decks, MeasuredBatchTest,
    ::testing::Values(DeckCase{"Transient",
                               kTransientDeck,
                               {{"late", "out of interval"},
                                {"never", "out of interval"},
                                {"slope", "function 'deriv' currently not supported"}}},
                      DeckCase{"Ac", kAcDeck, {}}, DeckCase{"Dc", kDcDeck, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeasuredBatch, MeasuresEachAnalysisOnItsOwnPlot) {
    TempFolder temp;
    // ngspice itself measures only the last analysis of such a deck: each has its own here.
    writeFile(temp.path() / "deck.cir", R"(three analyses
.param vth=2.5
v1 in 0 dc 0 ac 1 pulse(0 5 1m 0.1m 0.1m 1m 2.5m)
r1 in out 1k
c1 out 0 100n
.tran 10u 10m
.ac dec 20 10 1meg
.dc v1 0 5 0.1
.meas tran t2 WHEN v(out)='vth' RISE=2
.meas ac f3db WHEN vdb(out)=-3
.meas dc vhalf FIND v(out) WHEN v(in)={vth}
.meas ac fk PARAM='f3db/1000'
.meas sp none FIND v(out) AT=1
.end
)");
    const Outcome run = runProgram(kAdapter, {"deck.cir", "-b", "-r", "deck.out", "-o", "deck.log"},
                                   temp.path(), temp.path(), {});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    const std::vector<MeasurementResult> results =
        korvane::readMeasurementTable(readFile(temp.path() / "deck.meas.tsv"));
    ASSERT_EQ(results.size(), 5U);
    // The values of the one-analysis decks above, where ngspice's own run agrees.
    EXPECT_EQ(results[0], (MeasurementResult{"t2", 0.003623546, "tran", ""}));
    // The same RC as in the AC deck, so the same -3 dB frequency.
    EXPECT_EQ(results[1], (MeasurementResult{"f3db", 1587.781, "ac", ""}));
    // This deck has no r2, so at DC no current flows and v(out) equals v(in), 2.5 V rather than
    // the 1.667 V of the divider deck.
    EXPECT_EQ(results[2], (MeasurementResult{"vhalf", 2.5, "dc", ""}));
    // Computed from the result before it, 1587.781 / 1000, so f3db has to be known when this is
    // evaluated.
    EXPECT_EQ(results[3], (MeasurementResult{"fk", 1.587781, "ac", ""}));
    // A measurement without a plot keeps its row, in the deck's order, with the reason in place of
    // a value.
    EXPECT_EQ(results[4],
              (MeasurementResult{"none", std::nullopt, "sp", "the rawfile holds no sp plot"}));
}

TEST(MeasuredBatch, ALargeRawfileIsMeasuredOnTheVectorsNamedAlone) {
    TempFolder temp;
    writeFile(temp.path() / "deck.cir", R"(three analyses, more vectors than measured
.param vth=2.5
v1 in 0 dc 0 ac 1 pulse(0 5 1m 0.1m 0.1m 1m 2.5m)
r1 in mid 500
r2 mid out 500
c1 out 0 100n
.tran 10u 10m
.ac dec 20 10 1meg
.dc v1 0 5 0.1
.meas tran t2 WHEN v(out)='vth' RISE=2
.meas ac f3db WHEN vdb(out)=-3
.meas dc vhalf FIND v(mid) WHEN v(in)={vth}
.meas tran ratio PARAM='t2*2'
.meas tran late FIND v(out) AT=1
.end
)");
    const std::string ngspice = installedNgspice();
    ASSERT_FALSE(ngspice.empty());
    // ngspice writes the rawfile itself here, without the adapter, so that one rawfile can be
    // measured twice.
    const Outcome run = runProgram(ngspice, {"-b", "-r", "deck.out", "-o", "deck.log", "deck.cir"},
                                   temp.path(), temp.path(), {});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    const std::string rawfile = (temp.path() / "deck.out").string();
    const korvane::DeckMeasurements deck =
        korvane::readDeckMeasurements(readFile(temp.path() / "deck.cir"));
    std::string wholeListing;
    const std::vector<MeasurementResult> whole =
        korvane::spice3::measureRawfile(ngspice, deck, rawfile, &wholeListing);
    // Every plot counts as too large: ngspice gets the measured plots' named vectors alone.
    std::string partListing;
    // The last argument is the size limit, and 0 puts each plot above it. The deck names v(mid)
    // only in its dc measurement, so the vectors needed differ from plot to plot.
    const std::vector<MeasurementResult> parts =
        korvane::spice3::measureRawfile(ngspice, deck, rawfile, &partListing, 0);
    EXPECT_EQ(parts, whole);
    ASSERT_EQ(whole.size(), 5U);
    // Leaves out the last result, "late", which asks for 1 s of a 10 ms run and has to fail.
    for (std::size_t i = 0; i + 1 < whole.size(); ++i) {
        EXPECT_TRUE(whole[i].value) << whole[i].name << ": " << whole[i].failure;
    }
    EXPECT_EQ(whole[4].failure, "out of interval");
    // The listing must not show which of the two ways was taken.
    EXPECT_EQ(partListing, wholeListing);
}

TEST(MeasuredBatch, MeasuresANoisePlot) {
    TempFolder temp;
    writeFile(temp.path() / "deck.cir", R"(noise
v1 in 0 dc 0 ac 1
r1 in out 1k
c1 out 0 100n
.noise v(out) v1 dec 10 10 100k
.meas noise vnmax MAX onoise_spectrum
.meas noise fmax WHEN onoise_spectrum=1e-9
.end
)");
    const Outcome run = runProgram(kAdapter, {"deck.cir", "-b", "-r", "deck.out", "-o", "deck.log"},
                                   temp.path(), temp.path(), {});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    const std::vector<MeasurementResult> results =
        korvane::readMeasurementTable(readFile(temp.path() / "deck.meas.tsv"));
    ASSERT_EQ(results.size(), 2U);
    // The thermal noise of 1 kOhm, sqrt(4kTR), at the lowest frequency, where C does not count.
    ASSERT_TRUE(results[0].value) << results[0].failure;
    // At ngspice's default 27 degrees Celsius, 4kTR is 1.66e-17, and its root is 4.07e-9 V per
    // root hertz.
    EXPECT_NEAR(*results[0].value, 4.07e-9, 0.01e-9);
    ASSERT_TRUE(results[1].value) << results[1].failure;
    // A loose bound: the noise falls with the RC gain and reaches 1e-9 at about 3.9 times the
    // 1591.5 Hz corner, near 6.3 kHz.
    EXPECT_GT(*results[1].value, 1e3);
}

TEST(MeasuredBatch, ADeckWithoutMeasurementsLeavesNoTable) {
    TempFolder temp;
    writeFile(temp.path() / "deck.cir", "no measurements\nv1 a 0 dc 1\nr1 a 0 1k\n.op\n.end\n");
    // Put there before the run, so that its absence afterwards shows it was removed and not merely
    // never written.
    writeFile(temp.path() / "deck.meas.tsv", "old\t1\ttran\t\n");
    const Outcome run = runProgram(kAdapter, {"deck.cir", "-b", "-r", "deck.out", "-o", "deck.log"},
                                   temp.path(), temp.path(), {});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    EXPECT_TRUE(fs::exists(temp.path() / "deck.out"));
    // The old table belonged to another run.
    EXPECT_FALSE(fs::exists(temp.path() / "deck.meas.tsv"));
    EXPECT_EQ(readFile(temp.path() / "deck.log").find("Measurements of"), std::string::npos);
}

TEST(MeasuredBatch, AFailedRunIsNotMeasured) {
    TempFolder temp;
    // The diode names a model that the deck does not define, which makes ngspice reject the deck.
    writeFile(temp.path() / "deck.cir", R"(broken
v1 in 0 dc 1
r1 in out 1k
d1 out 0 nomodel
.tran 1u 1m
.meas tran vmax MAX v(out)
.end
)");
    const Outcome run = runProgram(kAdapter, {"deck.cir", "-b", "-r", "deck.out", "-o", "deck.log"},
                                   temp.path(), temp.path(), {});
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_FALSE(fs::exists(temp.path() / "deck.meas.tsv"));
}

TEST(MeasureScript, NamesPlotsAsNgspiceLoadsThem) {
    struct Case {
        const char* plotName;
        const char* analysis;
    };
    // Both noise plots belong to the one analysis "noise", and an unknown plot name gives an empty
    // string.
    for (const Case& c :
         {Case{"Transient Analysis", "tran"}, Case{"AC Analysis", "ac"},
          Case{"DC transfer characteristic", "dc"}, Case{"Noise Spectral Density Curves", "noise"},
          Case{"Integrated Noise", "noise"}, Case{"Operating Point", "op"},
          Case{"Something else", ""}}) {
        EXPECT_EQ(korvane::plotAnalysis(c.plotName), c.analysis) << c.plotName;
    }
}

TEST(MeasureScript, NamesPlotsWithNgspicesOneCounter) {
    using korvane::spice3::LoadedRawfile;
    using korvane::spice3::RawfilePlot;
    const RawfilePlot tran{"Transient Analysis", {}};
    const RawfilePlot ac{"AC Analysis", {}};
    const RawfilePlot noise{"Noise Spectral Density Curves", {}};
    const RawfilePlot integrated{"Integrated Noise", {}};
    struct Case {
        const char* name;
        std::vector<LoadedRawfile> files;
        std::vector<std::string> names;
    };
    // In TwoOfAKindThenAnother sp1 is taken when the second noise plot comes, so the counter goes
    // to 2 and the transient plot becomes tran2, although tran1 is free. In FileByFile each
    // further file raises the counter as well, which makes the first transient plot tran2. Names
    // therefore depend on the order of files and plots.
    const Case cases[] = {
        {"OneFileOfThreeKinds",
         {{"a", {ac, tran, RawfilePlot{"DC transfer characteristic", {}}}}},
         {"ac1", "tran1", "dc1"}},
        // A name taken raises the counter for the plots after it too.
        {"TwoOfAKindThenAnother", {{"a", {noise, integrated, tran}}}, {"sp1", "sp2", "tran2"}},
        {"FileByFile", {{"a", {ac}}, {"b", {tran}}, {"c", {tran}}}, {"ac1", "tran2", "tran3"}},
        {"UnknownKind", {{"a", {RawfilePlot{"Something else", {}}, tran}}}, {"unknown1", "tran1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(korvane::spice3::loadedPlotNames(c.files), c.names) << c.name;
    }
}

TEST(MeasureScript, AsksForParamLinesAfterTheOthers) {
    // The PARAM line comes first in the deck although it uses a and b, so keeping the deck's order
    // would evaluate it before they exist.
    const korvane::DeckMeasurements deck = korvane::readDeckMeasurements(
        "title\n.meas tran r PARAM='a/b'\n.meas tran a MAX v(x)\n.meas tran b AVG v(x)\n");
    const korvane::spice3::MeasureScript script = korvane::spice3::measureScript(
        deck, {{"/tmp/x.raw", {{"Transient Analysis", {"time", "v(x)"}}}}});
    const std::size_t a = script.text.find("meas tran a MAX v(x)");
    const std::size_t b = script.text.find("meas tran b AVG v(x)");
    const std::size_t r = script.text.find("let r = a/b");
    // These checks must come before the comparisons: npos is the largest size_t, so a missing "let
    // r" would still count as coming after b.
    ASSERT_NE(a, std::string::npos) << script.text;
    ASSERT_NE(b, std::string::npos) << script.text;
    ASSERT_NE(r, std::string::npos) << script.text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, r);
    EXPECT_TRUE(script.unasked.empty());
}

TEST(MeasureRun, FindsTheFilesOfABatchCommandLine) {
    using korvane::spice3::batchFiles;
    // Names with blanks must stay whole.
    const auto files = batchFiles({"a b.cir", "-b", "-r", "a b.out", "-o", "a b.log"});
    EXPECT_EQ(files.deck, "a b.cir");
    EXPECT_EQ(files.rawfile, "a b.out");
    EXPECT_EQ(files.log, "a b.log");
    // The deck is found after the options too, and the value of -r is not mistaken for it. Without
    // -o the log name is empty.
    const auto deckLast = batchFiles({"-b", "-r", "x.out", "x.cir"});
    EXPECT_EQ(deckLast.deck, "x.cir");
    EXPECT_EQ(deckLast.log, "");
}

}  // namespace
}  // namespace spice3_test
