/*
 * Moves work off the window's thread and brings results back as queued calls on the context's
 * thread. BackgroundJob has one replaceable job, whose late steps are recognised by a generation
 * number. OrderedWorker keeps one thread and a locked queue, and checks a shared alive flag before
 * a result is delivered.
 */
#include "gui/background_job.h"

#include <utility>

namespace korvane {

void JobControl::post(std::function<void()> step) const {
    QObject* context = state_->context;
    if (context == nullptr || state_->stop.load()) {
        return;
    }
    QMetaObject::invokeMethod(
        context,
        [state = state_, step = std::move(step)] {
            // Checked again on delivery, since the job may have been stopped while the step was
            // queued: a step of generation 0 is dropped once the counter is 1.
            if (*state->current == state->generation && !state->stop.load()) {
                step();
            }
        },
        Qt::QueuedConnection);
}

BackgroundJob::BackgroundJob(QObject* context) : context_(context) {}

BackgroundJob::~BackgroundJob() {
    stop();
}

void BackgroundJob::stop() {
    if (state_) {
        // Set before the join so that the work can notice it; work that ignores the flag holds up
        // the caller until it returns.
        state_->stop.store(true);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    state_.reset();
    ++*current_;
    running_ = false;
}

void BackgroundJob::start(Work work, std::function<void()> finished) {
    stop();
    state_ = std::make_shared<JobControl::State>();
    state_->generation = *current_;
    state_->current = current_;
    state_->context = context_;
    running_ = true;
    const JobControl control(state_);
    // The flag is reset on the window's thread, and only for the job that is still current.
    auto done = [this, finished = std::move(finished)] {
        // Cleared before the callback, so finished() sees the job as over and may start another.
        running_ = false;
        if (finished) {
            finished();
        }
    };
    thread_ = std::thread([control, work = std::move(work), done = std::move(done)] {
        try {
            work(control);
        } catch (...) {
            // The work reports its own failures through post(); nothing may leave the thread.
        }
        control.post(done);
    });
}

}  // namespace korvane

namespace korvane {

OrderedWorker::OrderedWorker(QObject* context) : context_(context), thread_([this] { serve(); }) {}

OrderedWorker::~OrderedWorker() {
    *alive_ = false;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void OrderedWorker::enqueue(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void OrderedWorker::handBack(std::function<void()> step) {
    QMetaObject::invokeMethod(
        context_,
        [alive = alive_, step = std::move(step)] {
            if (*alive) {
                step();
            }
        },
        Qt::QueuedConnection);
}

void OrderedWorker::serve() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue, so tasks still waiting are not run.
            if (stopping_) {
                break;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the mutex, so enqueue() need not wait for a long call.
        task();
    }
    // The calls not begun go here, on this thread, with what they hold.
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
}

}  // namespace korvane
