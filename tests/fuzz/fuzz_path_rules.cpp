// Any text through the path rules, in both path styles.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/path_rules.h"

namespace {

// Aborting is what makes a broken rule count as a finding: the fuzzer keeps the input that crashed
// it, while an ordinary return goes unnoticed.
void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The view takes its length from size, so the bytes need no terminator, a NUL inside them is
    // part of the path, and size 0 gives an empty path.
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    for (const korvane::PathStyle style :
         {korvane::PathStyle::Windows, korvane::PathStyle::Posix}) {
        const std::string directory = korvane::directoryPart(path, style);
        const std::string fileName = korvane::fileNamePart(path, style);
        // Nothing may be lost, added or normalised by the split, whatever separators the text
        // holds.
        check(directory + fileName == path, "directory part + file name part == path");
        check(fileName.starts_with(korvane::baseName(path, style)),
              "base name is a prefix of the file name part");
        const std::string argument = korvane::asArgument(path, style);
        check(!argument.starts_with('-'), "an argument never starts with '-'");
        // Comparing the end leaves room for a prefix that hides a leading '-', but not for any
        // change to the path's own text.
        check(argument.ends_with(path), "an argument still names the path");
    }
    return 0;
}
