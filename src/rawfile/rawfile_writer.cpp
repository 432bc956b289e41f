/*
 * Streams one plot into a binary file whose text header goes out first. The header already states
 * the number of points, so the caller has to know it before any data exists. After construction
 * come any number of write() calls, each adding whole rows, then one finish(), which checks the
 * running count against the declared one and closes the file. Failed file operations go through
 * fail(), which turns errno into a RawfileError.
 */
#include "rawfile/rawfile_writer.h"

#include <cerrno>
#include <cstring>

#include "rawfile/rawfile_error.h"

namespace korvane::rawfile {

namespace {

// Header values come from other header lines: no line end can be in them, but keep it so.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace

BinaryRawfileWriter::BinaryRawfileWriter(const std::string& path, const std::string& title,
                                         const std::string& date, const std::string& plotName,
                                         bool complex, const std::vector<Variable>& variables,
                                         std::uint64_t points)
    : path_(path), rowDoubles_(variables.size() * (complex ? 2 : 1)), declared_(points) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        fail();
    }
    std::string header = "Title: " + oneLine(title) + "\nDate: " + oneLine(date) +
                         "\nPlotname: " + oneLine(plotName) +
                         "\nFlags: " + (complex ? "complex" : "real") +
                         "\nNo. Variables: " + std::to_string(variables.size()) +
                         "\nNo. Points: " + std::to_string(points) + "\nVariables:\n";
    for (std::size_t i = 0; i < variables.size(); ++i) {
        header += "\t" + std::to_string(i) + "\t" + oneLine(variables[i].name) + "\t" +
                  oneLine(variables[i].type) + "\n";
    }
    header += "Binary:\n";
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        fail();
    }
}

BinaryRawfileWriter::~BinaryRawfileWriter() {
    if (file_ != nullptr) {
        // A file given up on: finish() was not reached, the error is already on its way.
        static_cast<void>(std::fclose(file_));
    }
}

void BinaryRawfileWriter::fail() {
    // Saved first, because building the message may itself change errno.
    const int error = errno;
    throw RawfileError(path_ + ": cannot write: " + std::strerror(error));
}

void BinaryRawfileWriter::write(const double* values, std::size_t points) {
    if (written_ + points > declared_) {
        throw RawfileError(path_ + ": more points than the " + std::to_string(declared_) +
                           " declared");
    }
    // Two points of three complex variables: rowDoubles_ is 6, so 12 doubles are written.
    const std::size_t count = points * rowDoubles_;
    if (std::fwrite(values, sizeof(double), count, file_) != count) {
        fail();
    }
    // Counted only after a full write, so a failed one can't satisfy the check in finish().
    written_ += points;
}

void BinaryRawfileWriter::finish() {
    if (written_ != declared_) {
        throw RawfileError(path_ + ": " + std::to_string(written_) + " of " +
                           std::to_string(declared_) + " points written");
    }
    std::FILE* file = file_;
    // Cleared before fclose, which ends the stream even when it fails; otherwise the destructor
    // would close it a second time as fail() throws.
    file_ = nullptr;
    if (std::fclose(file) != 0) {
        fail();
    }
}

}  // namespace korvane::rawfile
