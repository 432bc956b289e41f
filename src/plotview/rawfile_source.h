#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plotview/plot_data.h"
#include "rawfile/growing_rawfile.h"
#include "rawfile/plot.h"

namespace korvane::plotview {

// Which vectors of which plot of which file: indexes into the plot's variables, the scale
// being 0. `xVariable` is read as well when it is none of them, to serve as the x axis.
struct SourceRequest {
    std::string path;
    std::size_t plot = 0;
    std::vector<std::size_t> variables;
    std::optional<std::size_t> xVariable;
    // A new run of the file is read by the names of the vectors shown before (indexes may
    // differ there): when given, they stand for `variables`. `xName` names the x axis's
    // vector, and stands for `xVariable` where given.
    std::vector<std::string> names;
    std::optional<std::string> xName;
    // Read as well, untraced, for the expressions drawn that use them.
    std::vector<std::string> helperNames = {};
};

// A request for the vectors `data` traces (the ones read, not the computed), by name, from
// another plot or file.
SourceRequest requestByName(std::string path, std::size_t plot, const PlotData& data);

// What tells one run of a file from the next: when and how much was written, and the header
// of the plot shown.
struct RunStamp {
    std::int64_t written = 0;  // the file's time of last writing, in the clock's ticks
    std::uint64_t size = 0;
    std::string date;
    std::string title;
    std::uint64_t dataOffset = 0;
    // A hash of the plot's first and last data bytes: a run of the same length written within
    // the same second has other values.
    std::uint64_t dataHash = 0;
};

// The plot of another rawfile to compare with `like`: the first of the same name and scale,
// else the first of the same scale, else the first.
std::size_t plotLike(const std::string& path, const rawfile::Plot& like);

// The stamp of the file as it is now; none while it cannot be read (a run rewriting it). A
// file whose time of writing and size are those of `known` is not read again.
std::optional<RunStamp> stampOf(const std::string& path, std::size_t plot,
                                const std::optional<RunStamp>& known = std::nullopt);
// Whether `now` stamps a new run of the file `before` stamped: it was written again and is
// shorter, or its plot's header or data is another; a file that only grew by what was
// appended (the next plots) is the same run.
bool isNewRun(const RunStamp& before, const RunStamp& now);

// The vectors of one plot of a rawfile, read once and then followed while a simulator still
// writes them. The reads run off the window's thread (load(), the reader appendedReader() hands
// out); what they return is taken in on the thread that owns the source.
class RawfileSource {
  public:
    RawfileSource(SourceRequest request, rawfile::WriterTest heldForWriting);

    struct Loaded {
        std::unique_ptr<PlotData> data;
        rawfile::Plot plot;
        std::vector<std::size_t> chosen;  // the variables read, the scale first
        bool heldForWriting = false;
        std::string problem;               // why nothing was read
        std::vector<std::string> missing;  // names asked for that the plot does not have
        std::optional<RunStamp> stamp;     // of the file before the read
        // The request as indexes into this plot's variables, which the source keeps.
        SourceRequest resolved;
    };
    // Reads the plot's chosen vectors (a large binary plot in ranges at once). `total` gets
    // the plot's points once its header is read, `pointsRead` follows the read.
    Loaded load(std::atomic<std::uint64_t>& pointsRead, std::atomic<std::uint64_t>& total,
                const std::atomic<bool>* stop) const;
    // Takes a load in; the data is the source's from then on.
    void take(Loaded loaded);

    struct Appended {
        std::vector<double> rows;  // as the reader hands them
        rawfile::Plot plot;
        bool stillWritten = false;
        std::optional<rawfile::RawfileFollower> follower;
        std::string problem;
    };
    using AppendedReader = std::function<Appended(const std::atomic<bool>* stop)>;
    // A read of what was appended since the last one, holding all it needs.
    AppendedReader appendedReader() const;
    // Appends what was read; the points appended.
    std::size_t take(Appended appended);

    const SourceRequest& request() const { return request_; }
    PlotData* data() const { return data_.get(); }
    // Hands the data over (an earlier run drawn beside the next one); the source is empty then.
    std::unique_ptr<PlotData> releaseData() { return std::move(data_); }
    // The plot as far as it has been read.
    const rawfile::Plot& plot() const { return plot_; }
    // A simulator still writes the plot: appendedReader() is worth running.
    bool following() const { return following_; }
    void stopFollowing() { following_ = false; }
    // The index into data()->vectors() of a variable of the plot; none when not read.
    std::optional<std::size_t> vectorOf(std::size_t variable) const;

  private:
    SourceRequest request_;
    rawfile::WriterTest heldForWriting_;
    std::unique_ptr<PlotData> data_;
    rawfile::Plot plot_;
    std::vector<std::size_t> chosen_;
    std::optional<rawfile::RawfileFollower> follower_;
    bool following_ = false;
};

}  // namespace korvane::plotview
