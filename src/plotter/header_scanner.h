#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvane::plotter {

// The most variables the plotter lists; a header may declare more.
inline constexpr int kMaxVariables = 1000;
// "Variables:" must come within this many lines.
inline constexpr int kMaxHeaderLines = 100;
// A longer line is no rawfile header line; it bounds what one line may cost.
inline constexpr std::size_t kMaxLineLength = std::size_t{64} * 1024;

inline constexpr const char* kUnknownFileFormat = "Unknown file format";
inline constexpr const char* kNoDataPoints = "No data points";

// Where the scanner takes its bytes from.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes; 0 at the end, below 0 on a read error.
    virtual long read(char* buffer, std::size_t size) = 0;
};

struct HeaderScan {
    bool succeeded = false;
    // Why the scan failed; may be empty (a count that is no number).
    std::string reason;
    int declaredVariables = 1;
    int declaredPoints = 0;
    // The names of the variable list, at most kMaxVariables, row n being variable n.
    std::vector<std::string> names;
};

// Reads the header and the variable list of a rawfile, never its data part.
HeaderScan scanHeader(ByteSource& source);

// Drops every character from 0 to 32 at both ends.
std::string trimControls(const std::string& line);

}  // namespace korvane::plotter
