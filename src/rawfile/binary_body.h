#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "rawfile/byte_file.h"
#include "rawfile/plot.h"
#include "rawfile/plot_body.h"
#include "rawfile/value_blocks.h"

// The data of a binary plot: doubles, floats or complex pairs, point by point or variable by
// variable, little-endian.
namespace korvane::rawfile {

// How far the plot's data goes in the file as it is now. A plot whose count is not final ends
// at the end of the file or where the header of a next plot begins in a point's place.
DataEnd binaryEnd(ByteFile& file, const Plot& plot);

// Hands on the chosen variables of the points [from, to) to `block`, in pieces of the file
// that stay in the processor's cache; stops between pieces once `stop` is set. RawfileError
// when the file holds less than that.
void readBinary(ByteFile& file, const Plot& plot, const std::vector<std::size_t>& chosen,
                BlockBuilder& block, const std::atomic<bool>* stop, std::uint64_t from,
                std::uint64_t to);

// The scale value of the plot's last complete point (it has one), read at its place.
double lastBinaryScaleValue(ByteFile& file, const Plot& plot);

}  // namespace korvane::rawfile
