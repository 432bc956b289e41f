// Any text through the one reader of numbers in each dialect, and any double through the
// texts the programs write and read back.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "shared/engineering_text.h"
#include "shared/number_reader.h"

namespace {

// Aborting makes the fuzzer report and keep the input; unlike assert, it also works in builds with
// NDEBUG.
void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

// Compares bits because == would accept 0.0 for -0.0 and so miss a lost sign.
bool sameDouble(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using korvane::NumberDialect;
    // The view carries its own length: the input may be empty, contain NUL bytes and has no
    // terminator, so a reader must not run past its end.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const NumberDialect dialect : {NumberDialect::SpiceExpression, NumberDialect::SpiceNetlist,
                                        NumberDialect::Engineering}) {
        const auto leading = korvane::readLeadingNumber(text, dialect);
        // An empty result is fine, but a match must use at least one character.
        check(!leading || (leading->length > 0 && leading->length <= text.size()),
              "a leading number lies within the text");
        const auto whole = korvane::readNumber(text, dialect);
        check(!whole || dialect == NumberDialect::Engineering || !std::isnan(*whole),
              "a SPICE number is never NaN");
    }
    // The same bytes serve again as a double, copied with memcpy since data need not be aligned.
    // Only the first sizeof(double) bytes count; infinities and NaN are left out of the round
    // trips.
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        if (std::isfinite(value)) {
            const std::string shortest = korvane::shortestNumberText(value);
            for (const NumberDialect dialect :
                 {NumberDialect::SpiceExpression, NumberDialect::SpiceNetlist,
                  NumberDialect::Engineering}) {
                const auto read = korvane::readNumber(shortest, dialect);
                check(read && sameDouble(*read, value), "the shortest text reads back");
            }
            const auto exact =
                korvane::readEngineeringText(korvane::exactEngineeringText(value, "V"));
            // The text is written with the unit "V", so reading back must cope with the unit and
            // still return the identical bits.
            check(exact && sameDouble(*exact, value), "the exact engineering text reads back");
        }
    }
    return 0;
}
