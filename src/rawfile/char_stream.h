#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rawfile/byte_file.h"

namespace korvane::rawfile {

// The text of a rawfile from a given offset, one char per code unit: bytes as they are, or
// UTF-16LE units, where a unit outside ASCII becomes '\x01' (header values that need the real
// characters are decoded again from the bytes). Offsets in the file follow from positions.
class CharStream {
  public:
    CharStream(ByteFile& file, std::uint64_t offset, bool utf16);

    // Makes at least `want` chars available from the cursor unless the file ends sooner;
    // returns how many are.
    std::size_t ensure(std::size_t want);
    const char* here() const { return buffer_.data() + cursor_; }
    void advance(std::size_t chars) { cursor_ += chars; }
    // The next char, or -1 at the end of the file.
    int peek() { return ensure(1) > 0 ? static_cast<unsigned char>(buffer_[cursor_]) : -1; }
    // The file offset of the cursor.
    std::uint64_t offset() const { return start_ + cursor_ * unit_; }
    unsigned unit() const { return unit_; }

  private:
    ByteFile& file_;
    unsigned unit_;
    std::uint64_t start_;  // file offset of buffer_[0]
    std::uint64_t next_;   // file offset of the first byte not yet read
    std::string buffer_;
    std::vector<char> raw_;
    std::size_t cursor_ = 0;
    bool atEnd_ = false;
};

// UTF-16LE bytes as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::string_view bytes);

}  // namespace korvane::rawfile
