#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the launcher's status line knows of a batch run: plain rules, no widgets.
namespace korvane::launcher {

// A SPICE number: digits with an optional exponent, then an optional scale factor (T, G,
// MEG, K, MIL, M, U, N, P, F; any letter case), further letters ignored ("10ms" is 10m).
// Nothing when the text does not start with a number.
std::optional<double> spiceNumber(std::string_view text);

// The stop time of the deck's first `.tran` line (continuation lines joined; the title line,
// comments and `.control` blocks passed over); nothing when there is none or it cannot be
// read.
std::optional<double> transientStopTime(std::string_view deck);

// The lines of a simulator listing that report errors and warnings: those beginning, after
// blanks, with the word "error" or "warning" in any letter case. Each line as it stands, without
// its line end and leading blanks.
struct LogSummary {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};
LogSummary summarizeLog(std::string_view log);

// Seconds with three significant digits and an SI prefix: "4.2 ms", "10 ms", "1.5 s".
std::string formatSimulatedTime(double seconds);

// How far a transient has got, in per cent from 0 to 100; it never goes back, as the time a
// growing rawfile holds can only rise (a point cut in the middle reads as the one before).
class TransientProgress {
  public:
    explicit TransientProgress(double stopTime) : stopTime_(stopTime) {}
    // The time the rawfile has reached; returns the per cent to show.
    int reached(double simulatedTime);
    double stopTime() const { return stopTime_; }
    double simulatedTime() const { return simulatedTime_; }
    int percent() const { return percent_; }

  private:
    double stopTime_;
    double simulatedTime_ = 0;
    int percent_ = 0;
};

// How a run ended: by itself with an exit status, or killed by a signal.
struct RunEnd {
    bool exited = true;
    int code = 0;
};

// The status line's texts.
std::string runningText(std::string_view deck, long elapsedSeconds,
                        const TransientProgress* progress);
std::string endedText(std::string_view deck, long elapsedSeconds, const RunEnd& end,
                      const LogSummary& log);
// The tooltip of an ended run: every error and warning line, errors first.
std::string logLinesText(const LogSummary& log);

}  // namespace korvane::launcher
