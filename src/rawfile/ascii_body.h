#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "rawfile/byte_file.h"
#include "rawfile/char_stream.h"
#include "rawfile/plot.h"
#include "rawfile/plot_body.h"
#include "rawfile/point_index.h"
#include "rawfile/value_blocks.h"

// The data of an ASCII plot: a point's number, then its values one after another ("re,im" in
// a complex plot), in UTF-8 or UTF-16LE; a point has no fixed place in the file.
namespace korvane::rawfile {

// Reads the ASCII data of a plot point by point; with `chosen`, hands on their values.
class AsciiScanner {
  public:
    // From the plot's first point.
    AsciiScanner(ByteFile& file, const Plot& plot, const std::atomic<bool>* stop)
        : AsciiScanner(file, plot, stop, plot.dataOffset, 0, nullptr) {}
    // From the point numbered `point`, whose number begins at (or after blanks at) `offset`.
    // plot.declaredPoints, when not 0, counts the points from there on. `index` gains the
    // offsets of the points the scan passes that it lacks next.
    AsciiScanner(ByteFile& file, const Plot& plot, const std::atomic<bool>* stop,
                 std::uint64_t offset, std::uint64_t point, PointIndex* index);

    // Scans the points from the start on: the first `skip` passed over, the chosen values of
    // the rest handed on. False when the stop flag ended the scan.
    bool scan(DataEnd& end, const std::vector<std::size_t>* chosen, BlockBuilder* block,
              std::uint64_t skip = 0);

  private:
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

    bool scanPoints(DataEnd& end, std::uint64_t limit, std::vector<double>& point,
                    const std::vector<std::size_t>* chosen, BlockBuilder* block);
    void record(std::uint64_t offset);
    void skipSpace();
    void skipBlanks();
    std::optional<double> number(std::uint64_t point, std::size_t variable, bool finalValue);
    bool readPoint(std::vector<double>& point, std::uint64_t index, bool lastPoint);

    CharStream in_;
    const Plot& plot_;
    std::vector<char> needed_;  // per variable: its values are handed on, so parsed
    std::string where_;
    const std::atomic<bool>* stop_;
    std::uint64_t start_;   // file offset the scan begins at
    std::uint64_t number_;  // the number of the point there
    PointIndex* index_ = nullptr;
    std::uint64_t record_ = kNever;  // the next point whose offset the index takes, from start_
};

}  // namespace korvane::rawfile
