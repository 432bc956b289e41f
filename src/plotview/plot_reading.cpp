#include "plotview/plot_reading.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "rawfile/rawfile_reader.h"

namespace korvane::plotview {

namespace {

bool stopped(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

void readInOnePass(const std::string& path, const rawfile::Plot& plot,
                   const std::vector<std::size_t>& chosen, PlotData& data,
                   std::atomic<std::uint64_t>& pointsRead, const std::atomic<bool>* stop) {
    data.reserve(plot.completePoints);
    rawfile::Rawfile(path).read(
        plot, chosen,
        [&](const double* rows, std::size_t points) {
            data.append(rows, points);
            pointsRead.store(data.points(), std::memory_order_relaxed);
        },
        stop);
}

// One range of points, read by one thread straight into its place in the columns.
struct Range {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t done = 0;  // points read from `first` on
    std::exception_ptr error;
};

}  // namespace

unsigned readingThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
}

void readPlotData(const std::string& path, const rawfile::Plot& plot,
                  const std::vector<std::size_t>& chosen, PlotData& data, unsigned threads,
                  std::atomic<std::uint64_t>& pointsRead, const std::atomic<bool>* stop) {
    const std::uint64_t total = plot.completePoints;
    if (plot.form != rawfile::DataForm::Binary || total < kRangeReadPoints || threads <= 1) {
        readInOnePass(path, plot, chosen, data, pointsRead, stop);
        return;
    }
    data.resize(static_cast<std::size_t>(total));
    std::vector<Range> ranges(threads);
    for (unsigned i = 0; i < threads; ++i) {
        ranges[i].first = total * i / threads;
        ranges[i].last = total * (i + 1) / threads;
    }
    // Set by the caller's stop or by an error in any range: every range then ends soon.
    std::atomic<bool> quit = false;
    const auto readRange = [&](Range& range) {
        try {
            rawfile::Rawfile file(path);
            file.read(
                plot, chosen, range.first, range.last,
                [&](const double* rows, std::size_t points) {
                    data.put(static_cast<std::size_t>(range.first + range.done), rows, points);
                    range.done += points;
                    pointsRead.fetch_add(points, std::memory_order_relaxed);
                    if (stopped(stop)) {
                        quit.store(true, std::memory_order_relaxed);
                    }
                },
                &quit);
        } catch (...) {
            range.error = std::current_exception();
            quit.store(true, std::memory_order_relaxed);
        }
    };
    {
        std::vector<std::jthread> others;
        for (unsigned i = 1; i < threads; ++i) {
            others.emplace_back(readRange, std::ref(ranges[i]));
        }
        readRange(ranges[0]);
    }
    for (const Range& range : ranges) {
        if (range.error) {
            std::rethrow_exception(range.error);
        }
    }
    // Only an unbroken run of points from the first is kept.
    std::uint64_t complete = 0;
    for (const Range& range : ranges) {
        complete = range.first + range.done;
        if (range.done < range.last - range.first) {
            break;
        }
    }
    data.resize(static_cast<std::size_t>(complete));
    data.summarize(threads);
}

}  // namespace korvane::plotview
