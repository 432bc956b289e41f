#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rawfile/plot.h"

namespace korvane::rawfile {

// Whether another program holds a file open for writing. The system's test stands behind it;
// the rawfile code is handed it.
using WriterTest = std::function<bool(const std::string& path)>;

// Plot::countNotFinal, for callers that take a function.
bool countNotFinal(const Plot& plot);

// More points may still come to the plot: its count is not final, or it holds fewer points
// than it declares.
bool awaitsPoints(const Plot& plot);

// A simulator is still writing the plot: another program holds its file open for writing
// while the plot awaits points.
bool stillWritten(const Plot& plot, bool heldForWriting);

// Whether a file that another program holds open for writing may be read as far as it goes:
// it is a rawfile a simulator is writing, one of whose plots has a count not final yet and
// already holds complete points. Any other file held open for writing may be anything half
// written. Walks the file; false when it is no rawfile.
bool readableWhileWritten(const std::string& path);

// Follows a rawfile that a simulator is still writing: each look reads only what was appended
// since the one before, never what it has read already.
class RawfileFollower {
  public:
    // Follows the file's plots from its start, one after another as each begins.
    explicit RawfileFollower(std::string path, WriterTest heldForWriting = {});
    // Follows one plot already read as far as `plot` says (its complete points, its data end);
    // the following ends with that plot.
    RawfileFollower(std::string path, Plot plot, WriterTest heldForWriting = {});

    // The variables a look hands on from a plot, chosen once the plot's header is read.
    using ChooseVariables = std::function<std::vector<std::size_t>(const Plot&)>;
    // The values of the points completed since the last look, as Rawfile::read hands them on,
    // with the plot they belong to.
    using PlotValuesFound =
        std::function<void(const Plot& plot, const double* values, std::size_t points)>;

    struct Look {
        // The followed plot has ended: all its points are there, or the next plot begins.
        bool plotEnded = false;
        // A simulator is still writing the followed plot; always false without a writer test.
        // The writer is asked before the read, so that what a look reads once the writer has
        // gone is final.
        bool stillWritten = false;
    };

    // Brings the followed plot up to date. Following every plot, a plot that has ended gives
    // way to the next one once its header is there (nothing is followed until the first
    // header is). Throws RawfileError when the file cannot be read; following every plot, all
    // that was read is then forgotten, unless the followed plot had ended (the next header may
    // be in the middle of being written), and the file is read again from its start, as it is
    // when it has been cut back below what was read.
    Look look(const ChooseVariables& choose, const PlotValuesFound& values,
              const std::atomic<bool>* stop = nullptr);

    // The plot followed now, as far as it has been read; nothing before its header is read.
    const std::optional<Plot>& plot() const { return plot_; }
    bool plotEnded() const { return plotEnded_; }
    // The scale value of the followed plot's last complete point, read at its end (a binary
    // plot; an ASCII one is read through, so its followers take the value from the look).
    std::optional<double> lastScaleValue() const;
    const std::string& path() const { return path_; }

  private:
    void forget();

    std::string path_;
    WriterTest heldForWriting_;
    bool everyPlot_ = true;
    std::optional<Plot> plot_;
    bool plotEnded_ = false;
    // What the looks hand on from the followed plot.
    std::vector<std::size_t> variables_;
    bool chosen_ = false;
    // Where the next plot begins, and its position in the file.
    std::uint64_t nextOffset_ = 0;
    std::size_t nextIndex_ = 0;
};

}  // namespace korvane::rawfile
