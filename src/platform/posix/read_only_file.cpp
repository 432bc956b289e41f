#include "platform/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

namespace korvane {

namespace {

// O_NONBLOCK keeps the open of a FIFO without a writer (or of a device) from hanging; a
// regular file gets ordinary blocking reads back.
int openForReading(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags >= 0) {
            ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
        }
    }
    return descriptor;
}

// While we hold a lease, a writer's open makes the kernel send us SIGIO, whose default
// action ends the process. We only probe with the lease and drop it at once, so the
// signal carries nothing we need; a handler the program set itself stays.
void ignoreLeaseBreakSignal() {
    static const bool done = [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            (current.sa_flags & SA_SIGINFO) == 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGIO, &ignore, nullptr);
        }
        return true;
    }();
    (void)done;
}

}  // namespace

std::optional<ReadOnlyFile> ReadOnlyFile::openShared(const std::string& path) {
    const int descriptor = openForReading(path);
    if (descriptor < 0) {
        return std::nullopt;
    }
    return ReadOnlyFile(descriptor);
}

// Linux has no exclusive open; a read lease is refused (EAGAIN) exactly while some process
// has the file open for writing, which is what we want to know.
std::optional<ReadOnlyFile> ReadOnlyFile::openExclusive(const std::string& path) {
    const int descriptor = openForReading(path);
    if (descriptor < 0) {
        return std::nullopt;
    }
    ignoreLeaseBreakSignal();
    if (::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
        return ReadOnlyFile(descriptor);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        ::close(descriptor);
        return std::nullopt;
    }
    // No lease here (not the file's owner, or a file system or file type without leases):
    // the system cannot tell, so the file is opened as it is.
    return ReadOnlyFile(descriptor);
}

void ReadOnlyFile::closeDescriptor(int descriptor) {
    ::close(descriptor);
}

long ReadOnlyFile::read(char* buffer, std::size_t size) {
    if (descriptor_ < 0) {
        return -1;
    }
    // One read call hands out at most SSIZE_MAX bytes.
    if (size > static_cast<std::size_t>(SSIZE_MAX)) {
        size = static_cast<std::size_t>(SSIZE_MAX);
    }
    for (;;) {
        const ssize_t count = ::read(descriptor_, buffer, size);
        if (count >= 0 || errno != EINTR) {
            return static_cast<long>(count);
        }
    }
}

}  // namespace korvane
