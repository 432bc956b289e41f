#include "platform/user_locale.h"

#include <windows.h>

namespace korvane {

std::string userDecimalSeparator() {
    // The setting holds up to three characters (four with its terminator).
    char separator[8] = {};
    const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator,
                                      static_cast<int>(sizeof separator));
    if (length <= 1 || separator[0] == '\0') {
        return ".";
    }
    // The first character whole, also when the code page gives it two bytes.
    const char* next = CharNextA(separator);
    return std::string(separator, static_cast<std::size_t>(next - separator));
}

}  // namespace korvane
