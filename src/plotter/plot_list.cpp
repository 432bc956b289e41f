/*
 * Keeps the plots a walk through the plot file hands on, which of them is chosen, and the texts a
 * chooser shows for them. found() fills plots_, groups() works out afresh from it which plots
 * belong together, and choose() or chooseGroup() then sets the choice. chosen_ and together_
 * change as a pair: together_ is either empty or a whole group whose first plot is chosen_.
 * Positions count from 0 in the code and from 1 in the texts.
 */
#include "plotter/plot_list.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "plotter/header_scanner.h"

namespace korvane::plotter {
namespace {

std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Integer division cuts off rather than rounds, so 118,999 gives "118 k" and 999,999 gives "999
// k", not "1 M".
std::string shortCount(std::uint64_t count) {
    if (count < 10'000) {
        return std::to_string(count);
    }
    if (count < 1'000'000) {
        return std::to_string(count / 1000) + " k";
    }
    // Counts tenths of a million: 2,567,890 gives 25, shown as "2.5 M".
    const std::uint64_t tenths = count / 100'000;
    std::string text = std::to_string(tenths / 10);
    // 1000 tenths are 100 M, from where the decimal is dropped; a zero decimal is dropped too, so
    // 3,000,000 reads "3 M".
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
    together_.clear();
    complete_ = false;
    problem_.clear();
}

void PlotList::setFirstListing(PlotListing listing) {
    first_ = std::move(listing);
    haveFirst_ = true;
}

// The plot's index is its place in plots_. A new plot is appended without a look at its index, so
// a walk must hand plots on in file order without gaps. For a known plot the two point counts
// alone decide whether it is replaced.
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
    return !plots_.empty() && plots_.back().countNotFinal();
}

bool PlotList::choose(std::size_t index) {
    // Choosing the plot already chosen still counts as a change while a group is shown: with plots
    // 0, 1 and 2 together, choose(0) leaves plot 0 alone.
    if (index >= plots_.size() || (index == chosen_ && together_.empty())) {
        return false;
    }
    chosen_ = index;
    together_.clear();
    return true;
}

namespace {

// What makes plots one kind: their scale and vector names, and their plot name without its
// numbers, signs and points ("Step 2 of 3 ... value = -10").
std::string kindOf(const rawfile::Plot& plot) {
    std::string kind;
    // "Step 2 of 3" and "Step 3 of 3" both become "stepof". The cast matters because isalpha and
    // tolower are undefined for negative char values, which bytes above 127 may be.
    for (const char c : plot.plotName) {
        if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            kind += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // The line breaks keep neighbouring names apart, so that vectors "a", "bc" do not match "ab",
    // "c".
    kind += '\n';
    for (const rawfile::Variable& variable : plot.variables) {
        kind += variable.name + '\n';
    }
    return kind + (plot.complex ? "complex" : "real");
}

}  // namespace

// kinds[n] describes found[n], so both grow together, and single plots are removed only after the
// loop, when the positions are no longer needed. Kinds A, B, A give {0, 2} and {1}, of which {0,
// 2} stays.
std::vector<std::vector<std::size_t>> PlotList::groups() const {
    std::vector<std::vector<std::size_t>> found;
    std::vector<std::string> kinds;
    for (std::size_t index = 0; index < plots_.size(); ++index) {
        const std::string kind = kindOf(plots_[index]);
        const auto at = std::find(kinds.begin(), kinds.end(), kind);
        if (at == kinds.end()) {
            kinds.push_back(kind);
            found.push_back({index});
        } else {
            found[static_cast<std::size_t>(at - kinds.begin())].push_back(index);
        }
    }
    std::erase_if(found, [](const auto& group) { return group.size() < 2; });
    return found;
}

// The group must not be empty, as its first and last plots are read unchecked. {0, 1, 2, 3} reads
// "plots 1–4", {0, 2} reads "plots 1, 3".
std::string PlotList::groupEntryText(const std::vector<std::size_t>& group) const {
    const rawfile::Plot& first = plots_.at(group.front());
    // Consecutive plots read as a range, others as a list.
    bool consecutive = true;
    for (std::size_t n = 1; n < group.size(); ++n) {
        consecutive = consecutive && group[n] == group[n - 1] + 1;
    }
    std::string which;
    if (consecutive) {
        which = std::to_string(group.front() + 1) + "\u2013" + std::to_string(group.back() + 1);
    } else {
        for (const std::size_t index : group) {
            which += (which.empty() ? "" : ", ") + std::to_string(index + 1);
        }
    }
    return "plots " + which + " together: " + first.plotName + " (" +
           counted(first.variables.size(), "variable", "variables") + ")";
}

bool PlotList::chooseGroup(std::size_t index) {
    const auto all = groups();
    // together_ is a copy, so a group that has gained a plot since it was chosen differs from it
    // and can be chosen again to take the new plot in.
    if (index >= all.size() || (together_ == all[index] && chosen_ == all[index].front())) {
        return false;
    }
    chosen_ = all[index].front();
    together_ = all[index];
    return true;
}

std::string PlotList::entryText(std::size_t index) const {
    const rawfile::Plot& plot = plots_.at(index);
    std::string points;
    // A plot still being written shows a shortened count, a finished one the exact count; with no
    // complete point yet it reads "0 points".
    if (plot.countNotFinal() && plot.completePoints > 0) {
        points = shortCount(plot.completePoints) +
                 (plot.completePoints == 1 ? " point so far" : " points so far");
    } else {
        points = counted(plot.completePoints, "point", "points");
    }
    return std::to_string(index + 1) + ": " + plot.plotName + " (" +
           counted(plot.variables.size(), "variable", "variables") + ", " + points + ")";
}

PlotListing PlotList::listing(std::size_t index) const {
    // Answers for plot 1 even before a walk has found it, when plots_.at(0) would throw.
    if (index == 0 && haveFirst_) {
        return first_;
    }
    const rawfile::Plot& plot = plots_.at(index);
    return {listedNames(plot), static_cast<int>(plot.variables.size())};
}

}  // namespace korvane::plotter
