#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "gui/background_job.h"
#include "rawfile/plot.h"

namespace korvane::plotter {

// Finds the plots of a rawfile off the window's thread and hands each to the window's thread
// as it is found, so that a large ASCII file, which must be read through, never holds up
// the window. A new start or stop() ends the walk under way at once.
class PlotWalker final : public QObject {
    Q_OBJECT

  public:
    using Found = std::function<void(const rawfile::Plot&)>;
    // Called once the walk is over: an empty text when it reached the end of the file,
    // otherwise why the rest of the file could not be read.
    using Ended = std::function<void(const std::string& problem)>;

    explicit PlotWalker(QObject* parent = nullptr);
    PlotWalker(const PlotWalker&) = delete;
    PlotWalker& operator=(const PlotWalker&) = delete;

    void start(const std::string& path, Found found, Ended ended);
    // Ends the walk under way and waits for its thread; nothing of it is handed on after.
    void stop() { job_.stop(); }
    bool walking() const { return job_.running(); }

  private:
    BackgroundJob job_{this};
};

}  // namespace korvane::plotter
