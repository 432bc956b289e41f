#include "shared/locked_file_edit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "shared/file_text.h"
#include "shared/path_rules.h"
#include "shared/replacing_file.h"

namespace korvane {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

  private:
    int fd_;
};

// O_NONBLOCK keeps a FIFO in place of the file from blocking the open.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

}  // namespace

bool editFileUnderLock(const std::string& path,
                       const std::function<std::string(std::string_view)>& edit) {
    const std::string fileName = fileNamePart(path, PathStyle::Posix);
    std::string folder = directoryPart(path, PathStyle::Posix);
    if (folder.empty()) {
        folder = ".";
    }
    if (fileName.empty()) {
        return false;
    }
    // The file itself is replaced on every write, so the lock lives on its folder.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen()) {
        return false;
    }
    int locked = 0;
    do {
        locked = ::flock(directory.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        return false;
    }

    std::string oldText;
    {
        FileDescriptor old(::openat(directory.get(), fileName.c_str(), kReadFlags));
        if (old.isOpen()) {
            struct stat status {};
            // A file without write permission for its owner is write-protected, even for root.
            if (::fstat(old.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
                (status.st_mode & S_IWUSR) == 0) {
                return false;
            }
            auto text = readRest(old.get());
            if (!text) {
                return false;
            }
            oldText = std::move(*text);
        } else if (errno != ENOENT) {
            return false;
        }
    }
    return !tryReplaceWhole(path, edit(oldText), Durability::Synced, Attributes::OfTarget)
                .has_value();
}

}  // namespace korvane
