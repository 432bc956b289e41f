#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

namespace korvane::plotview {

// One trace of a view by what it shows: a vector's (or an expression's) name and its form.
struct SavedTrace {
    std::string name;
    Shown shown = Shown::Value;
};

struct SavedPane {
    double weight = 1;
    std::vector<SavedTrace> traces;
};

// What a user made of a plot window, kept by names so that it applies to another read or run
// of the plot: the vectors drawn, the expressions, the panes with their traces, the traces
// hidden, the vector on x, the x range (none: all of it) and the cursors.
struct SavedView {
    std::vector<std::string> vectors;
    // Read for the expressions only.
    std::vector<std::string> helpers;
    std::vector<std::string> expressions;
    std::vector<SavedPane> panes;
    std::vector<SavedTrace> hidden;
    std::optional<std::string> xName;
    std::optional<std::pair<double, double>> range;
    std::optional<double> cursorA;
    std::optional<double> cursorB;
};

// The view of a window: `expressions` are the texts of its computed vectors.
SavedView viewOf(const PlotData& data, const PlotView& view,
                 const std::vector<std::string>& expressions);

// The view as text, a line per item, fields separated by tabs, numbers in their shortest exact
// form; and read back: none for a text that is no view.
std::string viewText(const SavedView& view);
std::optional<SavedView> readViewText(std::string_view text);

// Applies the panes, hidden traces, x range and cursors to a view of `data` (whose vectors and
// expressions the caller read and added, and whose x vector it set). The names of what the view
// has that `data` lacks.
std::vector<std::string> applyView(const SavedView& saved, const PlotData& data, PlotView& view);

// The file a rawfile's view is kept in, in `folder`: a name made from the rawfile's absolute
// path and plot.
std::string viewFileName(const std::string& rawfile, std::size_t plot);

}  // namespace korvane::plotview
