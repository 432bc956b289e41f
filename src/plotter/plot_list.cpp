#include "plotter/plot_list.h"

#include <utility>

#include "plotter/header_scanner.h"
#include "rawfile/growing_rawfile.h"

namespace korvane::plotter {
namespace {

std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string shortCount(std::uint64_t count) {
    if (count < 10'000) {
        return std::to_string(count);
    }
    if (count < 1'000'000) {
        return std::to_string(count / 1000) + " k";
    }
    const std::uint64_t tenths = count / 100'000;
    std::string text = std::to_string(tenths / 10);
    if (tenths < 1000 && tenths % 10 != 0) {
        text += "." + std::to_string(tenths % 10);
    }
    return text + " M";
}

std::vector<std::string> listedNames(const rawfile::Plot& plot) {
    std::vector<std::string> names;
    for (const rawfile::Variable& variable : plot.variables) {
        if (names.size() == static_cast<std::size_t>(kMaxVariables)) {
            break;
        }
        names.push_back(variable.name);
    }
    return names;
}

void PlotList::clear() {
    plots_.clear();
    first_ = {};
    haveFirst_ = false;
    chosen_ = 0;
    complete_ = false;
    problem_.clear();
}

void PlotList::setFirstListing(PlotListing listing) {
    first_ = std::move(listing);
    haveFirst_ = true;
}

PlotList::Change PlotList::found(const rawfile::Plot& plot) {
    if (plot.index < plots_.size()) {
        rawfile::Plot& known = plots_[plot.index];
        if (known.completePoints == plot.completePoints &&
            known.declaredPoints == plot.declaredPoints) {
            return Change::None;
        }
        known = plot;
        return Change::Updated;
    }
    plots_.push_back(plot);
    return Change::Added;
}

void PlotList::walkEnded(std::string problem) {
    complete_ = true;
    problem_ = std::move(problem);
}

void PlotList::walkStarted() {
    complete_ = false;
}

bool PlotList::growing() const {
    return !plots_.empty() && rawfile::countNotFinal(plots_.back());
}

bool PlotList::choose(std::size_t index) {
    if (index >= plots_.size() || index == chosen_) {
        return false;
    }
    chosen_ = index;
    return true;
}

std::string PlotList::entryText(std::size_t index) const {
    const rawfile::Plot& plot = plots_.at(index);
    std::string points;
    if (plot.declaredPoints == 0 && plot.completePoints > 0) {
        points = shortCount(plot.completePoints) +
                 (plot.completePoints == 1 ? " point so far" : " points so far");
    } else {
        points = counted(plot.completePoints, "point", "points");
    }
    return std::to_string(index + 1) + ": " + plot.plotName + " (" +
           counted(plot.variables.size(), "variable", "variables") + ", " + points + ")";
}

PlotListing PlotList::listing(std::size_t index) const {
    if (index == 0 && haveFirst_) {
        return first_;
    }
    const rawfile::Plot& plot = plots_.at(index);
    return {listedNames(plot), static_cast<int>(plot.variables.size())};
}

}  // namespace korvane::plotter
