#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotview/expression.h"
#include "plotview/plot_data.h"
#include "plotview/plot_view.h"
#include "plotview/rawfile_source.h"
#include "plotview/saved_view.h"
#include "rawfile/rawfile_reader.h"

namespace korvane::plotview {

// What a view is made of before its plot is read. An empty field takes the saved view's:
// no vectors are every vector of the plot, no x the scale.
struct ViewRecipe {
    std::vector<std::string> vectors;
    std::optional<std::string> x;
    std::vector<std::string> expressions;
    std::optional<SavedView> saved;
};

// Why a recipe does not serve a plot; the message names the plot, not its file.
struct RecipeError {
    enum class Kind {
        NoSuchVector,  // a name given (not one of the saved view's) that the plot lacks
        CannotServe,   // the plot cannot show what is asked
    };
    Kind kind = Kind::CannotServe;
    std::string message;
};

// The names of a plot's vectors, the scale's first, as its header spells them.
std::vector<std::string> plotNames(const rawfile::Plot& plot);

// What an expression reads that is in the plot but not read yet; or the first name it reads
// that the plot lacks. `readNames` are the vectors read, `inPlot` every vector of the plot.
struct HelperReads {
    std::vector<std::string> toRead;  // as the plot spells them
    std::optional<ExpressionName> unknown;
};
HelperReads helperReads(const Expression& expression, const std::vector<std::string>& readNames,
                        const std::vector<std::string>& inPlot);

// The read a recipe asks of a plot, worked out from its header.
struct RecipeRead {
    std::vector<std::size_t> variables;  // the vectors drawn, by index in the plot
    std::optional<std::size_t> xVariable;
    std::optional<std::string> xName;          // as the plot spells it
    std::vector<std::string> helperNames;      // read for the expressions only
    std::vector<Expression> expressions;       // those the plot has every vector for
    std::vector<std::string> expressionTexts;  // as given, a text for each
    // What the saved view names that the plot lacks: left out, to be said.
    std::vector<std::string> leftOut;

    // The read of plot `plot` of the file at `path`.
    SourceRequest request(const std::string& path, std::size_t plot) const;
    // How many vectors the read holds beside the scale.
    std::size_t vectorsRead() const;
    // The x vector or expressions, which a plot too large to hold cannot be drawn with.
    bool needsMemory() const { return xVariable || !expressions.empty(); }
};

// The read of `plot` (its header) for `recipe`; `plotName` ("plot 2") names it in messages.
std::variant<RecipeRead, RecipeError> readOfRecipe(const ViewRecipe& recipe,
                                                   const rawfile::Plot& plot,
                                                   const std::string& plotName);

// The view of `data` after the read, built as the window builds it: the vector on x, the
// expressions computed and drawn, the plots beside it (labelled `ownLabel` and `beside`;
// none without), then the saved view's panes, hidden traces, range and cursors. What the
// saved view has that `data` lacks is added to `read.leftOut`.
struct Beside {
    std::string ownLabel;
    std::vector<Overlay> overlays;
};
std::optional<RecipeError> buildView(RecipeRead& read, const ViewRecipe& recipe, PlotData& data,
                                     PlotView& view, std::optional<Beside> beside);

}  // namespace korvane::plotview
