#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "platform/read_only_file.h"
#include "plotter/header_scanner.h"

namespace korvane::testing {

// Text held in memory, handed out in pieces of at most `piece` bytes, so that lines also
// arrive split across reads; a read error after `failAfter` bytes when that is set.
class StringSource : public plotter::ByteSource {
  public:
    static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

    explicit StringSource(std::string text, std::size_t piece = 4096,
                          std::size_t failAfter = kNever)
        : text_(std::move(text)), piece_(piece), failAfter_(failAfter) {}

    long read(char* buffer, std::size_t size) override {
        if (position_ >= failAfter_) {
            return -1;
        }
        const std::size_t end = std::min({text_.size(), failAfter_, position_ + piece_});
        const std::size_t count = std::min(size, end - position_);
        std::memcpy(buffer, text_.data() + position_, count);
        position_ += count;
        return static_cast<long>(count);
    }

    std::size_t handedOut() const { return position_; }

  private:
    std::string text_;
    std::size_t piece_;
    std::size_t failAfter_;
    std::size_t position_ = 0;
};

// A file on disk, counting what it hands out.
class FileSource : public plotter::ByteSource {
  public:
    explicit FileSource(ReadOnlyFile file) : file_(std::move(file)) {}

    long read(char* buffer, std::size_t size) override {
        const long count = file_.read(buffer, size);
        if (count > 0) {
            handedOut_ += static_cast<std::size_t>(count);
        }
        return count;
    }

    std::size_t handedOut() const { return handedOut_; }

  private:
    ReadOnlyFile file_;
    std::size_t handedOut_ = 0;
};

}  // namespace korvane::testing
