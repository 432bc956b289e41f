/*
 * Opens a rawfile by path and serves reads at given offsets, with one implementation over the C
 * runtime for Windows and one over file descriptors elsewhere. The constructor either leaves an
 * open handle or throws, so the other methods and the destructor use the handle without testing
 * it. System errors become RawfileError messages that begin with the path.
 */
#include "rawfile/byte_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "rawfile/rawfile_error.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "shared/file_text.h"
#endif

namespace korvane::rawfile {

namespace {

// The error number comes by value, so building the message cannot change it as it could change
// errno.
[[noreturn]] void fail(const std::string& path, const char* what, int error) {
    throw RawfileError(path + ": " + what + ": " + std::strerror(error));
}

}  // namespace

#ifdef _WIN32

ByteFile::ByteFile(const std::string& path) : path_(path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        fail(path, "cannot open", errno);
    }
    // Without a stream buffer, a later read of the same place asks the system again and sees what
    // was appended meanwhile.
    std::setvbuf(file, nullptr, _IONBF, 0);
    file_ = file;
}

ByteFile::~ByteFile() {
    std::fclose(static_cast<std::FILE*>(file_));
}

std::size_t ByteFile::readAt(std::uint64_t offset, char* buffer, std::size_t size) {
    auto* file = static_cast<std::FILE*>(file_);
    if (_fseeki64(file, static_cast<long long>(offset), SEEK_SET) != 0) {
        fail(path_, "cannot read", errno);
    }
    const std::size_t got = std::fread(buffer, 1, size, file);
    // A short count alone is the end of the file; only the stream's error flag makes it a failure.
    if (got < size && std::ferror(file)) {
        fail(path_, "cannot read", errno);
    }
    return got;
}

std::uint64_t ByteFile::size() {
    const long long length = _filelengthi64(_fileno(static_cast<std::FILE*>(file_)));
    if (length < 0) {
        fail(path_, "cannot read", errno);
    }
    return static_cast<std::uint64_t>(length);
}

bool ByteFile::stillAtPath() const {
    return true;  // a file held open here cannot be renamed over
}

#else

ByteFile::ByteFile(const std::string& path) : path_(path) {
    fd_ = openRegularFile(path);
    if (fd_ < 0 && errno == EINVAL) {
        throw RawfileError(path + ": not a regular file");
    }
    if (fd_ < 0) {
        fail(path, "cannot open", errno);
    }
}

ByteFile::~ByteFile() {
    ::close(fd_);
}

std::size_t ByteFile::readAt(std::uint64_t offset, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // One call may give fewer bytes than asked: after 4096 of 8192, the next one asks for 4096
        // at offset + 4096.
        const ssize_t got =
            ::pread(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail(path_, "cannot read", errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::uint64_t ByteFile::size() {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        fail(path_, "cannot read", errno);
    }
    return static_cast<std::uint64_t>(status.st_size);
}

bool ByteFile::stillAtPath() const {
    // Device and inode together identify a file; a path that no longer exists fails stat and gives
    // false.
    struct stat held {};
    struct stat named {};
    return ::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

#endif

}  // namespace korvane::rawfile
