#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Letter case is ignored for the ASCII letters only, as names in the settings file are.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The text with its ASCII letters in lower case, every other byte as it is.
std::string lowerAscii(std::string_view text);

// The lines of a text, each without its LF and one CR before it. A last line without LF
// counts; an LF at the very end opens no further line.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace korvane
