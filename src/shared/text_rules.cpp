/*
 * Byte-wise character tests and text helpers that never consult the locale, so bytes above 127 are
 * no blanks and keep their value. The tests for blanks within a line build on one another, each
 * adding characters to the one before. Trimming and splitting copy no text: they return views into
 * the caller's, which must outlive them.
 */
#include "shared/text_rules.h"

#include <algorithm>

namespace korvane {
namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool isSettingsBlank(char c) {
    return kSettingsBlanks.find(c) != std::string_view::npos;
}

bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

bool isSpaceTabOrReturn(char c) {
    return isSpaceOrTab(c) || c == '\r';
}

bool isWhiteSpaceButNewline(char c) {
    return isSpaceTabOrReturn(c) || c == '\v' || c == '\f';
}

std::string_view trimmedWhiteSpace(std::string_view text) {
    const auto blank = [](char c) { return c == '\n' || isWhiteSpaceButNewline(c); };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isBlankOrControl(char c) {
    // Where char is signed, a byte such as 0xC3 would be negative without the cast and pass as a
    // control character.
    return static_cast<unsigned char>(c) <= 32;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many bytes of `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return lowerAscii(c); });
    return lower;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Just one CR goes: "a\r\r\n" gives "a\r".
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace korvane
