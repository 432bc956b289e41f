#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Names and values in the programs are bytes of the system's 8-bit encoding: the ANSI code
// page on Windows, UTF-8 elsewhere. A settings file with a UTF-8 byte-order mark holds UTF-8,
// and these convert between the two (on POSIX they change nothing). A character the other
// side lacks becomes what the system puts in its place.
std::string utf8ToProgramText(std::string_view utf8);
std::string programTextToUtf8(std::string_view text);

}  // namespace korvane
