#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvane {

// How sure a replacement must be to survive a crash of the system.
enum class Durability {
    // The rename alone: readers see the old file, none, or the whole new one, but a crash
    // soon after may lose the new content. For files made again at a press (exports).
    Renamed,
    // The data and then the rename reach the disk before commit() returns (the settings).
    Synced,
};

// The new file's permissions and owner.
enum class Attributes {
    New,       // as for any new file: what the umask allows of 0666
    OfTarget,  // those of the file it replaces, where there is one
};

class ReplaceError : public std::runtime_error {
  public:
    explicit ReplaceError(const std::string& what) : std::runtime_error(what) {}
};

// A file written in pieces beside its target and renamed into the target's place when done,
// so that a reader sees the old file, no file, or the whole new one. A link as target is
// followed, so that the link stays. Dropped without commit(), it leaves nothing behind.
// Errors are ReplaceError with the system's reason.
class ReplacingFile {
  public:
    ReplacingFile(const std::string& target, Durability durability,
                  Attributes attributes = Attributes::New);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    // Text waiting to be written; callers may append to it directly.
    std::string& buffer() { return buffer_; }
    void write(std::string_view text) {
        buffer_ += text;
        flushIfFull();
    }
    // Writes what waits once it is large.
    void flushIfFull() {
        if (buffer_.size() >= kWriteBytes) {
            flush();
        }
    }
    void commit();

  private:
    static constexpr std::size_t kWriteBytes = std::size_t{1} << 20;
    struct System;

    void flush();

    std::unique_ptr<System> system_;
    std::string buffer_;
};

// The file a symbolic link finally points at (it need not exist yet); the path itself when
// it is no link; nothing for a loop. Writing replaces that file, and so keeps the link.
std::optional<std::string> linkTarget(std::string path);

// The file (a link's target) replaced whole by `content` in one go. By default for files made
// again at the next press or start (scripts, exports, copies): the rename alone, without
// waiting for the disk, and the permissions of a new file. A write-protected file is replaced
// like any other in a folder the user may write to.
void replaceWhole(const std::string& path, std::string_view content,
                  Durability durability = Durability::Renamed,
                  Attributes attributes = Attributes::New);
// The same without throwing: the system's reason when it fails, nothing when it is done.
std::optional<std::string> tryReplaceWhole(const std::string& path, std::string_view content,
                                           Durability durability = Durability::Renamed,
                                           Attributes attributes = Attributes::New);

}  // namespace korvane
