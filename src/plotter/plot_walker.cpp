#include "plotter/plot_walker.h"

#include <exception>
#include <utility>

#include "rawfile/rawfile_reader.h"

namespace korvane::plotter {

PlotWalker::PlotWalker(QObject* parent) : QObject(parent) {}

PlotWalker::~PlotWalker() {
    stop();
}

void PlotWalker::stop() {
    if (stop_) {
        stop_->store(true);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    stop_.reset();
    ++generation_;
    walking_ = false;
}

void PlotWalker::start(const std::string& path, Found found, Ended ended) {
    stop();
    stop_ = std::make_shared<std::atomic<bool>>(false);
    walking_ = true;
    const unsigned generation = generation_;
    // Runs on the window's thread, and only for the walk still wanted.
    auto post = [this, generation](std::function<void()> step) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, step = std::move(step)] {
                if (generation == generation_) {
                    step();
                }
            },
            Qt::QueuedConnection);
    };
    thread_ = std::thread([path, stop = stop_, post, found = std::move(found),
                           ended = std::move(ended), this, generation] {
        std::string problem;
        try {
            rawfile::Rawfile file(path);
            file.walk(
                [&](const rawfile::Plot& plot) {
                    post([found, plot] { found(plot); });
                    return !stop->load();
                },
                stop.get());
        } catch (const std::exception& error) {
            problem = error.what();
        }
        post([this, ended, problem, generation] {
            if (generation == generation_) {
                walking_ = false;
            }
            ended(problem);
        });
    });
}

}  // namespace korvane::plotter
