/*
 * Follows one batch run in the status bar, with a timer that calls refresh while the run's files
 * are read in a background job. watchBatchRun sets up the run and starts the timer; each refresh
 * shows the status, starts a look if none is under way, and on the run's end stops the timer and
 * has the listing read. The job posts its result back to showStatus. Interactive starts and notes
 * go through forgetRun first, so no earlier run's results stay beside their text.
 */
#include "launcher/run_status_line.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <utility>

#include "gui/eliding_label.h"
#include "gui/path_text.h"
#include "launcher/measurement_results_view.h"
#include "launcher/run_messages_view.h"
#include "shared/path_rules.h"

namespace korvane::launcher {

// An empty clock is replaced by the steady clock, so clock_ can be called without a check.
RunStatusLine::RunStatusLine(QStatusBar* bar, SteadyClock clock, RawfileFollower follower)
    : QObject(bar),
      text_(new ElidingLabel(bar)),
      progress_(new QProgressBar(bar)),
      stop_(new QPushButton(QStringLiteral("Stop"), bar)),
      clock_(clock ? std::move(clock)
                   : SteadyClock([] { return std::chrono::steady_clock::now(); })),
      follower_(std::move(follower)) {
    text_->setObjectName(QStringLiteral("RunStatus"));
    // Keeps Qt from taking a file name or listing line with angle brackets for rich text.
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
    messagesView_ = new RunMessagesView(bar);
    connect(messagesView_, &RunMessagesView::opened, this, &RunStatusLine::messageOpened);
    measurementsView_ = new MeasurementResultsView(bar);
    timer_.setInterval(kRefreshInterval);
    connect(&timer_, &QTimer::timeout, this, &RunStatusLine::refresh);
}

RunStatusLine::~RunStatusLine() = default;

void RunStatusLine::watchBatchRun(const std::string& deck, const std::string& rawfile,
                                  const std::string& log, std::shared_ptr<RunWatch> watch) {
    // The earlier run's look is ended before its run is replaced.
    looks_.stop();
    deck_ = deck;
    messagesView_->showMessages(deck_, {});
    measurementsView_->showRows({});
    // The looks are made now, before the simulator writes: a file already there is an
    // earlier run's.
    run_ = std::make_shared<BatchRun>(deck, log, std::move(watch),
                                      follower_ ? follower_(rawfile) : RawfileLook{}, clock_());
    progress_->setValue(0);
    progress_->hide();
    // run_ is already set, so a slot of runningChanged that asks running() gets the answer for the
    // new run.
    setRunning(true);
    timer_.start();
    // Shows the first status at once instead of after the first interval.
    refresh();
}

// Leaves the text as it is, so each caller sets its own afterwards. runningChanged(false) is
// emitted even if no run was going.
void RunStatusLine::forgetRun() {
    looks_.stop();
    run_.reset();
    measurementsView_->showRows({});
    messagesView_->showMessages(deck_, {});
    timer_.stop();
    progress_->hide();
    setRunning(false);
}

void RunStatusLine::showInteractiveStart(const std::string& deck) {
    forgetRun();
    show(fileNamePart(deck) + ": started interactively");
}

void RunStatusLine::showNote(const std::string& text) {
    forgetRun();
    show(text);
}

// The run is kept after its end, so having one is not enough to call it running.
bool RunStatusLine::running() const {
    return run_ && !run_->endSeen();
}

void RunStatusLine::stopRun() {
    if (running() && run_->stop()) {
        refresh();
    }
}

void RunStatusLine::refresh() {
    if (!running()) {
        timer_.stop();
        return;
    }
    // The clock is read once, so that the end and the status are judged by the same moment.
    const std::chrono::steady_clock::time_point now = clock_();
    if (run_->seeEnd(now)) {
        timer_.stop();
        setRunning(false);
        showStatus(run_->status(now));
        // Ends a look under way; the listing tells how the run went.
        readInJob(&BatchRun::readEnd);
        return;
    }
    // A look that takes longer than the interval is left to finish; restarting it at each tick
    // could keep it from ever ending.
    if (!looks_.running()) {
        readInJob(&BatchRun::look);
    }
    // Shown even when no look has finished since, so that the elapsed time moves on.
    showStatus(run_->status(now));
}

void RunStatusLine::readInJob(void (BatchRun::*read)(const std::atomic<bool>*)) {
    // The job holds its own share of the run, which therefore stays alive if run_ is reset or
    // replaced during the read.
    looks_.start([this, run = run_, read](const JobControl& job) {
        ((*run).*read)(job.stopFlag());
        job.post([this, run] { showStatus(run->status(clock_())); });
    });
}

void RunStatusLine::showStatus(const RunStatus& status) {
    progress_->setVisible(status.percent.has_value());
    if (status.percent) {
        progress_->setValue(*status.percent);
    }
    show(status.text, status.tooltip);
    measurementsView_->showRows(status.measurements);
    // Refilling the list clears the user's selection, so it is done only when the messages differ,
    // not at every refresh.
    if (status.messages != messagesView_->messages()) {
        messagesView_->showMessages(deck_, status.messages);
    }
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
