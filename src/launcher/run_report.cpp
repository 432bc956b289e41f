/*
 * Turns the text of a deck and of a simulator listing into the values and one-line texts that
 * describe a run, without touching files or widgets. summarizeLog sorts the listing into errors
 * and warnings with their detail lines, causeText reduces one message to its cause, and endedText
 * and logLinesText build the closing line and the tooltip from that summary. For a run under way,
 * transientStopTime reads the planned end from the deck, TransientProgress turns a time reached
 * into per cent, and runningText and stoppedText print its figures.
 */
#include "launcher/run_report.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "launcher/deck_cards.h"
#include "shared/deck_card_reader.h"
#include "shared/engineering_text.h"
#include "shared/number_reader.h"
#include "shared/text_rules.h"

namespace korvane::launcher {
namespace {

// A plain prefix test: ".transient" passes for ".tran" too, so a caller that needs the whole word
// checks the next character itself.
bool startsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && equalsIgnoringCase(text.substr(0, word.size()), word);
}

// The result is a view into the same characters, so it must not outlive them. A line of blanks
// gives an empty view.
std::string_view withoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && isWhiteSpaceButNewline(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && isWhiteSpaceButNewline(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Separators in a row give no empty words: "(1u, 10m)" becomes "1u" and "10m".
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (isWhiteSpaceButNewline(c) || c == ',' || c == '(' || c == ')' || c == '=') {
            if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string may hold anything, so it is emptied before the next word is
                // gathered.
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

std::string plural(std::size_t count, const char* noun) {
    return std::to_string(count) + ' ' + noun + (count == 1 ? "" : "s");
}

std::string countsText(const LogSummary& log) {
    std::string text =
        plural(log.errors.size(), "error") + ", " + plural(log.warnings.size(), "warning");
    // Only the first error is quoted, as in "2 errors, 0 warnings: " and its cause; warnings are
    // just counted.
    if (!log.errors.empty()) {
        text += ": " + causeText(log.errors.front());
    }
    return text;
}

std::string signalName(int signal) {
#ifdef _WIN32
    (void)signal;
    return {};
#else
    // The text belongs to the C library and a later call may overwrite it, so it is copied at
    // once.
    const char* name = strsignal(signal);
    return name != nullptr ? std::string(" (") + name + ")" : std::string();
#endif
}

}  // namespace

std::optional<double> spiceNumber(std::string_view text) {
    const std::optional<double> value = readNumber(text, NumberDialect::SpiceNetlist);
    // An infinite value counts as unreadable, so callers get a finite number or nothing.
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// The first transient card settles the answer: if its stop time is missing or unreadable, later
// cards are not tried.
std::optional<double> transientStopTime(std::string_view deck) {
    bool inControl = false;
    for (const CardText& card : cardTexts(deck, false)) {
        if (card.isTitle) {
            continue;
        }
        const std::string_view line = card.text;
        if (startsWithWord(line, ".control")) {
            inControl = true;
        } else if (startsWithWord(line, ".endc")) {
            inControl = false;
        }
        // Index 5 is the character after ".tran". The size test comes first, as a bare ".tran" has
        // no such character.
        if (inControl || !startsWithWord(line, ".tran") ||
            (line.size() > 5 && !isWhiteSpaceButNewline(line[5]) && line[5] != ',' &&
             line[5] != '(')) {
            continue;  // ".transient" or the like is not a transient card
        }
        // The stop time is the second value: ".tran 1u 10m" gives the words "1u" and "10m", and so
        // 0.01 s.
        const std::vector<std::string> words = wordsOf(line.substr(5));
        if (words.size() < 2) {
            return std::nullopt;
        }
        const std::optional<double> stop = spiceNumber(words[1]);
        // The stop time serves as a divisor for the per cent, so zero and negative values are
        // refused.
        if (!stop || *stop <= 0) {
            return std::nullopt;
        }
        return stop;
    }
    return std::nullopt;
}

// The word and then no further letter, digit or underscore: "Error:", "warning," but not
// "errorless" or "error_avg".
bool startsWithWholeWord(std::string_view text, std::string_view word) {
    // The cast is needed because isalnum is undefined for negative values, which a char of a
    // non-ASCII byte can have.
    return startsWithWord(text, word) &&
           (text.size() == word.size() ||
            (!std::isalnum(static_cast<unsigned char>(text[word.size()])) &&
             text[word.size()] != '_'));
}

// What follows a line's first word when the line gives a value of that name, not a message:
// a measurement or parameter ("error = 1.2e-3") or a row of a table ("error   0.61", a node
// named so in the operating point).
bool givesAValue(std::string_view rest) {
    rest = withoutLeadingBlanks(rest);
    if (rest.starts_with('=')) {
        return true;
    }
    // One sign and one point may stand before the digit, so "-.5" counts as a value. In "warning:
    // 3 nodes" the rest begins with a colon, so that line stays a message.
    if (rest.starts_with('-') || rest.starts_with('+')) {
        rest.remove_prefix(1);
    }
    if (rest.starts_with('.')) {
        rest.remove_prefix(1);
    }
    return !rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front())) != 0;
}

// A message of its kind: the word at the start of the line, not a value named by it.
bool isMessageOf(std::string_view line, std::string_view word) {
    return startsWithWholeWord(line, word) && !givesAValue(line.substr(word.size()));
}

// ngspice's parameter errors name the line first ("Netlist line no. 4:") and the cause below.
bool isNetlistError(std::string_view line) {
    constexpr std::string_view kNetlistLine = "netlist line no.";
    return startsWithWord(line, kNetlistLine);
}

// Goes through the lines once, with open pointing at the message that may still take details. A
// heading sets it, each line that belongs to the message keeps it, and any other line clears it.
LogSummary summarizeLog(std::string_view log) {
    LogSummary summary;
    LogMessage* open = nullptr;  // the message whose lines may follow
    bool takesAnyLine = false;
    for (const std::string_view rawLine : splitLines(log)) {
        const std::string_view line = withoutLeadingBlanks(rawLine);
        const bool isError = isMessageOf(line, "error") || isNetlistError(line);
        std::vector<LogMessage>* kind = isError                        ? &summary.errors
                                        : isMessageOf(line, "warning") ? &summary.warnings
                                                                       : nullptr;
        if (kind != nullptr) {
            // push_back may move the vector's elements, so open is taken afresh after each one.
            kind->push_back({std::string(line), {}});
            open = &kind->back();
            const std::string_view trimmed = withoutTrailingBlanks(line);
            // A final colon announces details that need no indentation; blanks after the colon do
            // not count.
            takesAnyLine = !trimmed.empty() && trimmed.back() == ':';
        } else if (open != nullptr && !withoutTrailingBlanks(line).empty() &&
                   (takesAnyLine || line.size() < rawLine.size())) {
            // The stripped line being shorter than the raw one is what shows that it was indented.
            open->details.emplace_back(withoutTrailingBlanks(line));
        } else {
            // Once closed, a message stays closed: an indented line after a blank or unrelated one
            // is not added to it.
            open = nullptr;
        }
    }
    return summary;
}

std::string causeText(const LogMessage& message) {
    if (message.details.empty()) {
        return message.line;
    }
    constexpr std::string_view kOnLine = "error on line ";
    const std::string_view line = message.line;
    // The first detail is the deck's line and the second the cause. With just one detail the colon
    // rule below applies instead.
    if (startsWithWord(line, kOnLine) && message.details.size() >= 2) {
        const std::string_view rest = line.substr(kOnLine.size());
        // When digits fill the whole rest, npos makes substr take all of it; when none come first,
        // the number is empty and the colon rule is tried.
        const std::string number(rest.substr(0, rest.find_first_not_of("0123456789")));
        if (!number.empty()) {
            return message.details[1] + " (line " + number + ": " + message.details[0] + ")";
        }
    }
    // Trimmed here because summarizeLog keeps the blanks at the end of a message's first line.
    const std::string_view trimmed = withoutTrailingBlanks(line);
    if (!trimmed.empty() && trimmed.back() == ':') {
        return std::string(trimmed) + " " + message.details.front();
    }
    return message.line;
}

std::string formatSimulatedTime(double seconds) {
    // From femto to the plain second, as a transient's times run.
    const EngineeringNumber number = engineeringNumber(seconds, 3, {-5, 0, true});
    return number.digits + ' ' + std::string(number.prefix) + 's';
}

// With a stop time of 8 s, reaching 3 s gives 37.5, shown as 37. A later 2 s leaves it at 37, and
// 9 s is cut to 8 s and gives 100. A time that is not finite changes nothing.
int TransientProgress::reached(double simulatedTime) {
    if (!std::isfinite(simulatedTime) || stopTime_ <= 0) {
        return percent_;
    }
    simulatedTime_ = std::max(simulatedTime_, std::min(simulatedTime, stopTime_));
    percent_ = std::max(percent_, static_cast<int>(std::clamp(
                                      std::floor(100 * simulatedTime_ / stopTime_), 0.0, 100.0)));
    return percent_;
}

// Without progress the text ends after the elapsed seconds.
std::string runningText(std::string_view deck, long elapsedSeconds,
                        const TransientProgress* progress) {
    std::string text = std::string(deck) + ": running, " + std::to_string(elapsedSeconds) + " s";
    if (progress != nullptr) {
        text += ", " + formatSimulatedTime(progress->simulatedTime()) + " of " +
                formatSimulatedTime(progress->stopTime()) + " simulated (" +
                std::to_string(progress->percent()) + " %)";
    }
    return text;
}

// The code in end is an exit status or a signal number, depending on exited. Only an exit with 0
// counts as finished, whatever errors the log lists.
std::string endedText(std::string_view deck, long elapsedSeconds, const RunEnd& end,
                      const LogSummary& log) {
    const std::string elapsed = std::to_string(elapsedSeconds) + " s";
    std::string text(deck);
    if (end.exited && end.code == 0) {
        text += ": finished in " + elapsed;
    } else if (end.exited) {
        text += ": failed with exit status " + std::to_string(end.code) + " after " + elapsed;
    } else {
        text += ": failed, killed by signal " + std::to_string(end.code) + signalName(end.code) +
                " after " + elapsed;
    }
    return text + ", " + countsText(log);
}

std::string stoppedText(std::string_view deck, long elapsedSeconds,
                        const std::optional<std::uint64_t>& points,
                        const TransientProgress* progress) {
    std::string text =
        std::string(deck) + ": stopped by you after " + std::to_string(elapsedSeconds) + " s";
    // An unknown number of points is not the same as zero: it ends the text here, while zero is
    // reported as "no point".
    if (!points) {
        return text;
    }
    text += ", the file holds ";
    text += *points == 0   ? std::string("no point")
            : *points == 1 ? std::string("1 point")
                           : groupedCount(*points) + " points";
    // The simulated time is left out for a file without points, as there is nothing it would
    // describe.
    if (progress != nullptr && *points > 0) {
        text += " (" + formatSimulatedTime(progress->simulatedTime()) + " of " +
                formatSimulatedTime(progress->stopTime()) + " simulated)";
    }
    return text;
}

std::string logLinesText(const LogSummary& log) {
    std::string text;
    // Pointers keep the two vectors from being copied into the braced list.
    for (const std::vector<LogMessage>* messages : {&log.errors, &log.warnings}) {
        for (const LogMessage& message : *messages) {
            // The break goes before each message but the first, so the text has no empty line at
            // its end, and an empty summary gives an empty tooltip.
            if (!text.empty()) {
                text += '\n';
            }
            text += message.line;
            for (const std::string& detail : message.details) {
                text += "\n    " + detail;
            }
        }
    }
    return text;
}

}  // namespace korvane::launcher
