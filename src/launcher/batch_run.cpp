/*
 * Keeps the state of one simulator run behind a mutex and turns it into status texts. seeEnd must
 * have recorded an ending before readEnd does anything; readEnd then gathers the results, and
 * status switches from the running text to the stored end text. Files are read with the mutex free
 * and the findings stored under it afterwards, so status and stop need not wait for a disk.
 */
#include "launcher/batch_run.h"

#include <utility>

#include "shared/file_text.h"
#include "shared/path_rules.h"

namespace korvane::launcher {

BatchRun::BatchRun(std::string deck, std::string log, std::shared_ptr<RunWatch> watch,
                   RawfileLook look, TimePoint start)
    : deck_(std::move(deck)),
      deckName_(fileNamePart(deck_)),
      log_(std::move(log)),
      watch_(std::move(watch)),
      look_(std::move(look)),
      start_(start) {}

long BatchRun::secondsSinceStart(TimePoint now) const {
    // The cast drops the fraction: 2.9 s counts as 2.
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(now - start_).count());
}

bool BatchRun::seeEnd(TimePoint now) {
    const std::lock_guard lock(mutex_);
    if (ending_) {
        return true;
    }
    // Without a watch no end is ever seen. The elapsed time is fixed with the first ending, so
    // later calls leave it alone.
    ending_ = watch_ ? watch_->ending() : std::nullopt;
    if (ending_) {
        elapsed_ = secondsSinceStart(now);
    }
    return ending_.has_value();
}

bool BatchRun::endSeen() const {
    const std::lock_guard lock(mutex_);
    return ending_.has_value();
}

bool BatchRun::stop() {
    const std::lock_guard lock(mutex_);
    if (stopAsked_ || ending_ || !watch_) {
        return false;
    }
    // Only an accepted request is kept; after a refused one the caller may ask again.
    stopAsked_ = watch_->stop();
    return stopAsked_;
}

bool BatchRun::readDeckOnce() {
    {
        const std::lock_guard lock(mutex_);
        if (deckRead_) {
            return progress_.has_value();
        }
    }
    // Read between two locks, which is enough because look and readEnd run one at a time.
    const std::optional<double> stopTime = transientStopTime(readFileText(deck_));
    const std::lock_guard lock(mutex_);
    deckRead_ = true;
    if (stopTime) {
        progress_.emplace(*stopTime);
    }
    return progress_.has_value();
}

void BatchRun::look(const std::atomic<bool>* cancel) {
    // Only a transient's progress is shown: another run's rawfile is not read while it grows.
    if (!readDeckOnce() || !look_) {
        return;
    }
    const RawfileSeen seen = look_(cancel);
    if (seen.simulatedTime) {
        const std::lock_guard lock(mutex_);
        // progress_ is set here: readDeckOnce returned true, and nothing resets it.
        progress_->reached(*seen.simulatedTime);
    }
}

void BatchRun::readEnd(const std::atomic<bool>* cancel) {
    bool stopped = false;
    {
        const std::lock_guard lock(mutex_);
        if (!ending_ || endRead_) {
            return;
        }
        // The copy stays valid after unlocking: with ending_ set, stop() no longer changes
        // stopAsked_.
        stopped = stopAsked_;
    }
    readDeckOnce();  // a run that ended before its first look
    const LogSummary log = summarizeLog(readFileText(log_));
    std::vector<MeasurementRow> measurements =
        stopped ? std::vector<MeasurementRow>{} : readRunMeasurements(deck_, log_);
    std::vector<PlacedMessage> messages = placeMessages(log, deck_);
    // The simulator has stopped writing: one more look tells what the file holds.
    std::optional<RawfileSeen> seen;
    if (stopped && look_) {
        seen = look_(cancel);
    }
    // Stored together with endRead_ under one lock, so status shows the whole outcome or none of
    // it.
    const std::lock_guard lock(mutex_);
    logLines_ = logLinesText(log);
    measurements_ = std::move(measurements);
    messages_ = std::move(messages);
    if (!stopped) {
        // The last look may lag behind the end, so an exit with code 0 moves the progress to the
        // stop time.
        if (progress_ && ending_->exited && ending_->code == 0) {
            progress_->reached(progress_->stopTime());
        }
        endText_ = endedText(deckName_, elapsed_, RunEnd{ending_->exited, ending_->code}, log);
    } else if (seen) {
        if (progress_ && seen->simulatedTime) {
            progress_->reached(*seen->simulatedTime);
        }
        endText_ =
            stoppedText(deckName_, elapsed_, seen->points, progress_ ? &*progress_ : nullptr);
    } else {
        endText_ = stoppedText(deckName_, elapsed_, std::nullopt, nullptr);
    }
    endRead_ = true;
}

RunStatus BatchRun::status(TimePoint now) const {
    const std::lock_guard lock(mutex_);
    RunStatus status;
    if (progress_) {
        status.percent = progress_->percent();
    }
    const TransientProgress* progress = progress_ ? &*progress_ : nullptr;
    if (endRead_) {
        status.text = endText_;
        status.tooltip = logLines_;
        status.measurements = measurements_;
        status.messages = messages_;
    } else if (ending_ && stopAsked_) {
        // What the file holds is told once it has been read.
        status.text = stoppedText(deckName_, elapsed_, std::nullopt, nullptr);
    } else {
        // Until the listing is read the time stands still: an end seen at 12 s still reads 12 s
        // when asked at 15 s.
        status.text = runningText(deckName_, ending_ ? elapsed_ : secondsSinceStart(now), progress);
    }
    return status;
}

}  // namespace korvane::launcher
