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
#include "shared/file_stamp.h"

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

// What tells one run of a file from the next: the file's stamp (when and how much was
// written), the header of the plot shown, and the data that was read of it.
struct RunStamp {
    std::int64_t written = 0;  // FileStamp::written
    std::uint64_t size = 0;
    std::string date;
    std::string title;
    std::uint64_t dataOffset = 0;
    // A hash of blocks spread over the plot's data up to `dataEnd` (its first and last bytes
    // among them): a run of the same length written within the same second has other values.
    std::uint64_t dataHash = 0;
    // Where the data the hash covers ends: what was read of the plot. The points a run
    // appends after it leave the hash as it was.
    std::uint64_t dataEnd = 0;
    // Where the plot's complete points end in the file now.
    std::uint64_t plotEnd = 0;
    // A hash of the plot's vectors, their names and types.
    std::uint64_t variablesHash = 0;

    // The file's stamp when this was taken: a file whose stamp is the same was not written to
    // since.
    FileStamp file() const { return {static_cast<std::int64_t>(size), written}; }
};

// The plot of another rawfile to compare with `like`: the first of the same name and scale,
// else the first of the same scale, else the first.
std::size_t plotLike(const std::string& path, const rawfile::Plot& like);

// The same plot header: date, title, where the data begins, the vectors. The point count is
// left out: a simulator writes it into the header again when the run ends.
bool sameHeader(const RunStamp& one, const RunStamp& other);
// The stamp of the file as it is now, its data hashed up to `dataEnd` (all its complete
// points when none); none while it cannot be read (a run rewriting it).
std::optional<RunStamp> stampAt(const std::string& path, std::size_t plot,
                                std::optional<std::uint64_t> dataEnd = std::nullopt);
// The stamp of the file as it is now, its data hashed as far as `known` covers it. A file
// whose time of writing and size are those of `known` is not read again.
std::optional<RunStamp> stampOf(const std::string& path, std::size_t plot,
                                const std::optional<RunStamp>& known = std::nullopt);
// Whether `now` (stamped as far as `before` covers) stamps a new run of the file `before`
// stamped: it was written again from its start with other data, is shorter, or its plot's
// header is another. A run that has ended (its point count written into the header), and a
// file that only grew by the points and plots a run appends, are the same run.
bool isNewRun(const RunStamp& before, const RunStamp& now);
// The same run holds points after those read: they are worth reading.
inline bool grewBeyondRead(const RunStamp& stamp) {
    return stamp.plotEnd > stamp.dataEnd;
}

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
        std::optional<RunStamp> stamp;     // of the file as far as it was read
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
        // The file was written again by a new run: nothing is appended, the new run is read.
        bool newRun = false;
        // The file as far as it has now been read; none when it could not be stamped.
        std::optional<RunStamp> stamp;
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
    // The same run grew after the following ended: the next appendedReader() reads the rest.
    void resumeFollowing() { following_ = data_ != nullptr && follower_.has_value(); }
    // The file as the data was read from it; none when it could not be stamped.
    const std::optional<RunStamp>& stamp() const { return stamp_; }
    // The same run, stamped again as it is now (written into since, or grown).
    void restamp(RunStamp stamp) { stamp_ = std::move(stamp); }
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
    std::optional<RunStamp> stamp_;
};

}  // namespace korvane::plotview
