#include "rawfile/rawfile_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "rawfile/char_stream.h"
#include "rawfile/plot_header.h"
#include "shared/number_reader.h"

namespace korvane::rawfile {

namespace {

constexpr std::uint64_t kNoNextPlot = std::numeric_limits<std::uint64_t>::max();
// Scanning for a plot's end reads this much at once.
constexpr std::size_t kReadBytes = std::size_t{4} << 20;
// The data itself is read in pieces that stay in the processor's cache while their values are
// taken out.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
// A block handed on holds this many doubles at most (and one point at least): 64 KiB.
constexpr std::size_t kBlockDoubles = std::size_t{1} << 13;
constexpr std::size_t kMaxNumber = 64;

static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8 && sizeof(float) == 4,
              "rawfile values are IEEE 754 doubles and floats");

bool stopped(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

std::string where(const ByteFile& file, const Plot& plot) {
    return file.path() + ": plot " + std::to_string(plot.index + 1) + ": ";
}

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

// The block the chosen values are gathered in, made once and handed on whenever it is full:
// `points` rows of the chosen variables, each `width` doubles wide.
class BlockBuilder {
  public:
    // `expected`: the most points that will come, so that a short read takes a small block.
    BlockBuilder(const Plot& plot, std::size_t chosen, std::uint64_t expected,
                 const ValuesFound& values)
        : width_(chosen * plot.valueWidth()),
          points_(static_cast<std::size_t>(std::clamp<std::uint64_t>(
              expected, 1,
              std::max<std::size_t>(1, kBlockDoubles / std::max<std::size_t>(width_, 1))))),
          values_(values),
          block_(std::make_unique_for_overwrite<double[]>(points_ *
                                                          std::max<std::size_t>(width_, 1))) {}

    // The next row to fill; call added() once it is filled.
    double* addPoint() { return block_.get() + filled_ * width_; }
    // Rows that still fit before the block is handed on.
    std::size_t room() const { return points_ - filled_; }
    // `count` rows from addPoint() on are filled; a full block is handed on.
    void added(std::size_t count = 1) {
        filled_ += count;
        if (filled_ == points_) {
            flush();
        }
    }
    void flush() {
        if (filled_ > 0 && width_ > 0) {
            values_(block_.get(), filled_);
        }
        filled_ = 0;
    }
    std::size_t points() const { return points_; }

  private:
    std::size_t width_;
    std::size_t points_;
    const ValuesFound& values_;
    std::unique_ptr<double[]> block_;
    std::size_t filled_ = 0;
};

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

struct DataEnd {
    std::uint64_t complete = 0;
    std::uint64_t dataEnd = 0;
    std::uint64_t next = kNoNextPlot;
};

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

DataEnd binaryEnd(ByteFile& file, const Plot& plot) {
    const std::uint64_t size = file.size();
    const std::uint64_t bytes = size > plot.dataOffset ? size - plot.dataOffset : 0;
    const std::uint64_t pointBytes = plot.pointBytes();
    const std::uint64_t declaredBytes = plot.declaredPoints * pointBytes;
    DataEnd end;
    if (!plot.variableMajor) {
        const std::uint64_t available = bytes / pointBytes;
        if (plot.declaredPoints > 0) {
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

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Digits, signs, point, exponent, and the letters of inf and nan.
bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' ||
           c == 'i' || c == 'n' || c == 'f' || c == 'a' || c == 'I' || c == 'N' || c == 'F' ||
           c == 'A' || c == 't' || c == 'y' || c == 'T' || c == 'Y';
}

// Reads the ASCII data of a plot point by point; with `chosen`, hands on their values.
class AsciiScanner {
  public:
    // From the plot's first point.
    AsciiScanner(ByteFile& file, const Plot& plot, const std::atomic<bool>* stop)
        : AsciiScanner(file, plot, stop, plot.dataOffset, 0, nullptr) {}
    // From the point numbered `point`, whose number begins at (or after blanks at) `offset`.
    // plot.declaredPoints, when not 0, counts the points from there on.
    AsciiScanner(ByteFile& file, const Plot& plot, const std::atomic<bool>* stop,
                 std::uint64_t offset, std::uint64_t point, PointIndex* index)
        : in_(file, offset, plot.utf16),
          plot_(plot),
          where_(where(file, plot)),
          stop_(stop),
          start_(offset),
          number_(point) {
        if (index != nullptr && index->every > 0) {
            // The next point the index lacks, counted from the start of the scan.
            const std::uint64_t every = index->every;
            const std::uint64_t entries = index->offsets.size();
            if (entries <= kNever / every && entries * every >= point) {
                index_ = index;
                record_ = entries * every - point;
            }
        }
    }

    // Scans the points from the start on: the first `skip` passed over, the chosen values of
    // the rest handed on. False when the stop flag ended the scan.
    bool scan(DataEnd& end, const std::vector<std::size_t>* chosen, BlockBuilder* block,
              std::uint64_t skip = 0) {
        const std::uint64_t limit = plot_.declaredPoints > 0 ? plot_.declaredPoints : kNever;
        std::vector<double> point(plot_.variables.size() * plot_.valueWidth());
        needed_.assign(plot_.variables.size(), 0);
        end.dataEnd = start_;
        if (skip > 0) {
            // Nothing is parsed that is not handed on.
            const std::uint64_t until = std::min(skip, limit);
            if (!scanPoints(end, until, point, nullptr, nullptr)) {
                return false;
            }
            if (end.complete < until) {
                return true;
            }
        }
        if (chosen != nullptr) {
            for (const std::size_t variable : *chosen) {
                needed_[variable] = 1;
            }
        }
        return scanPoints(end, limit, point, chosen, block);
    }

  private:
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

    bool scanPoints(DataEnd& end, std::uint64_t limit, std::vector<double>& point,
                    const std::vector<std::size_t>* chosen, BlockBuilder* block) {
        const std::size_t width = plot_.valueWidth();
        while (end.complete < limit) {
            if (end.complete % 4096 == 0 && stopped(stop_)) {
                return false;
            }
            skipSpace();
            const int c = in_.peek();
            if (c < '0' || c > '9') {
                // The end of the file, or the next plot's header.
                end.next = c < 0 ? kNoNextPlot : in_.offset();
                return true;
            }
            const std::uint64_t at = in_.offset();
            const bool last = end.complete + 1 == plot_.declaredPoints;
            if (!readPoint(point, end.complete, last)) {
                end.next = kNoNextPlot;  // cut short inside this point
                return true;
            }
            if (end.complete == record_) [[unlikely]] {
                record(at);
            }
            ++end.complete;
            end.dataEnd = in_.offset();
            if (block != nullptr) {
                double* row = block->addPoint();
                for (const std::size_t variable : *chosen) {
                    for (std::size_t part = 0; part < width; ++part) {
                        *row++ = point[variable * width + part];
                    }
                }
                block->added();
            }
        }
        end.next = end.dataEnd;
        return true;
    }

    void record(std::uint64_t offset) {
        index_->offsets.push_back(offset);
        record_ = index_->every > kNever - record_ ? kNever : record_ + index_->every;
    }

    void skipSpace() {
        while (isSpace(in_.peek())) {
            in_.advance(1);
        }
    }

    void skipBlanks() {
        for (int c = in_.peek(); c == ' ' || c == '\t'; c = in_.peek()) {
            in_.advance(1);
        }
    }

    // The number at the cursor; nothing at the end of the file, where a simulator still
    // writing may have left it half done, unless it is the file's very last value.
    std::optional<double> number(std::uint64_t point, std::size_t variable, bool finalValue) {
        const bool needed = needed_[variable] != 0;
        const std::size_t available = in_.ensure(kMaxNumber + 1);
        const char* text = in_.here();
        std::size_t length = 0;
        while (length < available && !isSpace(text[length]) && text[length] != ',') {
            ++length;
        }
        if (length == available && !finalValue) {
            if (available <= kMaxNumber) {
                return std::nullopt;
            }
        }
        if (!needed && length > 0 && std::all_of(text, text + length, isNumberChar)) {
            // Only passed over: what can be part of a number is enough.
            in_.advance(length);
            return 0.0;
        }
        double value = 0;
        auto [end, error] = std::from_chars(text, text + length, value);
        if (error == std::errc::result_out_of_range && end == text + length) {
            // Beyond a double's range: infinity or zero, as the simulator prints them.
            if (const auto saturated =
                    readNumber(std::string_view(text, length), NumberDialect::SpiceExpression)) {
                value = *saturated;
                error = std::errc();
            }
        }
        if (length == 0 || error != std::errc() || end != text + length) {
            throw RawfileError(where_ + "point " + std::to_string(number_ + point) + ", variable " +
                               std::to_string(variable) + ": \"" +
                               std::string(text, std::min<std::size_t>(length, 20)) +
                               "\" is no number");
        }
        in_.advance(length);
        return value;
    }

    // False when the file ends inside the point.
    bool readPoint(std::vector<double>& point, std::uint64_t index, bool lastPoint) {
        // The point's number, which the values follow.
        while (in_.peek() >= '0' && in_.peek() <= '9') {
            in_.advance(1);
        }
        if (in_.peek() < 0) {
            return false;
        }
        const std::size_t count = plot_.variables.size();
        for (std::size_t variable = 0; variable < count; ++variable) {
            skipSpace();
            if (in_.peek() < 0) {
                return false;
            }
            const bool finalValue = lastPoint && variable + 1 == count;
            const std::optional<double> re = number(index, variable, finalValue && !plot_.complex);
            if (!re) {
                return false;
            }
            double* out = point.data() + variable * plot_.valueWidth();
            out[0] = variable == 0 && plot_.absoluteScale ? std::fabs(*re) : *re;
            if (plot_.complex) {
                skipBlanks();
                if (in_.peek() < 0) {
                    return false;
                }
                if (in_.peek() != ',') {
                    throw RawfileError(where_ + "point " + std::to_string(number_ + index) +
                                       ", variable " + std::to_string(variable) +
                                       ": a complex value without its imaginary part");
                }
                in_.advance(1);
                skipBlanks();
                const std::optional<double> im = number(index, variable, finalValue);
                if (!im) {
                    return false;
                }
                out[1] = *im;
            }
        }
        const int next = in_.peek();
        if (next >= 0 && !isSpace(next)) {
            throw RawfileError(where_ + "point " + std::to_string(number_ + index) + ": \"" +
                               static_cast<char>(next) + "\" after its last value");
        }
        return true;
    }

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

// Hands on the points [from, to) of a binary plot.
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

void checkVariables(const ByteFile& file, const Plot& plot,
                    const std::vector<std::size_t>& variables) {
    for (const std::size_t variable : variables) {
        if (variable >= plot.variables.size()) {
            throw RawfileError(where(file, plot) + "there is no variable " +
                               std::to_string(variable));
        }
    }
}

}  // namespace

Rawfile::Rawfile(const std::string& path) : file_(path) {}

bool Rawfile::walk(const PlotFound& found, const std::atomic<bool>* stop) {
    std::uint64_t offset = 0;
    for (std::size_t index = 0;; ++index) {
        if (stopped(stop)) {
            return false;
        }
        std::optional<Plot> plot = readPlotHeader(file_, offset, index);
        if (!plot) {
            return true;
        }
        DataEnd end;
        if (plot->form == DataForm::Binary) {
            end = binaryEnd(file_, *plot);
        } else if (!AsciiScanner(file_, *plot, stop).scan(end, nullptr, nullptr)) {
            return false;
        }
        plot->completePoints = end.complete;
        plot->dataEnd = end.dataEnd;
        if (!found(*plot)) {
            return false;
        }
        if (end.next == kNoNextPlot) {
            return true;
        }
        offset = end.next;
    }
}

std::vector<Plot> Rawfile::plots() {
    std::vector<Plot> all;
    walk([&all](const Plot& plot) {
        all.push_back(plot);
        return true;
    });
    return all;
}

Plot Rawfile::plot(std::size_t index) {
    std::optional<Plot> wanted;
    std::size_t count = 0;
    walk([&](const Plot& plot) {
        ++count;
        if (plot.index == index) {
            wanted = plot;
            return false;
        }
        return true;
    });
    if (!wanted) {
        throw MissingPlotError(file_.path() + ": there is no plot " + std::to_string(index + 1) +
                               ", only " + std::to_string(count));
    }
    return *wanted;
}

void Rawfile::read(const Plot& plot, const std::vector<std::size_t>& variables,
                   const ValuesFound& values, const std::atomic<bool>* stop, PointIndex* index) {
    read(plot, variables, 0, plot.completePoints, values, stop, index);
}

void Rawfile::read(const Plot& plot, const std::vector<std::size_t>& variables, std::uint64_t first,
                   std::uint64_t last, const ValuesFound& values, const std::atomic<bool>* stop,
                   PointIndex* index) {
    checkVariables(file_, plot, variables);
    last = std::min(last, plot.completePoints);
    if (first >= last) {
        return;
    }
    if (plot.form == DataForm::Binary) {
        BlockBuilder block(plot, variables.size(), last - first, values);
        readBinary(file_, plot, variables, block, stop, first, last);
        block.flush();
        return;
    }
    // Points have no fixed place: the scan begins at the first point, or at the indexed one
    // that `first` follows most closely.
    std::uint64_t from = 0;
    std::uint64_t offset = plot.dataOffset;
    if (first > 0) {
        if (index == nullptr || index->every == 0 ||
            first / index->every >= index->offsets.size()) {
            throw std::invalid_argument(where(file_, plot) +
                                        "an ASCII plot is read from its first point or from an "
                                        "indexed one");
        }
        from = first / index->every * index->every;
        offset = index->offsets[first / index->every];
    }
    BlockBuilder block(plot, variables.size(), last - first, values);
    // Only the points asked for, which the walk found complete: the file may have grown since.
    Plot known = plot;
    known.declaredPoints = last - from;
    DataEnd end;
    const bool whole = AsciiScanner(file_, known, stop, offset, from, index)
                           .scan(end, &variables, &block, first - from);
    if (whole && first > 0 && end.complete < last - from) {
        // Those points were there when the index was made.
        throw RawfileError(where(file_, plot) + "the file shrank while being read");
    }
    block.flush();
}

std::optional<double> Rawfile::lastScaleValue() {
    std::optional<Plot> last;
    walk([&last](const Plot& plot) {
        last = plot;
        return true;
    });
    return last ? lastScaleValue(*last) : std::nullopt;
}

std::optional<double> Rawfile::lastScaleValue(const Plot& plot) {
    if (plot.completePoints == 0) {
        return std::nullopt;
    }
    if (plot.form == DataForm::Ascii) {
        double value = 0;
        read(plot, {0}, [&](const double* values, std::size_t points) {
            value = values[(points - 1) * plot.valueWidth()];
        });
        return value;
    }
    const std::uint64_t step = plot.variableMajor ? plot.valueBytes[0] : plot.pointBytes();
    char bytes[16];
    if (file_.readAt(plot.dataOffset + (plot.completePoints - 1) * step, bytes,
                     plot.valueBytes[0]) != plot.valueBytes[0]) {
        throw RawfileError(where(file_, plot) + "the file shrank while being read");
    }
    double value[2];
    decodeValue(plot, 0, bytes, value);
    return value[0];
}

std::optional<Plot> Rawfile::plotAt(std::uint64_t offset, std::size_t index) {
    std::optional<Plot> plot = readPlotHeader(file_, offset, index);
    if (plot) {
        plot->completePoints = 0;
        plot->dataEnd = plot->dataOffset;
    }
    return plot;
}

bool Rawfile::readAppended(Plot& plot, const std::vector<std::size_t>& variables,
                           const ValuesFound& values, const std::atomic<bool>* stop,
                           PointIndex* index) {
    checkVariables(file_, plot, variables);
    const std::optional<Plot> header = readPlotHeader(file_, plot.headerOffset, plot.index);
    if (!header || header->dataOffset != plot.dataOffset ||
        header->variables.size() != plot.variables.size() || header->form != plot.form) {
        throw RawfileError(where(file_, plot) + "the file was replaced while being read");
    }
    plot.declaredPoints = header->declaredPoints;
    if (plot.declaredPoints > 0 && plot.completePoints >= plot.declaredPoints) {
        return true;
    }
    // A header whose data has not begun yet is a plot still to come, not an empty one.
    const bool begun = file_.size() > plot.dataOffset;
    if (plot.form == DataForm::Binary) {
        const DataEnd end = binaryEnd(file_, plot);
        if (end.complete > plot.completePoints && !variables.empty()) {
            BlockBuilder block(plot, variables.size(), end.complete - plot.completePoints, values);
            readBinary(file_, plot, variables, block, stop, plot.completePoints, end.complete);
            block.flush();
            if (stopped(stop)) {
                return false;
            }
        }
        plot.completePoints = std::max(plot.completePoints, end.complete);
        plot.dataEnd = std::max(plot.dataEnd, end.dataEnd);
        return end.next != kNoNextPlot && (begun || plot.declaredPoints > 0);
    }
    // The rest of the plot read as a plot of its own that begins where the last look ended.
    Plot rest = plot;
    rest.dataOffset = plot.dataEnd;
    rest.declaredPoints = plot.declaredPoints > 0 ? plot.declaredPoints - plot.completePoints : 0;
    rest.completePoints = 0;
    BlockBuilder block(
        rest, variables.size(),
        rest.declaredPoints > 0 ? rest.declaredPoints : std::numeric_limits<std::uint64_t>::max(),
        values);
    DataEnd end;
    const bool whole = AsciiScanner(file_, rest, stop, plot.dataEnd, plot.completePoints, index)
                           .scan(end, variables.empty() ? nullptr : &variables,
                                 variables.empty() ? nullptr : &block);
    block.flush();
    plot.completePoints += end.complete;
    plot.dataEnd = end.dataEnd;
    return whole && end.next != kNoNextPlot && begun;
}

}  // namespace korvane::rawfile
