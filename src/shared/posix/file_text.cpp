/*
 * Reads whole regular files through a descriptor: opening refuses every other kind of file, a loop
 * then collects the bytes up to the end, and the path version joins both steps.
 */
#include "shared/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace korvane {

int openRegularFile(const std::string& path) {
    // O_NONBLOCK keeps a FIFO in place of the file from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        ::close(fd);
        errno = S_ISREG(status.st_mode) ? error : EINVAL;
        return -1;
    }
    return fd;
}

std::optional<std::string> readRest(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal arrived before any byte was read, so nothing is lost by trying again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // The part already read is dropped, so a caller cannot take it for the whole file.
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string readFileText(const std::string& path) {
    const int fd = openRegularFile(path);
    if (fd < 0) {
        return {};
    }
    std::optional<std::string> text = readRest(fd);
    ::close(fd);
    // Failure and an empty file look alike here; callers that must tell them apart compare sizes.
    return text ? std::move(*text) : std::string();
}

}  // namespace korvane
