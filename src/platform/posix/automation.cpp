// Local automation servers: an executable per programmatic identifier, spoken to with one
// line per request over its standard input and output. docs/automation-protocol.md has the
// protocol; the comments here say why the client does what it does.
#include "platform/automation.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/posix/automation_client.h"
#include "platform/posix/automation_wire.h"
#include "platform/posix/server_process.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using automation_wire::encodeValue;
using automation_wire::excerpt;
using automation_wire::kMaxReplyLine;
using automation_wire::kProtocolVersion;
using automation_wire::percentEncode;
using posix::FileDescriptor;
using posix::reapWithin;
using posix::writeWithoutSigpipe;

std::string errorText(int error) {
    return std::generic_category().message(error);
}

// Only a plain file name inside the server folder may name a server.
bool isPlainFileName(const std::string& name) {
    // The length 2 keeps the NUL in the searched set, where a bare literal would end before it. A
    // NUL inside a name would cut the path short at c_str(), so that stat looked at another file
    // than the one named.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

// Whole seconds read as such, anything else in milliseconds: 15000 gives "15 s", 1500 gives "1500
// ms".
std::string describeDuration(milliseconds duration) {
    if (duration.count() % 1000 == 0) {
        return std::to_string(duration.count() / 1000) + " s";
    }
    return std::to_string(duration.count()) + " ms";
}

// Milliseconds left until `deadline` for poll, rounded up so that poll never spins.
int remainingMs(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    // A passed deadline gives 0, so that poll still looks once but does not block; a negative
    // value would make it wait without limit.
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
    // Takes over the process and both pipe ends; from here on this object closes the pipes and
    // hands the process to reapWithin.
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
        // After fail() pid_ is -1 and both steps have been done already. Otherwise the pipes must
        // close before the wait, since the closed input is what tells the server to end.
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
        // Runs from the destructor of ServerObject, where an escaping exception would end the
        // program. On a dead connection exchange throws before sending anything; a release that
        // times out ends the connection for the other objects too.
        try {
            exchange("RELEASE " + handle, timeouts_.other, "RELEASE", Reply::Done);
        } catch (...) {
        }
    }

  private:
    // One request and its reply. Replies carry nothing that ties them to a request, so the lock is
    // held until the answer is in, and threads sharing the connection take turns. The timeout
    // starts once the lock is held, so the wait for another thread's exchange does not count.
    std::string exchange(const std::string& request, milliseconds timeout, const std::string& what,
                         Reply expected) {
        std::lock_guard lock(mutex_);
        if (!failure_.empty()) {
            throw AutomationError(failure_);
        }
        // receiveLine takes one line and leaves the rest here, so leftovers mean the server said
        // more than it was asked. If it answers a GET with "OK 5" and "OK 6" in one go, "OK 6"
        // would pass for the answer to this request; the connection is given up instead.
        if (!pending_.empty()) {
            fail("The automation server " + programmaticId_ +
                 " sent a reply nobody asked for before " + what + ": " + excerpt(pending_));
        }
        // One deadline covers sending and receiving together; `timeout` is passed along just for
        // the error text.
        const auto deadline = Clock::now() + timeout;
        send(request + '\n', deadline, timeout, what);
        std::string line = receiveLine(deadline, timeout, what);
        // readReply compares "OK" exactly, so the carriage return of a CRLF line end has to go
        // first.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return interpret(line, what, expected);
    }

    std::string interpret(const std::string& line, const std::string& what, Reply expected) {
        // The reply must fit the request: "OK 7" after a PUT, or a bare "OK" after a GET, comes
        // back as Unreadable and ends the connection.
        automation_wire::Reply reply = automation_wire::readReply(line, expected == Reply::Handle);
        switch (reply.kind) {
            case automation_wire::ReplyKind::Refused:
                if (reply.value.empty()) {
                    reply.value = "The automation server " + programmaticId_ + " refused " + what +
                                  " without saying why";
                }
                // A refusal is an answer: the connection stays usable.
                throw AutomationError(reply.value);
            case automation_wire::ReplyKind::Done:
            case automation_wire::ReplyKind::Handle:
                return reply.value;
            case automation_wire::ReplyKind::Unreadable:
                break;
        }
        failUnreadable(line, what);
    }

    // Writes as much as the pipe takes and polls when it takes no more, so a long request may need
    // several rounds. An interrupted write is repeated, a full pipe is waited for, and other
    // errors end the connection.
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

    // Looks for a line in pending_ first and reads more when there is none, so a reply may arrive
    // in pieces. What follows the line end stays in pending_ for the check in exchange.
    std::string receiveLine(Clock::time_point deadline, milliseconds timeout,
                            const std::string& what) {
        for (;;) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                // The line end may come in the same chunk that passes the limit: with 65536 bytes
                // held and no line end yet, one more chunk of up to 16384 is read, and a line of,
                // say, 70000 bytes is then caught here. A line of exactly 65536 bytes passes.
                if (end > kMaxReplyLine) {
                    failTooLong(what);
                }
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            // The deadline is looked at in pollFor alone, which is not reached while read keeps
            // delivering, so this limit is what stops an endless line and bounds the memory held.
            if (pending_.size() > kMaxReplyLine) {
                failTooLong(what);
            }
            char chunk[16 * 1024];
            const ssize_t got = read(fromServer_.get(), chunk, sizeof chunk);
            if (got > 0) {
                pending_.append(chunk, static_cast<size_t>(got));
                continue;
            }
            // End of file. A piece of a line already in pending_ is no answer and is dropped by
            // fail().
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
        // Each round computes the remaining time anew, so a signal that interrupts poll does not
        // lengthen the wait. A result of 0 counts as a timeout once the clock confirms that the
        // deadline has passed; otherwise poll is called again.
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

    // The excerpt is cut short and percent-encoded, so that control bytes of the reply do not end
    // up in the message.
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
        // Runs with mutex_ held, as its callers are all reached through exchange; locking again
        // here would deadlock. A non-empty failure_ is the mark of a dead connection, so a message
        // must not be empty.
        failure_ = message;
        pending_.clear();
        toServer_.reset();
        fromServer_.reset();
        // With pid_ set to -1 the destructor does not reap the process a second time.
        reapWithin(std::exchange(pid_, -1), milliseconds(0));
        throw AutomationError(message);
    }

    // Guards the pipes, pid_, pending_ and failure_ during an exchange. The destructor takes no
    // lock, as the last owner is gone by then.
    std::mutex mutex_;
    const std::string programmaticId_;
    pid_t pid_;
    FileDescriptor toServer_;
    FileDescriptor fromServer_;
    const AutomationTimeouts timeouts_;
    std::string pending_;  // bytes read past the last reply
    std::string failure_;  // set once the connection is dead
};

// Stands for one handle on the server side. The destructor's body sends the release before
// connection_ is let go, so even the last object gets it out ahead of the closing of the pipes.
// Sharing the connection lets an object outlive the one it was got from.
class ServerObject final : public AutomationObject {
  public:
    ServerObject(std::shared_ptr<ServerConnection> connection, std::string handle)
        : connection_(std::move(connection)), handle_(std::move(handle)) {}
    // A copy would release the same handle twice.
    ServerObject(const ServerObject&) = delete;
    ServerObject& operator=(const ServerObject&) = delete;
    // May block while the server answers, by default up to 15 s once its turn comes, and for the
    // last object up to 5 s more while the connection waits for the server's exit.
    ~ServerObject() override { connection_->release(handle_); }

    // With handle 3, the member "Sheets" sends "GET 3 Sheets"; the reply "OK 4" makes an object
    // with handle 4 on the same connection. The unencoded name is used for error texts.
    std::unique_ptr<AutomationObject> getObject(const std::string& member) override {
        std::string handle =
            connection_->requestHandle("GET " + handle_ + ' ' + memberToken(member),
                                       connection_->timeouts().other, "GET " + member);
        return std::make_unique<ServerObject>(connection_, std::move(handle));
    }

    // With handle 3, method "Open" and the arguments "my file.xls" and true, the line is "CALL 3
    // Open s:my%20file.xls b:1". The type prefix keeps the string "1" apart from the flag true.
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

// Starts a new server process for each createObject and keeps no hold on it: the returned object
// owns the connection and may outlive this factory.
class LocalServerAutomation final : public Automation {
  public:
    LocalServerAutomation(std::string serverDir, std::string workDir,
                          const AutomationTimeouts& timeouts)
        : serverDir_(std::move(serverDir)), workDir_(std::move(workDir)), timeouts_(timeouts) {}

    std::unique_ptr<AutomationObject> createObject(const std::string& programmaticId) override {
        if (!isPlainFileName(programmaticId)) {
            throw AutomationError("\"" + programmaticId +
                                  "\" cannot name an automation server: it must be a plain "
                                  "file name");
        }
        fs::path folder;
        try {
            // An empty serverDir means the current folder. The path is made absolute so that it
            // names the same file whatever folder the server starts in.
            folder =
                fs::absolute(fs::path(serverDir_.empty() ? "." : serverDir_)).lexically_normal();
        } catch (const fs::filesystem_error& error) {
            throw AutomationError("The automation server folder " + serverDir_ +
                                  " cannot be found: " + error.code().message());
        }
        // Normalizing "." in /home/u gives "/home/u/" as well. Without this step parent_path()
        // below would yield the server folder itself instead of the one above it.
        if (!folder.has_filename()) {
            folder = folder.parent_path();  // "…/automation/" names the folder itself
        }
        const std::string server = (folder / programmaticId).string();
        struct stat info {};
        if (stat(server.c_str(), &info) != 0) {
            throw AutomationError("No automation server is installed for " + programmaticId + ": " +
                                  server + " cannot be found (" + errorText(errno) + ")");
        }
        // A folder can carry the execute bit too, hence the test for a regular file; stat has
        // followed symbolic links by now. AT_EACCESS asks for the effective user, whose rights
        // count when a program is started, where the default asks for the real one.
        if (!S_ISREG(info.st_mode) || faccessat(AT_FDCWD, server.c_str(), X_OK, AT_EACCESS) != 0) {
            throw AutomationError("The automation server for " + programmaticId + ", " + server +
                                  ", is not an executable file");
        }

        auto connection = start(programmaticId, server,
                                workDir_.empty() ? folder.parent_path().string() : workDir_);
        // Sends, for example, "CREATE 1 Excel.Application". If this throws, `connection` is the
        // sole owner and goes away with it; after a refusal its destructor still closes the pipes
        // and waits up to timeouts_.exit for the server to end.
        std::string handle = connection->requestHandle(
            "CREATE " + std::to_string(kProtocolVersion) + ' ' + percentEncode(programmaticId),
            timeouts_.other, "CREATE");
        return std::make_unique<ServerObject>(std::move(connection), std::move(handle));
    }

  private:
    std::shared_ptr<ServerConnection> start(const std::string& programmaticId,
                                            const std::string& server, const std::string& workDir) {
        posix::ServerProcess process;
        if (const int error = posix::startWithPipes(server, workDir, process)) {
            throw AutomationError("The automation server " + programmaticId + " (" + server +
                                  ") cannot be started: " + errorText(error));
        }
        // Until the connection exists nothing else would reap the process, so if making it fails,
        // the pipes are closed here and the process is handed to reapWithin without a wait.
        try {
            return std::make_shared<ServerConnection>(programmaticId, process.pid,
                                                      std::move(process.toServer),
                                                      std::move(process.fromServer), timeouts_);
        } catch (...) {
            process.toServer.reset();
            process.fromServer.reset();
            posix::reapWithin(process.pid, milliseconds(0));
            throw;
        }
    }

    std::string serverDir_;
    std::string workDir_;
    AutomationTimeouts timeouts_;
};

}  // namespace

std::unique_ptr<Automation> systemAutomation(const std::string& serverDir,
                                             const AutomationTimeouts& timeouts,
                                             const std::string& workDir) {
    // No folder is looked at and no server started yet; a wrong serverDir shows at the first
    // createObject.
    return std::make_unique<LocalServerAutomation>(serverDir, workDir, timeouts);
}

std::unique_ptr<Automation> systemAutomation(const std::string& serverDir,
                                             const std::string& workDir) {
    return systemAutomation(serverDir, AutomationTimeouts{}, workDir);
}

}  // namespace korvane
