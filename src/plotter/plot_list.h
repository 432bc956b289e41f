#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rawfile/plot.h"

namespace korvane::plotter {

// The variables one plot lists: the names (at most kMaxVariables) and the count its header
// declares.
struct PlotListing {
    std::vector<std::string> names;
    int declaredVariables = 1;
};

// The plots of the plot file as the walk finds them, which of them is listed, and whether the
// walk has seen them all. The chooser mirrors it as the boxes mirror the variable list.
class PlotList {
  public:
    // How a plot the walk hands on changed the list.
    enum class Change { None, Added, Updated };

    // Empty again, plot 1 chosen, for a new file.
    void clear();
    // Plot 1's variables as the header scan lists them; they stand for plot 1 whatever the
    // walk later finds, so that a file the scan reads lists the same names as before.
    void setFirstListing(PlotListing listing);

    // A plot found by a walk: a new one is added; one already listed (a walk again over a
    // file that is still being written) is updated where it grew.
    Change found(const rawfile::Plot& plot);
    // The walk is over: `problem` is empty when it reached the end of the file, otherwise
    // why the rest could not be read.
    void walkEnded(std::string problem);
    // A new walk over the same file (it grows): the plots found stay.
    void walkStarted();

    bool complete() const { return complete_; }
    const std::string& problem() const { return problem_; }
    // The file's last plot is still being written: its count is not final yet.
    bool growing() const;

    std::size_t size() const { return plots_.size(); }
    bool empty() const { return plots_.empty(); }
    const rawfile::Plot& plot(std::size_t index) const { return plots_.at(index); }
    const std::vector<rawfile::Plot>& plots() const { return plots_; }

    std::size_t chosen() const { return chosen_; }
    // Lists plot `index`; false when there is no such plot or it is listed already.
    bool choose(std::size_t index);

    // Plots of one kind, drawn together: the same scale and vector names, and plot names that
    // differ only by numbers (a sweep's runs, "Step 2 of 3"). Each group holds at least two
    // plots, the groups in the order of their first plot.
    std::vector<std::vector<std::size_t>> groups() const;
    // "plots 1–4 together: Transient Analysis (2 variables)"
    std::string groupEntryText(const std::vector<std::size_t>& group) const;
    // Lists group `index` of groups(): its first plot's variables, the rest drawn with them;
    // false when there is no such group or it is listed already.
    bool chooseGroup(std::size_t index);
    // The plots drawn together with the chosen one; empty when a single plot is chosen.
    const std::vector<std::size_t>& together() const { return together_; }

    // The chooser's entry: "2: AC Analysis (3 variables, 101 points)"; a plot still being
    // written says how far it has come ("118 k points so far").
    std::string entryText(std::size_t index) const;
    // The variables plot `index` lists.
    PlotListing listing(std::size_t index) const;

  private:
    std::vector<rawfile::Plot> plots_;
    PlotListing first_;
    bool haveFirst_ = false;
    std::size_t chosen_ = 0;
    std::vector<std::size_t> together_;
    bool complete_ = false;
    std::string problem_;
};

// A count as a list shows it: whole up to 9,999, then in thousands ("118 k") or millions
// ("2.5 M", whole from 100 M), rounded down so that it never claims more than there is.
std::string shortCount(std::uint64_t count);

// The names a plot lists: at most kMaxVariables, as the header scan lists them.
std::vector<std::string> listedNames(const rawfile::Plot& plot);

}  // namespace korvane::plotter
