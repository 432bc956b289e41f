#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What a program says of itself on its command line.
struct ProgramDescription {
    std::string_view name;     // "korvane"
    std::string_view operand;  // "DECK"
    // What the program does with its operand and without one; lines of at most 79 columns.
    std::string_view about;
    // The program's own options as the help lists them after the common ones, lines of at
    // most 79 columns; empty when it has none.
    std::string_view options = {};
};

// The answer to a command line that is settled before any window opens.
struct EarlyAnswer {
    int exitStatus = 0;
    std::string standardOutput;
    std::string standardError;
};

// The program's version, as the build names it.
std::string_view programVersion();

// "--help" and "--version" are answered on standard output with status 0, an option neither
// we nor the toolkit know is an error with status 2; nothing when the program goes on. The
// toolkit's own options (-platform NAME, -style=NAME, ...) pass, with their values; "--" ends
// the options, so that a file whose name begins with "-" can still be given.
std::optional<EarlyAnswer> answerOptions(const std::vector<std::string>& arguments,
                                         const ProgramDescription& program);

// The arguments the toolkit has left, without the "--" that ended the options.
std::vector<std::string> operandsOf(std::vector<std::string> arguments);

// The operands alone: the arguments that are neither options nor the values of the toolkit's
// options, and everything after "--". For a program that answers without the toolkit.
std::vector<std::string> operandsWithoutToolkitOptions(const std::vector<std::string>& arguments);

// The one path that several operands name: joined with blanks, as a name with blanks that was
// given unquoted arrives in parts.
std::string pathOfOperands(const std::vector<std::string>& operands);

// Why no window can open (one line, no line end): no display to show it on, judged from the
// toolkit's platform (the -platform option, else QT_QPA_PLATFORM) and DISPLAY or
// WAYLAND_DISPLAY, read through `environment`. Nothing when a window can open, or where the
// system always has a display.
std::optional<std::string> missingDisplay(
    const std::vector<std::string>& arguments,
    const std::function<const char*(const char*)>& environment);

// What both programs do before the toolkit starts: answers the options that need no window
// and says when no window can open, on the standard streams. The exit status to end with,
// or nothing when the program goes on.
std::optional<int> answerBeforeWindow(const std::vector<std::string>& arguments,
                                      const ProgramDescription& program);

}  // namespace korvane
