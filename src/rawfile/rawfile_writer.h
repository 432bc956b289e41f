#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "rawfile/plot.h"

namespace korvane::rawfile {

// Writes one plot as ngspice writes a binary rawfile: Title, Date, Plotname, Flags,
// No. Variables, No. Points, Variables, Binary, then every value as an 8-byte double
// (complex: real, imaginary), point by point. The points are streamed in; errors are
// RawfileError.
class BinaryRawfileWriter {
  public:
    BinaryRawfileWriter(const std::string& path, const std::string& title, const std::string& date,
                        const std::string& plotName, bool complex,
                        const std::vector<Variable>& variables, std::uint64_t points);
    BinaryRawfileWriter(const BinaryRawfileWriter&) = delete;
    BinaryRawfileWriter& operator=(const BinaryRawfileWriter&) = delete;
    ~BinaryRawfileWriter();

    // `points` rows of one double per variable, two in a complex plot.
    void write(const double* values, std::size_t points);
    // Throws unless exactly the declared points were written and the file is complete.
    void finish();

  private:
    [[noreturn]] void fail();

    std::string path_;
    std::FILE* file_ = nullptr;
    std::size_t rowDoubles_;
    std::uint64_t declared_;
    std::uint64_t written_ = 0;
};

}  // namespace korvane::rawfile
