#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::win32 {

// The pieces both ways of replacing a file on Windows share.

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

// A reader (the other program, a virus scanner, an indexer) that has the file open for a
// moment keeps it from being replaced; Wine even refuses while anyone has it open. Such a
// moment is waited out, a file held longer counts as held by another program.
inline bool moveIntoPlace(const std::string& temporary, const std::string& path, DWORD flags) {
    constexpr int kAttempts = 50;
    constexpr DWORD kPauseMs = 20;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExA(temporary.c_str(), path.c_str(), flags) != 0) {
            return true;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            attempt == kAttempts) {
            return false;
        }
        Sleep(kPauseMs);
    }
}

}  // namespace korvane::win32
