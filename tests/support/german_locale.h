#pragma once

// A locale with a decimal comma and a full stop between thousands, as each C runtime names it
// (scripts/setup.sh generates the POSIX one).
namespace korvane::testing {
#ifdef _WIN32
inline constexpr const char* kGermanLocale = "German_Germany.1252";
#else
inline constexpr const char* kGermanLocale = "de_DE.UTF-8";
#endif
}  // namespace korvane::testing
