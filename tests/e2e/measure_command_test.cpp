// korvane --measure DECK: the real launcher, adapter and ngspice, without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/headless_run.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using korvane::testing::readFile;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

using Outcome = korvane::testing::HeadlessOutcome;

// Has neither title nor .end: SPICE takes a deck's first line as its title, so each case puts "rc"
// before this and its .meas lines and .end after it. The time constant is 1k * 100n = 0.1 ms, and
// the pulse stays high for 1 ms, which is why v(out) peaks just below 5 V.
constexpr const char* kCircuit =
    "v1 in 0 pulse(0 5 1m 0.1m 0.1m 1m 2.5m)\n"
    "r1 in out 1k\n"
    "c1 out 0 100n\n"
    ".tran 10u 10m\n";

struct MeasureCase {
    const char* name;
    std::string deck;  // empty: no deck file at all
    std::vector<std::string> arguments;
    int status;
    const char* output;  // the lines on standard output
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// a dump of the struct's bytes.
void PrintTo(const MeasureCase& c, std::ostream* os) {
    *os << c.name;
}

class MeasureCommandTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureCommandTest, PrintsTheTableAndSaysHowItWent) {
    const MeasureCase& c = GetParam();
    TempFolder temp;
    const fs::path dir = temp.path() / "my decks";
    fs::create_directories(dir);
    // With an empty deck the folder stays empty, so "NoSuchDeck" names a file that does not exist.
    if (!c.deck.empty()) {
        writeFile(dir / "buck deck.cir", c.deck);
    }
    const Outcome outcome = korvane::testing::runWithoutDisplay("korvane", c.arguments, {}, dir);
    EXPECT_EQ(outcome.status, c.status) << outcome.standardError;
    EXPECT_EQ(outcome.standardOutput, c.output) << outcome.standardError;
    // Status 3 still means a finished run with a table, so its files are checked as for status 0,
    // and the .tsv must equal standard output byte for byte.
    if (c.status == 0 || c.status == 3) {
        // The files of "Start batch", beside the deck.
        EXPECT_TRUE(fs::exists(dir / "buck deck.out"));
        EXPECT_NE(readFile(dir / "buck deck.log").find("Measurements of"), std::string::npos);
        EXPECT_EQ(readFile(dir / "buck deck.meas.tsv"), c.output);
    }
}

// Expected rows are name, value, analysis and reason, separated by tabs. The second pulse starts
// at 1 ms + 2.5 ms = 3.5 ms, so t2 lies shortly after it, at 3.62 ms. AT=1 asks for 1 s in a 10 ms
// run, which leaves the value empty and fills in the reason. "AllMeasured" passes the deck's name
// split at its blank, as an unquoted shell word would be.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureCommandTest,
    ::testing::Values(
        MeasureCase{"AllMeasured",
                    std::string("rc\n") + kCircuit +
                        ".meas tran vmax MAX v(out)\n.meas tran t2 WHEN v(out)=2.5 RISE=2\n.end\n",
                    {"--measure", "buck", "deck.cir"},
                    0,
                    "vmax\t4.999858\ttran\t\nt2\t0.003623546\ttran\t\n"},
        MeasureCase{"OneFailed",
                    std::string("rc\n") + kCircuit +
                        ".meas tran vmax MAX v(out)\n.meas tran late FIND v(out) AT=1\n.end\n",
                    {"-platform", "offscreen", "--measure", "buck deck.cir"},
                    3,
                    "vmax\t4.999858\ttran\t\nlate\t\ttran\tout of interval\n"},
        MeasureCase{"RunFailed",
                    "broken\nv1 in 0 dc 1\nd1 in 0 nomodel\n.op\n.meas tran x MAX v(in)\n.end\n",
                    {"--measure", "buck deck.cir"},
                    1,
                    ""},
        MeasureCase{"NoSuchDeck", "", {"--measure", "buck deck.cir"}, 1, ""},
        MeasureCase{"NoDeck", "", {"--measure"}, 2, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
