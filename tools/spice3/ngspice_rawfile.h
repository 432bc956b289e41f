#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rawfile/rawfile_reader.h"
#include "vector_names.h"

namespace korvane::spice3 {

// The rawfile the adapter hands ngspice in place of the user's: which vectors of the chosen
// plot go in, and the standard binary file written with them.

// Up to this much data (in ngspice's binary form) ngspice gets a whole plot, so that the
// user's own commands in the terminal see every vector; above it only what the script names.
inline constexpr std::uint64_t kWholePlotLimit = std::uint64_t{64} << 20;

// Bytes of the plot's complete points in ngspice's binary form.
std::uint64_t standardBytes(const rawfile::Plot& plot);

// The scale and every vector whose name occurs in `text` (ASCII case ignored, as ngspice
// does), in the plot's order. Too many do no harm; one named must not be missing.
std::vector<std::size_t> vectorsNamedIn(const rawfile::Plot& plot, std::string_view text);

// The scale and every vector that has a name: ngspice can hold no other.
std::vector<std::size_t> namedVectors(const rawfile::Plot& plot);

// The chosen vectors (the scale first) of the plot's complete points as a standard binary
// rawfile at `path`, streamed, each under its ngspice name. Throws rawfile::RawfileError.
void writeNgspiceRawfile(rawfile::Rawfile& file, const rawfile::Plot& plot, const PlotNames& names,
                         const std::vector<std::size_t>& vectors, const std::string& path);

}  // namespace korvane::spice3
