#include "plotview/rawfile_source.h"

#include <algorithm>
#include <exception>

#include "plotview/plot_reading.h"
#include "rawfile/rawfile_reader.h"

namespace korvane::plotview {

RawfileSource::RawfileSource(SourceRequest request, rawfile::WriterTest heldForWriting)
    : request_(std::move(request)), heldForWriting_(std::move(heldForWriting)) {}

RawfileSource::Loaded RawfileSource::load(std::atomic<std::uint64_t>& pointsRead,
                                          std::atomic<std::uint64_t>& total,
                                          const std::atomic<bool>* stop) const {
    Loaded loaded;
    try {
        loaded.heldForWriting = heldForWriting_ && heldForWriting_(request_.path);
        rawfile::Plot plot = rawfile::Rawfile(request_.path).plot(request_.plot);
        total.store(plot.completePoints);
        std::vector<PlotVector> vectors;
        std::vector<std::size_t> chosen{0};
        const auto add = [&](std::size_t index, bool traced) {
            if (index > 0 && index < plot.variables.size() &&
                std::find(chosen.begin(), chosen.end(), index) == chosen.end()) {
                vectors.push_back(
                    {plot.variables[index].name, plot.variables[index].type, {}, {}, traced});
                chosen.push_back(index);
            }
        };
        for (const std::size_t index : request_.variables) {
            add(index, true);
        }
        if (request_.xVariable && !plot.complex) {
            add(*request_.xVariable, false);
        }
        auto data =
            std::make_unique<PlotData>(plot.variables.front().name, plot.variables.front().type,
                                       plot.complex, std::move(vectors));
        readPlotData(request_.path, plot, chosen, *data, readingThreads(), pointsRead, stop);
        loaded.data = std::move(data);
        loaded.chosen = std::move(chosen);
        loaded.plot = std::move(plot);
    } catch (const std::exception& failure) {
        loaded.problem = failure.what();
    }
    return loaded;
}

void RawfileSource::take(Loaded loaded) {
    if (!loaded.data) {
        return;
    }
    data_ = std::move(loaded.data);
    chosen_ = std::move(loaded.chosen);
    plot_ = loaded.plot;
    follower_.emplace(request_.path, std::move(loaded.plot), heldForWriting_);
    following_ = data_->points() > 1 && rawfile::stillWritten(plot_, loaded.heldForWriting);
}

RawfileSource::AppendedReader RawfileSource::appendedReader() const {
    if (!follower_) {
        return {};
    }
    return [follower = *follower_, chosen = chosen_](const std::atomic<bool>* stop) mutable {
        Appended appended;
        try {
            // Only what was appended since the last look is read.
            const rawfile::RawfileFollower::Look look = follower.look(
                [&chosen](const rawfile::Plot&) { return chosen; },
                [&](const rawfile::Plot& plot, const double* values, std::size_t points) {
                    const std::size_t width = chosen.size() * plot.valueWidth();
                    appended.rows.insert(appended.rows.end(), values, values + points * width);
                },
                stop);
            appended.stillWritten = look.stillWritten;
            appended.plot = *follower.plot();
            appended.follower = std::move(follower);
        } catch (const std::exception& failure) {
            appended.problem = failure.what();
        }
        return appended;
    };
}

std::size_t RawfileSource::take(Appended appended) {
    if (!appended.problem.empty() || !data_) {
        following_ = false;
        return 0;
    }
    follower_ = std::move(appended.follower);
    plot_ = std::move(appended.plot);
    following_ = appended.stillWritten;
    const std::size_t width = chosen_.size() * (data_->complex() ? 2 : 1);
    const std::size_t points = appended.rows.size() / width;
    if (points > 0) {
        data_->append(appended.rows.data(), points);
    }
    return points;
}

std::optional<std::size_t> RawfileSource::vectorOf(std::size_t variable) const {
    const auto at = std::find(chosen_.begin(), chosen_.end(), variable);
    if (at == chosen_.end() || at == chosen_.begin()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(at - chosen_.begin()) - 1;
}

}  // namespace korvane::plotview
