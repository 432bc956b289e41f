#include "shared/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>

#include "shared/path_rules.h"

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

    // Closing reports errors a delayed write may only show here.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::optional<std::string> readAll(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// O_NONBLOCK keeps a FIFO in place of the file from blocking the open.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

}  // namespace

std::string readFileText(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), kReadFlags));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    return readAll(file.get()).value_or(std::string());
}

// Writing replaces the file a link points at, and so keeps the link.
std::optional<std::string> linkTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.front() != '/') {
            target.insert(0, directoryPart(path, PathStyle::Posix));
        }
        path = std::move(target);
    }
    return std::nullopt;
}

namespace {

std::string temporaryName(const std::string& fileName) {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> counter = 0;
    std::uint64_t bits =
        static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (++counter << 40);
    // splitmix64 finish, so that neighbouring seeds give unrelated names
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ULL;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBULL;
    bits ^= bits >> 31;
    std::string name = fileName + ".";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[bits % kLetters.size()];
        bits /= kLetters.size();
    }
    return name;
}

// Creates a fresh file next to the target; mode 0666 lets the umask decide as for any new file.
int createTemporary(int directory, const std::string& fileName, std::string& createdName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        createdName = temporaryName(fileName);
        const int fd =
            ::openat(directory, createdName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Read-modify-write of `path` (not a link) under a lock on its folder, replacing the file by
// rename so that readers see either the old or the new content; false on any failure, the
// old file then unchanged.
}  // namespace

bool replaceFileText(const std::string& path,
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
    std::optional<struct stat> oldStatus;
    {
        FileDescriptor old(::openat(directory.get(), fileName.c_str(), kReadFlags));
        if (old.isOpen()) {
            struct stat status {};
            // A file without write permission for its owner is write-protected, even for root.
            if (::fstat(old.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
                (status.st_mode & S_IWUSR) == 0) {
                return false;
            }
            auto text = readAll(old.get());
            if (!text) {
                return false;
            }
            oldText = std::move(*text);
            oldStatus = status;
        } else if (errno != ENOENT) {
            return false;
        }
    }
    const std::string newText = edit(oldText);

    std::string temporary;
    FileDescriptor file(createTemporary(directory.get(), fileName, temporary));
    if (!file.isOpen()) {
        return false;
    }
    bool done = false;
    if (oldStatus) {
        const bool sameOwner = oldStatus->st_uid == ::geteuid() && oldStatus->st_gid == ::getegid();
        if (!sameOwner && ::fchown(file.get(), oldStatus->st_uid, oldStatus->st_gid) != 0) {
            // Only root may keep the owner; anyone else becomes the owner of the new file.
        }
        done = ::fchmod(file.get(), oldStatus->st_mode & 07777) == 0;
    } else {
        done = true;
    }
    done = done && writeAll(file.get(), newText) && ::fsync(file.get()) == 0;
    done = file.close() && done;
    done = done &&
           ::renameat(directory.get(), temporary.c_str(), directory.get(), fileName.c_str()) == 0;
    if (!done) {
        ::unlinkat(directory.get(), temporary.c_str(), 0);
        return false;
    }
    // The new content is in place; making the rename itself durable is best effort.
    ::fsync(directory.get());
    return true;
}

bool replaceFileContent(const std::string& path, std::string_view content) {
    const std::optional<std::string> target = linkTarget(path);
    return target &&
           replaceFileText(*target, [content](std::string_view) { return std::string(content); });
}

}  // namespace korvane
