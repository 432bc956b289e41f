#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the launcher's status line knows of a batch run: plain rules, no widgets.
namespace korvane::launcher {

// A number as ngspice reads it in a netlist: digits with an optional exponent, then an
// optional scale factor (T, G, MEG, K, MIL, M, U, N, P, F; any letter case), further letters
// ignored ("10ms" is 10m, "2e-3k" is 2). Nothing for a text that is no such number.
std::optional<double> spiceNumber(std::string_view text);

// The stop time of the deck's first `.tran` line (continuation lines joined; the title line,
// comments and `.control` blocks passed over); nothing when there is none or it cannot be
// read.
std::optional<double> transientStopTime(std::string_view deck);

// A message of a simulator listing: its first line, beginning (after blanks) with the word
// "error" or "warning" in any letter case, without its line end and leading blanks, and the
// lines that belong to it: those that follow up to a blank line or the next message, when the
// first line ends with a colon (ngspice's "Error on line 3 or its substitute:" followed by the
// deck's line and the cause), else only the indented ones that follow at once.
struct LogMessage {
    std::string line;
    std::vector<std::string> details;  // without line end and leading blanks
    bool operator==(const LogMessage&) const = default;
};
struct LogSummary {
    std::vector<LogMessage> errors;
    std::vector<LogMessage> warnings;
};
LogSummary summarizeLog(std::string_view log);

// What went wrong, in one line: for ngspice's "Error on line N ...:" the cause that follows
// the deck's line, with that line ("could not find a valid modelname (line 3: d1 in out x)");
// for another message ending in a colon, the message with its first detail; else the line.
std::string causeText(const LogMessage& message);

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
// A run the user stopped, and what its rawfile holds once that is known: the complete points
// of its last plot and, for a transient, how far it got.
std::string stoppedText(std::string_view deck, long elapsedSeconds,
                        const std::optional<std::uint64_t>& points,
                        const TransientProgress* progress);
// The tooltip of an ended run: every error and warning with its lines, errors first.
std::string logLinesText(const LogSummary& log);

}  // namespace korvane::launcher
