#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "rawfile/plot.h"
#include "rawfile/rawfile_reader.h"

namespace korvane::plotview {

// The samples of a plot too large to keep, read from its file a page of points at a time when
// they are needed, the pages last used kept. The file stays open, so a run that replaces it
// leaves these samples as they were. Safe to use from several threads.
class FileSamples {
  public:
    // The points of a page: the columns of each (the scale, then each vector's real and
    // imaginary part), one after the other.
    struct Page {
        std::size_t first = 0;
        std::size_t count = 0;
        std::vector<double> values;
        const double* column(std::size_t c) const { return values.data() + c * count; }
    };

    // The fewest pages kept, however large a page is.
    static constexpr std::size_t kFewestKeptPages = 16;

    // `chosen`: the plot's variables read, the scale first; the pages kept take about
    // `cacheBytes`.
    FileSamples(const std::string& path, rawfile::Plot plot, std::vector<std::size_t> chosen,
                std::size_t pagePoints, std::size_t cacheBytes);

    // Reads the whole plot once, as Rawfile::read does, noting where the pages of an ASCII
    // plot begin.
    void readThrough(const rawfile::ValuesFound& values, const std::atomic<bool>* stop) const;

    // The most points a page of `columns` values each may hold so that the fewest pages kept
    // take no more than `cacheBytes`.
    static std::size_t pagePointsAtMost(std::size_t columns, std::size_t cacheBytes) {
        return cacheBytes / kFewestKeptPages / (columns * sizeof(double));
    }

    std::size_t pagePoints() const { return pagePoints_; }
    // The points whose pages are kept at once.
    std::size_t pointsKept() const { return capacity_ * pagePoints_; }
    // The pages read from the file so far.
    std::uint64_t pagesRead() const;
    std::size_t pageOf(std::size_t point) const { return point / pagePoints_; }

    // The page, read now when it is not kept; none when it cannot be read (problem() says
    // why).
    std::shared_ptr<const Page> page(std::size_t index) const;
    // The page when it is kept; otherwise none, and the page is noted as wanted.
    std::shared_ptr<const Page> keptPage(std::size_t index) const;
    // The pages noted as wanted since the last call, in order.
    std::vector<std::size_t> takeWanted() const;
    // Reads these pages into the ones kept (off the window's thread); ends soon once `stop`
    // is set. False when one could not be read.
    bool fetch(const std::vector<std::size_t>& pages, const std::atomic<bool>* stop) const;

    // The plot as far as a follower has read it: its points and data end.
    void grow(const rawfile::Plot& plot);
    // Exact samples are no longer read, for this reason (a new run has written the file).
    void cutOff(const std::string& reason);
    // The file these samples are read from is still the one at its path: a new run written
    // there in place leaves them no more to read; one renamed into its place leaves them as
    // they were.
    bool fileStillAtPath() const;
    // Why a page could not be read; none while every read succeeded.
    std::optional<std::string> problem() const;

  private:
    std::shared_ptr<const Page> readPage(std::size_t index) const;  // mutex held
    void keep(std::size_t index, std::shared_ptr<const Page> page) const;

    struct Kept {
        std::shared_ptr<const Page> page;
        std::list<std::size_t>::iterator use;  // its place in uses_
    };
    // A kept page was just used: it goes last among those to drop.
    void touch(Kept& kept) const;

    std::size_t pagePoints_;
    std::size_t capacity_;  // pages kept at most
    mutable std::mutex mutex_;
    mutable rawfile::Rawfile file_;
    rawfile::Plot plot_;
    std::vector<std::size_t> chosen_;
    mutable rawfile::PointIndex index_;
    mutable std::unordered_map<std::size_t, Kept> kept_;
    // The kept pages' indices, the one used longest ago first.
    mutable std::list<std::size_t> uses_;
    mutable std::uint64_t pagesRead_ = 0;
    mutable std::vector<std::size_t> wanted_;
    mutable std::optional<std::string> problem_;
    bool cutOff_ = false;
};

}  // namespace korvane::plotview
