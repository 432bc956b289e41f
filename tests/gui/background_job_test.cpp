// The job helper with real threads and the real event loop: results arrive on the window's
// thread, and nothing of a job that was stopped, replaced or outlived by its owner.
#include <QtTest>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gui/background_job.h"
#include "support/qt_test_main.h"

using korvane::BackgroundJob;
using korvane::JobControl;

namespace {

// Waits, without turning the event loop, until `flag` is set.
void waitFor(const std::atomic<bool>& flag) {
    while (!flag.load()) {
        std::this_thread::yield();
    }
}

}  // namespace

class BackgroundJobTest : public QObject {
    Q_OBJECT

  private slots:
    void stepsArriveOnTheWindowsThreadInOrderThenFinished();
    void aStoppedJobHandsOnNothingItQueued();
    void aNewStartReplacesTheJobUnderWay();
    void theOwnersEndStopsTheJobAndDropsItsSteps();
    void aThrowingJobStillFinishes();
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
                control.post([&, step] {
                    onWindowThread = onWindowThread && std::this_thread::get_id() == windowThread;
                    seen.push_back(std::to_string(step));
                });
            }
        },
        [&] { seen.emplace_back("finished"); });
    QVERIFY(job.running());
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
            while (!control.stopRequested()) {
                std::this_thread::yield();
            }
            sawStop = true;
            control.post([&] { ++steps; });
        },
        [&] { finished = true; });
    waitFor(posted);
    job.stop();  // the first step is queued but not yet run
    QVERIFY(sawStop.load());
    QVERIFY(!job.running());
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
    QTest::qWait(20);
    QCOMPARE(seen, std::vector<int>{2});
    QCOMPARE(finishedSecond, 1);
}

void BackgroundJobTest::theOwnersEndStopsTheJobAndDropsItsSteps() {
    auto steps = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> posted{false};
    std::atomic<bool> ended{false};
    {
        // The usual shape: the window owns its job as a member.
        struct Window : QObject {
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
    QVERIFY(QTest::qWaitFor([&] { return finished; }));
    QVERIFY(!job.running());
}

KORVANE_QTEST_MAIN(BackgroundJobTest)
#include "background_job_test.moc"
