/*
 * Pins down the text handling behind the launcher's run status: reading numbers and stop times
 * from a circuit deck, sorting a simulator log into errors and warnings, and wording the result.
 * The number, deck and cause checks run through tables of input and expected result, where an
 * empty optional means the text must be refused. The log checks build a summary from literal log
 * text and pass that same summary on to the functions that format it. The progress object keeps
 * state between calls, so the order of calls in its test matters.
 */
#include "launcher/run_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace korvane::launcher {
namespace {

struct NumberCase {
    const char* text;
    std::optional<double> expected;
};

// Case does not matter, so "2M" is milli like "2m", and mega has to be spelled "meg". Both "meg"
// and "mil" begin with m and must be recognised before plain milli: "1mil" is 25.4e-6, not 1e-3.
// Letters after the factor are ignored, so "10ms" equals "10m", and "0.5sec" has no factor at all.
// "inf" and "nan" must be refused even though standard floating-point parsers accept them.
TEST(RunReportTest, SpiceNumbersWithScaleFactors) {
    const NumberCase cases[] = {
        {"1", 1.0},
        {"10m", 10e-3},
        {"10ms", 10e-3},
        {"2.5u", 2.5e-6},
        {"1n", 1e-9},
        {"3p", 3e-12},
        {"4f", 4e-15},
        {"1k", 1e3},
        {"2MEG", 2e6},
        {"2meg", 2e6},
        {"2M", 2e-3},
        {"1mil", 25.4e-6},
        {"1g", 1e9},
        {"1t", 1e12},
        {"1e-3", 1e-3},
        {"1.5E2", 150.0},
        {"+5u", 5e-6},
        {"0.5sec", 0.5},
        {"-2m", -2e-3},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1.2.3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"m", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        const std::optional<double> value = spiceNumber(c.text);
        // Stops the test on a mismatch, so the dereference of the expected value below can't hit
        // an empty optional.
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.text;
        if (value) {
            // The tolerance is relative because the values run from 4e-15 to 1e12; fabs keeps it
            // positive for "-2m".
            EXPECT_NEAR(*value, *c.expected, std::fabs(*c.expected) * 1e-12) << c.text;
        }
    }
}

struct DeckCase {
    // Labels a failure, since the deck itself spans several lines.
    const char* name;
    const char* deck;
    std::optional<double> stop;
};

// The stop time is the second value of the card: "1n 5m 1m 1n uic" gives 5 ms. A deck's first line
// is its title, so a .tran there doesn't count, nor does one between .control and .endc. A "+"
// line continues the card even across a comment or a blank line.
TEST(RunReportTest, TransientStopTimeOfADeck) {
    const DeckCase cases[] = {
        {"plain", "rc\nv1 in 0 1\n.tran 1u 10m\n.end\n", 10e-3},
        {"upper case, CR LF", "rc\r\nV1 in 0 1\r\n.TRAN 1U 2MS\r\n.END\r\n", 2e-3},
        {"start and step limit", "rc\n.tran 1n 5m 1m 1n uic\n", 5e-3},
        {"continued", "rc\n.tran 1n\n* a comment between\n+ 7m\n", 7e-3},
        {"continued after a blank line", "rc\n.tran 1n\n\n+ 7m\n", 7e-3},
        {"inline comment", "rc\n.tran 1n 3m ; was 30m\n", 3e-3},
        {"leading blanks", "rc\n   .tran 1n 4m\n", 4e-3},
        {"the first of two", "rc\n.tran 1n 4m\n.tran 1n 8m\n", 4e-3},
        {"no transient", "rc\n.ac dec 10 1 1meg\n.end\n", std::nullopt},
        {"title only", ".tran 1n 9m\nv1 in 0 1\n", std::nullopt},
        {"commented out", "rc\n*.tran 1n 9m\n", std::nullopt},
        {"in a control block", "rc\n.control\n.tran 1n 9m\n.endc\n", std::nullopt},
        {"after a control block", "rc\n.control\nrun\n.endc\n.tran 1n 6m\n", 6e-3},
        {"stop time missing", "rc\n.tran 1n\n", std::nullopt},
        {"stop time unreadable", "rc\n.tran 1n {tstop}\n", std::nullopt},
        {"not a transient card", "rc\n.transformer 1 2\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const DeckCase& c : cases) {
        const std::optional<double> stop = transientStopTime(c.deck);
        ASSERT_EQ(stop.has_value(), c.stop.has_value()) << c.name;
        if (stop) {
            EXPECT_NEAR(*stop, *c.stop, *c.stop * 1e-12) << c.name;
        }
    }
}

// A message has to begin its line, apart from leading blanks: the "Warning:" after "Trying gmin"
// is not counted, and neither is "errorless". The indented "ERROR: second" opens a message of its
// own instead of becoming a detail of the one before. Details lose their indentation and the
// carriage return goes.
TEST(RunReportTest, LogLinesOfErrorsAndWarnings) {
    // As ngspice writes them: an unknown model, a floating node.
    const LogSummary summary = summarizeLog(
        "\nNote: No compatibility mode selected!\n\n"
        "warning, can't find model 'nosuchmodel' from line\r\n"
        "    d1 in out nosuchmodel\n"
        "Error on line 3 or its substitute:\n"
        "  d1 in out nosuchmodel\n"
        "  ERROR: second\n"
        "Trying gmin =   1.0000E-03 Warning: singular matrix:  check node out2\n"
        "Warning: Dynamic gmin stepping failed\n"
        "No errors here\n"
        "errorless\n");
    EXPECT_EQ(summary.errors, (std::vector<LogMessage>{
                                  {"Error on line 3 or its substitute:", {"d1 in out nosuchmodel"}},
                                  {"ERROR: second", {}}}));
    EXPECT_EQ(summary.warnings,
              (std::vector<LogMessage>{
                  {"warning, can't find model 'nosuchmodel' from line", {"d1 in out nosuchmodel"}},
                  {"Warning: Dynamic gmin stepping failed", {}}}));
    // Errors come before warnings although the log has a warning first. Details are indented by
    // four blanks, and no line end follows the last line.
    EXPECT_EQ(logLinesText(summary),
              "Error on line 3 or its substitute:\n    d1 in out nosuchmodel\nERROR: second\n"
              "warning, can't find model 'nosuchmodel' from line\n    d1 in out nosuchmodel\n"
              "Warning: Dynamic gmin stepping failed");
    EXPECT_TRUE(summarizeLog("").errors.empty());
}

// ngspice's report of an unknown model, as it stands in its listing: the cause comes two lines
// after the error line; a blank line ends a message's lines.
TEST(RunReportTest, TheCauseOfAnErrorComesWithIt) {
    const LogSummary summary = summarizeLog(
        "\nNote: No compatibility mode selected!\n\n"
        "warning, can't find model 'nosuchmodel' from line\n"
        "    d1 in out nosuchmodel\n\n"
        "Circuit: bad model\n\n"
        "Error on line 4 or its substitute:\n"
        "  d1 in out nosuchmodel\n"
        "could not find a valid modelname\n"
        "    Simulation interrupted due to error!\n\n"
        "Circuit: not part of it\n");
    // Must hold before errors[0] is used below.
    ASSERT_EQ(summary.errors.size(), 1u);
    EXPECT_EQ(summary.errors[0].details,
              (std::vector<std::string>{"d1 in out nosuchmodel", "could not find a valid modelname",
                                        "Simulation interrupted due to error!"}));
    // The second detail is given as the cause; the line number and the first detail, the offending
    // card, follow in brackets.
    EXPECT_EQ(endedText("bad.cir", 1, RunEnd{true, 1}, summary),
              "bad.cir: failed with exit status 1 after 1 s, 1 error, 1 warning: could not find "
              "a valid modelname (line 4: d1 in out nosuchmodel)");
    EXPECT_EQ(logLinesText(summary),
              "Error on line 4 or its substitute:\n    d1 in out nosuchmodel\n"
              "    could not find a valid modelname\n    Simulation interrupted due to error!\n"
              "warning, can't find model 'nosuchmodel' from line\n    d1 in out nosuchmodel");

    struct Case {
        LogMessage message;
        std::string cause;
    };
    // With fewer than two details, or without a readable line number ("line x"), the cause falls
    // back to the message line. The first detail is added only where that line ends in a colon, so
    // "ERROR: fatal" drops "more".
    const Case cases[] = {
        {{"Error: no such vector v(out)", {}}, "Error: no such vector v(out)"},
        {{"Error: unknown subckt:", {"x1 in out amp"}}, "Error: unknown subckt: x1 in out amp"},
        {{"Error on line 7 or its substitute:", {"r1 a b"}},
         "Error on line 7 or its substitute: r1 a b"},
        {{"Error on line x:", {"r1 a b", "why"}}, "Error on line x: r1 a b"},
        {{"ERROR: fatal", {"more"}}, "ERROR: fatal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(causeText(c.message), c.cause) << c.message.line;
    }
}

TEST(RunReportTest, ProgressNeverGoesBackOrPastTheEnd) {
    TransientProgress progress(10e-3);
    EXPECT_EQ(progress.reached(2.5e-3), 25);
    EXPECT_EQ(progress.reached(1e-3), 25);  // an older point read later
    // NaN must leave the progress where it was.
    EXPECT_EQ(progress.reached(std::nan("")), 25);
    // 99.9 % is rounded down, so 100 is not shown before the stop time is reached.
    EXPECT_EQ(progress.reached(9.99e-3), 99);
    EXPECT_EQ(progress.reached(12e-3), 100);  // past the stop time: the last step overshoots
    EXPECT_EQ(progress.reached(-1), 100);
    // The time is capped as well: 12 ms was reported, 10 ms is kept.
    EXPECT_DOUBLE_EQ(progress.simulatedTime(), 10e-3);
}

TEST(RunReportTest, StatusTexts) {
    TransientProgress progress(10e-3);
    progress.reached(4.2e-3);
    EXPECT_EQ(runningText("rc.cir", 12, nullptr), "rc.cir: running, 12 s");
    EXPECT_EQ(runningText("rc.cir", 3, &progress),
              "rc.cir: running, 3 s, 4.2 ms of 10 ms simulated (42 %)");

    const LogSummary clean;
    LogSummary broken;
    broken.errors = {{"Error on line 3 or its substitute:", {}}};
    broken.warnings = {{"warning, can't find model", {}}, {"Warning: two", {}}};
    // The first member of RunEnd tells whether the process exited by itself; the second is then
    // its exit status, otherwise the signal number.
    EXPECT_EQ(endedText("rc.cir", 5, RunEnd{true, 0}, clean),
              "rc.cir: finished in 5 s, 0 errors, 0 warnings");
    EXPECT_EQ(endedText("bad.cir", 0, RunEnd{true, 1}, broken),
              "bad.cir: failed with exit status 1 after 0 s, 1 error, 2 warnings: "
              "Error on line 3 or its substitute:");
    // Exit status 0 counts as finished even with errors in the log, but the cause is still shown.
    EXPECT_EQ(endedText("bad.cir", 2, RunEnd{true, 0}, broken),
              "bad.cir: finished in 2 s, 1 error, 2 warnings: Error on line 3 or its substitute:");
    const std::string killed = endedText("rc.cir", 7, RunEnd{false, 9}, clean);
    // Compares the beginning only, leaving open what stands between the signal number and "
    // after".
    EXPECT_EQ(killed.rfind("rc.cir: failed, killed by signal 9", 0), 0U) << killed;
    EXPECT_NE(killed.find(" after 7 s, 0 errors, 0 warnings"), std::string::npos) << killed;
}

// Three significant digits are kept, so 123.456 us becomes "123 us". Femto is the smallest prefix
// used here, which is why 3e-18 comes out as a fraction of it.
TEST(RunReportTest, SimulatedTimeWithPrefixes) {
    EXPECT_EQ(formatSimulatedTime(0), "0 s");
    EXPECT_EQ(formatSimulatedTime(3e-18), "0.003 fs");
    EXPECT_EQ(formatSimulatedTime(1.5), "1.5 s");
    EXPECT_EQ(formatSimulatedTime(10e-3), "10 ms");
    EXPECT_EQ(formatSimulatedTime(123.456e-6), "123 us");
    EXPECT_EQ(formatSimulatedTime(2e-9), "2 ns");
}

}  // namespace
}  // namespace korvane::launcher
