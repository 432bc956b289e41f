#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "launcher/message_place.h"
#include "launcher/measurement_rows.h"
#include "launcher/run_report.h"
#include "launcher/transient_probe.h"
#include "platform/run_external.h"

namespace korvane::launcher {

// What the status line shows of a run at one moment.
struct RunStatus {
    std::string text;
    std::string tooltip;
    // How far the transient has got, in per cent; nothing for a deck without one (or whose
    // deck has not been read yet).
    std::optional<int> percent;
    // Once the run has ended: the results of the deck's .meas lines.
    std::vector<MeasurementRow> measurements;
    // Once the run has ended: every error and warning of its listing, with its line.
    std::vector<PlacedMessage> messages;
};

// One batch run started from the window, from its start to what it left behind: reads its
// deck, follows its rawfile while it grows, reads its listing once it has ended, and says how
// it goes. Plain C++ that never waits for the simulator: the caller says where the reading
// happens (the launcher does it off the window's thread) and shows the texts.
//
// The reading members (look, readEnd) block on files and run one at a time, on any thread;
// the others read nothing and may be called meanwhile from another thread.
class BatchRun {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // A run of `deck` that writes its listing to `log`; `watch` learns its end, `look` follows
    // its rawfile (nothing: the rawfile is not read), `start` is when it began.
    BatchRun(std::string deck, std::string log, std::shared_ptr<RunWatch> watch, RawfileLook look,
             TimePoint start);
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Whether the end of the simulator has been seen; the first time it is, `now` is when the
    // run ended. True from then on.
    bool seeEnd(TimePoint now);
    bool endSeen() const;
    // Asks the simulator to end; the end then reads as stopped by the user. False when it
    // was asked already, has ended, or cannot be asked.
    bool stop();

    // While the simulator runs: reads the deck at the first call, then, for a transient, what
    // the rawfile has grown by. `cancel` ends a rawfile read early.
    void look(const std::atomic<bool>* cancel = nullptr);
    // Once the end has been seen: reads the listing and, for a stopped run, what the rawfile
    // holds. The first call only; later ones change nothing.
    void readEnd(const std::atomic<bool>* cancel = nullptr);

    // What to show at `now`.
    RunStatus status(TimePoint now) const;

  private:
    long secondsSinceStart(TimePoint now) const;
    // Reads the deck for a transient's stop time, the first time; whether it has one.
    bool readDeckOnce();

    const std::string deck_;
    const std::string deckName_;
    const std::string log_;
    const std::shared_ptr<RunWatch> watch_;
    const RawfileLook look_;
    const TimePoint start_;

    mutable std::mutex mutex_;
    bool deckRead_ = false;
    std::optional<TransientProgress> progress_;
    bool stopAsked_ = false;
    std::optional<ProgramEnding> ending_;
    long elapsed_ = 0;
    // Set once the listing (and a stopped run's rawfile) has been read.
    bool endRead_ = false;
    std::string endText_;
    std::string logLines_;
    std::vector<MeasurementRow> measurements_;
    std::vector<PlacedMessage> messages_;
};

}  // namespace korvane::launcher
