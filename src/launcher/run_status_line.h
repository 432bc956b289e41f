#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/background_job.h"
#include "launcher/batch_run.h"
#include "launcher/transient_probe.h"
#include "platform/run_external.h"

class QProgressBar;
class QPushButton;
class QStatusBar;

namespace korvane {
class ElidingLabel;
}

namespace korvane::launcher {

class RunMessagesView;

class MeasurementResultsView;

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// The launcher's status line: shows what the latest batch run started from the window says of
// itself, and a button that stops it. It has the run look at its files now and then, off the
// window's thread, and never waits for it.
class RunStatusLine final : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kRefreshInterval{500};

    RunStatusLine(QStatusBar* bar, SteadyClock clock, RawfileFollower follower);
    ~RunStatusLine() override;
    RunStatusLine(const RunStatusLine&) = delete;
    RunStatusLine& operator=(const RunStatusLine&) = delete;

    // A batch run of `deck` that writes `rawfile` and `log`; `watch` learns its end.
    void watchBatchRun(const std::string& deck, const std::string& rawfile, const std::string& log,
                       std::shared_ptr<RunWatch> watch);
    void showInteractiveStart(const std::string& deck);
    // A note about the deck that is no run: what kept a run from starting, a missing result.
    void showNote(const std::string& text);
    // True while a watched batch run goes.
    bool running() const;
    // Ends the watched batch run; its end is reported at the next look.
    void stopRun();

    // Looks at the run once more; the timer calls it, tests may too.
    void refresh();

  signals:
    // A batch run began or ended (the window offers "Stop" only while one goes).
    void runningChanged(bool running);
    // The user asked to see the file a message of the run is about, at its line (0: none).
    void messageOpened(const std::string& file, int line);

  private:
    void show(const std::string& text, const std::string& tooltip = {});
    void showStatus(const RunStatus& status);
    // Has the run read what it reads (`read`) off the window's thread, then shows its status.
    void readInJob(void (BatchRun::*read)(const std::atomic<bool>*));
    void forgetRun();
    void setRunning(bool running);

    ElidingLabel* text_;
    QProgressBar* progress_;
    QPushButton* stop_;
    // The ended run's errors and warnings, each at its line.
    RunMessagesView* messagesView_ = nullptr;
    std::string deck_;
    // The results of the ended run's .meas lines.
    MeasurementResultsView* measurementsView_;
    QTimer timer_;
    SteadyClock clock_;
    RawfileFollower follower_;
    std::shared_ptr<BatchRun> run_;
    // The run's reading, off the window's thread, one look at a time.
    BackgroundJob looks_{this};
};

}  // namespace korvane::launcher
