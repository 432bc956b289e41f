/*
 * Reads chosen variables of one plot in a rawfile and keeps them up to date while the file is
 * still being written. Reading is kept apart from changing the source: load and the function made
 * by appendedReader return their results, and the two take methods move these into the members. A
 * RunStamp, made of header fields and a hash over the data, tells a file that merely grew from one
 * that a new run has rewritten. A load has to be taken before appended points can be read, since
 * that sets up the follower.
 */
#include "plotview/rawfile_source.h"

#include <algorithm>
#include <exception>
#include <fstream>

#include "plotview/plot_reading.h"
#include "rawfile/rawfile_reader.h"

namespace korvane::plotview {

RawfileSource::RawfileSource(SourceRequest request, rawfile::WriterTest heldForWriting)
    : request_(std::move(request)), heldForWriting_(std::move(heldForWriting)) {}

// Failures do not leave this method as exceptions: their text goes into problem, and data stays
// empty, which is what take checks.
RawfileSource::Loaded RawfileSource::load(std::atomic<std::uint64_t>& pointsRead,
                                          std::atomic<std::uint64_t>& total,
                                          const std::atomic<bool>* stop) const {
    Loaded loaded;
    try {
        const std::optional<RunStamp> before = stampAt(request_.path, request_.plot);
        loaded.heldForWriting = heldForWriting_ && heldForWriting_(request_.path);
        rawfile::Plot plot = rawfile::Rawfile(request_.path).plot(request_.plot);
        total.store(plot.completePoints);
        std::vector<PlotVector> vectors;
        // The scale, variable 0, is chosen from the start and kept out of vectors, so the vector
        // at position n belongs to the chosen variable at n + 1. vectorOf relies on this shift.
        std::vector<std::size_t> chosen{0};
        // The resolved request holds variable indices instead of names, and take makes it the
        // source's own request.
        loaded.resolved = {request_.path, request_.plot, {}, std::nullopt, {}, std::nullopt};
        // A vector drawn, the x axis, or one an expression reads.
        enum class Use { Traced, XAxis, Helper };
        const auto add = [&](std::size_t index, Use use) {
            // The scale, an index past the variables and a variable already chosen add nothing. A
            // variable wanted twice is therefore read once, with the use it was first added for.
            if (index > 0 && index < plot.variables.size() &&
                std::find(chosen.begin(), chosen.end(), index) == chosen.end()) {
                vectors.push_back({plot.variables[index].name,
                                   plot.variables[index].type,
                                   {},
                                   {},
                                   use == Use::Traced});
                chosen.push_back(index);
                if (use == Use::Traced) {
                    loaded.resolved.variables.push_back(index);
                } else if (use == Use::XAxis) {
                    loaded.resolved.xVariable = index;
                }
            }
        };
        if (request_.names.empty()) {
            for (const std::size_t index : request_.variables) {
                add(index, Use::Traced);
            }
            if (request_.xVariable && !plot.complex) {
                add(*request_.xVariable, Use::XAxis);
                if (*request_.xVariable < plot.variables.size()) {
                    loaded.resolved.xVariable = request_.xVariable;  // ticked as well
                }
            }
        } else {
            for (const std::string& name : request_.names) {
                const std::size_t index = plot.find(name);
                if (index < plot.variables.size()) {
                    add(index, Use::Traced);
                } else {
                    loaded.missing.push_back(name);
                }
            }
        }
        if (request_.xName && !plot.complex) {
            const std::size_t x = plot.find(*request_.xName);
            add(x, Use::XAxis);
            if (x < plot.variables.size()) {
                loaded.resolved.xVariable = x;
            }
        }
        // Helpers come last, so a variable that is also drawn keeps its mark as traced.
        for (const std::string& name : request_.helperNames) {
            add(plot.find(name), Use::Helper);
        }
        loaded.resolved.helperNames = request_.helperNames;
        auto data =
            std::make_unique<PlotData>(plot.variables.front().name, plot.variables.front().type,
                                       plot.complex, std::move(vectors));
        readPlotData(request_.path, plot, chosen, *data, readingThreads(), pointsRead, stop);
        // Stamped as far as it was read. A run that began during the read leaves the stamp
        // of the file before it, so that the next look reads that run.
        loaded.stamp = stampAt(request_.path, request_.plot, plot.dataEnd);
        if (before && loaded.stamp && !sameHeader(*before, *loaded.stamp)) {
            loaded.stamp = before;
        }
        loaded.data = std::move(data);
        loaded.chosen = std::move(chosen);
        loaded.plot = std::move(plot);
    } catch (const std::exception& failure) {
        loaded.problem = failure.what();
    }
    return loaded;
}

void RawfileSource::take(Loaded loaded) {
    // A failed load leaves the data, stamp and follower of the earlier one in place.
    if (!loaded.data) {
        return;
    }
    data_ = std::move(loaded.data);
    chosen_ = std::move(loaded.chosen);
    request_ = std::move(loaded.resolved);
    // Copied here, as the follower below takes the plot itself.
    plot_ = loaded.plot;
    stamp_ = std::move(loaded.stamp);
    follower_.emplace(request_.path, std::move(loaded.plot), heldForWriting_);
    following_ = data_->points() > 1 && rawfile::stillWritten(plot_, loaded.heldForWriting);
}

// Gives an empty function until a load has been taken. The returned function works on copies of
// the follower, the chosen variables and the stamp, so it does not touch the source while it
// reads. A completed look moves the follower out into its result; the function is meant for one
// look, and take has to put the follower back before the next reader is made.
RawfileSource::AppendedReader RawfileSource::appendedReader() const {
    if (!follower_) {
        return {};
    }
    return [follower = *follower_, chosen = chosen_, stamp = stamp_,
            plotIndex = request_.plot](const std::atomic<bool>* stop) mutable {
        Appended appended;
        // Still the run that was read, before the look and after it: a new run's points are
        // never appended to the run before.
        const auto runNow = [&]() -> std::optional<bool> {
            if (!stamp) {
                // Without a stamp there is nothing to compare with, so the run counts as the same.
                return true;
            }
            const std::optional<RunStamp> now = stampOf(follower.path(), plotIndex, stamp);
            if (!now) {
                return std::nullopt;  // cannot be read for a moment: a run rewriting it
            }
            return !isNewRun(*stamp, *now);
        };
        try {
            const std::optional<bool> sameBefore = runNow();
            if (sameBefore && !*sameBefore) {
                appended.newRun = true;
                return appended;
            }
            if (!sameBefore) {
                // Looked at again at the next look.
                appended.stillWritten = true;
                appended.plot = *follower.plot();
                appended.follower = std::move(follower);
                return appended;
            }
            // Only what was appended since the last look is read.
            const rawfile::RawfileFollower::Look look = follower.look(
                [&chosen](const rawfile::Plot&) { return chosen; },
                [&](const rawfile::Plot& plot, const double* values, std::size_t points) {
                    // Values come point after point, with the scale and the other chosen variables
                    // side by side. take divides by the same width to count the points.
                    const std::size_t width = chosen.size() * plot.valueWidth();
                    appended.rows.insert(appended.rows.end(), values, values + points * width);
                },
                stop);
            const std::optional<bool> sameAfter = runNow();
            // Stricter than the check before the look: a file that cannot be read now counts as a
            // new run too. The rows just read could stem from either run, so all of them are
            // dropped.
            if (!sameAfter || !*sameAfter) {
                appended = Appended{};
                appended.newRun = true;
                return appended;
            }
            appended.stillWritten = look.stillWritten;
            appended.plot = *follower.plot();
            // Stamped as far as the follower's plot reaches, so that the next comparison covers
            // the data known by then.
            appended.stamp = stampAt(follower.path(), plotIndex, appended.plot.dataEnd);
            appended.follower = std::move(follower);
        } catch (const std::exception& failure) {
            appended.problem = failure.what();
        }
        return appended;
    };
}

std::size_t RawfileSource::take(Appended appended) {
    // A problem or a new run ends the following but leaves the points read so far untouched.
    if (!appended.problem.empty() || appended.newRun || !data_) {
        following_ = false;
        return 0;
    }
    // Where no stamp could be made, the earlier one remains the reference for the next look.
    if (appended.stamp) {
        stamp_ = std::move(appended.stamp);
    }
    follower_ = std::move(appended.follower);
    plot_ = std::move(appended.plot);
    following_ = appended.stillWritten;
    // The scale is among the chosen variables, so the width is not zero once a load was taken.
    // With two vectors beside it, complex data has 6 values to a point, and 18 values make 3
    // points.
    const std::size_t width = chosen_.size() * (data_->complex() ? 2 : 1);
    const std::size_t points = appended.rows.size() / width;
    if (points > 0) {
        if (data_->file()) {
            data_->file()->grow(plot_);
        }
        data_->append(appended.rows.data(), points);
        keepWithinBudget(*data_, request_.path, plot_, chosen_);
    }
    return points;
}

namespace {

constexpr std::uint64_t kHashStart = 14695981039346656037ULL;

// Takes the hash so far, so that several pieces can be chained into one value; their order
// matters.
std::uint64_t hashed(std::uint64_t hash, const char* bytes, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        // The cast keeps bytes above 127 from being sign-extended into the upper bits where char
        // is signed.
        hash = (hash ^ static_cast<unsigned char>(bytes[n])) * 1099511628211ULL;
    }
    return hash;
}

// FNV-1a of blocks spread evenly over the data [from, to), its first and last among them:
// the cost does not grow with the plot, and runs alike at both ends still differ.
std::uint64_t dataHashOf(const std::string& path, std::uint64_t from, std::uint64_t to) {
    constexpr std::uint64_t kBlock = 4096;
    constexpr std::uint64_t kBlocks = 9;
    std::ifstream file(path, std::ios::binary);
    std::uint64_t hash = kHashStart;
    std::vector<char> bytes;
    const auto add = [&](std::uint64_t at, std::uint64_t count) {
        bytes.assign(static_cast<std::size_t>(count), 0);
        // A short read leaves the stream in a failed state, in which the next seek would not work.
        file.clear();
        file.seekg(static_cast<std::streamoff>(at));
        file.read(bytes.data(), static_cast<std::streamsize>(count));
        // Only the bytes really read are hashed, not the zeros the buffer was filled with.
        hash = hashed(hash, bytes.data(), static_cast<std::size_t>(file.gcount()));
    };
    const std::uint64_t span = to > from ? to - from : 0;
    // Up to 36864 bytes, nine whole blocks, are hashed in one piece.
    if (span <= kBlock * kBlocks) {
        add(from, span);
        return hash;
    }
    for (std::uint64_t block = 0; block < kBlocks; ++block) {
        // Multiplying before dividing puts the last block exactly at the end of the data. For a
        // span of 40960 bytes the blocks start 4608 bytes apart, the last one at 36864.
        add(from + (span - kBlock) * block / (kBlocks - 1), kBlock);
    }
    return hash;
}

std::uint64_t variablesHashOf(const rawfile::Plot& plot) {
    std::uint64_t hash = kHashStart;
    for (const rawfile::Variable& variable : plot.variables) {
        // The separators keep name and type apart: "ab" with "c" gives another text than "a" with
        // "bc".
        const std::string text = variable.name + '\t' + variable.type + '\n';
        hash = hashed(hash, text.data(), text.size());
    }
    return hash;
}

}  // namespace

// Sizes and times are left out, as they change while one run is still growing.
bool sameHeader(const RunStamp& one, const RunStamp& other) {
    return one.date == other.date && one.title == other.title &&
           one.dataOffset == other.dataOffset && one.variablesHash == other.variablesHash;
}

std::optional<RunStamp> stampAt(const std::string& path, std::size_t plot,
                                std::optional<std::uint64_t> dataEnd) {
    // Taken before the header is read, so a write in between leaves the older time or size in the
    // stamp and the file looks changed the next time.
    const FileStamp file = fileStamp(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    try {
        const rawfile::Plot header = rawfile::Rawfile(path).plot(plot);
        RunStamp stamp;
        stamp.written = file.written;
        stamp.size = static_cast<std::uint64_t>(file.size);
        stamp.date = header.date;
        stamp.title = header.title;
        stamp.dataOffset = header.dataOffset;
        // A given end limits the hash to data known before. The larger of the two values keeps the
        // end from falling before the start of the data.
        stamp.dataEnd = std::max(header.dataOffset, dataEnd.value_or(header.dataEnd));
        stamp.dataHash = dataHashOf(path, header.dataOffset, stamp.dataEnd);
        stamp.plotEnd = header.dataEnd;
        stamp.variablesHash = variablesHashOf(header);
        return stamp;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<RunStamp> stampOf(const std::string& path, std::size_t plot,
                                const std::optional<RunStamp>& known) {
    if (known) {
        if (fileStamp(path) == known->file()) {
            return known;  // untouched: its header is not read again
        }
        // Hashed up to the known end, so that both hashes cover the same bytes. If the known data
        // ended at byte 5000 and the file has grown to 9000, the new hash still stops at 5000, and
        // a run that was only appended to matches.
        return stampAt(path, plot, known->dataEnd);
    }
    return stampAt(path, plot);
}

// Asks for variables by name, so that the request can be put to a file that holds them in another
// order. The x axis and helpers are left empty.
SourceRequest requestByName(std::string path, std::size_t plot, const PlotData& data) {
    SourceRequest request{std::move(path), plot, {}, std::nullopt, {}, std::nullopt};
    for (std::size_t v = 0; v < data.readVectors(); ++v) {
        if (data.vectors()[v].traced) {
            request.names.push_back(data.vectors()[v].name);
        }
    }
    return request;
}

// A plot with the same scale name and plot name is preferred, then the first one with the same
// scale name, then plot 0.
std::size_t plotLike(const std::string& path, const rawfile::Plot& like) {
    const std::vector<rawfile::Plot> plots = rawfile::Rawfile(path).plots();
    const auto scaleOf = [](const rawfile::Plot& plot) {
        return plot.variables.empty() ? std::string() : plot.variables.front().name;
    };
    std::optional<std::size_t> sameScale;
    for (const rawfile::Plot& plot : plots) {
        if (scaleOf(plot) == scaleOf(like)) {
            if (plot.plotName == like.plotName) {
                return plot.index;
            }
            sameScale = sameScale ? sameScale : plot.index;
        }
    }
    return sameScale.value_or(0);
}

// The later stamp has to be hashed up to the data end of the earlier one, as stampOf does;
// otherwise the hashes cover different bytes and a grown file looks like a new run.
bool isNewRun(const RunStamp& before, const RunStamp& now) {
    if (now.file() == before.file()) {
        return false;
    }
    // The header written again with the final point count leaves all of these alike.
    return now.size < before.size || now.size < before.dataEnd || !sameHeader(before, now) ||
           now.dataHash != before.dataHash;
}

// Gives the position among the vectors, one less than in chosen_, as the scale stands first there.
// With 0, 3 and 5 chosen, variable 5 is vector 1; the scale and variables not chosen give none.
std::optional<std::size_t> RawfileSource::vectorOf(std::size_t variable) const {
    const auto at = std::find(chosen_.begin(), chosen_.end(), variable);
    if (at == chosen_.end() || at == chosen_.begin()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(at - chosen_.begin()) - 1;
}

}  // namespace korvane::plotview
