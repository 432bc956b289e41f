// Any bytes through the rawfile header scanner: it must not crash, must fail only with its
// known reasons, and must not read far beyond the end of the variable list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "plotter/header_scanner.h"

namespace {

using namespace korvane::plotter;

// The input in memory, handed out in pieces of at most `piece` bytes, counting what it hands out.
class MemorySource : public ByteSource {
  public:
    MemorySource(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}

    long read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min({size, piece_, bytes_.size() - handedOut_});
        std::memcpy(buffer, bytes_.data() + handedOut_, count);
        handedOut_ += count;
        return static_cast<long>(count);
    }

    std::size_t handedOut() const { return handedOut_; }

  private:
    std::string_view bytes_;
    std::size_t piece_;
    std::size_t handedOut_ = 0;
};

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

std::string_view trimmedControls(std::string_view line) {
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= 32) {
        line.remove_prefix(1);
    }
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) {
        line.remove_suffix(1);
    }
    return line;
}

// Where the variable list ends, found independently of the scanner: the offset just past
// the line that ends it (or the end of the input), and the number of rows it holds. An upper
// bound for scans that fail earlier.
struct ListEnd {
    std::size_t offset = 0;
    std::size_t rows = 0;
};

ListEnd listEnd(std::string_view bytes) {
    std::size_t pos = 0;
    bool inList = false;
    for (int headerLines = 1; !inList; ++headerLines) {
        if (headerLines > kMaxHeaderLines) {
            return {pos, 0};
        }
        const auto lineFeed = bytes.find('\n', pos);
        if (lineFeed == std::string_view::npos) {
            return {bytes.size(), 0};
        }
        inList = trimmedControls(bytes.substr(pos, lineFeed - pos)) == "Variables:";
        pos = lineFeed + 1;
    }
    ListEnd end;
    while (end.rows < static_cast<std::size_t>(kMaxVariables)) {
        const auto lineFeed = bytes.find('\n', pos);
        if (lineFeed == std::string_view::npos) {
            end.offset = bytes.size();
            return end;
        }
        const std::string_view line = trimmedControls(bytes.substr(pos, lineFeed - pos));
        pos = lineFeed + 1;
        if (line == "Values:" || line == "Binary:") {
            break;
        }
        ++end.rows;
    }
    end.offset = pos;
    return end;
}

void scanAndCheck(std::string_view bytes, std::size_t piece, const ListEnd& end) {
    MemorySource source(bytes, piece);
    const HeaderScan scan = scanHeader(source);
    if (scan.succeeded) {
        check(scan.names.size() <= static_cast<std::size_t>(kMaxVariables), "at most 1000 names");
        check(scan.names.size() == end.rows, "one name per row of the variable list");
    } else {
        check(scan.reason.empty() || scan.reason == kUnknownFileFormat ||
                  scan.reason == kNoDataPoints,
              "a known reason");
        check(scan.names.empty(), "no names after a failure");
    }
    check(source.handedOut() <= end.offset + 4096, "reads at most 4096 bytes past the list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ListEnd end = listEnd(bytes);
    scanAndCheck(bytes, 4096, end);
    // Lines split across reads must scan the same way.
    scanAndCheck(bytes, 1 + size % 13, end);
    return 0;
}
