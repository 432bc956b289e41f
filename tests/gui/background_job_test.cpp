// The two worker shapes with real threads and the real event loop: results arrive on the
// window's thread, and nothing of a job that was stopped, replaced or outlived by its owner;
// the ordered worker keeps its calls in order on one thread and hands back what they threw.
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gui/background_job.h"
#include "support/qt_test_main.h"

using korvane::BackgroundJob;
using korvane::CallOutcome;
using korvane::JobControl;
using korvane::OrderedWorker;

namespace {

// Waits, without turning the event loop, until `flag` is set.
void waitFor(const std::atomic<bool>& flag) {
    // Steps posted to the window's thread stay queued during this wait, which the tests that stop,
    // replace or destroy a job depend on. The flag has to be set by another thread, or the loop
    // does not end.
    while (!flag.load()) {
        std::this_thread::yield();
    }
}

// Notes on which thread it is let go.
struct ReleasedOn {
    // Shared by all copies, so the note outlives the copy that writes it as long as the test keeps
    // its own.
    std::shared_ptr<std::thread::id> thread;
    ReleasedOn() : thread(std::make_shared<std::thread::id>()) {}
    // Declaring the copy constructor leaves the type without a move constructor. A lambda that
    // holds one and is moved therefore copies it, and no copy is ever left with a null pointer.
    ReleasedOn(const ReleasedOn&) = default;
    ReleasedOn& operator=(const ReleasedOn&) = delete;
    ~ReleasedOn() {
        // A copy still counts itself while its destructor runs, so 2 means this one and the
        // test's. A temporary that dies while another copy lives finds 3 or more and notes
        // nothing, and the test's own finds 1 at the end.
        if (thread.use_count() == 2) {  // the last copy apart from the test's
            *thread = std::this_thread::get_id();
        }
    }
};

}  // namespace

// Qt Test runs each private slot as a test of its own. Each builds its window and worker as
// locals, so no state passes from one test to the next.
class BackgroundJobTest : public QObject {
    Q_OBJECT

  private slots:
    void stepsArriveOnTheWindowsThreadInOrderThenFinished();
    void aStoppedJobHandsOnNothingItQueued();
    void aNewStartReplacesTheJobUnderWay();
    void theOwnersEndStopsTheJobAndDropsItsSteps();
    void aThrowingJobStillFinishes();

    void orderedCallsRunOneAfterTheOtherOnOneThread();
    void orderedCallsHandBackWhatTheyThrew();
    void theOrderedWorkersEndSeesTheCallUnderWayThroughAndDropsTheRest();
};

void BackgroundJobTest::stepsArriveOnTheWindowsThreadInOrderThenFinished() {
    QObject window;
    BackgroundJob job(&window);
    std::vector<std::string> seen;
    bool onWindowThread = true;
    const std::thread::id windowThread = std::this_thread::get_id();
    job.start(
        [&](const JobControl& control) {
            for (int step = 0; step < 3; ++step) {
                // The step number is captured by value because the loop variable is gone or
                // changed by the time the window's thread runs the step.
                control.post([&, step] {
                    // Joined with its old value, so one step on a wrong thread is not forgotten
                    // when a later one is on the right thread.
                    onWindowThread = onWindowThread && std::this_thread::get_id() == windowThread;
                    seen.push_back(std::to_string(step));
                });
            }
        },
        [&] { seen.emplace_back("finished"); });
    // The event loop has not turned since start(), so the job must still count as running even if
    // its thread is already through.
    QVERIFY(job.running());
    // This wait turns the event loop, and that is what lets the posted steps run. The list is
    // compared straight afterwards, so the finished call must not lag behind running().
    QVERIFY(QTest::qWaitFor([&] { return !job.running(); }));
    QCOMPARE(seen, (std::vector<std::string>{"0", "1", "2", "finished"}));
    QVERIFY(onWindowThread);
}

void BackgroundJobTest::aStoppedJobHandsOnNothingItQueued() {
    QObject window;
    BackgroundJob job(&window);
    std::atomic<bool> posted{false};
    std::atomic<bool> sawStop{false};
    int steps = 0;
    bool finished = false;
    job.start(
        [&](const JobControl& control) {
            control.post([&] { ++steps; });
            posted = true;
            // The job stays under way until it is told to stop, so stop() cannot find it already
            // ended.
            while (!control.stopRequested()) {
                std::this_thread::yield();
            }
            sawStop = true;
            // Posted after the request to stop, as the first was posted before it: neither may
            // reach the window.
            control.post([&] { ++steps; });
        },
        [&] { finished = true; });
    waitFor(posted);
    job.stop();  // the first step is queued but not yet run
    // Read with no wait in between, so stop() must not return before the job's thread has seen the
    // request.
    QVERIFY(sawStop.load());
    QVERIFY(!job.running());
    // Turning the event loop gives a step that was wrongly kept the chance to run. Without this
    // the count would be 0 in any case.
    QTest::qWait(50);
    QCOMPARE(steps, 0);
    QVERIFY(!finished);
}

void BackgroundJobTest::aNewStartReplacesTheJobUnderWay() {
    QObject window;
    BackgroundJob job(&window);
    std::vector<int> seen;
    std::atomic<bool> firstPosted{false};
    job.start([&](const JobControl& control) {
        // Still queued when the second start() comes, since the loop does not turn before then.
        // The value 1 must not show up in the list.
        control.post([&] { seen.push_back(1); });
        firstPosted = true;
        while (!control.stopRequested()) {
            std::this_thread::yield();
        }
    });
    waitFor(firstPosted);
    int finishedSecond = 0;
    job.start([&](const JobControl& control) { control.post([&] { seen.push_back(2); }); },
              [&] { ++finishedSecond; });
    QVERIFY(QTest::qWaitFor([&] { return !job.running(); }));
    // A little longer than the job itself needs, so that a late step of the first job or a second
    // finished call would be seen.
    QTest::qWait(20);
    QCOMPARE(seen, std::vector<int>{2});
    QCOMPARE(finishedSecond, 1);
}

void BackgroundJobTest::theOwnersEndStopsTheJobAndDropsItsSteps() {
    // Held by pointer and captured by value, so a step that ran after the window's end would still
    // count in live memory.
    auto steps = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> posted{false};
    std::atomic<bool> ended{false};
    {
        // The usual shape: the window owns its job as a member.
        struct Window : QObject {
            // Members are destroyed before the base class, so the job ends while its owner is
            // still a whole QObject.
            BackgroundJob job{this};
        } window;
        window.job.start([&, steps](const JobControl& control) {
            control.post([steps] { ++*steps; });
            posted = true;
            while (!control.stopRequested()) {
                std::this_thread::yield();
            }
            ended = true;
        });
        // Leaves the step queued. The window is then destroyed at the end of the block with the
        // job still looping, so its destructor has to ask for the stop.
        waitFor(posted);
    }
    QVERIFY(ended.load());  // joined before the window was gone
    QTest::qWait(50);
    QCOMPARE(steps->load(), 0);
}

void BackgroundJobTest::aThrowingJobStillFinishes() {
    QObject window;
    BackgroundJob job(&window);
    bool finished = false;
    job.start([](const JobControl&) { throw std::runtime_error("unreadable"); },
              [&] { finished = true; });
    // Waits for the finished call rather than for running(), so a job that ended silently after
    // the exception would fail here.
    QVERIFY(QTest::qWaitFor([&] { return finished; }));
    QVERIFY(!job.running());
}

void BackgroundJobTest::orderedCallsRunOneAfterTheOtherOnOneThread() {
    QObject window;
    OrderedWorker worker(&window);
    const std::thread::id windowThread = std::this_thread::get_id();
    // Sized beforehand so that each call writes an element of its own and the vector never grows
    // on the worker's thread.
    std::vector<std::thread::id> callThreads(5);
    std::atomic<int> running{0};
    bool overlapped = false;
    std::vector<int> handedBack;
    bool onWindowThread = true;
    for (int i = 0; i < 5; ++i) {
        worker.call(
            [&, i] {
                // fetch_add returns the count before the addition: 0 when no other call is
                // running, 1 or more when two overlap.
                overlapped = overlapped || running.fetch_add(1) != 0;
                callThreads[static_cast<std::size_t>(i)] = std::this_thread::get_id();
                // The calls take 5, 4, 3, 2 and 1 ms. Run side by side, the later ones would tend
                // to end first and upset the order of the results.
                std::this_thread::sleep_for(std::chrono::milliseconds(5 - i));
                running.fetch_sub(1);
                return i * 10;
            },
            [&](CallOutcome<int>& outcome) {
                onWindowThread = onWindowThread && std::this_thread::get_id() == windowThread;
                handedBack.push_back(outcome.take());
            });
    }
    QVERIFY(QTest::qWaitFor([&] { return handedBack.size() == 5; }));
    QCOMPARE(handedBack, (std::vector<int>{0, 10, 20, 30, 40}));
    QVERIFY(onWindowThread);
    QVERIFY(!overlapped);
    for (const std::thread::id thread : callThreads) {
        QVERIFY(thread == callThreads[0]);
    }
    QVERIFY(callThreads[0] != windowThread);
}

void BackgroundJobTest::orderedCallsHandBackWhatTheyThrew() {
    QObject window;
    OrderedWorker worker(&window);
    std::vector<std::string> seen;
    // The return type is spelled out because a lambda that only throws would be taken as returning
    // void, which does not fit CallOutcome<int>.
    worker.call([]() -> int { throw std::runtime_error("server says no"); },
                [&](CallOutcome<int>& outcome) {
                    seen.push_back(outcome.failed() ? "failed" : "value");
                    try {
                        // take() throws the call's exception again here, on the window's thread,
                        // so no number is added and the catch adds the message instead.
                        seen.push_back(std::to_string(outcome.take()));
                    } catch (const std::runtime_error& error) {
                        seen.emplace_back(error.what());
                    }
                });
    worker.call([] { throw std::logic_error("no reply"); },
                [&](CallOutcome<void>& outcome) {
                    try {
                        outcome.take();
                        // Reached only if take() swallowed the exception. The entry would then
                        // differ from the expected "no reply".
                        seen.emplace_back("returned");
                    } catch (const std::logic_error& error) {
                        seen.emplace_back(error.what());
                    }
                });
    // Shows that the worker still serves calls after two of them have thrown.
    worker.call([] {},
                [&](CallOutcome<void>& outcome) {
                    outcome.take();
                    seen.emplace_back(outcome.failed() ? "failed" : "done");
                });
    // The first call adds two entries, the other two one each, which makes 4.
    QVERIFY(QTest::qWaitFor([&] { return seen.size() == 4; }));
    QCOMPARE(seen, (std::vector<std::string>{"failed", "server says no", "no reply", "done"}));
}

void BackgroundJobTest::theOrderedWorkersEndSeesTheCallUnderWayThroughAndDropsTheRest() {
    auto handedBack = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> begun{false};
    std::atomic<bool> release{false};
    std::atomic<bool> firstEnded{false};
    std::atomic<int> laterCalls{0};
    std::thread::id workerThread;
    // Declared outside the block so that the test's copy outlives the window and its worker.
    const ReleasedOn held;
    std::thread releaser;
    {
        // The usual shape: the window owns its worker as a member.
        struct Window : QObject {
            OrderedWorker worker{this};
        } window;
        window.worker.call(
            [&] {
                workerThread = std::this_thread::get_id();
                begun = true;
                while (!release.load()) {
                    std::this_thread::yield();
                }
                firstEnded = true;
            },
            [handedBack](CallOutcome<void>&) { ++*handedBack; });
        // Queued behind a call that does not end until release is set, so it cannot have begun
        // when the window goes. It takes its own copy of held along.
        window.worker.call([&, held] { ++laterCalls; },
                           [handedBack](CallOutcome<void>&) { ++*handedBack; });
        waitFor(begun);
        // The window goes while the first call runs; it ends a moment later.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release = true;
        });
    }
    // Comes before the checks because a failing QVERIFY returns at once, and destroying a thread
    // that is still joinable ends the program.
    releaser.join();
    QVERIFY(firstEnded.load());  // joined after the call under way
    QCOMPARE(laterCalls.load(), 0);
    // The note can be read without a lock, as the worker's thread has ended. It shows that the
    // dropped call was destroyed there and not on the window's thread.
    QVERIFY(*held.thread == workerThread);  // what the dropped call held went there
    QTest::qWait(50);
    QCOMPARE(handedBack->load(), 0);
}

KORVANE_QTEST_MAIN(BackgroundJobTest)
#include "background_job_test.moc"
