#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The blanks of a settings file: space, tab, vertical tab and form feed, as the system's
// profile functions take them.
inline constexpr std::string_view kSettingsBlanks = " \t\v\f";
bool isSettingsBlank(char c);

// Space and tab: what parts the words of a control script's line or a data table's row.
bool isSpaceOrTab(char c);

// Space, tab and carriage return: the blanks of a line that may have come from a CRLF file.
bool isSpaceTabOrReturn(char c);

// White space but the line feed (space, tab, CR, vertical tab, form feed): the blanks within
// one line of a deck or a log.
bool isWhiteSpaceButNewline(char c);

// The text without white space (space, tab, CR, LF, vertical tab, form feed) at either end.
std::string_view trimmedWhiteSpace(std::string_view text);

// A blank or a control character: every byte up to the space.
bool isBlankOrControl(char c);

// Letter case is ignored for the ASCII letters only, as names in the settings file are.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The text with its ASCII letters in lower case, every other byte as it is.
std::string lowerAscii(std::string_view text);

// The lines of a text, each without its LF and one CR before it. A last line without LF
// counts; an LF at the very end opens no further line.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace korvane
