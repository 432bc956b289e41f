#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "launcher/run_report.h"
#include "platform/run_external.h"

class QLabel;
class QProgressBar;
class QStatusBar;

namespace korvane::launcher {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
// The simulated time a growing rawfile has reached in its transient plot; nothing when it
// cannot tell (no rawfile yet, no complete point, the last plot is no transient).
using SimulatedTimeProbe = std::function<std::optional<double>(const std::string& rawfile)>;

// The launcher's status line: how the latest batch run started from the window is going
// and how it went. It looks at the run now and then and never waits for it.
class RunStatusLine final : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kRefreshInterval{500};

    RunStatusLine(QStatusBar* bar, SteadyClock clock, SimulatedTimeProbe probe);
    ~RunStatusLine() override;
    RunStatusLine(const RunStatusLine&) = delete;
    RunStatusLine& operator=(const RunStatusLine&) = delete;

    // A batch run of `deck` that writes `rawfile` and `log`; `watch` learns its end.
    void watchBatchRun(const std::string& deck, const std::string& rawfile, const std::string& log,
                       std::shared_ptr<RunWatch> watch);
    void showInteractiveStart(const std::string& deck);
    // True while the watched run may still be writing `rawfile`.
    bool isWriting(const std::string& rawfile) const;
    void showStillRunning();
    // A note about the deck that is no run: what kept a run from starting, a missing result.
    void showNote(const std::string& text);

    // Looks at the run once more; the timer calls it, tests may too.
    void refresh();

  private:
    struct Run;
    struct ProbeResult;
    void show(const std::string& text, const std::string& tooltip = {});
    void finish(const ProgramEnding& ending);
    void probeProgress();

    QLabel* text_;
    QProgressBar* progress_;
    QTimer timer_;
    SteadyClock clock_;
    SimulatedTimeProbe probe_;
    std::unique_ptr<Run> run_;
};

}  // namespace korvane::launcher
