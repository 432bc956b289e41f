/*
 * Converts between UTF-8 and the ANSI code page by way of wide characters, the form the system's
 * conversion calls share.
 */
#include "shared/text_encoding.h"

#include "shared/win32/wide_text.h"

namespace korvane {

std::string utf8ToProgramText(std::string_view utf8) {
    return win32::fromWide(win32::toWide(utf8, CP_UTF8), CP_ACP);
}

std::string programTextToUtf8(std::string_view text) {
    return win32::fromWide(win32::toWide(text, CP_ACP), CP_UTF8);
}

}  // namespace korvane
