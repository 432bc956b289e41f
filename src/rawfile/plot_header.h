#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "rawfile/byte_file.h"
#include "rawfile/plot.h"

namespace korvane::rawfile {

// Reads the header of the plot that begins at `offset`, after any line ends and blanks
// between plots: everything but `completePoints` and `dataEnd`, which depend on the data.
// Nothing when only such filler is left. Throws RawfileError for anything else that is no
// plot header.
std::optional<Plot> readPlotHeader(ByteFile& file, std::uint64_t offset, std::size_t index);

// True when the `size` bytes from `bytes` begin with a plot header's first line (Title:,
// Date: or Plotname:); its key takes at most kHeaderKeyBytes.
bool plotHeaderAt(const char* bytes, std::size_t size);
inline constexpr std::size_t kHeaderKeyBytes = 24;

}  // namespace korvane::rawfile
