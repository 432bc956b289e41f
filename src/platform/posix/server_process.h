#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

// The child-process side of a local automation server: its descriptors, its pipes, its
// start and its reaping. Nothing here knows the protocol spoken over the pipes.
namespace korvane::posix {

// Owns one descriptor, closed when it goes.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

// Our ends of a started server's standard input and output, both non-blocking.
struct ServerProcess {
    pid_t pid = -1;
    FileDescriptor toServer;
    FileDescriptor fromServer;
};

// Starts `program` in `workDir` with its standard input and output on pipes to us; an error
// number when it cannot be started.
int startWithPipes(const std::string& program, const std::string& workDir, ServerProcess& started);

// Waits up to `limit` for the child to end. A thread blocked in waitpid for this one pid
// reaps it whenever it ends, so a server left running never turns into a zombie, and the
// SIGCHLD disposition and every other child stay untouched.
void reapWithin(pid_t pid, std::chrono::milliseconds limit);

// write(2) that never raises SIGPIPE for the whole program when the reader has gone; errno
// says EPIPE instead.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size);

}  // namespace korvane::posix
