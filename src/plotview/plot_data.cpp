/*
 * Keeps a plot's scale and vectors and answers what a trace shows at a point, its extent over a
 * range and which point stands at an x. Samples lie in columns in memory or in the pages of a
 * file; the summaries and the scale's steps stay in memory either way. In memory, rows go through
 * resize() and put(), then summaries, steps and computed vectors follow. For a file,
 * prepareSummaries(), summarizeRows() and the finishing of the upper levels must run in that
 * order. File lookups rely on a summary's base block covering exactly one page.
 */
#include "plotview/plot_data.h"

#include "plotview/axis_ticks.h"
#include "rawfile/vector_name.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace korvane::plotview {

namespace {

// 10 + 0j gives 20 dB. A sample of zero gives minus infinity, which an Extent only notes, so it
// does not pull the low bound down.
double decibel(double real, double imaginary) {
    return 20.0 * std::log10(std::hypot(real, imaginary));
}

// The angle lies between -180 and 180 and is not unwrapped from one sample to the next: 0 + 1j
// gives 90.
double degree(double real, double imaginary) {
    return std::atan2(imaginary, real) * (180.0 / std::numbers::pi);
}

// What a trace shows of a sample: its value, or its dB or degrees.
double shownValue(Shown shown, double real, double imaginary) {
    switch (shown) {
        case Shown::Decibel:
            return decibel(real, imaginary);
        case Shown::Degree:
            return degree(real, imaginary);
        case Shown::Value:
            break;
    }
    return real;
}

// One flag per thread, so a draft on one thread leaves the page reads of the others as they are.
thread_local bool drafting = false;

}  // namespace

// Keeps the flag it found, so that a nested guard hands drafting back to the outer one instead of
// ending it.
DraftReads::DraftReads() : before_(drafting) {
    drafting = true;
}

DraftReads::~DraftReads() {
    drafting = before_;
}

bool DraftReads::active() {
    return drafting;
}

// Finds where the scale turns back and a new step starts. `first` is the series index of xs[0],
// and the state carries over between calls, so samples must come in order. For 0, 1, 2, 0, 1 the
// first difference sets the direction to 1 and the drop from 2 to 0 records index 3. NaN and
// infinite samples are passed over, the last finite one staying the reference.
void ScaleSteps::follow(const double* xs, std::size_t first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const double x = xs[i];
        if (!std::isfinite(x)) {
            extent.add(x);
            continue;
        }
        if (anyFinite) {
            const double step = x - lastFinite;
            // A repeated x neither sets the direction nor starts a step; once set, the direction
            // holds for the samples that follow.
            if (direction == 0 && step != 0.0) {
                direction = step > 0 ? 1 : -1;
            } else if (step * direction < 0) {
                starts.push_back(first + i);
            }
        } else {
            firstFinite = first + i;
            firstValue = x;
        }
        extent.add(x);
        lastFinite = x;
        anyFinite = true;
    }
}

// Takes in the findings of the range that follows this one, so ranges must be joined in sample
// order. Neither follow() saw the change from one range to the next, hence the comparison here:
// after 0, 1, 2 a range beginning with 0 adds its first finite index as a start.
void ScaleSteps::join(const ScaleSteps& next) {
    if (next.firstFinite && anyFinite && (next.firstValue - lastFinite) * direction < 0) {
        starts.push_back(*next.firstFinite);
    }
    starts.insert(starts.end(), next.starts.begin(), next.starts.end());
    extent.add(next.extent);
    if (next.anyFinite) {
        if (!anyFinite) {
            firstFinite = next.firstFinite;
            firstValue = next.firstValue;
        }
        lastFinite = next.lastFinite;
        anyFinite = true;
    }
    direction = direction != 0 ? direction : next.direction;
}

// The counts are taken from the member vectors_, as the parameter has been moved from; vectors_
// must therefore be declared before readVectors_ and summaries_.
PlotData::PlotData(std::string scaleName, std::string scaleType, bool complex,
                   std::vector<PlotVector> vectors)
    : scaleName_(std::move(scaleName)),
      scaleType_(std::move(scaleType)),
      complex_(complex),
      vectors_(std::move(vectors)),
      readVectors_(vectors_.size()),
      summaries_(vectors_.size() * forms()) {}

// Copies descriptions, summaries and steps for the whole plot, but samples only for the vectors in
// `kept`; in memory the others get empty columns and must not be read by point. The fills stay
// behind, so the copy does not work out computed vectors itself.
PlotData PlotData::copyKeeping(const std::vector<std::size_t>& kept) const {
    std::vector<PlotVector> vectors;
    vectors.reserve(vectors_.size());
    for (const PlotVector& vector : vectors_) {
        vectors.push_back(
            {vector.name, vector.type, {}, {}, vector.traced, vector.unit, vector.realOnly});
    }
    for (const std::size_t v : kept) {
        // An index beyond the vectors is ignored, and the test for an empty column avoids copying
        // one listed twice.
        if (v < vectors.size() && vectors[v].real.empty()) {
            vectors[v].real = vectors_[v].real;
            vectors[v].imaginary = vectors_[v].imaginary;
        }
    }
    PlotData copy(scaleName_, scaleType_, complex_, std::move(vectors));
    copy.scale_ = scale_;
    // The constructor counted every vector as read; this restores the split between read and
    // computed ones.
    copy.readVectors_ = readVectors_;
    copy.summaries_ = summaries_;
    copy.scaleSteps_ = scaleSteps_;
    copy.file_ = file_;
    copy.filePoints_ = filePoints_;
    copy.scaleSummary_ = scaleSummary_;
    // Lets updateCopy() tell a copy of this plot from a copy of another.
    copy.copiedFrom_ = serial_;
    return copy;
}

// Brings a copy up to date by adding what is new. A copy of another plot, with another number of
// vectors, kept in the other place (memory or file) or longer than this plot cannot be extended
// and is made afresh.
void PlotData::updateCopy(PlotData& copy, const std::vector<std::size_t>& kept) const {
    if (copy.copiedFrom_ != serial_ || copy.vectors_.size() != vectors_.size() ||
        copy.inMemory() != inMemory() || copy.points() > points()) {
        copy = copyKeeping(kept);
        return;
    }
    if (inMemory()) {
        // Each column from where its copy ends (an imaginary part may have none).
        const auto tail = [](Column& into, const Column& from) {
            // A copy of 100 samples against 150 here gets the last 50; a vector newly kept has an
            // empty column and gets them all. This is right only for columns whose earlier samples
            // do not change.
            if (from.size() > into.size()) {
                into.insert(into.end(), from.begin() + static_cast<std::ptrdiff_t>(into.size()),
                            from.end());
            }
        };
        tail(copy.scale_, scale_);
        std::vector<bool> done(vectors_.size(), false);
        for (const std::size_t v : kept) {
            if (v >= vectors_.size() || done[v]) {
                continue;
            }
            done[v] = true;
            if (v < readVectors_) {
                tail(copy.vectors_[v].real, vectors_[v].real);
                tail(copy.vectors_[v].imaginary, vectors_[v].imaginary);
            } else {
                // Computed again as the plot grew, perhaps at its earlier points too.
                copy.vectors_[v].real = vectors_[v].real;
                copy.vectors_[v].imaginary = vectors_[v].imaginary;
            }
        }
    }
    copy.summaries_ = summaries_;
    copy.scaleSteps_ = scaleSteps_;
    copy.file_ = file_;
    copy.filePoints_ = filePoints_;
    copy.scaleSummary_ = scaleSummary_;
    // The cached page was read before the update, perhaps from another file object, so the next
    // read fetches its page again.
    copy.lastPage_.reset();
}

// The counter is atomic, so plots made on several threads at once still get different numbers.
std::uint64_t PlotData::nextSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

// A unit given with the vector wins over the one its type implies.
std::string unitOf(const PlotVector& vector) {
    return vector.unit ? *vector.unit : unitOfType(vector.type);
}

std::string unitShown(Shown shown, const PlotVector& vector) {
    switch (shown) {
        case Shown::Decibel:
            return std::string(kDecibel);
        case Shown::Degree:
            return std::string(kDegree);
        case Shown::Value:
            break;
    }
    return unitOf(vector);
}

// The columns the reader fills: the scale and the vectors read.
template <typename Each>
void PlotData::forEachColumn(const Each& each) {
    each(scale_);
    // Computed vectors stand from readVectors_ on and are left out; refreshComputed() sizes those.
    for (std::size_t v = 0; v < readVectors_; ++v) {
        each(vectors_[v].real);
        if (complex_) {
            each(vectors_[v].imaginary);
        }
    }
}

// Gives each summary base blocks of one page, which fileExtent() and filePointAtOrAfter() count
// on. The new summaries are empty, so this belongs before the first samples.
void PlotData::keepInFile(std::shared_ptr<FileSamples> file) {
    const std::size_t span = file->pagePoints();
    file_ = std::move(file);
    for (MinMaxSummary& summary : summaries_) {
        summary = MinMaxSummary(span);
    }
    scaleSummary_ = MinMaxSummary(span);
}

std::size_t PlotData::heldBytes() const {
    return bytesInMemory(points(), vectors_.size(), complex_);
}

// For 1000 points and 2 complex vectors there are 5 columns: 40000 bytes of samples, and for each
// column 32 + 1 summary blocks, at 24 bytes a block another 3960 in all.
std::size_t PlotData::bytesInMemory(std::size_t points, std::size_t vectors, bool complex) {
    // The scale's column, and each vector's real (and imaginary) part, each with its summary.
    const std::size_t columns = 1 + vectors * (complex ? 2 : 1);
    return points * columns * sizeof(double) +
           MinMaxSummary::bytesFor(points, MinMaxSummary::kFanOut) * columns;
}

// Summaries are built anew with one block per page while the samples are still in memory. The file
// is set and the columns are emptied only after that, since summarizeSeries() and the scale's
// append read the columns. The point count is taken first for the same reason.
void PlotData::moveToFile(std::shared_ptr<FileSamples> file) {
    const std::size_t span = file->pagePoints();
    const std::size_t count = points();
    for (std::size_t series = 0; series < summaries_.size(); ++series) {
        summaries_[series] = MinMaxSummary(span);
        summarizeSeries(series, 0, count);
    }
    scaleSummary_ = MinMaxSummary(span);
    scaleSummary_.append(scale_.data(), count);
    filePoints_ = count;
    file_ = std::move(file);
    lastPage_.reset();
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    Column().swap(scale_);
    for (PlotVector& vector : vectors_) {
        Column().swap(vector.real);
        Column().swap(vector.imaginary);
    }
}

// Vector and fill are added to the ends of their lists together, because refreshComputed() pairs
// fill c with vector readVectors_ + c.
std::size_t PlotData::addComputed(PlotVector vector, Fill fill) {
    vectors_.push_back(std::move(vector));
    fills_.push_back(std::move(fill));
    summaries_.resize(vectors_.size() * forms());
    refreshComputed();
    return vectors_.size() - 1;
}

// Works out the computed vectors in the order they were added, so that one may use those before
// it. With 100 points filled, 150 in the plot and `from` 100, the fill is handed 100 kept points
// and has 50 to add. It returns whether those 100 still stand; if so only 50 go into the
// summaries, otherwise they are rebuilt from the start.
void PlotData::refreshComputed(std::size_t from) {
    for (std::size_t c = 0; c < fills_.size(); ++c) {
        const std::size_t v = readVectors_ + c;
        // Filled aside, from the vectors before it.
        PlotVector filled = std::move(vectors_[v]);
        // Limited by what the column holds and by the plot's length, so a column filled for the
        // first time keeps nothing.
        const std::size_t kept = std::min({from, filled.real.size(), points()});
        filled.real.resize(kept);
        filled.imaginary.resize(std::min(kept, filled.imaginary.size()));
        const bool extended = fills_[c](*this, filled, kept) && kept > 0;
        // A fill that stops short leaves the rest as NaN, which moves no extent, and the column
        // still matches the scale in length.
        filled.real.resize(points(), std::nan(""));
        if (complex_) {
            filled.imaginary.resize(points(), 0.0);
        }
        vectors_[v] = std::move(filled);
        for (std::size_t f = 0; f < forms(); ++f) {
            const std::size_t series = v * forms() + f;
            if (extended) {
                summarizeSeries(series, kept, points() - kept);
            } else {
                // Appending to the old summary would count the earlier samples on top of blocks
                // that may no longer be true.
                summaries_[series] = MinMaxSummary();
                summarizeSeries(series, 0, points());
            }
        }
    }
}

// Room for the read columns ahead of time, so that later appends need not move them.
void PlotData::reserve(std::size_t points) {
    forEachColumn([points](Column& column) { column.reserve(points); });
}

// Adds rows to the end. The columns must be sized and written before the summaries and steps read
// them, and the computed vectors come last because their fills read the new samples.
void PlotData::append(const double* rows, std::size_t points) {
    if (file_) {
        appendToFile(rows, points);
        return;
    }
    const std::size_t first = scale_.size();
    resize(first + points);
    put(first, rows, points);
    for (std::size_t s = 0; s < readVectors_ * forms(); ++s) {
        summarizeSeries(s, first, points);
    }
    scaleSteps_.follow(scale_.data() + first, first, points);
    refreshComputed(first);
}

// Takes the new rows into the summaries and steps only; it does not write the samples to the file.
// The cached page is dropped because the file's last page may have grown. finish(first) then
// remakes just the upper blocks that the new rows reach.
void PlotData::appendToFile(const double* rows, std::size_t points) {
    const std::size_t first = filePoints_;
    filePoints_ += points;
    lastPage_.reset();
    prepareSummaries(filePoints_);
    std::vector<double> scratch;
    summarizeRows(first, rows, points, scaleSteps_, scratch);
    for (MinMaxSummary& summary : summaries_) {
        summary.finish(first);
    }
    scaleSummary_.finish(first);
}

// Sizes the base blocks up front, as summarizeRows() writes into them without making room.
void PlotData::prepareSummaries(std::size_t points) {
    for (MinMaxSummary& summary : summaries_) {
        summary.prepare(points);
    }
    scaleSummary_.prepare(points);
}

// Summarises one range of rows. `steps` and `scratch` come from the caller, so ranges worked on by
// several threads can each have their own; the summaries are shared, so no two ranges may meet
// inside a block.
void PlotData::summarizeRows(std::size_t at, const double* rows, std::size_t count,
                             ScaleSteps& steps, std::vector<double>& scratch) {
    const std::size_t width = forms();
    // In a complex plot the scale takes two numbers as well: with 2 vectors a row is 6 wide, the
    // scale at 0, the vectors at 2 and 4, each imaginary part one further.
    const std::size_t rowWidth = (readVectors_ + 1) * width;
    scratch.resize(count * 2);
    double* re = scratch.data();
    double* im = scratch.data() + count;
    const auto gather = [&](std::size_t offset, double* into) {
        const double* in = rows + offset;
        for (std::size_t p = 0; p < count; ++p, in += rowWidth) {
            into[p] = *in;
        }
    };
    gather(0, re);
    scaleSummary_.add(at, re, count);
    steps.follow(re, at, count);
    for (std::size_t v = 0; v < readVectors_; ++v) {
        gather((v + 1) * width, re);
        if (!complex_) {
            summaries_[v].add(at, re, count);
            continue;
        }
        gather((v + 1) * width + 1, im);
        // What the traces show: dB, then degrees, each worked out over the real parts' room.
        std::vector<double> shown(count);
        // The parts stay as read in `re` and `im`, because the degrees need them again after the
        // dB.
        for (const Shown form : {Shown::Decibel, Shown::Degree}) {
            for (std::size_t p = 0; p < count; ++p) {
                shown[p] = shownValue(form, re[p], im[p]);
            }
            summaries_[v * 2 + (form == Shown::Degree ? 1 : 0)].add(at, shown.data(), count);
        }
    }
}

// Ends a build in parts. `points` may be fewer than were prepared for, when the read stopped
// early, and `ranges` must be in sample order for join() to see the changes between them.
void PlotData::finishSummaries(std::size_t points, const std::vector<ScaleSteps>& ranges) {
    filePoints_ = points;
    lastPage_.reset();
    for (MinMaxSummary& summary : summaries_) {
        summary.truncate(points);
        // truncate() does nothing when the full number of points arrived, so the upper levels
        // still have to be made here.
        summary.finish(0);
    }
    scaleSummary_.truncate(points);
    scaleSummary_.finish(0);
    scaleSteps_ = ScaleSteps();
    for (const ScaleSteps& range : ranges) {
        scaleSteps_.join(range);
    }
    // Steps found beyond the points kept (a read stopped early) are dropped.
    std::erase_if(scaleSteps_.starts, [points](std::size_t start) { return start >= points; });
}

// Sets the length of the read columns, which put() needs to have been done before it writes.
void PlotData::resize(std::size_t points) {
    forEachColumn([points](Column& column) { column.resize(points); });
}

// Writes rows into columns that already reach at least `at + count`; it grows nothing, so separate
// ranges touch separate elements.
void PlotData::put(std::size_t at, const double* rows, std::size_t count) {
    const std::size_t width = complex_ ? 2 : 1;
    const std::size_t rowWidth = (readVectors_ + 1) * width;
    // Column by column: each vector is written in one sweep.
    const auto column = [&](Column& into, std::size_t offset) {
        double* out = into.data() + at;
        const double* in = rows + offset;
        for (std::size_t p = 0; p < count; ++p, in += rowWidth) {
            out[p] = *in;
        }
    };
    column(scale_, 0);
    for (std::size_t v = 0; v < readVectors_; ++v) {
        column(vectors_[v].real, (v + 1) * width);
        if (complex_) {
            column(vectors_[v].imaginary, (v + 1) * width + 1);
        }
    }
}

// Builds the summaries and steps of columns in memory from nothing. The read series are shared out
// among the threads; with 3 workers, worker 1 takes series 1, 4, 7 and so on, so no summary is
// written by two of them.
void PlotData::summarize(unsigned threads) {
    for (MinMaxSummary& summary : summaries_) {
        summary = MinMaxSummary();
    }
    scaleSteps_ = ScaleSteps();
    scaleSteps_.follow(scale_.data(), 0, points());
    if (series() == 0) {
        return;
    }
    const std::size_t readSeries = readVectors_ * forms();
    // At least one worker and no more than there are series: 8 threads for 3 series make 3. The
    // inner max keeps clamp's upper bound from falling below its lower one.
    const std::size_t workers =
        std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(readSeries, 1));
    const auto work = [this, workers, readSeries](std::size_t worker) {
        for (std::size_t s = worker; s < readSeries; s += workers) {
            summarizeSeries(s, 0, points());
        }
    };
    {
        // The threads join when this block ends, so the computed vectors are refreshed only after
        // the read series are done. The calling thread does worker 0's share.
        std::vector<std::jthread> others;
        for (std::size_t worker = 1; worker < workers; ++worker) {
            others.emplace_back(work, worker);
        }
        work(0);
    }
    refreshComputed();
}

// Appends samples to the summary of one series, which must hold exactly the `first` samples before
// them. Series are numbered vector by vector, form by form: in a complex plot series 5 is the
// degrees of vector 2.
void PlotData::summarizeSeries(std::size_t series, std::size_t first, std::size_t count) {
    const std::size_t vector = series / forms();
    // A real-only vector in a complex plot still has two series, and both are summarised from its
    // real part.
    const bool real = !complex_ || vectors_[vector].realOnly;
    const Shown shown =
        real ? Shown::Value : (series % forms() == 0 ? Shown::Decibel : Shown::Degree);
    MinMaxSummary& into = summaries_[series];
    if (real) {
        into.append(vectors_[vector].real.data() + first, count);
        return;
    }
    // What the trace shows, worked out a block at a time.
    constexpr std::size_t kBlock = 4096;
    // Bounds the extra room whatever the length: 10000 samples go in as 4096, 4096 and 1808. The
    // summary keeps its open block between the parts.
    std::vector<double> shownValues(std::min(count, kBlock));
    for (std::size_t done = 0; done < count; done += kBlock) {
        const std::size_t part = std::min(kBlock, count - done);
        for (std::size_t p = 0; p < part; ++p) {
            shownValues[p] = value(vector, shown, first + done + p);
        }
        into.append(shownValues.data(), part);
    }
}

std::optional<std::size_t> PlotData::vectorNamed(const std::string& name) const {
    return rawfile::matchVectorName(
        name, vectors_.size(), [&](std::size_t v) -> std::string_view { return vectors_[v].name; });
}

std::vector<Shown> PlotData::shownForms(std::size_t vector) const {
    // The order matches the numbering of the series, dB before degrees.
    if (complex_ && !vectors_[vector].realOnly) {
        return {Shown::Decibel, Shown::Degree};
    }
    return {Shown::Value};
}

double PlotData::value(std::size_t vector, Shown shown, std::size_t point) const {
    if (shown == Shown::Value) {
        return realAt(vector, point);
    }
    return shownValue(shown, realAt(vector, point), imaginaryAt(vector, point));
}

// Reads through the page used last, so neighbouring points cost one fetch per page. A page that
// cannot be had gives NaN. The cached page is replaced without a lock, so calls on one object must
// not overlap.
double PlotData::fileValue(std::size_t column, std::size_t point) const {
    if (!lastPage_ || point < lastPage_->first || point >= lastPage_->first + lastPage_->count) {
        lastPage_ = file_->page(file_->pageOf(point));
        if (!lastPage_) {
            return std::nan("");
        }
    }
    return lastPage_->column(column)[point - lastPage_->first];
}

// In memory the summary covers whole blocks, and value() is asked only for the samples at the
// ragged ends.
Extent PlotData::extent(std::size_t vector, Shown shown, std::size_t first,
                        std::size_t last) const {
    if (file_) {
        return fileExtent(vector, shown, first, last);
    }
    return summary(vector, shown)
        .extent([&](std::size_t point) { return value(vector, shown, point); }, first, last);
}

// May be null, above all while drafting, when only pages already kept are used; callers then fall
// back on the summary.
std::shared_ptr<const FileSamples::Page> PlotData::drawnPage(std::size_t index) const {
    return DraftReads::active() ? file_->keptPage(index) : file_->page(index);
}

// Splits the range at page borders. With pages of 1000, samples 500 to 3200 of 10000 become a part
// up to 1000, whole blocks up to 3000 and a part up to 3200. A range inside one page is a single
// part.
Extent PlotData::fileExtent(std::size_t vector, Shown shown, std::size_t first,
                            std::size_t last) const {
    const MinMaxSummary& blocks = summary(vector, shown);
    const std::size_t span = file_->pagePoints();
    Extent result;
    // Part of one page: from its samples, or while drafting without them, from its block.
    const auto part = [&](std::size_t from, std::size_t to) {
        const std::shared_ptr<const FileSamples::Page> page = drawnPage(file_->pageOf(from));
        if (!page) {
            // The block covers the page's other samples too, so the extent may come out too wide
            // but not too narrow.
            result.add(blocks.blockOf(from));
            return;
        }
        // A page holds its columns one after another, the scale first, so the vector's column
        // number is shifted by one scale entry.
        const double* real = page->column((vector + 1) * forms()) + (from - page->first);
        const std::size_t count = to - from;
        if (shown == Shown::Value) {
            for (std::size_t p = 0; p < count; ++p) {
                result.add(real[p]);
            }
            return;
        }
        // The imaginary column follows the real one directly, one page count further on.
        const double* imaginary = real + page->count;
        for (std::size_t p = 0; p < count; ++p) {
            result.add(shownValue(shown, real[p], imaginary[p]));
        }
    };
    std::size_t at = first;
    if (at % span != 0 && at < last) {
        const std::size_t end = std::min(last, (at / span + 1) * span);
        part(at, end);
        at = end;
    }
    // At the end of the series the last block may be partly filled, yet it holds all the samples
    // there are and counts as whole. Elsewhere the end is rounded down to a page border.
    const std::size_t wholeEnd = last == points() ? last : last / span * span;
    if (at < wholeEnd) {
        result.add(blocks.wholeBlocks(at, wholeEnd));
        at = wholeEnd;
    }
    if (at < last) {
        part(at, last);
    }
    return result;
}

// A frequency scale with a finite sample at or below zero stays linear, as such a sample has no
// logarithm.
bool PlotData::logarithmicScale() const {
    return scaleType_ == "frequency" && !scaleExtent().empty && scaleExtent().low > 0.0;
}

// `starts` leaves out step 0, which begins at 0. With starts 100 and 200 in 300 points, step 1 is
// [100, 200) and step 2 is [200, 300). The step must be at most the number of starts.
std::pair<std::size_t, std::size_t> PlotData::stepPoints(std::size_t step) const {
    const std::vector<std::size_t>& starts = scaleSteps_.starts;
    const std::size_t first = step == 0 ? 0 : starts[step - 1];
    return {first, step < starts.size() ? starts[step] : points()};
}

// Counts the starts at or before the point, which relies on their rising order: with a start at
// 100, point 99 is in step 0 and point 100 in step 1.
std::size_t PlotData::stepOf(std::size_t point) const {
    const std::vector<std::size_t>& starts = scaleSteps_.starts;
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), point) -
                                    starts.begin());
}

// Gives the first point of the step at or beyond x in the scale's direction, or the step's end if
// there is none.
std::size_t PlotData::pointAtOrAfter(double x, std::size_t step) const {
    if (file_) {
        return filePointAtOrAfter(x, step);
    }
    auto [low, high] = stepPoints(step);
    const bool descending = this->descending();
    // A binary search that passes over NaN samples, which stand nowhere on the scale: each
    // probe takes the first number at or after the middle.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        std::size_t probe = middle;
        while (probe < high && std::isnan(scale_[probe])) {
            ++probe;
        }
        if (probe < high && (descending ? scale_[probe] > x : scale_[probe] < x)) {
            low = probe + 1;
        } else {
            // The end moves to the middle and not to the probe, so NaN samples before the answer
            // are returned with it: for x = 2.5 in 0, 1, NaN, 3, 4 the result is index 2.
            high = middle;
        }
    }
    return low;
}

// Searches in two stages to read few pages: first for the last page with a sample before x, mostly
// from the summary blocks, then within that page.
std::size_t PlotData::filePointAtOrAfter(double x, std::size_t step) const {
    const std::pair<std::size_t, std::size_t> points = stepPoints(step);
    const std::size_t low = points.first;
    const std::size_t high = points.second;
    if (low >= high) {
        return low;
    }
    const bool descending = this->descending();
    // Below x in the scale's direction; the answer lies just after the last finite sample that
    // is, NaN samples after it going with the ones that follow.
    const auto before = [&](double value) { return descending ? value > x : value < x; };
    const std::size_t span = file_->pagePoints();
    const std::size_t firstPage = low / span;
    const std::size_t lastPage = (high - 1) / span;
    // Whether a page holds a sample of this step before x: whole pages from their block,
    // the two at the step's ends from their samples.
    const auto holdsBefore = [&](std::size_t index) {
        const std::size_t from = std::max(low, index * span);
        const std::size_t to = std::min(high, (index + 1) * span);
        // A null page here means that the block answers. A page the step only partly fills needs
        // its samples, as its block may mix in a neighbouring step.
        const std::shared_ptr<const FileSamples::Page> page =
            from == index * span && to == (index + 1) * span ? nullptr : drawnPage(index);
        if (!page) {
            const Extent& block = scaleSummary_.blockOf(from);
            // One bound is enough: a rising page has a sample before x if its lowest is, a falling
            // one if its highest is.
            return !block.empty && before(descending ? block.high : block.low);
        }
        for (std::size_t p = from; p < to; ++p) {
            const double value = page->column(0)[p - page->first];
            if (std::isfinite(value) && before(value)) {
                return true;
            }
        }
        return false;
    };
    // The last page holding a sample before x: the pages that do come first.
    std::size_t lowPage = firstPage;
    std::size_t highPage = lastPage + 1;
    // Ends on the first page without a sample before x, so the page wanted is the one before it.
    while (lowPage < highPage) {
        const std::size_t middle = lowPage + (highPage - lowPage) / 2;
        if (holdsBefore(middle)) {
            lowPage = middle + 1;
        } else {
            highPage = middle;
        }
    }
    // Nothing in the step lies before x, so its first point is the answer.
    if (lowPage == firstPage) {
        return low;
    }
    const std::size_t found = lowPage - 1;
    const std::size_t from = std::max(low, found * span);
    const std::size_t to = std::min(high, (found + 1) * span);
    const std::shared_ptr<const FileSamples::Page> page = drawnPage(found);
    if (!page) {
        return to;  // drafting: the page's end stands in
    }
    // Runs backwards with p one past the sample tested, so p is the result itself: if sample 3417
    // is the last before x, 3418 is returned.
    for (std::size_t p = to; p > from; --p) {
        const double value = page->column(0)[p - 1 - page->first];
        if (std::isfinite(value) && before(value)) {
            return p;
        }
    }
    return from;
}

}  // namespace korvane::plotview
