#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rawfile/byte_file.h"
#include "rawfile/plot.h"
#include "rawfile/point_index.h"
#include "rawfile/rawfile_error.h"
#include "rawfile/value_blocks.h"

namespace korvane::rawfile {

// Called for each plot found, in file order; returning false ends the walk.
using PlotFound = std::function<bool(const Plot&)>;

// A rawfile of ngspice, Xyce or LTspice: its plots one after another, binary or ASCII.
// Errors are RawfileError with the file's name and the reason. The plots' data is read by
// binary_body.* and ascii_body.*; what a simulator appends, by the reads in
// growing_rawfile.cpp.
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
              const ValuesFound& values, const std::atomic<bool>* stop = nullptr,
              PointIndex* index = nullptr);
    // The same for the complete points [first, last) alone. Ranges of a binary plot may be
    // read at the same time, each through a Rawfile of its own. An ASCII plot has no fixed
    // place for a point: it is read from its first point or, when `index` holds the entry of
    // point first / every * every, from there, the points before `first` passed over;
    // std::invalid_argument otherwise. The file ending before `last` then means that it shrank
    // since the index was made (RawfileError). An ASCII read with `index` (every > 0) appends
    // the offsets of the points it passes that the index lacks next; a binary plot leaves the
    // index alone.
    void read(const Plot& plot, const std::vector<std::size_t>& variables, std::uint64_t first,
              std::uint64_t last, const ValuesFound& values,
              const std::atomic<bool>* stop = nullptr, PointIndex* index = nullptr);

    // The scale value of the last complete point of the file's last plot: for a binary file
    // a read at its end. Nothing when that plot has no complete point yet.
    std::optional<double> lastScaleValue();
    // The same of a plot already walked, without walking the file again: a read at the end of
    // a binary plot; an ASCII plot is read through, so followers of a growing ASCII file take
    // the value from readAppended instead.
    std::optional<double> lastScaleValue(const Plot& plot);

    // Following a file that a simulator is still writing. plotAt reads the header of the plot
    // that begins at `offset` (after any blank lines), with no point counted yet; nothing when
    // the file holds no more than filler there. readAppended then brings such a plot up to
    // date: its header read again (the point count is filled in at the end of a run), and only
    // the data after `plot.dataEnd` read, the chosen variables of the points completed since
    // handed on as read() does; `completePoints` and `dataEnd` follow. True once the plot has
    // ended: all its points are there or the next plot begins at `dataEnd`. `index` gains the
    // offsets of the ASCII points completed since, as read() adds them. Both are defined
    // beside the follower that makes these reads, in growing_rawfile.cpp.
    std::optional<Plot> plotAt(std::uint64_t offset, std::size_t index);
    bool readAppended(Plot& plot, const std::vector<std::size_t>& variables,
                      const ValuesFound& values, const std::atomic<bool>* stop = nullptr,
                      PointIndex* index = nullptr);

    const std::string& path() const { return file_.path(); }
    // See ByteFile::stillAtPath.
    bool stillAtPath() const { return file_.stillAtPath(); }

  private:
    ByteFile file_;
};

}  // namespace korvane::rawfile
