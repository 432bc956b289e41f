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
    const auto each = [&](const double* rows, std::size_t points) {
        data.append(rows, points);
        pointsRead.store(data.points(), std::memory_order_relaxed);
    };
    if (data.file()) {
        data.file()->readThrough(each, stop);
        return;
    }
    data.reserve(plot.completePoints);
    rawfile::Rawfile(path).read(plot, chosen, each, stop);
}

// The points of each step a plot's summary takes, kept in its file: the fewest (a power of 32,
// so that its blocks are those of a summary of the whole) whose summary fits in `bytes`, but
// no more than `largestPage`, even when the summary then takes more than `bytes` (nothing may
// be left for it).
std::size_t pagePointsFor(std::uint64_t points, std::size_t series, std::size_t bytes,
                          std::size_t largestPage) {
    std::size_t span = MinMaxSummary::kFanOut;
    while (span * MinMaxSummary::kFanOut <= largestPage &&
           MinMaxSummary::bytesFor(static_cast<std::size_t>(points), span) * series > bytes) {
        span *= MinMaxSummary::kFanOut;
    }
    return span;
}

// The file's samples for a plot from now on kept there, its summaries sized for `points` in
// what is left of the budget, and the share they take held by the plot.
std::shared_ptr<FileSamples> samplesKeptInFile(PlotData& data, const std::string& path,
                                               const rawfile::Plot& plot,
                                               const std::vector<std::size_t>& chosen,
                                               std::uint64_t points) {
    // The scale's, and each vector's real values or its dB and degrees.
    const std::size_t series = data.readVectors() * plot.valueWidth() + 1;
    const std::size_t pageBytes = SampleBudget::process().pageBytes();
    const std::size_t span =
        pagePointsFor(points, series, SampleBudget::process().left(),
                      FileSamples::pagePointsAtMost(chosen.size() * plot.valueWidth(), pageBytes));
    data.holdShare(BudgetShare::forced(
        MinMaxSummary::bytesFor(static_cast<std::size_t>(points), span) * series));
    return std::make_shared<FileSamples>(path, plot, chosen, span, pageBytes);
}

// The direction of a scale from its first points, read alone: 0 when they do not move.
int scaleDirection(const std::string& path, const rawfile::Plot& plot) {
    ScaleSteps steps;
    rawfile::Rawfile(path).read(plot, {0}, 0, std::min<std::uint64_t>(plot.completePoints, 65536),
                                [&](const double* values, std::size_t points) {
                                    const std::size_t width = plot.valueWidth();
                                    std::vector<double> xs(points);
                                    for (std::size_t p = 0; p < points; ++p) {
                                        xs[p] = values[p * width];
                                    }
                                    steps.follow(xs.data(), 0, points);
                                });
    return steps.direction;
}

// One range of points, read by one thread.
struct Range {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t done = 0;  // points read from `first` on
    std::exception_ptr error;
};

// Reads the ranges at the same time, each through its own open file on a thread of its own,
// handing each part to `part(range, at, rows, points)`. A read error is thrown once every range
// has ended. The ranges read whole from the first on, the points of the unbroken run from the
// first point.
struct RangesRead {
    std::size_t whole = 0;
    std::uint64_t complete = 0;
};
template <typename Part>
RangesRead readRanges(const std::string& path, const rawfile::Plot& plot,
                      const std::vector<std::size_t>& chosen, std::vector<Range>& ranges,
                      const Part& part, std::atomic<std::uint64_t>& pointsRead,
                      const std::atomic<bool>* stop) {
    // Set by the caller's stop or by an error in any range: every range then ends soon.
    std::atomic<bool> quit = false;
    const auto readRange = [&](std::size_t i) {
        Range& range = ranges[i];
        try {
            rawfile::Rawfile file(path);
            file.read(
                plot, chosen, range.first, range.last,
                [&](const double* rows, std::size_t points) {
                    part(i, range.first + range.done, rows, points);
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
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            others.emplace_back(readRange, i);
        }
        readRange(0);
    }
    for (const Range& range : ranges) {
        if (range.error) {
            std::rethrow_exception(range.error);
        }
    }
    // Only an unbroken run of points from the first is kept.
    RangesRead read;
    for (const Range& range : ranges) {
        read.complete = range.first + range.done;
        ++read.whole;
        if (range.done < range.last - range.first) {
            break;
        }
    }
    return read;
}

void readInMemory(const std::string& path, const rawfile::Plot& plot,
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
    // Each range straight into its place in the columns.
    const RangesRead read = readRanges(
        path, plot, chosen, ranges,
        [&data](std::size_t, std::uint64_t at, const double* rows, std::size_t points) {
            data.put(static_cast<std::size_t>(at), rows, points);
        },
        pointsRead, stop);
    data.resize(static_cast<std::size_t>(read.complete));
    data.summarize(threads);
}

// A plot kept in its file: each range of whole pages builds its blocks of every summary and
// finds its steps of the scale, which go in `direction`; no value is kept.
void readSummaryInRanges(const std::string& path, const rawfile::Plot& plot,
                         const std::vector<std::size_t>& chosen, PlotData& data, unsigned threads,
                         int direction, std::atomic<std::uint64_t>& pointsRead,
                         const std::atomic<bool>* stop) {
    const std::uint64_t total = plot.completePoints;
    const std::size_t span = data.file()->pagePoints();
    data.prepareSummaries(static_cast<std::size_t>(total));
    // Ranges of whole pages, so that no block of a summary is written by two threads.
    std::vector<Range> ranges(threads);
    std::vector<ScaleSteps> steps(threads);
    for (unsigned i = 0; i < threads; ++i) {
        ranges[i].first = i == 0 ? 0 : total * i / threads / span * span;
        steps[i].direction = direction;
    }
    for (unsigned i = 0; i < threads; ++i) {
        ranges[i].last = i + 1 < threads ? ranges[i + 1].first : total;
    }
    std::vector<std::vector<double>> scratch(threads);
    const RangesRead read = readRanges(
        path, plot, chosen, ranges,
        [&](std::size_t range, std::uint64_t at, const double* rows, std::size_t points) {
            data.summarizeRows(static_cast<std::size_t>(at), rows, points, steps[range],
                               scratch[range]);
        },
        pointsRead, stop);
    steps.resize(read.whole);
    data.finishSummaries(static_cast<std::size_t>(read.complete), steps);
}

}  // namespace

unsigned readingThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
}

bool fitsInMemory(const rawfile::Plot& plot, std::size_t vectors) {
    return PlotData::bytesInMemory(static_cast<std::size_t>(plot.completePoints), vectors,
                                   plot.complex) <= SampleBudget::process().left();
}

void readPlotData(const std::string& path, const rawfile::Plot& plot,
                  const std::vector<std::size_t>& chosen, PlotData& data, unsigned threads,
                  std::atomic<std::uint64_t>& pointsRead, const std::atomic<bool>* stop) {
    const std::uint64_t total = plot.completePoints;
    BudgetShare whole = BudgetShare::ifLeft(
        PlotData::bytesInMemory(static_cast<std::size_t>(total), data.readVectors(), plot.complex));
    if (whole || total == 0) {
        data.holdShare(std::move(whole));
        readInMemory(path, plot, chosen, data, threads, pointsRead, stop);
        return;
    }
    data.keepInFile(samplesKeptInFile(data, path, plot, chosen, total));
    const int direction =
        plot.form == rawfile::DataForm::Binary && threads > 1 && total >= kRangeReadPoints
            ? scaleDirection(path, plot)
            : 0;
    if (direction == 0) {
        readInOnePass(path, plot, chosen, data, pointsRead, stop);
        return;
    }
    readSummaryInRanges(path, plot, chosen, data, threads, direction, pointsRead, stop);
}

bool keepWithinBudget(PlotData& data, const std::string& path, const rawfile::Plot& plot,
                      const std::vector<std::size_t>& chosen) {
    const std::size_t held = data.heldBytes();
    if (!data.inMemory() || held <= data.heldShare() ||
        data.readVectors() < data.vectors().size()) {
        return false;
    }
    // Room for it to double, so that the budget is asked seldom.
    BudgetShare more = BudgetShare::ifLeft(2 * held - data.heldShare());
    if (!more) {
        more = BudgetShare::ifLeft(held - data.heldShare());
    }
    if (more) {
        data.holdShare(std::move(more));
        return false;
    }
    // Pages for a plot 32 times as long, so that the summary stays within what is left while
    // the run goes on.
    data.releaseShare();
    const std::uint64_t expected =
        std::max<std::uint64_t>(plot.declaredPoints, std::uint64_t{32} * data.points());
    data.moveToFile(samplesKeptInFile(data, path, plot, chosen, expected));
    return true;
}

}  // namespace korvane::plotview
