#pragma once

#include <cstdint>
#include <vector>

namespace korvane::rawfile {

// Where points of an ASCII plot begin, so that a read can start in the middle: offsets[k] is
// the byte offset in the file of point k * every (the first character of its point number).
struct PointIndex {
    std::uint64_t every = 0;
    std::vector<std::uint64_t> offsets;
};

}  // namespace korvane::rawfile
