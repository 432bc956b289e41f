#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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
};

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
        std::string problem;  // why nothing was read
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
