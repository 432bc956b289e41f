/*
 * Keeps up with a rawfile that grows while it is read, and judges from a plot's counts whether
 * more is to come. A look opens the file anew, and readAppended carries plot_ on from where the
 * last look left it. When a plot has ended, its data end and index give the place to seek the next
 * header, so one look may pass through several plots.
 */
#include "rawfile/growing_rawfile.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "rawfile/rawfile_reader.h"

namespace korvane::rawfile {

bool countNotFinal(const Plot& plot) {
    return plot.declaredPoints == 0;
}

bool awaitsPoints(const Plot& plot) {
    // A declared count of 0 needs its own test, as no unsigned count is below it; 400 complete of
    // 1000 declared is caught by the comparison.
    return countNotFinal(plot) || plot.completePoints < plot.declaredPoints;
}

bool stillWritten(const Plot& plot, bool heldForWriting) {
    return heldForWriting && awaitsPoints(plot);
}

bool readableWhileWritten(const std::string& path) {
    try {
        bool writing = false;
        Rawfile(path).walk([&writing](const Plot& plot) {
            writing = countNotFinal(plot) && plot.completePoints > 0;
            // Stops at the first plot that qualifies; going on would let a later plot overwrite
            // the answer.
            return !writing;
        });
        return writing;
    } catch (const std::exception&) {
        return false;
    }
}

RawfileFollower::RawfileFollower(std::string path, WriterTest heldForWriting)
    : path_(std::move(path)), heldForWriting_(std::move(heldForWriting)) {}

RawfileFollower::RawfileFollower(std::string path, Plot plot, WriterTest heldForWriting)
    : path_(std::move(path)),
      heldForWriting_(std::move(heldForWriting)),
      everyPlot_(false),
      plot_(std::move(plot)) {}

void RawfileFollower::forget() {
    plot_.reset();
    plotEnded_ = false;
    nextOffset_ = 0;
    nextIndex_ = 0;
}

RawfileFollower::Look RawfileFollower::look(const ChooseVariables& choose,
                                            const PlotValuesFound& values,
                                            const std::atomic<bool>* stop) {
    const bool held = heldForWriting_ && heldForWriting_(path_);
    if (everyPlot_ && plot_) {
        // Written anew from the start: cut back below what was read, or gone.
        std::error_code error;
        // A failed file_size returns the largest value, which passes the size test, so the error
        // is tested too.
        const std::uintmax_t size = std::filesystem::file_size(path_, error);
        if (error || size < plot_->dataEnd) {
            forget();
        }
    }
    // A single given plot is never forgotten, so its variables are chosen once, at the first look.
    if (!everyPlot_ && !chosen_) {
        variables_ = choose(*plot_);
        chosen_ = true;
    }
    try {
        Rawfile file(path_);
        for (;;) {
            if (everyPlot_ && (!plot_ || plotEnded_)) {
                std::optional<Plot> next = file.plotAt(nextOffset_, nextIndex_);
                if (!next) {
                    // plot_ and plotEnded_ keep describing the ended plot until a new header is
                    // read.
                    break;  // the next plot's header has not begun yet
                }
                plot_ = std::move(next);
                plotEnded_ = false;
                variables_ = choose(*plot_);
            }
            Plot& plot = *plot_;
            plotEnded_ = file.readAppended(
                plot, variables_,
                [&](const double* found, std::size_t points) { values(plot, found, points); },
                stop);
            if (!everyPlot_ || !plotEnded_) {
                break;
            }
            // A first plot whose data ends at byte 5000 makes the loop seek plot index 1 from
            // there.
            nextOffset_ = plot.dataEnd;
            nextIndex_ = plot.index + 1;
        }
    } catch (const std::exception&) {
        // After an ended plot the place is kept, so the next look tries the same header again.
        if (everyPlot_ && !plotEnded_) {
            forget();
        }
        throw;
    }
    Look look;
    look.plotEnded = plotEnded_;
    look.stillWritten = plot_ && stillWritten(*plot_, held);
    return look;
}

std::optional<double> RawfileFollower::lastScaleValue() const {
    if (!plot_) {
        return std::nullopt;
    }
    return Rawfile(path_).lastScaleValue(*plot_);
}

}  // namespace korvane::rawfile
