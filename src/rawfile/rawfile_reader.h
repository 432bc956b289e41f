#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rawfile/byte_file.h"
#include "rawfile/plot.h"
#include "rawfile/rawfile_error.h"

namespace korvane::rawfile {

// Called for each plot found, in file order; returning false ends the walk.
using PlotFound = std::function<bool(const Plot&)>;

// Called with the values of a block of points: `points` rows of the chosen variables in the
// order asked for, each one double, or two (real, imaginary) in a complex plot.
using ValuesFound = std::function<void(const double* values, std::size_t points)>;

// A rawfile of ngspice, Xyce or LTspice: its plots one after another, binary or ASCII.
// Errors are RawfileError with the file's name and the reason.
class Rawfile {
  public:
    explicit Rawfile(const std::string& path);

    // Finds the plots from the start of the file: binary plots by their size, ASCII plots by
    // reading through them. The walk ends early when `found` returns false or as soon as
    // `stop` is set; true when it reached the end of the file. Throws at the first plot it
    // cannot read, after handing on those before.
    bool walk(const PlotFound& found, const std::atomic<bool>* stop = nullptr);

    // Every plot; throws when any cannot be read.
    std::vector<Plot> plots();

    // Plot `index` (from 0); throws MissingPlotError when the file holds fewer plots.
    Plot plot(std::size_t index);

    // Reads the chosen variables (indexes into plot.variables) of the plot's complete points
    // in one pass, handing them on in blocks; the memory it takes does not grow with the
    // file. Stops between blocks once `stop` is set.
    void read(const Plot& plot, const std::vector<std::size_t>& variables,
              const ValuesFound& values, const std::atomic<bool>* stop = nullptr);

    // The scale value of the last complete point of the file's last plot: for a binary file
    // a read at its end. Nothing when that plot has no complete point yet.
    std::optional<double> lastScaleValue();

    const std::string& path() const { return file_.path(); }

  private:
    ByteFile file_;
};

}  // namespace korvane::rawfile
