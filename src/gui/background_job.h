#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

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

}  // namespace korvane
