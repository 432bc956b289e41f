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
