/*
 * Serves the chosen vectors of a plot in a file as pages of consecutive points, kept in memory up
 * to a limit and dropped least recently used first. A reader that must not wait asks keptPage,
 * which never reads the file but notes a missing page; takeWanted then hands over the notes and
 * fetch reads those pages through page. One mutex guards the file, the plot's counts, the index
 * and the cache, so the private helpers expect it to be held already. Pages are shared pointers,
 * so one handed out outlives its removal from the cache.
 */
#include "plotview/file_samples.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace korvane::plotview {

FileSamples::FileSamples(const std::string& path, rawfile::Plot plot,
                         std::vector<std::size_t> chosen, std::size_t pagePoints,
                         std::size_t cacheBytes)
    : pagePoints_(pagePoints),
      file_(path),
      plot_(std::move(plot)),
      chosen_(std::move(chosen)),
      index_{pagePoints, {}} {
    const std::size_t pageBytes =
        pagePoints_ * chosen_.size() * plot_.valueWidth() * sizeof(double);
    // The inner max keeps the division defined when no vectors are chosen and a page takes 0
    // bytes.
    capacity_ = std::max(kFewestKeptPages, cacheBytes / std::max<std::size_t>(pageBytes, 1));
}

void FileSamples::readThrough(const rawfile::ValuesFound& values,
                              const std::atomic<bool>* stop) const {
    // Held for the whole pass, so every other call waits until it ends or is stopped.
    const std::scoped_lock lock(mutex_);
    file_.read(plot_, chosen_, 0, plot_.completePoints, values, stop, &index_);
}

std::shared_ptr<const FileSamples::Page> FileSamples::page(std::size_t index) const {
    const std::scoped_lock lock(mutex_);
    if (const auto found = kept_.find(index); found != kept_.end()) {
        touch(found->second);
        return found->second.page;
    }
    std::shared_ptr<const Page> read = readPage(index);
    if (read) {
        // A failed read is not kept, so the next request tries the file again.
        keep(index, read);
    }
    return read;
}

std::shared_ptr<const FileSamples::Page> FileSamples::keptPage(std::size_t index) const {
    const std::scoped_lock lock(mutex_);
    if (const auto found = kept_.find(index); found != kept_.end()) {
        touch(found->second);
        return found->second.page;
    }
    // Skips only a repeat of the latest note; takeWanted removes the rest, turning 3, 1, 3 into 1,
    // 3.
    if (!cutOff_ && (wanted_.empty() || wanted_.back() != index)) {
        wanted_.push_back(index);
    }
    return nullptr;
}

std::vector<std::size_t> FileSamples::takeWanted() const {
    const std::scoped_lock lock(mutex_);
    std::vector<std::size_t> wanted = std::exchange(wanted_, {});
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    return wanted;
}

bool FileSamples::fetch(const std::vector<std::size_t>& pages,
                        const std::atomic<bool>* stop) const {
    for (const std::size_t index : pages) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            // A stop counts as success: false means that a page could not be had.
            return true;
        }
        if (!page(index)) {
            return false;
        }
    }
    return true;
}

void FileSamples::grow(const rawfile::Plot& plot) {
    const std::scoped_lock lock(mutex_);
    // The last page may have been read before it was full.
    if (plot_.completePoints > 0) {
        // With 250 points and pages of 100, this is page 2, which holds 50 points and must be read
        // again once more arrive. It has to be found before the counts below change.
        if (const auto last = kept_.find((plot_.completePoints - 1) / pagePoints_);
            last != kept_.end()) {
            uses_.erase(last->second.use);
            kept_.erase(last);
        }
    }
    plot_.completePoints = plot.completePoints;
    plot_.declaredPoints = plot.declaredPoints;
    plot_.dataEnd = plot.dataEnd;
}

void FileSamples::cutOff(const std::string& reason) {
    const std::scoped_lock lock(mutex_);
    cutOff_ = true;
    problem_ = reason;
    kept_.clear();
    uses_.clear();
    wanted_.clear();
}

bool FileSamples::fileStillAtPath() const {
    const std::scoped_lock lock(mutex_);
    return file_.stillAtPath();
}

std::uint64_t FileSamples::pagesRead() const {
    const std::scoped_lock lock(mutex_);
    return pagesRead_;
}

std::optional<std::string> FileSamples::problem() const {
    const std::scoped_lock lock(mutex_);
    return problem_;
}

std::shared_ptr<const FileSamples::Page> FileSamples::readPage(std::size_t index) const {
    if (cutOff_) {
        return nullptr;
    }
    const std::uint64_t total = plot_.completePoints;
    const std::uint64_t first = static_cast<std::uint64_t>(index) * pagePoints_;
    if (first >= total) {
        return nullptr;
    }
    const std::uint64_t last = std::min<std::uint64_t>(first + pagePoints_, total);
    // Counts attempts, so a read that fails below is included.
    ++pagesRead_;
    auto page = std::make_shared<Page>();
    page->first = static_cast<std::size_t>(first);
    page->count = static_cast<std::size_t>(last - first);
    const std::size_t width = plot_.valueWidth();
    const std::size_t columns = chosen_.size() * width;
    page->values.resize(columns * page->count);
    std::size_t done = 0;
    try {
        // With an entry every 1000 points and 3 entries, a page starting at point 5000 gives 5 >=
        // 3, so the file is read from point 2000 through point 5000 to extend the index.
        if (plot_.form == rawfile::DataForm::Ascii && index_.every > 0 &&
            first / index_.every >= index_.offsets.size()) {
            // Points not indexed yet (appended since, or read before the plot was kept in its
            // file): found from the index's last entry on, or from the first point.
            const std::uint64_t from =
                index_.offsets.empty() ? 0 : (index_.offsets.size() - 1) * index_.every;
            // Through the page's first point, whose offset is noted once it is read whole.
            file_.read(
                plot_, {0}, from, std::min(first + 1, total), [](const double*, std::size_t) {},
                nullptr, &index_);
        }
        file_.read(
            plot_, chosen_, first, last,
            [&](const double* rows, std::size_t points) {
                for (std::size_t p = 0; p < points && done < page->count; ++p, ++done) {
                    for (std::size_t c = 0; c < columns; ++c) {
                        // Rows arrive point by point but are stored vector by vector: with 4
                        // points in the page, the second column starts at values[4].
                        page->values[c * page->count + done] = rows[p * columns + c];
                    }
                }
            },
            nullptr, &index_);
    } catch (const std::exception& failure) {
        problem_ = failure.what();
        return nullptr;
    }
    // A file that has shrunk can end the read early without an exception; the partly filled page
    // is not handed out.
    if (done < page->count) {
        problem_ = file_.path() + ": the file holds fewer points than when it was read (" +
                   std::to_string(first + done) + " of " + std::to_string(total) + ")";
        return nullptr;
    }
    return page;
}

void FileSamples::keep(std::size_t index, std::shared_ptr<const Page> page) const {
    if (kept_.size() >= capacity_) {
        // The front of uses_ is the page unused for longest; its entry in kept_ goes first, while
        // the index can still be read from the list.
        kept_.erase(uses_.front());
        uses_.pop_front();
    }
    kept_.emplace(index, Kept{std::move(page), uses_.insert(uses_.end(), index)});
}

void FileSamples::touch(Kept& kept) const {
    // Splicing moves the node without invalidating its iterator, so kept.use stays good for later
    // calls.
    uses_.splice(uses_.end(), uses_, kept.use);
}

}  // namespace korvane::plotview
