/*
 * Walks a rawfile on a background job, posts each plot to the caller's callback and reports at the
 * end how the walk went.
 */
#include "plotter/plot_walker.h"

#include <exception>
#include <memory>
#include <utility>

#include "rawfile/rawfile_reader.h"

namespace korvane::plotter {

PlotWalker::PlotWalker(QObject* parent) : QObject(parent) {}

void PlotWalker::start(const std::string& path, Found found, Ended ended) {
    // Written by the work before it returns, read by `finished` after.
    auto problem = std::make_shared<std::string>();
    job_.start(
        [path, problem, found = std::move(found)](const JobControl& job) {
            try {
                rawfile::Rawfile file(path);
                file.walk(
                    [&](const rawfile::Plot& plot) {
                        // The plot is captured by copy, since the reference is only good during
                        // this call and the posted one may run later.
                        job.post([found, plot] { found(plot); });
                        return !job.stopRequested();
                    },
                    job.stopFlag());
            } catch (const std::exception& error) {
                *problem = error.what();
            }
        },
        [problem, ended = std::move(ended)] { ended(*problem); });
}

}  // namespace korvane::plotter
