#include "shared/command_line.h"

#include <string_view>

namespace korvane {
namespace {

// Only these end an argument or start a quoted part; everything else may stand bare.
bool needsQuotes(std::string_view argument) {
    return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

// Backslashes are literal except in a run that ends at a quote, where each pair stands for one
// and an odd one escapes the quote; so such runs, and the run before the closing quote, are
// doubled.
void appendQuoted(std::string& line, std::string_view argument) {
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            line.append(2 * backslashes + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

}  // namespace

std::string windowsCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    bool first = true;
    for (const std::string& argument : arguments) {
        if (!first) {
            line += ' ';
        }
        first = false;
        if (needsQuotes(argument)) {
            appendQuoted(line, argument);
        } else {
            line += argument;
        }
    }
    return line;
}

}  // namespace korvane
