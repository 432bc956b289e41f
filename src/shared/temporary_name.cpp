/*
 * Makes a name beside `path` by adding a dot and six scrambled letters or digits; it touches no
 * file, so whether the name is free is for the caller to find out.
 */
#include "shared/temporary_name.h"

#include <atomic>
#include <string_view>

namespace korvane {

std::string temporaryName(const std::string& path, std::uint64_t processId, std::uint64_t time) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter = 0;
    // The atomic counter changes the seed even for calls with the same process and time.
    std::uint64_t bits = processId * 0x9E3779B97F4A7C15ULL ^ time ^ (++counter << 40);
    // splitmix64 finish, so that neighbouring seeds give unrelated names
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

}  // namespace korvane
