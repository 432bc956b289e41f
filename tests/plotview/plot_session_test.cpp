// What a plot window keeps beside its plot: earlier runs kept and pinned, files compared with
// and plots drawn together, each acted on by an id of its own, in the order the legend lists
// them. Plain C++, no display.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_session.h"
#include "plotview/rawfile_source.h"
#include "rawfile/plot.h"
#include "rawfile/rawfile_writer.h"
#include "support/temp_folder.h"

using korvane::plotview::ExpressionPlan;
using korvane::plotview::OverlayLook;
using korvane::plotview::PlotData;
using korvane::plotview::PlotSession;
using korvane::plotview::PlotVector;

namespace {

// v(out) = time over `points` samples.
std::unique_ptr<PlotData> plotOf(std::size_t points) {
    // Builds a plot with time as x and the single vector v(out), each sample holding its own index
    // in both columns. Callers choose only the number of points: 0 gives a plot that has its
    // vectors but no samples, 1 a single point, and 10 stands for an ordinary run.
    auto data = std::make_unique<PlotData>("time", "time", false,
                                           std::vector{PlotVector{"v(out)", "voltage", {}, {}}});
    std::vector<double> rows;
    for (std::size_t i = 0; i < points; ++i) {
        // A row is the x value followed by the value of v(out), so three points become 0, 0, 1, 1,
        // 2, 2. The order must match that of the columns in the constructor above.
        rows.insert(rows.end(), {static_cast<double>(i), static_cast<double>(i)});
    }
    // The count is in points, not in doubles: rows holds twice as many values. With zero points
    // the vector is empty and the count is 0.
    data->append(rows.data(), points);
    return data;
}

// One thing done to the session.
struct Step {
    // The kind decides how the other two members are read. Run and Compare use text and take
    // number as points, Together takes number as a count of plots, Pin and Remove take it as a
    // legend index at that moment, and RemoveCompared as an index into the files compared with, in
    // the order they were added.
    enum Kind { Run, Compare, Together, Pin, Remove, RemoveCompared } kind;
    std::string text = {};   // a run's time of reading, a file's name
    std::size_t number = 0;  // points; plots together; an overlay's index; a compared file's
};

// An overlay as the case expects it: "label look" with " pinned" where it is.
std::string described(const korvane::plotview::Overlay& overlay) {
    // Any look that is neither Faded nor Dashed reads as "plain", so a further look added to
    // OverlayLook would need its own word here to be told apart.
    const char* look = overlay.look == OverlayLook::Faded    ? "faded"
                       : overlay.look == OverlayLook::Dashed ? "dashed"
                                                             : "plain";
    return overlay.label + " " + look + (overlay.pinned ? " pinned" : "");
}

// Steps run in order on a fresh session, and overlays is the whole legend expected after the last
// of them, in legend order. A case without a Pin step leaves lastPin out and so expects no
// outcome.
struct SessionCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> overlays;
    // Only the outcome of the last Pin step is compared. Where a case pins several times, the
    // earlier pins are seen through the " pinned" ending in the overlays.
    std::optional<PlotSession::PinOutcome> lastPin = std::nullopt;
};

// Its name, in place of its bytes, where a case fails.
void PrintTo(const SessionCase& c, std::ostream* out) {
    *out << c.name;
}

class PlotSessionCases : public ::testing::TestWithParam<SessionCase> {};

TEST_P(PlotSessionCases, KeepsWhatIsDrawnBesideThePlot) {
    const SessionCase& c = GetParam();
    PlotSession session;
    // The ids of accepted files in the order they came. A file the session turns down adds no
    // entry, so the index of a RemoveCompared step counts accepted files only.
    std::vector<PlotSession::BesideId> compared;
    std::optional<PlotSession::PinOutcome> lastPin;
    for (const Step& step : c.steps) {
        switch (step.kind) {
            case Step::Run:
                session.keepAsEarlierRun(plotOf(step.number), step.text);
                break;
            case Step::Compare:
                // The session answers with no id for a file it does not keep, such as one without
                // points. That is no failure in itself here: the case shows it by an overlay list
                // without the file.
                if (const auto id = session.addComparedFile(plotOf(step.number), step.text)) {
                    compared.push_back(*id);
                }
                break;
            case Step::Together: {
                std::vector<std::unique_ptr<PlotData>> plots;
                std::vector<std::string> labels;
                for (std::size_t n = 0; n < step.number; ++n) {
                    // The second plot is given no points, so the session has one to leave out.
                    // With two plots only "plot 2" is left in the legend, the empty one being
                    // "plot 3".
                    plots.push_back(plotOf(n == 1 ? 0 : 10));
                    // The labels start at "plot 2", since n starts at 0, and pair with the plots
                    // by position. Both vectors must therefore grow together.
                    labels.push_back("plot " + std::to_string(n + 2));
                }
                // Both vectors are handed over whole, and the session's earlier plots drawn
                // together give way to them. This is why a second Together step does not add to
                // the first.
                session.replacePlotsTogether(std::move(plots), std::move(labels));
                break;
            }
            case Step::Pin:
                // The index is looked up in the legend as it stands at this step, and must be
                // below its length, because the optional is dereferenced directly. Pinning moves
                // nothing to a later step: each Pin finds its id anew.
                lastPin = session.togglePin(*session.idAt(step.number));
                break;
            case Step::Remove:
                // As with Pin, the index must name an entry present now. Here it is turned into an
                // id just before the removal, while RemoveCompared uses an id obtained earlier.
                EXPECT_TRUE(session.remove(*session.idAt(step.number))) << c.name;
                break;
            case Step::RemoveCompared:
                // Uses the id kept since the file was added, whatever has been put before it in
                // the legend meanwhile. An index beyond the accepted files makes at() throw, which
                // fails the case.
                EXPECT_TRUE(session.remove(compared.at(step.number))) << c.name;
                break;
        }
    }
    std::vector<std::string> overlays;
    for (const auto& overlay : session.overlays()) {
        EXPECT_NE(overlay.data, nullptr) << c.name;
        overlays.push_back(described(overlay));
    }
    // Comparing the vectors whole checks the order and the number of entries as well as their
    // labels, looks and pins.
    EXPECT_EQ(overlays, c.overlays) << c.name;
    EXPECT_EQ(lastPin, c.lastPin) << c.name;
    // The size is one past the last valid index, so no id may be found there. For an empty legend
    // this asks for index 0.
    EXPECT_FALSE(session.idAt(overlays.size()).has_value()) << c.name;
}

using Outcome = PlotSession::PinOutcome;

// Pinned runs stand before the previous run, so in the case of five runs the newest is at index 0,
// 1, 2, 3 and then 4, which is why the pinned index rises by one each time. Four pins succeed; the
// fifth gives TooManyPinned and its run stays "previous run". In the unpinning case the second Pin
// reaches the same entry at index 0, and the next run then replaces it.
INSTANTIATE_TEST_SUITE_P(
    Steps, PlotSessionCases,
    ::testing::Values(
        SessionCase{"a new run replaces the previous run",
                    {{Step::Run, "14:00:01", 10}, {Step::Run, "14:00:02", 10}},
                    {"previous run faded"}},
        SessionCase{"a run of fewer than two points is not kept, and the one before goes",
                    {{Step::Run, "14:00:01", 10}, {Step::Run, "14:00:02", 1}},
                    {}},
        SessionCase{"a pinned run stays through later runs, named by its time",
                    {{Step::Run, "14:00:01", 10}, {Step::Pin, {}, 0}, {Step::Run, "14:00:02", 10}},
                    {"run of 14:00:01 faded pinned", "previous run faded"},
                    Outcome::Pinned},
        SessionCase{"pinning again unpins, and the next run lets it go",
                    {{Step::Run, "14:00:01", 10},
                     {Step::Pin, {}, 0},
                     {Step::Pin, {}, 0},
                     {Step::Run, "14:00:02", 10}},
                    {"previous run faded"},
                    Outcome::Unpinned},
        SessionCase{"no more runs are pinned than a legend shows",
                    {{Step::Run, "1", 10},
                     {Step::Pin, {}, 0},
                     {Step::Run, "2", 10},
                     {Step::Pin, {}, 1},
                     {Step::Run, "3", 10},
                     {Step::Pin, {}, 2},
                     {Step::Run, "4", 10},
                     {Step::Pin, {}, 3},
                     {Step::Run, "5", 10},
                     {Step::Pin, {}, 4}},
                    {"run of 1 faded pinned", "run of 2 faded pinned", "run of 3 faded pinned",
                     "run of 4 faded pinned", "previous run faded"},
                    Outcome::TooManyPinned},
        SessionCase{"a compared file is no run to pin",
                    {{Step::Compare, "colleague.raw", 10}, {Step::Pin, {}, 0}},
                    {"colleague.raw dashed"},
                    Outcome::NotARun},
        SessionCase{
            "a file without points is not compared with", {{Step::Compare, "empty.raw", 0}}, {}},
        SessionCase{"runs come first, then files and plots in the order they came",
                    {{Step::Compare, "a.raw", 10},
                     {Step::Together, {}, 1},
                     {Step::Run, "14:00:01", 10},
                     {Step::Compare, "b.raw", 10}},
                    {"previous run faded", "a.raw dashed", "plot 2 plain", "b.raw dashed"}},
        SessionCase{
            "plots drawn together are replaced with each run's, files stay; a plot "
            "without points is left out",
            {{Step::Together, {}, 3}, {Step::Compare, "a.raw", 10}, {Step::Together, {}, 2}},
            {"a.raw dashed", "plot 2 plain"}},
        SessionCase{"removing by the legend's index takes that entry",
                    {{Step::Run, "14:00:01", 10},
                     {Step::Compare, "a.raw", 10},
                     {Step::Compare, "b.raw", 10},
                     {Step::Remove, {}, 1}},
                    {"previous run faded", "b.raw dashed"}},
        // The id of a file compared with stays its own when a run is kept before it in the
        // legend: removing it takes the file, not whatever stands at its old index now.
        SessionCase{"an id outlives the entries before it coming and going",
                    {{Step::Compare, "a.raw", 10},
                     {Step::Compare, "b.raw", 10},
                     {Step::Run, "14:00:01", 10},
                     {Step::RemoveCompared, {}, 0}},
                    {"previous run faded", "b.raw dashed"}}),
    [](const ::testing::TestParamInfo<SessionCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so spaces
        // and punctuation are dropped: "a new run replaces the previous run" becomes
        // "anewrunreplacesthepreviousrun". Names must also stay unique, so two cases must differ
        // in more than their punctuation.
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c) {
            // The cast matters where char is signed: isalnum has no defined result for a negative
            // value other than EOF.
            if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
                name += *c;
            }
        }
        return name;
    });

TEST(PlotSession, CountsWhatItKeepsByKind) {
    PlotSession session;
    session.keepAsEarlierRun(plotOf(10), "14:00:01");
    session.addComparedFile(plotOf(10), "a.raw");
    std::vector<std::unique_ptr<PlotData>> plots;
    plots.push_back(plotOf(10));
    plots.push_back(plotOf(10));
    // The two plots both have points, unlike those of a Together step, so both are kept and
    // counted.
    session.replacePlotsTogether(std::move(plots), {"plot 2", "plot 3"});
    EXPECT_EQ(session.earlierRuns(), 1U);
    EXPECT_EQ(session.comparedFiles(), 1U);
    EXPECT_EQ(session.plotsTogether(), 2U);
    // An id that belongs to none of the four entries removes nothing, and remove says so by
    // returning false.
    EXPECT_FALSE(session.remove(12345));
}

// A plot of time, v(out) and v(in) of which only v(out) was read.
korvane::rawfile::Plot headerOfThree() {
    // The header lists what the file holds, while plotOf supplies what has been read of it. v(in)
    // is in the first and not in the second, which is what makes an expression using it ask for a
    // read.
    korvane::rawfile::Plot plot;
    plot.variables = {{"time", "time"}, {"v(out)", "voltage"}, {"v(in)", "voltage"}};
    return plot;
}

// Message and toRead may be left out; toRead is then expected to be empty, so such a case also
// checks that no read is asked for.
struct PlanCase {
    const char* text;
    ExpressionPlan::Outcome outcome;
    // An empty text matches any message, so cases that leave it empty check the outcome without
    // fixing the wording.
    std::string message = {};  // how it begins
    std::vector<std::string> toRead = {};
};

void PrintTo(const PlanCase& c, std::ostream* out) {
    *out << c.text;
}

class ExpressionPlans : public ::testing::TestWithParam<PlanCase> {};

// What an expression typed asks for, with v(out)*2 drawn already.
TEST_P(ExpressionPlans, SayWhatToReadOrComputeNext) {
    const PlanCase& c = GetParam();
    PlotSession session;
    auto data = plotOf(10);
    const korvane::rawfile::Plot plot = headerOfThree();
    const ExpressionPlan drawn = session.planExpression("v(out)*2", *data, plot);
    // These must be ASSERTs: the next line dereferences the planned expression, and without
    // v(out)*2 drawn the rest of the test would have nothing to compare with.
    ASSERT_EQ(drawn.outcome, ExpressionPlan::Outcome::Ready);
    ASSERT_TRUE(
        std::holds_alternative<std::size_t>(session.addExpression(*data, *drawn.expression)));

    const ExpressionPlan plan = session.planExpression(c.text, *data, plot);
    EXPECT_EQ(plan.outcome, c.outcome);
    // Only as many characters as the case gives are compared. "unknown vector v(nowhere) at " thus
    // matches whatever follows the "at ".
    EXPECT_EQ(plan.message.substr(0, c.message.size()), c.message);
    EXPECT_EQ(plan.toRead, c.toRead);
    // An expression is handed back exactly when it can be computed at once; in the other outcomes
    // there is none to dereference.
    EXPECT_EQ(plan.expression.has_value(), c.outcome == ExpressionPlan::Outcome::Ready);
    // Planning changes nothing in the session. Even a Ready plan such as v(out)/2 is not listed
    // until addExpression is called with it.
    EXPECT_EQ(session.expressions(), std::vector<std::string>{"v(out)*2"});
}

using Planned = ExpressionPlan::Outcome;

// v(in)-v(out) asks to read v(in) alone, since v(out) is in the data already. v(nowhere) is not in
// the header either, so reading cannot help and the outcome is Problem rather than ReadFirst. The
// last case stops after its operator and is a Problem too.
INSTANTIATE_TEST_SUITE_P(
    Typed, ExpressionPlans,
    ::testing::Values(PlanCase{"v(out)/2", Planned::Ready},
                      PlanCase{"v(in)-v(out)", Planned::ReadFirst, "", {"v(in)"}},
                      PlanCase{"v(out)*2", Planned::DrawnAlready, "v(out)*2 is drawn already"},
                      PlanCase{"v(nowhere)+1", Planned::Problem, "unknown vector v(nowhere) at "},
                      PlanCase{"v(out)*", Planned::Problem, ""}));

TEST(PlotSession, ComputesTheExpressionsDrawnOnNewDataAndNamesThoseItCannot) {
    PlotSession session;
    // The expressions are set before there is data, as a list of texts. plotOf has no v(in), so of
    // the two only v(out)*2 can be computed.
    session.setExpressions({"v(out)*2", "v(in)+1"});
    auto data = plotOf(10);
    const std::string note = session.addExpressionsTo(*data);
    EXPECT_TRUE(data->vectorNamed("v(out)*2").has_value());
    // The 30 characters are the length of the expected text, up to and including the space after
    // the colon; the reason that follows is left open. If the text changes, the number must change
    // with it.
    EXPECT_EQ(note.substr(0, 30), "; v(in)+1 cannot be computed: ") << note;
    // The expression that failed stays in the list with the other, in the same order, so data
    // lacking a vector does not make the session forget it.
    EXPECT_EQ(session.expressions(), (std::vector<std::string>{"v(out)*2", "v(in)+1"}));
}

// A finished rawfile of time, v(in), v(out) and i(v1), three points, written as a simulator
// writes one.
std::filesystem::path writeFinished(const std::filesystem::path& folder) {
    auto path = folder / "run.raw";
    // The order of the variables sets the indices that the run cases below use: time is 0, v(in)
    // 1, v(out) 2 and i(v1) 3. The closing 3 is the number of points, and has to agree with the
    // rows written.
    korvane::rawfile::BinaryRawfileWriter writer(
        path.string(), "run", "Thu Jan  1 00:00:00 2027", "Transient Analysis", false,
        {{"time", "time"}, {"v(in)", "voltage"}, {"v(out)", "voltage"}, {"i(v1)", "current"}}, 3);
    // Four values to a point, in the order of the variables. The second point is 1e-3, 1, 0.5,
    // -1e-3: at 1 ms, v(in) is 1, v(out) 0.5 and i(v1) -1e-3.
    const std::vector<double> rows{0, 1, 0, 0, 1e-3, 1, 0.5, -1e-3, 2e-3, 1, 0.75, -5e-4};
    writer.write(rows.data(), 3);
    // The file is finished before its path is returned, so callers read a complete one.
    writer.finish();
    return path;
}

// The request picks vectors by their index in the file, whereas the next run is asked for them by
// name. The case gives both sides so the translation is checked.
struct RunCase {
    const char* name;
    korvane::plotview::SourceRequest request;  // its path filled in
    std::vector<std::string> names;            // asked of the next run
    // Left empty where the request names no x axis of its own; the next request must then name
    // none either.
    std::optional<std::string> xName;
    // The text without any ending. The test uses it as it is, and again with "; the run has ended"
    // added.
    const char* status;
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

class NextRuns : public ::testing::TestWithParam<RunCase> {};

// What the status says of a real read, and what the read of the next run asks for.
TEST_P(NextRuns, AskForTheVectorsTracedByName) {
    const RunCase& c = GetParam();
    // Declared before the source, so it is destroyed after it and outlives the source's use of the
    // file.
    korvane::testing::TempFolder folder;
    // A copy, because the parameter is const and its path is not known until the file has been
    // written in this test's own folder.
    korvane::plotview::SourceRequest request = c.request;
    request.path = writeFinished(folder.path()).string();
    korvane::plotview::RawfileSource source(request, {});
    std::atomic<std::uint64_t> read = 0;
    std::atomic<std::uint64_t> total = 0;
    auto loaded = source.load(read, total, nullptr);
    // Checked before the result is handed to the source, while its problem text can still be
    // printed.
    ASSERT_NE(loaded.data, nullptr) << loaded.problem;
    // The status and the next request are both worked out from the source, so it has to take the
    // result first. loaded is moved from and not used again.
    source.take(std::move(loaded));

    EXPECT_EQ(korvane::plotview::readStatusText(source, false), c.status);
    // The flag only adds the ending; the counts before it stay the same.
    EXPECT_EQ(korvane::plotview::readStatusText(source, true),
              std::string(c.status) + "; the run has ended");
    const korvane::plotview::SourceRequest next = korvane::plotview::newRunRequest(source);
    EXPECT_EQ(next.path, request.path);
    // The order is compared too: a request for indices 2 and 1 must come back as v(out), then
    // v(in), not in the file's order.
    EXPECT_EQ(next.names, c.names);
    EXPECT_EQ(next.xName, c.xName);
}

// An x axis at index 3 comes back as "i(v1)" in xName and is neither among the names nor counted
// in "1 vector". The helper v(in) in the last case is likewise left out of both the names and the
// count, which cover only what is traced. These cases have no name function, so GoogleTest numbers
// them.
INSTANTIATE_TEST_SUITE_P(
    Reads, NextRuns,
    ::testing::Values(RunCase{"the vectors traced",
                              {{}, 0, {2, 1}, {}, {}, {}},
                              {"v(out)", "v(in)"},
                              {},
                              "2 vectors, 3 points"},
                      RunCase{"an x axis not traced is named apart",
                              {{}, 0, {2}, 3, {}, {}},
                              {"v(out)"},
                              "i(v1)",
                              "1 vector, 3 points"},
                      RunCase{"a helper of an expression is read again as a helper",
                              {{}, 0, {2}, {}, {}, {}, {"v(in)"}},
                              {"v(out)"},
                              {},
                              "1 vector, 3 points"}));

// A finished read of `points` points, or none (nothing read), of a file held open for
// writing or not.
korvane::plotview::RawfileSource::Loaded readOf(std::optional<std::size_t> points,
                                                bool heldForWriting) {
    korvane::plotview::RawfileSource::Loaded loaded;
    // This asks whether a number was given, not whether it is above zero. A read of 0 points has
    // data without samples, while a read given no number has null data and a problem; handOver has
    // to tell the two apart.
    if (points) {
        loaded.data = plotOf(*points);
    } else {
        loaded.problem = "no such plot";
    }
    // Set for failed reads as well, because a failed read of a file still being written is treated
    // differently from one of a file nobody holds.
    loaded.heldForWriting = heldForWriting;
    return loaded;
}

using korvane::plotview::HandOver;
using korvane::plotview::ReadReason;

// The first five members after the name are what goes into handOver, and show and asks are what
// must come out. The cases fill them by position, so a new member must be added to each case in
// the same place.
struct HandOverCase {
    const char* name;
    ReadReason reason;
    std::optional<std::size_t> points;
    bool heldForWriting;
    bool together;
    bool withView;
    HandOver::Show show;
    // What else it asks: previous run beside, zoom and cursors kept, view applied, plots
    // together read, expression planned again.
    std::vector<bool> asks;
};

void PrintTo(const HandOverCase& c, std::ostream* out) {
    *out << c.name;
}

class HandOvers : public ::testing::TestWithParam<HandOverCase> {};

// A read handed over for each reason, and what the window does and reads next.
TEST_P(HandOvers, FollowTheReasonTheReadWasAskedFor) {
    const HandOverCase& c = GetParam();
    const HandOver plan = korvane::plotview::handOver(c.reason, readOf(c.points, c.heldForWriting),
                                                      c.together, c.withView);
    EXPECT_EQ(plan.show, c.show);
    // The order has to follow the comment on asks in HandOverCase. The values are bare booleans,
    // so two swapped here would compare the wrong answers without a compile error.
    const std::vector<bool> asks{plan.previousRunBeside, plan.keepZoomAndCursors,
                                 plan.applySavedView, plan.readTogether, plan.planExpressionAgain};
    EXPECT_EQ(asks, c.asks);
}

using Show = HandOver::Show;
// Short names for the booleans, so the cases, which give up to eight of them by position, can be
// read down the column.
constexpr bool kYes = true;
constexpr bool kNo = false;

// For a file not held for writing the points decide what is shown: 10 a chart, 1 a table, 0
// nothing, no data a problem. A new run still held for writing with one point or none read is
// looked at again soon and asks nothing else. The saved view is applied on the first read only; a
// new run keeps zoom and cursors instead. Plots together are read again for a first read or a new
// run, not for another x axis or an expression's vectors.
INSTANTIATE_TEST_SUITE_P(Reasons, HandOvers,
                         ::testing::Values(HandOverCase{"first read",
                                                        ReadReason::First,
                                                        10,
                                                        kNo,
                                                        kNo,
                                                        kNo,
                                                        Show::Chart,
                                                        {kNo, kNo, kNo, kNo, kNo}},
                                           HandOverCase{"first read with a view, plots together",
                                                        ReadReason::First,
                                                        10,
                                                        kNo,
                                                        kYes,
                                                        kYes,
                                                        Show::Chart,
                                                        {kNo, kNo, kYes, kYes, kNo}},
                                           HandOverCase{"first read fails",
                                                        ReadReason::First,
                                                        std::nullopt,
                                                        kNo,
                                                        kNo,
                                                        kNo,
                                                        Show::Problem,
                                                        {kNo, kNo, kNo, kNo, kNo}},
                                           HandOverCase{"an operating point",
                                                        ReadReason::First,
                                                        1,
                                                        kNo,
                                                        kNo,
                                                        kNo,
                                                        Show::Table,
                                                        {kNo, kNo, kNo, kNo, kNo}},
                                           HandOverCase{"no points",
                                                        ReadReason::First,
                                                        0,
                                                        kNo,
                                                        kNo,
                                                        kNo,
                                                        Show::Nothing,
                                                        {kNo, kNo, kNo, kNo, kNo}},
                                           HandOverCase{"a new run",
                                                        ReadReason::NewRun,
                                                        10,
                                                        kNo,
                                                        kYes,
                                                        kYes,
                                                        Show::Chart,
                                                        {kYes, kYes, kNo, kYes, kNo}},
                                           HandOverCase{"a new run caught while truncated",
                                                        ReadReason::NewRun,
                                                        std::nullopt,
                                                        kYes,
                                                        kNo,
                                                        kNo,
                                                        Show::LookAgainSoon,
                                                        {kNo, kNo, kNo, kNo, kNo}},
                                           HandOverCase{"a new run that has only begun",
                                                        ReadReason::NewRun,
                                                        1,
                                                        kYes,
                                                        kNo,
                                                        kNo,
                                                        Show::LookAgainSoon,
                                                        {kNo, kNo, kNo, kNo, kNo}},
                                           HandOverCase{"a new run of one point, ended",
                                                        ReadReason::NewRun,
                                                        1,
                                                        kNo,
                                                        kNo,
                                                        kNo,
                                                        Show::Table,
                                                        {kYes, kYes, kNo, kNo, kNo}},
                                           HandOverCase{"another x axis keeps the layout only",
                                                        ReadReason::XAxis,
                                                        10,
                                                        kNo,
                                                        kYes,
                                                        kYes,
                                                        Show::Chart,
                                                        {kNo, kNo, kNo, kNo, kNo}},
                                           HandOverCase{"an expression's vectors",
                                                        ReadReason::ExpressionHelpers,
                                                        10,
                                                        kNo,
                                                        kYes,
                                                        kYes,
                                                        Show::Chart,
                                                        {kNo, kYes, kNo, kNo, kYes}}),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) {
                             // The same rule for names as in the session cases, with a function of
                             // its own because the type of the parameter differs. "an expression's
                             // vectors" becomes "anexpressionsvectors".
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

}  // namespace
