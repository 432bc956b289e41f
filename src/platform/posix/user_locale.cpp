#include "platform/user_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cwchar>

namespace korvane {

std::string userDecimalSeparator() {
    // The user's locale from the environment, without touching the process's own, which
    // the toolkit and number formatting rely on.
    const locale_t userLocale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (userLocale == static_cast<locale_t>(nullptr)) {
        return ".";
    }
    std::string separator = ".";
    const char* radix = nl_langinfo_l(RADIXCHAR, userLocale);
    if (radix != nullptr && *radix != '\0') {
        // MB_CUR_MAX is the limit of the thread's locale: read it while the user's is in use.
        const locale_t previous = uselocale(userLocale);
        const std::size_t limit = MB_CUR_MAX;
        std::mbstate_t state{};
        const std::size_t length = std::mbrlen(radix, limit, &state);
        uselocale(previous);
        separator.assign(radix, length == 0 || length > limit ? 1 : length);
    }
    freelocale(userLocale);
    return separator;
}

}  // namespace korvane
