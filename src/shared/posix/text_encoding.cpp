// On POSIX the programs' text is UTF-8 already.
#include "shared/text_encoding.h"

namespace korvane {

std::string utf8ToProgramText(std::string_view utf8) {
    return std::string(utf8);
}

std::string programTextToUtf8(std::string_view text) {
    return std::string(text);
}

}  // namespace korvane
