#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Start results in the shell's numbering: above 32 means started (a start here returns
// exactly kShellStarted), 32 and below are the shell's error codes. Callers act on whether
// the program started (above kShellLastFailure) and whether it was missing
// (kShellFileNotFound); the other codes only say why a start failed.
inline constexpr int kShellOutOfMemory = 0;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellPathNotFound = 3;
inline constexpr int kShellAccessDenied = 5;
inline constexpr int kShellBadFormat = 11;
inline constexpr int kShellStarted = 33;
// The highest result that is a failure.
inline constexpr int kShellLastFailure = 32;

// Starts `fileName` with `arguments` (each one argument, never split or quoted) in the
// working directory `dir` (the caller's own when empty), and returns at once: the started
// program is neither waited for nor left behind as a zombie.
//
// A name without a directory is looked for in `dir`, then along PATH; a relative path is
// taken relative to `dir`.
int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                const std::string& dir);

// How a started program ended: by itself with an exit status, or by a signal.
struct ProgramEnding {
    bool exited = true;
    int code = 0;  // the exit status, or the signal's number
};

// Where the end of a started program is told. It is told on another thread, whenever the
// program ends (never, when it outlives us); anyone holding the watch may look at any time.
class RunWatch {
  public:
    RunWatch() = default;
    // A watch that also keeps what the program wrote to its standard error (the end of it,
    // when it wrote much), for a caller who wants to say why the program failed.
    explicit RunWatch(bool keepErrorOutput) : keepErrorOutput_(keepErrorOutput) {}

    bool keepsErrorOutput() const { return keepErrorOutput_; }
    std::optional<ProgramEnding> ending() const {
        std::lock_guard lock(mutex_);
        return ending_;
    }
    std::string errorOutput() const {
        std::lock_guard lock(mutex_);
        return errorOutput_;
    }
    // Told before the program's process is released, so that stop() never reaches another
    // process that got its number.
    void end(const ProgramEnding& ending, std::string errorOutput = {}) {
        {
            std::lock_guard lock(mutex_);
            ending_ = ending;
            errorOutput_ = std::move(errorOutput);
            stopper_ = nullptr;
        }
        changed_.notify_all();
    }
    // Said by a start that will never learn the end, so that nobody waits for it.
    void cannotTell() {
        {
            std::lock_guard lock(mutex_);
            cannotTell_ = true;
        }
        changed_.notify_all();
    }
    // Blocks until the program has ended; nothing when its end will never be told.
    std::optional<ProgramEnding> waitForEnding() const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ending_.has_value() || cannotTell_; });
        return ending_;
    }
    // How the program can be asked to end; the starter sets it where the system allows.
    void setStopper(std::function<bool()> stopper) {
        std::lock_guard lock(mutex_);
        if (!ending_) {
            stopper_ = std::move(stopper);
        }
    }
    // Asks the program (and what it started) to end; false when it has ended already or
    // cannot be asked. The end itself is told as any other.
    bool stop() {
        std::lock_guard lock(mutex_);
        return !ending_ && stopper_ && stopper_();
    }

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool keepErrorOutput_ = false;
    bool cannotTell_ = false;
    std::optional<ProgramEnding> ending_;
    std::string errorOutput_;
    std::function<bool()> stopper_;
};

#ifndef _WIN32
// RunExternal whose started program tells `watch` how it ended. Nobody waits for it still.
int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                const std::string& dir, const std::shared_ptr<RunWatch>& watch);
#endif

// The interface the forms are given, so that tests can record the starts.
class ProgramStarter {
  public:
    virtual ~ProgramStarter() = default;
    virtual int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                            const std::string& dir) = 0;
    // A start whose end `watch` learns where the system can tell; elsewhere a plain start.
    virtual int RunWatched(const std::string& fileName, const std::vector<std::string>& arguments,
                           const std::string& dir, const std::shared_ptr<RunWatch>& watch) {
        const int result = RunExternal(fileName, arguments, dir);
        if (watch) {
            watch->cannotTell();
        }
        return result;
    }
};

class SystemProgramStarter final : public ProgramStarter {
  public:
    int RunExternal(const std::string& fileName, const std::vector<std::string>& arguments,
                    const std::string& dir) override {
        return korvane::RunExternal(fileName, arguments, dir);
    }
#ifndef _WIN32
    int RunWatched(const std::string& fileName, const std::vector<std::string>& arguments,
                   const std::string& dir, const std::shared_ptr<RunWatch>& watch) override {
        return korvane::RunExternal(fileName, arguments, dir, watch);
    }
#endif
};

}  // namespace korvane
