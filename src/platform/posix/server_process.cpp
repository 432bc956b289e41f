#include "platform/posix/server_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/posix/spawn_setup.h"

extern char** environ;

namespace korvane::posix {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

// Both ends close on exec, so no other program started meanwhile (by any thread) holds the
// server's input open and keeps it from seeing the end of it. Ends are moved above the
// standard descriptors so that the child's dup2 onto 0 and 1 never meets one of them there.
int makePipe(Pipe& pipe) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return errno;
    }
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    for (FileDescriptor* end : {&pipe.read, &pipe.write}) {
        if (end->get() <= STDERR_FILENO) {
            const int moved = fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            if (moved < 0) {
                return errno;
            }
            end->reset(moved);
        }
    }
    return 0;
}

int makeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        return errno;
    }
    return 0;
}

struct ExitWatch {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

}  // namespace

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = fd;
}

void reapWithin(pid_t pid, milliseconds limit) {
    auto watch = std::make_shared<ExitWatch>();
    try {
        std::thread([pid, watch] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            {
                std::lock_guard lock(watch->mutex);
                watch->done = true;
            }
            watch->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: look now and then until the limit; a server still running
        // after it leaves only its exit status behind.
        const auto deadline = Clock::now() + limit;
        while (waitpid(pid, nullptr, WNOHANG) == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(10));
        }
        return;
    }
    std::unique_lock lock(watch->mutex);
    watch->ended.wait_for(lock, limit, [&] { return watch->done; });
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the whole program.
// The signal is blocked for this thread only around the write, and one the write raised is
// taken back with sigtimedwait before the old mask returns; the disposition, other threads
// and a SIGPIPE that was pending before are left alone.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipeOnly;
    sigset_t oldMask;
    sigset_t pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigemptyset(&pending);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &oldMask);
    const ssize_t written = write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !wasPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    errno = error;
    return written;
}

int startWithPipes(const std::string& program, const std::string& workDir, ServerProcess& started) {
    Pipe input;   // the server's standard input
    Pipe output;  // the server's standard output
    if (const int error = makePipe(input)) {
        return error;
    }
    if (const int error = makePipe(output)) {
        return error;
    }
    // Ours alone may wait in poll; the server's ends stay as a program expects them.
    if (const int error = makeNonBlocking(input.write.get())) {
        return error;
    }
    if (const int error = makeNonBlocking(output.read.get())) {
        return error;
    }
    SpawnSetup setup;
    if (const int error = setup.prepare(workDir, input.read.get(), output.write.get())) {
        return error;
    }
    // posix_spawn takes non-const pointers but leaves the strings alone.
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    // glibc reports a failed chdir or exec in the child as the result, child reaped.
    if (const int error = posix_spawn(&pid, program.c_str(), setup.fileActions(),
                                      setup.attributes(), argv, environ)) {
        return error;
    }
    started.pid = pid;
    started.toServer = std::move(input.write);
    started.fromServer = std::move(output.read);
    return 0;
}

}  // namespace korvane::posix
