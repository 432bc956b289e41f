/*
 * Feeds a reader with a file's characters through a buffer that holds one char per character unit,
 * whether the file has one or two bytes for each. ensure refills it; start_ is the file offset of
 * the buffer's first unit and next_ that of the next read. utf16ToUtf8 converts raw bytes in full,
 * where the buffer keeps only ASCII.
 */
#include "rawfile/char_stream.h"

#include <algorithm>

namespace korvane::rawfile {

namespace {

// Reads start small, for a header, and grow for data read through.
constexpr std::size_t kFirstRead = std::size_t{16} << 10;
constexpr std::size_t kLargestRead = std::size_t{1} << 20;

// For example, 0x20AC takes the third branch and becomes E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

CharStream::CharStream(ByteFile& file, std::uint64_t offset, bool utf16)
    : file_(file), unit_(utf16 ? 2 : 1), start_(offset), next_(offset) {}

// Returns how many characters lie ahead of the cursor: often more than `want`, fewer only at the
// end. A refill moves the buffer's contents, so pointers into it do not survive the call.
std::size_t CharStream::ensure(std::size_t want) {
    while (buffer_.size() - cursor_ < want && !atEnd_) {
        // Drop what lies behind the cursor, then append one more block.
        buffer_.erase(0, cursor_);
        // Must come before the cursor is reset, so that start_ + cursor_ * unit_ remains the same
        // file offset.
        start_ += cursor_ * unit_;
        cursor_ = 0;
        const std::size_t chars = buffer_.size();
        std::vector<char>& raw = raw_;
        // The block size carries over between calls: 16 KiB, 32 KiB and so on up to 1 MiB.
        raw.resize(raw.empty() ? kFirstRead : std::min(raw.size() * 2, kLargestRead));
        const std::size_t got = file_.readAt(next_, raw.data(), raw.size());
        if (got < raw.size()) {
            atEnd_ = true;
        }
        // Leaves out an odd last byte of a two-byte file: 5 bytes read give 2 units.
        const std::size_t whole = got - got % unit_;
        next_ += whole;
        if (unit_ == 1) {
            buffer_.append(raw.data(), whole);
        } else {
            buffer_.resize(chars + whole / 2);
            for (std::size_t i = 0; i < whole; i += 2) {
                // The low byte comes first. Any unit beyond ASCII becomes a single \x01, which
                // keeps one char per unit and so the offsets right.
                const bool ascii = raw[i + 1] == 0 && static_cast<unsigned char>(raw[i]) < 0x80;
                buffer_[chars + i / 2] = ascii ? raw[i] : '\x01';
            }
        }
    }
    return buffer_.size() - cursor_;
}

std::string utf16ToUtf8(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t unit =
            static_cast<unsigned char>(bytes[i]) |
            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low =
                static_cast<unsigned char>(bytes[i + 2]) |
                (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 3])) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner becomes the replacement character.
        if (unit >= 0xD800 && unit < 0xE000) {
            unit = 0xFFFD;
        }
        appendUtf8(out, unit);
    }
    return out;
}

}  // namespace korvane::rawfile
