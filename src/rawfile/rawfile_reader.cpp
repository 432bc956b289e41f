/*
 * Walks a rawfile plot by plot and reads the values of chosen variables from one of them. The walk
 * alternates between a header and the extent of its data, because only the end of one plot's data
 * tells where the next header begins. The Plot it hands out carries completePoints and dataEnd,
 * and the reads rely on these instead of measuring the file again. Binary points are reached by
 * their number, ASCII points by scanning from the first point or from an indexed one.
 */
#include "rawfile/rawfile_reader.h"

#include <algorithm>
#include <stdexcept>

#include "rawfile/ascii_body.h"
#include "rawfile/binary_body.h"
#include "rawfile/plot_body.h"
#include "rawfile/plot_header.h"
#include "rawfile/value_blocks.h"

namespace korvane::rawfile {

Rawfile::Rawfile(const std::string& path) : file_(path) {}

// True means the walk came to the end of the file; false means that `stop` was set or `found`
// asked for no more.
bool Rawfile::walk(const PlotFound& found, const std::atomic<bool>* stop) {
    std::uint64_t offset = 0;
    for (std::size_t index = 0;; ++index) {
        if (stopped(stop)) {
            return false;
        }
        std::optional<Plot> plot = readPlotHeader(file_, offset, index);
        if (!plot) {
            return true;
        }
        DataEnd end;
        if (plot->form == DataForm::Binary) {
            // The scan below gets neither variables nor a block: it only measures how far the
            // ASCII data goes.
            end = binaryEnd(file_, *plot);
        } else if (!AsciiScanner(file_, *plot, stop).scan(end, nullptr, nullptr)) {
            return false;
        }
        plot->completePoints = end.complete;
        plot->dataEnd = end.dataEnd;
        if (!found(*plot)) {
            return false;
        }
        if (end.next == kNoNextPlot) {
            return true;
        }
        offset = end.next;
    }
}

std::vector<Plot> Rawfile::plots() {
    std::vector<Plot> all;
    walk([&all](const Plot& plot) {
        all.push_back(plot);
        return true;
    });
    return all;
}

Plot Rawfile::plot(std::size_t index) {
    std::optional<Plot> wanted;
    std::size_t count = 0;
    walk([&](const Plot& plot) {
        // Counts the plots passed, which is the number the error message gives when the walk ends
        // without a match.
        ++count;
        if (plot.index == index) {
            wanted = plot;
            return false;
        }
        return true;
    });
    if (!wanted) {
        throw MissingPlotError(file_.path() + ": there is no plot " + std::to_string(index + 1) +
                               ", only " + std::to_string(count));
    }
    return *wanted;
}

void Rawfile::read(const Plot& plot, const std::vector<std::size_t>& variables,
                   const ValuesFound& values, const std::atomic<bool>* stop, PointIndex* index) {
    read(plot, variables, 0, plot.completePoints, values, stop, index);
}

void Rawfile::read(const Plot& plot, const std::vector<std::size_t>& variables, std::uint64_t first,
                   std::uint64_t last, const ValuesFound& values, const std::atomic<bool>* stop,
                   PointIndex* index) {
    checkVariables(file_, plot, variables);
    // A `last` beyond the complete points is cut back, and a range left empty returns without
    // calling `values`.
    last = std::min(last, plot.completePoints);
    if (first >= last) {
        return;
    }
    if (plot.form == DataForm::Binary) {
        BlockBuilder block(plot, variables.size(), last - first, values);
        readBinary(file_, plot, variables, block, stop, first, last);
        block.flush();
        return;
    }
    // Points have no fixed place: the scan begins at the first point, or at the indexed one
    // that `first` follows most closely.
    std::uint64_t from = 0;
    std::uint64_t offset = plot.dataOffset;
    if (first > 0) {
        // Refuses a start that the index does not cover. With every = 1000 and 3 offsets, points
        // up to 2999 can be reached and 3000 throws.
        if (index == nullptr || index->every == 0 ||
            first / index->every >= index->offsets.size()) {
            throw std::invalid_argument(where(file_, plot) +
                                        "an ASCII plot is read from its first point or from an "
                                        "indexed one");
        }
        // Integer division rounds down to an indexed point: with every = 1000, first = 2500 gives
        // from = 2000 and offsets[2]. The scan is then told to skip 500 points.
        from = first / index->every * index->every;
        offset = index->offsets[first / index->every];
    }
    BlockBuilder block(plot, variables.size(), last - first, values);
    // Only the points asked for, which the walk found complete: the file may have grown since.
    Plot known = plot;
    // Counted from `from`, not from `first`, as the skipped points are scanned too: for [2500,
    // 3200) from 2000 that is 1200.
    known.declaredPoints = last - from;
    DataEnd end;
    const bool whole = AsciiScanner(file_, known, stop, offset, from, index)
                           .scan(end, &variables, &block, first - from);
    // A stopped scan also comes up short, so the shortfall counts only when the scan ran through.
    if (whole && first > 0 && end.complete < last - from) {
        // Those points were there when the index was made.
        throw RawfileError(where(file_, plot) + "the file shrank while being read");
    }
    block.flush();
}

std::optional<double> Rawfile::lastScaleValue() {
    std::optional<Plot> last;
    // Keeps overwriting, so the file's last plot remains; a file without plots leaves it empty.
    walk([&last](const Plot& plot) {
        last = plot;
        return true;
    });
    return last ? lastScaleValue(*last) : std::nullopt;
}

std::optional<double> Rawfile::lastScaleValue(const Plot& plot) {
    if (plot.completePoints == 0) {
        return std::nullopt;
    }
    if (plot.form == DataForm::Ascii) {
        double value = 0;
        read(plot, {0}, [&](const double* values, std::size_t points) {
            // Each block overwrites the value, so the last one decides. For 3 complex points the
            // index is 2 * 2 = 4, the real part of the third.
            value = values[(points - 1) * plot.valueWidth()];
        });
        return value;
    }
    return lastBinaryScaleValue(file_, plot);
}

}  // namespace korvane::rawfile
