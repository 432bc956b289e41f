#pragma once

#include <cstdint>
#include <string>

namespace korvane::plotview {

// The shortest text that reads back as the same double ("0.1", "1e-09", "-2.5"): the form the
// export writes, so a value read off the window is the value in the file. The one function of
// shared/number_reader.h under the name the window's code knows.
std::string shortestText(double value);

// A size in bytes with one decimal in the largest binary unit that keeps it at least 1:
// "1.0 GiB", "12.5 MiB", "300 B".
std::string byteSizeText(std::uint64_t bytes);

}  // namespace korvane::plotview
