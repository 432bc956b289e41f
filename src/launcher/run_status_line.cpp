#include "launcher/run_status_line.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <mutex>
#include <thread>
#include <utility>

#include "gui/path_text.h"
#include "shared/atomic_file.h"
#include "shared/path_rules.h"

namespace korvane::launcher {

inline constexpr std::string_view kStillRunning = "still running: plot when it has finished";

// What the prober thread hands back; shared, so that it outlives a window closed meanwhile.
struct RunStatusLine::ProbeResult {
    std::mutex mutex;
    bool busy = false;
    std::optional<double> simulatedTime;
};

struct RunStatusLine::Run {
    std::string deckName;
    std::string rawfile;
    std::string log;
    std::chrono::steady_clock::time_point start;
    std::shared_ptr<RunWatch> watch;
    std::optional<TransientProgress> progress;
    std::shared_ptr<ProbeResult> probe = std::make_shared<ProbeResult>();
    bool ended = false;
};

RunStatusLine::RunStatusLine(QStatusBar* bar, SteadyClock clock, SimulatedTimeProbe probe)
    : QObject(bar),
      text_(new QLabel(bar)),
      progress_(new QProgressBar(bar)),
      clock_(clock ? std::move(clock)
                   : SteadyClock([] { return std::chrono::steady_clock::now(); })),
      probe_(std::move(probe)) {
    text_->setObjectName(QStringLiteral("RunStatus"));
    text_->setTextFormat(Qt::PlainText);
    progress_->setObjectName(QStringLiteral("RunProgress"));
    progress_->setAccessibleName(QStringLiteral("Simulated time"));
    progress_->setRange(0, 100);
    progress_->setMaximumWidth(120);
    progress_->hide();
    bar->addWidget(text_, 1);
    bar->addPermanentWidget(progress_);
    timer_.setInterval(kRefreshInterval);
    connect(&timer_, &QTimer::timeout, this, &RunStatusLine::refresh);
}

RunStatusLine::~RunStatusLine() = default;

void RunStatusLine::watchBatchRun(const std::string& deck, const std::string& rawfile,
                                  const std::string& log, std::shared_ptr<RunWatch> watch) {
    run_ = std::make_unique<Run>();
    run_->deckName = fileNamePart(deck);
    run_->rawfile = rawfile;
    run_->log = log;
    run_->start = clock_();
    run_->watch = std::move(watch);
    if (const std::optional<double> stop = transientStopTime(readFileText(deck))) {
        run_->progress.emplace(*stop);
    }
    progress_->setValue(0);
    progress_->setVisible(run_->progress.has_value());
    timer_.start();
    refresh();
}

void RunStatusLine::showInteractiveStart(const std::string& deck) {
    run_.reset();
    timer_.stop();
    progress_->hide();
    show(fileNamePart(deck) + ": started interactively");
}

bool RunStatusLine::isWriting(const std::string& rawfile) const {
    return run_ && !run_->ended && run_->rawfile == rawfile;
}

void RunStatusLine::showStillRunning() {
    show(std::string(kStillRunning));
}

void RunStatusLine::showNote(const std::string& text) {
    run_.reset();
    timer_.stop();
    progress_->hide();
    show(text);
}

void RunStatusLine::refresh() {
    if (!run_ || run_->ended) {
        timer_.stop();
        return;
    }
    if (const std::optional<ProgramEnding> ending =
            run_->watch ? run_->watch->ending() : std::nullopt) {
        finish(*ending);
        return;
    }
    const long elapsed = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(clock_() - run_->start).count());
    if (run_->progress) {
        probeProgress();
    }
    show(runningText(run_->deckName, elapsed, run_->progress ? &*run_->progress : nullptr));
}

// The rawfile is read on a thread of its own, one read at a time, so that a large file never
// holds up the window; its answer is taken at the next look.
void RunStatusLine::probeProgress() {
    const std::shared_ptr<ProbeResult> probe = run_->probe;
    {
        std::lock_guard lock(probe->mutex);
        if (probe->simulatedTime) {
            progress_->setValue(run_->progress->reached(*probe->simulatedTime));
        }
        if (probe->busy || !probe_) {
            return;
        }
        probe->busy = true;
    }
    try {
        std::thread([probe, read = probe_, rawfile = run_->rawfile] {
            std::optional<double> time;
            try {
                time = read(rawfile);
            } catch (...) {
                // A file in the middle of being written may not read yet: ask again later.
            }
            std::lock_guard lock(probe->mutex);
            if (time) {
                probe->simulatedTime = time;
            }
            probe->busy = false;
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(probe->mutex);
        probe->busy = false;
    }
}

void RunStatusLine::finish(const ProgramEnding& ending) {
    run_->ended = true;
    timer_.stop();
    const long elapsed = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(clock_() - run_->start).count());
    const LogSummary log = summarizeLog(readFileText(run_->log));
    if (run_->progress && ending.exited && ending.code == 0) {
        progress_->setValue(run_->progress->reached(run_->progress->stopTime()));
    }
    show(endedText(run_->deckName, elapsed, RunEnd{ending.exited, ending.code}, log),
         logLinesText(log));
}

void RunStatusLine::show(const std::string& text, const std::string& tooltip) {
    // File names and the listing's lines are bytes as the file system names files.
    text_->setText(pathToText(text));
    text_->setToolTip(pathToText(tooltip));
}

}  // namespace korvane::launcher
