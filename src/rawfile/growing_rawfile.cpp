/*
 * Reads a rawfile while it grows, keeping in a Plot how many points were handed on and where their
 * data ended. RawfileFollower holds that Plot between looks but opens the file anew for each one.
 * A look passes the Plot to readAppended, which reads the header again, hands on the new points
 * and moves the Plot forward. When that reports the plot's end and every plot is followed, the
 * same look goes on to the next header. Following a single plot stops there instead.
 */
#include "rawfile/growing_rawfile.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "rawfile/ascii_body.h"
#include "rawfile/binary_body.h"
#include "rawfile/plot_body.h"
#include "rawfile/plot_header.h"
#include "rawfile/rawfile_reader.h"
#include "rawfile/value_blocks.h"

namespace korvane::rawfile {

bool countNotFinal(const Plot& plot) {
    return plot.countNotFinal();
}

bool awaitsPoints(const Plot& plot) {
    return plot.countNotFinal() || plot.completePoints < plot.declaredPoints;
}

bool stillWritten(const Plot& plot, bool heldForWriting) {
    return heldForWriting && awaitsPoints(plot);
}

bool readableWhileWritten(const std::string& path) {
    try {
        bool writing = false;
        // The walk stops at the first plot that qualifies; an error met before one is found gives
        // false.
        Rawfile(path).walk([&writing](const Plot& plot) {
            writing = plot.countNotFinal() && plot.completePoints > 0;
            return !writing;
        });
        return writing;
    } catch (const std::exception&) {
        return false;
    }
}

// The reads of what a simulator appended, beside the follower that makes them.

std::optional<Plot> Rawfile::plotAt(std::uint64_t offset, std::size_t index) {
    // No data counts as read yet, so the first readAppended starts at point 0.
    std::optional<Plot> plot = readPlotHeader(file_, offset, index);
    if (plot) {
        plot->completePoints = 0;
        plot->dataEnd = plot->dataOffset;
    }
    return plot;
}

bool Rawfile::readAppended(Plot& plot, const std::vector<std::size_t>& variables,
                           const ValuesFound& values, const std::atomic<bool>* stop,
                           PointIndex* index) {
    checkVariables(file_, plot, variables);
    // The header is read again because the point count in it may have been filled in since. Its
    // data offset, number of variables and form must be unchanged, or the position kept in `plot`
    // would mean nothing in this file.
    const std::optional<Plot> header = readPlotHeader(file_, plot.headerOffset, plot.index);
    if (!header || header->dataOffset != plot.dataOffset ||
        header->variables.size() != plot.variables.size() || header->form != plot.form) {
        throw RawfileError(where(file_, plot) + "the file was replaced while being read");
    }
    plot.declaredPoints = header->declaredPoints;
    // With the count final and reached, the plot has ended whether or not another one follows.
    if (!plot.countNotFinal() && plot.completePoints >= plot.declaredPoints) {
        return true;
    }
    // A header whose data has not begun yet is a plot still to come, not an empty one.
    const bool begun = file_.size() > plot.dataOffset;
    if (plot.form == DataForm::Binary) {
        const DataEnd end = binaryEnd(file_, plot);
        if (end.complete > plot.completePoints && !variables.empty()) {
            // Only the new points: with 400 read and 1000 now complete, the block is made for 600
            // and the read covers [400, 1000).
            BlockBuilder block(plot, variables.size(), end.complete - plot.completePoints, values);
            readBinary(file_, plot, variables, block, stop, plot.completePoints, end.complete);
            block.flush();
            // Leaves before the plot is moved forward, since a stopped read may not have reached
            // end.complete.
            if (stopped(stop)) {
                return false;
            }
        }
        // The maximum keeps the counts from going back when the file now shows less than an
        // earlier look did.
        plot.completePoints = std::max(plot.completePoints, end.complete);
        plot.dataEnd = std::max(plot.dataEnd, end.dataEnd);
        return end.next != kNoNextPlot && (begun || !plot.countNotFinal());
    }
    // The rest of the plot read as a plot of its own that begins where the last look ended.
    Plot rest = plot;
    // An ASCII point has no computable place, so the scan resumes at the byte where the last
    // complete point ended.
    rest.dataOffset = plot.dataEnd;
    // Of 1000 declared points with 400 read, 600 remain. A count not final stays 0, so that `rest`
    // is not final either; a final count leaves at least 1 here, because the early return took the
    // finished case.
    rest.declaredPoints = plot.countNotFinal() ? 0 : plot.declaredPoints - plot.completePoints;
    rest.completePoints = 0;
    BlockBuilder block(
        rest, variables.size(),
        rest.countNotFinal() ? std::numeric_limits<std::uint64_t>::max() : rest.declaredPoints,
        values);
    DataEnd end;
    const bool whole = AsciiScanner(file_, rest, stop, plot.dataEnd, plot.completePoints, index)
                           .scan(end, variables.empty() ? nullptr : &variables,
                                 variables.empty() ? nullptr : &block);
    block.flush();
    // The scan counted from the start of `rest`, so its result is added, where the binary branch
    // has a count for the whole plot.
    plot.completePoints += end.complete;
    plot.dataEnd = end.dataEnd;
    return whole && end.next != kNoNextPlot && begun;
}

RawfileFollower::RawfileFollower(std::string path, WriterTest heldForWriting)
    : path_(std::move(path)), heldForWriting_(std::move(heldForWriting)) {}

// The given plot's completePoints and dataEnd are where the first look resumes.
RawfileFollower::RawfileFollower(std::string path, Plot plot, WriterTest heldForWriting)
    : path_(std::move(path)),
      heldForWriting_(std::move(heldForWriting)),
      everyPlot_(false),
      plot_(std::move(plot)) {}

// Back to offset 0 and plot 0; the next look reads the first header and chooses variables again.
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
        // With data read up to byte 5000, a file of 300 bytes must have been started again; one of
        // 5000 or more is read on from where it was.
        const std::uintmax_t size = std::filesystem::file_size(path_, error);
        if (error || size < plot_->dataEnd) {
            forget();
        }
    }
    // A single plot has its header already, so the choice is made once, on the first look.
    if (!everyPlot_ && !chosen_) {
        variables_ = choose(*plot_);
        chosen_ = true;
    }
    try {
        Rawfile file(path_);
        for (;;) {
            // A new header is needed at the very start and after a plot has ended; otherwise the
            // look continues the plot it has.
            if (everyPlot_ && (!plot_ || plotEnded_)) {
                std::optional<Plot> next = file.plotAt(nextOffset_, nextIndex_);
                // The ended plot stays in plot_, so plot() and the returned Look still describe
                // it.
                if (!next) {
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
            // The ended plot's dataEnd is where the search for the next header starts, in this
            // pass or in a later look.
            nextOffset_ = plot.dataEnd;
            nextIndex_ = plot.index + 1;
        }
    } catch (const std::exception&) {
        // When the ended plot's successor fails to parse, nextOffset_ is kept and the next look
        // tries that header again. A single followed plot is never forgotten, as nothing here
        // could find it again.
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
