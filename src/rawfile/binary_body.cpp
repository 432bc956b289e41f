#include "rawfile/binary_body.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "rawfile/plot_header.h"
#include "rawfile/rawfile_error.h"

namespace korvane::rawfile {

namespace {

// Scanning for a plot's end reads this much at once.
constexpr std::size_t kReadBytes = std::size_t{4} << 20;
// The data itself is read in pieces that stay in the processor's cache while their values are
// taken out.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8 && sizeof(float) == 4,
              "rawfile values are IEEE 754 doubles and floats");

// The data is little-endian, as every writer of these files runs on such machines.
double doubleAt(const char* bytes) {
    double value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

double floatAt(const char* bytes) {
    float value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// One value of a binary plot as doubles: `out` gets 1 (real) or 2 (complex).
void decodeValue(const Plot& plot, std::size_t variable, const char* bytes, double* out) {
    switch (plot.valueBytes[variable]) {
        case 4:
            out[0] = floatAt(bytes);
            break;
        case 16:
            out[0] = doubleAt(bytes);
            out[1] = doubleAt(bytes + 8);
            break;
        default:
            out[0] = doubleAt(bytes);
            if (plot.complex) {
                out[1] = 0;
            }
            break;
    }
    if (variable == 0 && plot.absoluteScale) {
        out[0] = std::fabs(out[0]);
    }
}

// A binary plot whose count is not final: its points run up to the end of the file or up to
// a plot header that begins where a point would, whichever comes first.
DataEnd uncountedEnd(ByteFile& file, const Plot& plot, std::uint64_t available) {
    const std::uint64_t pointBytes = plot.pointBytes();
    const auto chunk = std::max<std::uint64_t>(1, kReadBytes / pointBytes);
    std::vector<char> buffer;
    DataEnd end;
    for (std::uint64_t first = 0; first <= available; first += chunk) {
        const std::uint64_t count = std::min(chunk, available - first + 1);
        const std::uint64_t offset = plot.dataOffset + first * pointBytes;
        // A header may begin right after the last whole point, in less than a point's bytes.
        buffer.resize(static_cast<std::size_t>((count - 1) * pointBytes + kHeaderKeyBytes));
        const std::size_t got = file.readAt(offset, buffer.data(), buffer.size());
        for (std::uint64_t p = 0; p < count; ++p) {
            const auto at = static_cast<std::size_t>(p * pointBytes);
            if (at >= got) {
                break;
            }
            if (plotHeaderAt(buffer.data() + at, got - at)) {
                end.complete = first + p;
                end.next = offset + at;
                end.dataEnd = end.next;
                return end;
            }
        }
    }
    end.complete = available;
    end.dataEnd = plot.dataOffset + available * pointBytes;
    return end;
}

// Where each chosen variable's value lies in a binary point.
struct ChosenValue {
    std::size_t variable;
    std::size_t offset;  // in the point (row by row) or in the variable's column
    unsigned bytes;
};

std::vector<ChosenValue> chosenValues(const Plot& plot, const std::vector<std::size_t>& chosen) {
    std::vector<std::size_t> offsets(plot.variables.size(), 0);
    for (std::size_t v = 1; v < offsets.size(); ++v) {
        offsets[v] = offsets[v - 1] + plot.valueBytes[v - 1];
    }
    std::vector<ChosenValue> values;
    values.reserve(chosen.size());
    for (const std::size_t variable : chosen) {
        values.push_back({variable, offsets[variable], plot.valueBytes[variable]});
    }
    return values;
}

void readExactly(ByteFile& file, const Plot& plot, std::uint64_t offset, char* into,
                 std::size_t size) {
    if (file.readAt(offset, into, size) != size) {
        throw RawfileError(where(file, plot) + "the file shrank while being read");
    }
}

// Points [from, to) of a plot stored point by point: pieces of whole points, the chosen values
// taken out of each.
void readPointMajor(ByteFile& file, const Plot& plot, const std::vector<ChosenValue>& chosen,
                    BlockBuilder& block, const std::atomic<bool>* stop, std::uint64_t from,
                    std::uint64_t to) {
    const std::uint64_t pointBytes = plot.pointBytes();
    const std::uint64_t piecePoints = std::max<std::uint64_t>(1, kPieceBytes / pointBytes);
    const std::size_t width = plot.valueWidth();
    // Plain doubles, as most files hold them, are copied without looking at their kind.
    const bool plainDoubles = !plot.complex && !plot.absoluteScale &&
                              std::all_of(chosen.begin(), chosen.end(),
                                          [](const ChosenValue& c) { return c.bytes == 8; });
    std::vector<char> piece(
        static_cast<std::size_t>(std::min(piecePoints, to - from) * pointBytes));
    for (std::uint64_t first = from; first < to; first += piecePoints) {
        if (stopped(stop)) {
            return;
        }
        const auto count = static_cast<std::size_t>(std::min(piecePoints, to - first));
        readExactly(file, plot, plot.dataOffset + first * pointBytes, piece.data(),
                    static_cast<std::size_t>(count * pointBytes));
        for (std::size_t p = 0; p < count;) {
            const std::size_t rows = std::min(block.room(), count - p);
            double* row = block.addPoint();
            const char* bytes = piece.data() + p * pointBytes;
            if (plainDoubles) {
                for (std::size_t r = 0; r < rows; ++r, bytes += pointBytes) {
                    for (const ChosenValue& value : chosen) {
                        std::memcpy(row++, bytes + value.offset, sizeof(double));
                    }
                }
            } else {
                for (std::size_t r = 0; r < rows; ++r, bytes += pointBytes) {
                    for (const ChosenValue& value : chosen) {
                        decodeValue(plot, value.variable, bytes + value.offset, row);
                        row += width;
                    }
                }
            }
            block.added(rows);
            p += rows;
        }
    }
}

// Points [from, to) of a plot stored variable by variable: each block of points takes one
// read per chosen variable.
void readVariableMajor(ByteFile& file, const Plot& plot, const std::vector<ChosenValue>& chosen,
                       BlockBuilder& block, const std::atomic<bool>* stop, std::uint64_t from,
                       std::uint64_t to) {
    const std::size_t width = plot.valueWidth();
    std::vector<char> buffer;
    for (std::uint64_t first = from; first < to; first += block.points()) {
        if (stopped(stop)) {
            return;
        }
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.points(), to - first));
        double* rows = block.addPoint();
        for (std::size_t c = 0; c < chosen.size(); ++c) {
            const ChosenValue& value = chosen[c];
            buffer.resize(count * value.bytes);
            readExactly(file, plot,
                        plot.dataOffset + plot.declaredPoints * value.offset + first * value.bytes,
                        buffer.data(), buffer.size());
            for (std::size_t p = 0; p < count; ++p) {
                decodeValue(plot, value.variable, buffer.data() + p * value.bytes,
                            rows + (p * chosen.size() + c) * width);
            }
        }
        block.added(count);
    }
}

}  // namespace

DataEnd binaryEnd(ByteFile& file, const Plot& plot) {
    const std::uint64_t size = file.size();
    const std::uint64_t bytes = size > plot.dataOffset ? size - plot.dataOffset : 0;
    const std::uint64_t pointBytes = plot.pointBytes();
    const std::uint64_t declaredBytes = plot.declaredPoints * pointBytes;
    DataEnd end;
    if (!plot.variableMajor) {
        const std::uint64_t available = bytes / pointBytes;
        if (!plot.countNotFinal()) {
            end.complete = std::min(plot.declaredPoints, available);
            if (end.complete == plot.declaredPoints) {
                end.next = plot.dataOffset + declaredBytes;
            }
        } else {
            // Still being written (the count is filled in at the end), or left so by a run
            // that was cut off, after which the next plot may follow; also a finished plot
            // without points.
            end = uncountedEnd(file, plot, available);
        }
        end.dataEnd = plot.dataOffset + end.complete * pointBytes;
        return end;
    }
    // Variable by variable: the last variable's values are the last to arrive.
    const unsigned lastBytes = plot.valueBytes.back();
    const std::uint64_t lastStart =
        plot.dataOffset + plot.declaredPoints * (pointBytes - lastBytes);
    if (size > lastStart) {
        end.complete = std::min(plot.declaredPoints, (size - lastStart) / lastBytes);
    }
    if (end.complete == plot.declaredPoints) {
        end.next = plot.dataOffset + declaredBytes;
        end.dataEnd = end.next;
    } else {
        end.dataEnd = size;
    }
    return end;
}

void readBinary(ByteFile& file, const Plot& plot, const std::vector<std::size_t>& chosen,
                BlockBuilder& block, const std::atomic<bool>* stop, std::uint64_t from,
                std::uint64_t to) {
    if (from >= to) {
        return;
    }
    const std::vector<ChosenValue> values = chosenValues(plot, chosen);
    if (plot.variableMajor) {
        readVariableMajor(file, plot, values, block, stop, from, to);
    } else {
        readPointMajor(file, plot, values, block, stop, from, to);
    }
}

double lastBinaryScaleValue(ByteFile& file, const Plot& plot) {
    const std::uint64_t step = plot.variableMajor ? plot.valueBytes[0] : plot.pointBytes();
    char bytes[16];
    if (file.readAt(plot.dataOffset + (plot.completePoints - 1) * step, bytes,
                    plot.valueBytes[0]) != plot.valueBytes[0]) {
        throw RawfileError(where(file, plot) + "the file shrank while being read");
    }
    double value[2];
    decodeValue(plot, 0, bytes, value);
    return value[0];
}

}  // namespace korvane::rawfile
