// POSIX form of the replacing file: a fresh file beside the target, fsync and rename.
#include "shared/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>

#include "shared/path_rules.h"
#include "shared/temporary_name.h"

namespace korvane {

namespace {

// The clock reading changes between calls, so a retry after a name clash asks with new input.
std::string temporaryNameNow(const std::string& target) {
    return temporaryName(
        target, static_cast<std::uint64_t>(::getpid()),
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

[[noreturn]] void fail(int error) {
    throw ReplaceError(std::strerror(error));
}

}  // namespace

// Follows links by hand, because a rename onto a link would replace the link and not the file it
// leads to. A path that is missing or is no link ends the walk and is returned, so a new file can
// still be created. The hop limit ends circles of links.
std::optional<std::string> linkTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        // A completely filled buffer may hold a truncated target, so it counts as a failure.
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder: "/a/link" leading to "../c" becomes
        // "/a/../c".
        if (target.front() != '/') {
            target.insert(0, directoryPart(path, PathStyle::Posix));
        }
        path = std::move(target);
    }
    return std::nullopt;
}

// An fd of 0 or more is still to be closed, and a non-empty temporary name is a file still to be
// removed; the destructor acts on these two.
struct ReplacingFile::System {
    std::string target;
    std::string folder;
    std::string temporary;
    int fd = -1;
    Durability durability = Durability::Renamed;
};

ReplacingFile::ReplacingFile(const std::string& target, Durability durability,
                             Attributes attributes)
    : system_(std::make_unique<System>()) {
    const std::optional<std::string> resolved = linkTarget(target);
    if (!resolved) {
        throw ReplaceError("the file is a link that leads nowhere");
    }
    System& s = *system_;
    s.target = *resolved;
    s.durability = durability;
    s.folder = directoryPart(s.target, PathStyle::Posix);
    // A target such as "dir/" names a folder, which cannot be replaced by a file.
    if (fileNamePart(s.target, PathStyle::Posix).empty()) {
        fail(EISDIR);
    }
    // O_EXCL refuses a name already in use, so an existing file is never overwritten. Only that
    // error is worth another name; others would come back each time.
    for (int attempt = 0; attempt < 100 && s.fd < 0; ++attempt) {
        s.temporary = temporaryNameNow(s.target);
        // Mode 0666 lets the umask decide, as for any new file.
        s.fd = ::open(s.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (s.fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (s.fd < 0) {
        const int error = errno;
        s.temporary.clear();
        fail(error);
    }
    struct stat old {};
    if (attributes == Attributes::OfTarget && ::stat(s.target.c_str(), &old) == 0) {
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(s.fd, old.st_uid, old.st_gid) != 0) {
            // Only root may keep the owner; anyone else becomes the owner of the new file.
        }
        // The mode comes after the owner, since changing the owner can clear the set-user-ID and
        // set-group-ID bits.
        if (::fchmod(s.fd, old.st_mode & 07777) != 0) {
            fail(errno);
        }
    }
    buffer_.reserve(kWriteBytes + 4096);
}

// After a successful commit there is nothing left to do. Without one, the temporary file goes and
// the target keeps its old content.
ReplacingFile::~ReplacingFile() {
    if (system_->fd >= 0) {
        ::close(system_->fd);
    }
    if (!system_->temporary.empty()) {
        ::unlink(system_->temporary.c_str());
    }
}

void ReplacingFile::flush() {
    std::string_view rest = buffer_;
    // write may take fewer bytes than offered, so each round drops the written part and offers the
    // rest.
    while (!rest.empty()) {
        const ssize_t written = ::write(system_->fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes written without an error would repeat forever, so it is reported as EIO.
        if (written <= 0) {
            fail(written < 0 ? errno : EIO);
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
}

void ReplacingFile::commit() {
    System& s = *system_;
    flush();
    // The content must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (s.durability == Durability::Synced && ::fsync(s.fd) != 0) {
        fail(errno);
    }
    // Closing reports errors a delayed write may only show here.
    const int fd = s.fd;
    // Cleared before the close, so that the destructor cannot close the same number again if the
    // close or rename fails.
    s.fd = -1;
    if (::close(fd) != 0 || ::rename(s.temporary.c_str(), s.target.c_str()) != 0) {
        fail(errno);
    }
    // The temporary name no longer exists after the rename, so the destructor has nothing to
    // remove.
    s.temporary.clear();
    if (s.durability == Durability::Synced) {
        // The new content is in place; making the rename itself durable is best effort.
        const int folder =
            ::open(s.folder.empty() ? "." : s.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
}

}  // namespace korvane
