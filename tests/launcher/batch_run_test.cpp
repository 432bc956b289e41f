// A batch run followed from its start to what it left: real ngspice runs through the adapter
// in the program folder, their real decks, rawfiles and listings, and the real end the
// system tells. The clock is the test's, so that the texts are exact.
#include "launcher/batch_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace korvane::launcher {
namespace {

using korvane::testing::TempFolder;
using korvane::testing::writeFile;
using std::chrono::seconds;

const BatchRun::TimePoint kStart{};

// A real batch run of one deck, and the run object that follows it; `looks` counts the
// rawfile's looks.
struct RealRun {
    TempFolder folder{"korvane-batch-run-"};
    std::string deck;
    std::string raw;
    std::shared_ptr<RunWatch> watch = std::make_shared<RunWatch>();
    std::shared_ptr<std::atomic<int>> looks = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<BatchRun> run;
    int started = 0;

    RealRun(const std::string& name, const std::string& deckText) {
        deck = (folder.path() / name).string();
        const std::string results = deck.substr(0, deck.rfind('.'));
        raw = results + ".out";
        writeFile(deck, deckText);
        RawfileLook follow = followRunRawfile(raw);
        run = std::make_unique<BatchRun>(
            deck, results + ".log", watch,
            [follow, looks = looks](const std::atomic<bool>* stop) {
                ++*looks;
                return follow(stop);
            },
            kStart);
        started = RunExternal(KORVANE_PROGRAM_DIR "spice3",
                              {deck, "-b", "-r", raw, "-o", results + ".log"},
                              folder.path().string(), watch);
    }
    ~RealRun() { watch->stop(); }
    RealRun(const RealRun&) = delete;
    RealRun& operator=(const RealRun&) = delete;

    // Looks (when asked to) until `done` holds, as the status line does now and then.
    template <typename Done>
    bool lookUntil(Done done, bool look = true) {
        const auto giveUp = std::chrono::steady_clock::now() + seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            if (look) {
                run->look();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct EndCase {
    const char* name;
    const char* deck;
    bool lookWhileRunning;
    const char* textStart;
    const char* textEnd;
    std::optional<int> percent;
    const char* inTooltip;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class BatchRunEnds : public ::testing::TestWithParam<EndCase> {};

// However a run ends, the listing read after its end tells how, with the time the end was seen.
TEST_P(BatchRunEnds, TheEndReadsAsTheRunWent) {
    const EndCase& c = GetParam();
    RealRun real(c.name, c.deck);
    ASSERT_GT(real.started, kShellLastFailure);
    BatchRun& run = *real.run;
    EXPECT_FALSE(run.endSeen());
    ASSERT_TRUE(
        real.lookUntil([&] { return real.watch->ending().has_value(); }, c.lookWhileRunning));
    EXPECT_TRUE(run.seeEnd(kStart + seconds(2)));
    // The end time is the first one seen.
    EXPECT_TRUE(run.seeEnd(kStart + seconds(9)));
    run.readEnd();
    const RunStatus status = run.status(kStart + seconds(30));
    EXPECT_TRUE(startsWith(status.text, c.textStart)) << status.text;
    EXPECT_TRUE(endsWith(status.text, c.textEnd)) << status.text;
    EXPECT_EQ(status.percent, c.percent);
    EXPECT_NE(status.tooltip.find(c.inTooltip), std::string::npos) << status.tooltip;
    if (!c.percent) {
        EXPECT_EQ(real.looks->load(), 0);  // without a transient the rawfile is never read
    }
    // Read once: another reading changes nothing.
    run.readEnd();
    EXPECT_EQ(run.status(kStart + seconds(60)).text, status.text);
}

INSTANTIATE_TEST_SUITE_P(
    RealRuns, BatchRunEnds,
    ::testing::Values(
        EndCase{"rc.cir",
                "rc\nv1 in 0 pulse(0 1 0 1u 1u 1m 2m)\nr1 in out 1k\nc1 out 0 1u\n"
                ".tran 10u 5m\n.end\n",
                true, "rc.cir: finished in 2 s, 0 errors, 0 warnings", "", 100, ""},
        // Ended before any look: the deck is read with the listing.
        EndCase{"quick.cir",
                "quick\nv1 in 0 pulse(0 1 0 1u 1u 1m 2m)\nr1 in out 1k\nc1 out 0 1u\n"
                ".tran 10u 5m\n.end\n",
                false, "quick.cir: finished in 2 s, 0 errors, 0 warnings", "", 100, ""},
        EndCase{"bad.cir",
                "bad model\nv1 in 0 dc 1\nd1 in out nosuchmodel\nr1 out 0 1k\n.tran 1u 1m\n"
                ".end\n",
                true, "bad.cir: failed with exit status 1 after 2 s, ",
                ": could not find a valid modelname (line 3: d1 in out nosuchmodel)", 0,
                "nosuchmodel"},
        EndCase{"ac.cir",
                "ac\nv1 in 0 dc 0 ac 1\nr1 in out 1k\nc1 out 0 1u\n.ac dec 5 1 1k\n.end\n", true,
                "ac.cir: finished in 2 s, 0 errors, 0 warnings", "", std::nullopt, ""}),
    [](const ::testing::TestParamInfo<EndCase>& info) {
        const std::string name = info.param.name;
        return name.substr(0, name.find('.'));
    });

// Stopped while it runs: the texts say so, first without and then with what the file holds.
TEST(BatchRunTest, AStoppedRunSaysWhatItsRawfileHolds) {
    RealRun real("stopped.cir",
                 "stopped\nv1 in 0 sin(0 1 1k)\nr1 in out 1k\nc1 out 0 1u\n.tran 1n 100m\n.end\n");
    ASSERT_GT(real.started, kShellLastFailure);
    BatchRun& run = *real.run;
    ASSERT_TRUE(real.lookUntil([&] { return run.status(kStart).percent.value_or(0) > 0; }));
    const RunStatus going = run.status(kStart + seconds(3));
    EXPECT_TRUE(startsWith(going.text, "stopped.cir: running, 3 s, ")) << going.text;
    EXPECT_TRUE(
        endsWith(going.text, " of 100 ms simulated (" + std::to_string(*going.percent) + " %)"))
        << going.text;
    EXPECT_FALSE(run.seeEnd(kStart + seconds(3)));

    ASSERT_TRUE(run.stop());
    EXPECT_FALSE(run.stop());  // asked once
    ASSERT_TRUE(real.lookUntil([&] { return run.seeEnd(kStart + seconds(4)); }, false));
    EXPECT_EQ(run.status(kStart + seconds(8)).text, "stopped.cir: stopped by you after 4 s");
    const int looksBefore = real.looks->load();
    run.readEnd();
    EXPECT_EQ(real.looks->load(), looksBefore + 1);
    const RunStatus end = run.status(kStart + seconds(8));
    EXPECT_TRUE(startsWith(end.text, "stopped.cir: stopped by you after 4 s, the file holds "))
        << end.text;
    EXPECT_TRUE(endsWith(end.text, " of 100 ms simulated)")) << end.text;
    EXPECT_EQ(end.text.find("no point"), std::string::npos) << end.text;
    EXPECT_GE(end.percent.value_or(-1), going.percent.value_or(101));
}

// Without a watch that can tell the end (a start elsewhere than here), the run goes on
// showing its time; it is never read as ended.
TEST(BatchRunTest, ARunWhoseEndCannotBeToldShowsItsTimeOnly) {
    TempFolder folder;
    const std::string deck = (folder.path() / "amp.cir").string();
    writeFile(deck, "amp\nv1 in 0 1\n.tran 1u 10m\n.end\n");
    BatchRun run(deck, (folder.path() / "amp.log").string(), nullptr, nullptr, kStart);
    run.look();
    EXPECT_FALSE(run.seeEnd(kStart + seconds(42)));
    EXPECT_FALSE(run.stop());
    run.readEnd();
    const RunStatus status = run.status(kStart + seconds(42));
    EXPECT_EQ(status.text, "amp.cir: running, 42 s, 0 s of 10 ms simulated (0 %)");
    EXPECT_EQ(status.percent, 0);
}

}  // namespace
}  // namespace korvane::launcher
