#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace korvane {

// What a job's work sees of its job: whether it is still wanted, and a way to hand a step to
// the window's thread.
class JobControl {
  public:
    // True once the window no longer wants the job's results: the work should end soon.
    bool stopRequested() const { return state_->stop.load(); }
    // The flag itself, for readers that take one.
    const std::atomic<bool>* stopFlag() const { return &state_->stop; }
    // Queues `step` on the thread of the job's context; it runs only while this job is still
    // the one wanted and its context is alive.
    void post(std::function<void()> step) const;

  private:
    friend class BackgroundJob;
    struct State {
        std::atomic<bool> stop{false};
        // The generation of the owner's job this control belongs to; compared on the window's
        // thread only.
        unsigned generation = 0;
        std::shared_ptr<unsigned> current;
        QObject* context = nullptr;
    };
    explicit JobControl(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Runs one piece of long work at a time on a thread of its own and hands its results back on
// the thread of a context object (the window that asked). A new start or stop() ends the job
// under way and drops whatever it has not handed on yet, so the window never sees a result it
// no longer wants; its destruction stops and joins the thread, so nothing outlives it. Keep it a
// member of the context (or destroy it before the context): a step queued for a context that is
// gone is dropped by Qt.
class BackgroundJob {
  public:
    using Work = std::function<void(const JobControl&)>;

    explicit BackgroundJob(QObject* context);
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Ends the job under way, then starts `work`; `finished` runs on the context's thread after
    // the work has returned (or thrown), unless the job was stopped or replaced before.
    void start(Work work, std::function<void()> finished = {});
    // Asks the job to end, waits for its thread and drops what it has not handed on.
    void stop();
    // A job was started and its `finished` has not run yet (nor was it stopped).
    bool running() const { return running_; }

  private:
    QObject* context_;
    std::shared_ptr<unsigned> current_ = std::make_shared<unsigned>(0);
    std::shared_ptr<JobControl::State> state_;
    std::thread thread_;
    bool running_ = false;
};

// What a call on the ordered worker came to: its value, or what it threw, thrown again where
// it is taken.
template <typename T>
class CallOutcome {
  public:
    template <typename Call>
    static CallOutcome of(Call& call) {
        CallOutcome outcome;
        try {
            outcome.value_.emplace(call());
        } catch (...) {
            outcome.error_ = std::current_exception();
        }
        return outcome;
    }
    bool failed() const { return error_ != nullptr; }
    T take() {
        if (error_) {
            std::rethrow_exception(error_);
        }
        return std::move(*value_);
    }

  private:
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <>
class CallOutcome<void> {
  public:
    template <typename Call>
    static CallOutcome of(Call& call) {
        CallOutcome outcome;
        try {
            call();
        } catch (...) {
            outcome.error_ = std::current_exception();
        }
        return outcome;
    }
    bool failed() const { return error_ != nullptr; }
    void take() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

  private:
    std::exception_ptr error_;
};

// Runs calls on one thread of its own, one after the other in the order they were given, and
// hands each outcome back on the thread of a context object (the window that asked). One
// thread for all, since some objects (COM's) must be used on the thread that made them, and a
// server may expect its calls in order from one client. An outcome is dropped once the context
// or the worker is gone. Its destruction waits for the call under way, drops the calls not
// begun and joins the thread; whatever a call holds is let go on that thread. Keep it a member
// of the context.
class OrderedWorker {
  public:
    explicit OrderedWorker(QObject* context);
    ~OrderedWorker();
    OrderedWorker(const OrderedWorker&) = delete;
    OrderedWorker& operator=(const OrderedWorker&) = delete;

    // Queues `call`; `done` gets its CallOutcome on the context's thread.
    template <typename Call, typename Done>
    void call(Call call, Done done) {
        using Result = std::invoke_result_t<Call&>;
        enqueue([this, call = std::move(call), done = std::move(done)]() mutable {
            auto outcome = std::make_shared<CallOutcome<Result>>(CallOutcome<Result>::of(call));
            handBack([done = std::move(done), outcome]() mutable { done(*outcome); });
        });
    }

  private:
    void enqueue(std::function<void()> task);
    // Queues `step` on the context's thread, to run while the context and this worker live.
    void handBack(std::function<void()> step);
    void serve();

    QObject* context_;
    // Cleared, on the context's thread, when the worker goes.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace korvane
