#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::win32 {

// A name beside `path` that no other writer picks at the same moment: the process, the time
// and a counter, mixed into six letters.
inline std::string temporaryName(const std::string& path) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter = 0;
    std::uint64_t bits =
        static_cast<std::uint64_t>(GetCurrentProcessId()) * 0x9E3779B97F4A7C15ULL ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (++counter << 40);
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ULL;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBULL;
    bits ^= bits >> 31;
    std::string name = path + ".";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[bits % kLetters.size()];
        bits /= kLetters.size();
    }
    return name;
}

}  // namespace korvane::win32
