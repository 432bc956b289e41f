#include "launcher/run_status_line.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <utility>

#include "gui/eliding_label.h"
#include "gui/path_text.h"
#include "shared/file_text.h"
#include "shared/path_rules.h"

namespace korvane::launcher {

struct RunStatusLine::Run {
    std::string deckName;
    std::string log;
    std::chrono::steady_clock::time_point start;
    std::shared_ptr<RunWatch> watch;
    std::optional<TransientProgress> progress;
    RawfileLook look;
    bool stopAsked = false;
    bool ended = false;
    long elapsed = 0;
    std::string logLines;
};

RunStatusLine::RunStatusLine(QStatusBar* bar, SteadyClock clock, RawfileFollower follower)
    : QObject(bar),
      text_(new ElidingLabel(bar)),
      progress_(new QProgressBar(bar)),
      stop_(new QPushButton(QStringLiteral("Stop"), bar)),
      clock_(clock ? std::move(clock)
                   : SteadyClock([] { return std::chrono::steady_clock::now(); })),
      follower_(std::move(follower)) {
    text_->setObjectName(QStringLiteral("RunStatus"));
    text_->setTextFormat(Qt::PlainText);
    progress_->setObjectName(QStringLiteral("RunProgress"));
    progress_->setAccessibleName(QStringLiteral("Simulated time"));
    progress_->setRange(0, 100);
    progress_->setMaximumWidth(120);
    progress_->hide();
    stop_->setObjectName(QStringLiteral("StopButton"));
    stop_->setToolTip(QStringLiteral("stop the running batch simulation"));
    stop_->setFocusPolicy(Qt::NoFocus);
    stop_->hide();
    bar->addWidget(text_, 1);
    bar->addPermanentWidget(progress_);
    bar->addPermanentWidget(stop_);
    connect(stop_, &QPushButton::clicked, this, &RunStatusLine::stopRun);
    timer_.setInterval(kRefreshInterval);
    connect(&timer_, &QTimer::timeout, this, &RunStatusLine::refresh);
}

RunStatusLine::~RunStatusLine() = default;

void RunStatusLine::watchBatchRun(const std::string& deck, const std::string& rawfile,
                                  const std::string& log, std::shared_ptr<RunWatch> watch) {
    looks_.stop();
    run_ = std::make_unique<Run>();
    run_->deckName = fileNamePart(deck);
    run_->log = log;
    run_->start = clock_();
    run_->watch = std::move(watch);
    if (const std::optional<double> stop = transientStopTime(readFileText(deck))) {
        run_->progress.emplace(*stop);
    }
    if (follower_) {
        // Made now, before the simulator writes: a file already there is an earlier run's.
        run_->look = follower_(rawfile);
    }
    progress_->setValue(0);
    progress_->setVisible(run_->progress.has_value());
    setRunning(true);
    timer_.start();
    refresh();
}

void RunStatusLine::showInteractiveStart(const std::string& deck) {
    looks_.stop();
    run_.reset();
    timer_.stop();
    progress_->hide();
    setRunning(false);
    show(fileNamePart(deck) + ": started interactively");
}

bool RunStatusLine::running() const {
    return run_ && !run_->ended;
}

void RunStatusLine::stopRun() {
    if (!running() || run_->stopAsked || !run_->watch) {
        return;
    }
    run_->stopAsked = run_->watch->stop();
    refresh();
}

void RunStatusLine::showNote(const std::string& text) {
    looks_.stop();
    run_.reset();
    timer_.stop();
    progress_->hide();
    setRunning(false);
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
    if (run_->progress && !looks_.running()) {
        lookAtRawfile();
    }
    showRunning();
}

void RunStatusLine::showRunning() {
    const long elapsed = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(clock_() - run_->start).count());
    show(runningText(run_->deckName, elapsed, run_->progress ? &*run_->progress : nullptr));
}

// The rawfile is read on a thread of its own, one look at a time, so that a large file never
// holds up the window; each look reads only what the simulator has added since the last.
void RunStatusLine::lookAtRawfile() {
    if (!run_->look) {
        return;
    }
    looks_.start([this, look = run_->look](const JobControl& job) {
        const RawfileSeen found = look(job.stopFlag());
        job.post([this, found] { seen(found); });
    });
}

void RunStatusLine::seen(const RawfileSeen& found) {
    if (!run_) {
        return;
    }
    if (run_->progress && found.simulatedTime) {
        progress_->setValue(run_->progress->reached(*found.simulatedTime));
    }
    if (!run_->ended) {
        showRunning();
    } else if (run_->stopAsked) {
        show(stoppedText(run_->deckName, run_->elapsed, found.points,
                         run_->progress ? &*run_->progress : nullptr),
             run_->logLines);
    }
}

void RunStatusLine::finish(const ProgramEnding& ending) {
    looks_.stop();
    run_->ended = true;
    timer_.stop();
    setRunning(false);
    run_->elapsed = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(clock_() - run_->start).count());
    const LogSummary log = summarizeLog(readFileText(run_->log));
    run_->logLines = logLinesText(log);
    if (run_->stopAsked) {
        show(stoppedText(run_->deckName, run_->elapsed, std::nullopt, nullptr), run_->logLines);
        // One more look tells what the file holds; the simulator has stopped writing it.
        lookAtRawfile();
        return;
    }
    if (run_->progress && ending.exited && ending.code == 0) {
        progress_->setValue(run_->progress->reached(run_->progress->stopTime()));
    }
    show(endedText(run_->deckName, run_->elapsed, RunEnd{ending.exited, ending.code}, log),
         run_->logLines);
}

void RunStatusLine::setRunning(bool running) {
    stop_->setVisible(running);
    emit runningChanged(running);
}

void RunStatusLine::show(const std::string& text, const std::string& tooltip) {
    // File names and the listing's lines are bytes as the file system names files.
    text_->setText(pathToText(text));
    text_->setToolTip(pathToText(tooltip));
}

}  // namespace korvane::launcher
