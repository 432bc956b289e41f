// Local automation servers: an executable per programmatic identifier, spoken to with one
// line per request over its standard input and output. docs/automation-protocol.md has the
// protocol; the comments here say why the client does what it does.
#include "platform/automation.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/posix/automation_client.h"
#include "platform/posix/spawn_setup.h"

extern char** environ;

namespace korvane {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kProtocolVersion = 1;
// A reply line longer than this is a broken server, not a reply to wait for.
constexpr size_t kMaxReplyLine = 64 * 1024;
// Handles are decimal numbers below one billion.
constexpr size_t kMaxHandleDigits = 9;

std::string errorText(int error) {
    return std::generic_category().message(error);
}

// ---- Encoding -----------------------------------------------------------------------------

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '~' || c == '/' || c == '-';
}

// Every byte outside the unreserved set becomes %XX, so a token never holds a blank, a line
// break or anything a shell would expand.
std::string percentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Error texts: %XX escapes decoded, other bytes taken as they are; false for a '%' that does
// not start an escape.
bool percentDecode(std::string_view text, std::string& decoded) {
    decoded.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return false;
        }
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string encodeValue(const AutomationValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) {
        return *flag ? "b:1" : "b:0";
    }
    return "s:" + percentEncode(std::get<std::string>(value));
}

bool isHandle(std::string_view text) {
    if (text.empty() || text.size() > kMaxHandleDigits) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Only a plain file name inside the server folder may name a server.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

std::string describeDuration(milliseconds duration) {
    if (duration.count() % 1000 == 0) {
        return std::to_string(duration.count() / 1000) + " s";
    }
    return std::to_string(duration.count()) + " ms";
}

// A short, printable piece of an unreadable reply for the error text.
std::string excerpt(std::string_view line) {
    constexpr size_t kShown = 60;
    std::string shown = percentEncode(line.substr(0, kShown));
    if (line.size() > kShown) {
        shown += "...";
    }
    return shown;
}

// ---- Processes ----------------------------------------------------------------------------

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
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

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

// Waits up to `limit` for the child to end. A thread blocked in waitpid for this one pid
// reaps it whenever it ends, so a server left running never turns into a zombie, and the
// SIGCHLD disposition and every other child stay untouched.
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
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size) {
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

// Milliseconds left until `deadline` for poll, rounded up so that poll never spins.
int remainingMs(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    return static_cast<int>(std::chrono::ceil<milliseconds>(left).count());
}

// ---- The connection -----------------------------------------------------------------------

enum class Reply { Done, Handle };

// One started server, shared by every object it handed out; the last one gone closes it.
class ServerConnection {
  public:
    ServerConnection(std::string programmaticId, pid_t pid, FileDescriptor toServer,
                     FileDescriptor fromServer, const AutomationTimeouts& timeouts)
        : programmaticId_(std::move(programmaticId)),
          pid_(pid),
          toServer_(std::move(toServer)),
          fromServer_(std::move(fromServer)),
          timeouts_(timeouts) {}
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // The server's input closed is its sign to end; it gets a while to do so and is then
    // left running, as a spreadsheet stays open after we let it go.
    ~ServerConnection() {
        if (pid_ > 0) {
            toServer_.reset();
            fromServer_.reset();
            reapWithin(pid_, timeouts_.exit);
        }
    }

    const AutomationTimeouts& timeouts() const { return timeouts_; }

    // Sends `request` and returns the handle of the reply "OK <handle>".
    std::string requestHandle(const std::string& request, milliseconds timeout,
                              const std::string& what) {
        return exchange(request, timeout, what, Reply::Handle);
    }

    // Sends `request` and waits for the reply "OK".
    void request(const std::string& request, milliseconds timeout, const std::string& what) {
        exchange(request, timeout, what, Reply::Done);
    }

    // Lets go of one reference; a refusal or a broken server changes nothing for the caller.
    void release(const std::string& handle) noexcept {
        try {
            exchange("RELEASE " + handle, timeouts_.other, "RELEASE", Reply::Done);
        } catch (...) {
        }
    }

  private:
    std::string exchange(const std::string& request, milliseconds timeout, const std::string& what,
                         Reply expected) {
        std::lock_guard lock(mutex_);
        if (!failure_.empty()) {
            throw AutomationError(failure_);
        }
        if (!pending_.empty()) {
            fail("The automation server " + programmaticId_ +
                 " sent a reply nobody asked for before " + what + ": " + excerpt(pending_));
        }
        const auto deadline = Clock::now() + timeout;
        send(request + '\n', deadline, timeout, what);
        std::string line = receiveLine(deadline, timeout, what);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return interpret(line, what, expected);
    }

    std::string interpret(const std::string& line, const std::string& what, Reply expected) {
        const std::string_view view(line);
        if (view.substr(0, 3) == "ERR" && (view.size() == 3 || view[3] == ' ')) {
            std::string text;
            if (!percentDecode(view.substr(std::min<size_t>(view.size(), 4)), text)) {
                failUnreadable(line, what);
            }
            if (text.empty()) {
                text = "The automation server " + programmaticId_ + " refused " + what +
                       " without saying why";
            }
            // A refusal is an answer: the connection stays usable.
            throw AutomationError(text);
        }
        if (expected == Reply::Done && view == "OK") {
            return {};
        }
        if (expected == Reply::Handle && view.substr(0, 3) == "OK " && isHandle(view.substr(3))) {
            return line.substr(3);
        }
        failUnreadable(line, what);
    }

    void send(const std::string& data, Clock::time_point deadline, milliseconds timeout,
              const std::string& what) {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t written =
                writeWithoutSigpipe(toServer_.get(), data.data() + sent, data.size() - sent);
            if (written > 0) {
                sent += static_cast<size_t>(written);
                continue;
            }
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0 && errno == EPIPE) {
                failStopped("it closed its input before " + what + " reached it");
            }
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                failStopped("sending " + what + " failed: " + errorText(errno));
            }
            pollFor(toServer_.get(), POLLOUT, deadline, timeout, what);
        }
    }

    std::string receiveLine(Clock::time_point deadline, milliseconds timeout,
                            const std::string& what) {
        for (;;) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                if (end > kMaxReplyLine) {
                    failTooLong(what);
                }
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (pending_.size() > kMaxReplyLine) {
                failTooLong(what);
            }
            char chunk[16 * 1024];
            const ssize_t got = read(fromServer_.get(), chunk, sizeof chunk);
            if (got > 0) {
                pending_.append(chunk, static_cast<size_t>(got));
                continue;
            }
            if (got == 0) {
                failStopped("it closed the connection before answering " + what);
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                failStopped("reading its reply to " + what + " failed: " + errorText(errno));
            }
            pollFor(fromServer_.get(), POLLIN, deadline, timeout, what);
        }
    }

    // Returns when `fd` may be ready (an error or hang-up shows in the next read or write).
    void pollFor(int fd, short events, Clock::time_point deadline, milliseconds timeout,
                 const std::string& what) {
        for (;;) {
            pollfd entry{fd, events, 0};
            const int ready = poll(&entry, 1, remainingMs(deadline));
            if (ready > 0) {
                return;
            }
            if (ready < 0 && errno != EINTR) {
                failStopped("waiting for its reply to " + what + " failed: " + errorText(errno));
            }
            if (ready == 0 && Clock::now() >= deadline) {
                failStopped("no reply to " + what + " within " + describeDuration(timeout));
            }
        }
    }

    [[noreturn]] void failStopped(const std::string& detail) {
        fail("The automation server " + programmaticId_ + " stopped answering: " + detail);
    }

    [[noreturn]] void failUnreadable(const std::string& line, const std::string& what) {
        fail("The automation server " + programmaticId_ + " answered " + what +
             " with something unreadable: \"" + excerpt(line) + "\"");
    }

    [[noreturn]] void failTooLong(const std::string& what) {
        fail("The automation server " + programmaticId_ + " answered " + what +
             " with a line longer than " + std::to_string(kMaxReplyLine) + " bytes");
    }

    // A server that broke the protocol is not trusted with another request: the connection
    // is closed now, every later call repeats this error and releases send nothing. The
    // server is not waited for, as it may well hang, but reaped whenever it ends.
    [[noreturn]] void fail(const std::string& message) {
        failure_ = message;
        pending_.clear();
        toServer_.reset();
        fromServer_.reset();
        reapWithin(std::exchange(pid_, -1), milliseconds(0));
        throw AutomationError(message);
    }

    std::mutex mutex_;
    const std::string programmaticId_;
    pid_t pid_;
    FileDescriptor toServer_;
    FileDescriptor fromServer_;
    const AutomationTimeouts timeouts_;
    std::string pending_;  // bytes read past the last reply
    std::string failure_;  // set once the connection is dead
};

class ServerObject final : public AutomationObject {
  public:
    ServerObject(std::shared_ptr<ServerConnection> connection, std::string handle)
        : connection_(std::move(connection)), handle_(std::move(handle)) {}
    ServerObject(const ServerObject&) = delete;
    ServerObject& operator=(const ServerObject&) = delete;
    ~ServerObject() override { connection_->release(handle_); }

    std::unique_ptr<AutomationObject> getObject(const std::string& member) override {
        std::string handle =
            connection_->requestHandle("GET " + handle_ + ' ' + memberToken(member),
                                       connection_->timeouts().other, "GET " + member);
        return std::make_unique<ServerObject>(connection_, std::move(handle));
    }

    void call(const std::string& method, const std::vector<AutomationValue>& arguments) override {
        std::string request = "CALL " + handle_ + ' ' + memberToken(method);
        for (const AutomationValue& argument : arguments) {
            request += ' ';
            request += encodeValue(argument);
        }
        connection_->request(request, connection_->timeouts().call, "CALL " + method);
    }

    void setProperty(const std::string& property, const AutomationValue& value) override {
        connection_->request(
            "PUT " + handle_ + ' ' + memberToken(property) + ' ' + encodeValue(value),
            connection_->timeouts().other, "PUT " + property);
    }

  private:
    // An empty name would leave an empty token, which the line cannot carry.
    static std::string memberToken(const std::string& name) {
        if (name.empty()) {
            throw AutomationError("An automation member needs a name");
        }
        return percentEncode(name);
    }

    std::shared_ptr<ServerConnection> connection_;
    std::string handle_;
};

class LocalServerAutomation final : public Automation {
  public:
    LocalServerAutomation(std::string serverDir, const AutomationTimeouts& timeouts)
        : serverDir_(std::move(serverDir)), timeouts_(timeouts) {}

    std::unique_ptr<AutomationObject> createObject(const std::string& programmaticId) override {
        if (!isPlainFileName(programmaticId)) {
            throw AutomationError("\"" + programmaticId +
                                  "\" cannot name an automation server: it must be a plain "
                                  "file name");
        }
        fs::path folder;
        try {
            folder =
                fs::absolute(fs::path(serverDir_.empty() ? "." : serverDir_)).lexically_normal();
        } catch (const fs::filesystem_error& error) {
            throw AutomationError("The automation server folder " + serverDir_ +
                                  " cannot be found: " + error.code().message());
        }
        if (!folder.has_filename()) {
            folder = folder.parent_path();  // "…/automation/" names the folder itself
        }
        const std::string server = (folder / programmaticId).string();
        struct stat info {};
        if (stat(server.c_str(), &info) != 0) {
            throw AutomationError("No automation server is installed for " + programmaticId + ": " +
                                  server + " cannot be found (" + errorText(errno) + ")");
        }
        if (!S_ISREG(info.st_mode) || faccessat(AT_FDCWD, server.c_str(), X_OK, AT_EACCESS) != 0) {
            throw AutomationError("The automation server for " + programmaticId + ", " + server +
                                  ", is not an executable file");
        }

        auto connection = start(programmaticId, server, folder.parent_path().string());
        std::string handle = connection->requestHandle(
            "CREATE " + std::to_string(kProtocolVersion) + ' ' + percentEncode(programmaticId),
            timeouts_.other, "CREATE");
        return std::make_unique<ServerObject>(std::move(connection), std::move(handle));
    }

  private:
    std::shared_ptr<ServerConnection> start(const std::string& programmaticId,
                                            const std::string& server, const std::string& workDir) {
        auto cannotStart = [&](int error) {
            return AutomationError("The automation server " + programmaticId + " (" + server +
                                   ") cannot be started: " + errorText(error));
        };
        Pipe input;   // the server's standard input
        Pipe output;  // the server's standard output
        if (const int error = makePipe(input)) {
            throw cannotStart(error);
        }
        if (const int error = makePipe(output)) {
            throw cannotStart(error);
        }
        // Ours alone may wait in poll; the server's ends stay as a program expects them.
        if (const int error = makeNonBlocking(input.write.get())) {
            throw cannotStart(error);
        }
        if (const int error = makeNonBlocking(output.read.get())) {
            throw cannotStart(error);
        }
        posix::SpawnSetup setup;
        if (const int error = setup.prepare(workDir, input.read.get(), output.write.get())) {
            throw cannotStart(error);
        }
        // posix_spawn takes non-const pointers but leaves the strings alone.
        char* argv[] = {const_cast<char*>(server.c_str()), nullptr};
        pid_t pid = 0;
        // glibc reports a failed chdir or exec in the child as the result, child reaped.
        if (const int error = posix_spawn(&pid, server.c_str(), setup.fileActions(),
                                          setup.attributes(), argv, environ)) {
            throw cannotStart(error);
        }
        input.read.reset();
        output.write.reset();
        try {
            return std::make_shared<ServerConnection>(programmaticId, pid, std::move(input.write),
                                                      std::move(output.read), timeouts_);
        } catch (...) {
            input.write.reset();
            output.read.reset();
            reapWithin(pid, milliseconds(0));
            throw;
        }
    }

    std::string serverDir_;
    AutomationTimeouts timeouts_;
};

}  // namespace

std::unique_ptr<Automation> systemAutomation(const std::string& serverDir,
                                             const AutomationTimeouts& timeouts) {
    return std::make_unique<LocalServerAutomation>(serverDir, timeouts);
}

std::unique_ptr<Automation> systemAutomation(const std::string& serverDir) {
    return systemAutomation(serverDir, AutomationTimeouts{});
}

}  // namespace korvane
