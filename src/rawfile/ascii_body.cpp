/*
 * Walks the text of an ASCII plot point by point, since only reading through it shows where a
 * point begins. scan() runs scanPoints up to twice, first over the points to skip and then over
 * those to hand on, and both passes continue the same count in `end`. Each point goes through
 * readPoint and number() into one reused buffer, from which the chosen values are copied to the
 * block. Text that ends early closes the scan at the last whole point, while text that is no
 * number throws.
 */
#include "rawfile/ascii_body.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "rawfile/rawfile_error.h"
#include "shared/number_reader.h"

namespace korvane::rawfile {

namespace {

// number() asks for one character more than this, so that getting no more than 64 shows that the
// file ends there.
constexpr std::size_t kMaxNumber = 64;

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Digits, signs, point, exponent, and the letters of inf and nan.
bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' ||
           c == 'i' || c == 'n' || c == 'f' || c == 'a' || c == 'I' || c == 'N' || c == 'F' ||
           c == 'A' || c == 't' || c == 'y' || c == 'T' || c == 'Y';
}

}  // namespace

AsciiScanner::AsciiScanner(ByteFile& file, const Plot& plot, const std::atomic<bool>* stop,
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
        // Entry k of the index holds the offset of point k * every. With every = 1000, 3 entries
        // and a scan from point 2500, the next is point 3000, so `record_` is 500. If the next
        // entry lies before the start, the index is left alone, as a gap would break that rule.
        // The division keeps the product from overflowing.
        if (entries <= kNever / every && entries * every >= point) {
            index_ = index;
            record_ = entries * every - point;
        }
    }
}

bool AsciiScanner::scan(DataEnd& end, const std::vector<std::size_t>* chosen, BlockBuilder* block,
                        std::uint64_t skip) {
    const std::uint64_t limit = plot_.countNotFinal() ? kNever : plot_.declaredPoints;
    std::vector<double> point(plot_.variables.size() * plot_.valueWidth());
    needed_.assign(plot_.variables.size(), 0);
    // A scan that finds no whole point thus reports its data as ending where it began.
    end.dataEnd = start_;
    if (skip > 0) {
        // Nothing is parsed that is not handed on.
        const std::uint64_t until = std::min(skip, limit);
        // `needed_` is still all zero here, which is what makes number() pass over values; the
        // chosen ones are marked only after this pass.
        if (!scanPoints(end, until, point, nullptr, nullptr)) {
            return false;
        }
        // The data ended within the skipped points, and `end` already says where.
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

bool AsciiScanner::scanPoints(DataEnd& end, std::uint64_t limit, std::vector<double>& point,
                              const std::vector<std::size_t>* chosen, BlockBuilder* block) {
    const std::size_t width = plot_.valueWidth();
    while (end.complete < limit) {
        if (end.complete % 4096 == 0 && stopped(stop_)) {
            return false;
        }
        skipSpace();
        const int c = in_.peek();
        // A point begins with its number, so anything but a digit ends this plot's data.
        if (c < '0' || c > '9') {
            // The end of the file, or the next plot's header.
            end.next = c < 0 ? kNoNextPlot : in_.offset();
            return true;
        }
        const std::uint64_t at = in_.offset();
        // With a declared count of 0 this never holds, so a value touching the end of the file is
        // then taken as cut short.
        const bool last = end.complete + 1 == plot_.declaredPoints;
        if (!readPoint(point, end.complete, last)) {
            // `complete` and `dataEnd` still describe the last whole point, as they move on only
            // after a successful read.
            end.next = kNoNextPlot;  // cut short inside this point
            return true;
        }
        // Recorded only once the point has been read whole, so the index gets no offset of a
        // half-written one.
        if (end.complete == record_) [[unlikely]] {
            record(at);
        }
        ++end.complete;
        end.dataEnd = in_.offset();
        if (block != nullptr && chosen != nullptr) {
            // Values lie by variable, then part: in a complex plot variable 3 is at point[6] and
            // point[7].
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

void AsciiScanner::record(std::uint64_t offset) {
    index_->offsets.push_back(offset);
    // Stops at kNever instead of wrapping round to a small number, which could match a later
    // point.
    record_ = index_->every > kNever - record_ ? kNever : record_ + index_->every;
}

void AsciiScanner::skipSpace() {
    while (isSpace(in_.peek())) {
        in_.advance(1);
    }
}

void AsciiScanner::skipBlanks() {
    for (int c = in_.peek(); c == ' ' || c == '\t'; c = in_.peek()) {
        in_.advance(1);
    }
}

// The number at the cursor; nothing at the end of the file, where a simulator still
// writing may have left it half done, unless it is the file's very last value.
std::optional<double> AsciiScanner::number(std::uint64_t point, std::size_t variable,
                                           bool finalValue) {
    const bool needed = needed_[variable] != 0;
    const std::size_t available = in_.ensure(kMaxNumber + 1);
    const char* text = in_.here();
    std::size_t length = 0;
    while (length < available && !isSpace(text[length]) && text[length] != ',') {
        ++length;
    }
    // A file ending in "1.2" may be about to become "1.25", so the text is not trusted unless
    // nothing more is due.
    if (length == available && !finalValue) {
        if (available <= kMaxNumber) {
            return std::nullopt;
        }
    }
    if (!needed && length > 0 && std::all_of(text, text + length, isNumberChar)) {
        // Only passed over: what can be part of a number is enough.
        in_.advance(length);
        // The zero only fills the slot; it is not handed on, since the variable is not among the
        // chosen. Text with other characters falls through to the full parse and its error.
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
bool AsciiScanner::readPoint(std::vector<double>& point, std::uint64_t index, bool lastPoint) {
    // The point's number, which the values follow.
    while (in_.peek() >= '0' && in_.peek() <= '9') {
        // The digits are skipped without being compared with the count kept here.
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
        // In a complex plot the real part is never the final value, as its imaginary part must
        // still follow.
        const std::optional<double> re = number(index, variable, finalValue && !plot_.complex);
        if (!re) {
            return false;
        }
        double* out = point.data() + variable * plot_.valueWidth();
        out[0] = variable == 0 && plot_.absoluteScale ? std::fabs(*re) : *re;
        if (plot_.complex) {
            // Blanks only, not line ends: the comma has to stand on the same line as the real
            // part.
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
    // The end of the file is accepted here, but a comma is not: a real plot whose last value reads
    // "1.0,2.0" stops at this check.
    if (next >= 0 && !isSpace(next)) {
        throw RawfileError(where_ + "point " + std::to_string(number_ + index) + ": \"" +
                           static_cast<char>(next) + "\" after its last value");
    }
    return true;
}

}  // namespace korvane::rawfile
