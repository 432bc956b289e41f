/*
 * Turns a recipe into a view in two stages, one before and one after the plot's data is read.
 * readOfRecipe needs only the plot's header and settles which vectors to read; RecipeRead::request
 * puts that into a form for the reader, and buildView then applies the same RecipeRead to the
 * loaded data. In the first stage a name the recipe itself gives must exist, or the result is an
 * error, while one from the saved view is collected in `leftOut`, to which the second stage adds.
 */
#include "plotview/view_recipe.h"

#include <algorithm>
#include <utility>

#include "plotview/computed_traces.h"

namespace korvane::plotview {

std::vector<std::string> plotNames(const rawfile::Plot& plot) {
    std::vector<std::string> names;
    names.reserve(plot.variables.size());
    for (const rawfile::Variable& variable : plot.variables) {
        names.push_back(variable.name);
    }
    return names;
}

// Names already read need nothing; the others are looked up in the whole plot. The first one not
// found there empties `toRead`, so a caller gets either the full list or the culprit, not a part
// of both.
HelperReads helperReads(const Expression& expression, const std::vector<std::string>& readNames,
                        const std::vector<std::string>& inPlot) {
    HelperReads reads;
    for (const ExpressionName& name : expression.names()) {
        if (resolveVectorName(name.name, readNames)) {
            continue;
        }
        const auto index = resolveVectorName(name.name, inPlot);
        if (!index) {
            reads.unknown = name;
            reads.toRead.clear();
            return reads;
        }
        // Duplicates are compared in the plot's own spelling, so two names that resolve to one
        // vector add it once.
        const std::string& spelled = inPlot[*index];
        if (std::find(reads.toRead.begin(), reads.toRead.end(), spelled) == reads.toRead.end()) {
            reads.toRead.push_back(spelled);
        }
    }
    return reads;
}

SourceRequest RecipeRead::request(const std::string& path, std::size_t plot) const {
    return SourceRequest{path, plot, variables, xVariable, {}, std::nullopt, helperNames};
}

std::size_t RecipeRead::vectorsRead() const {
    // Three drawn vectors, one on x and two helpers make 6.
    return variables.size() + (xVariable ? 1 : 0) + helperNames.size();
}

std::variant<RecipeRead, RecipeError> readOfRecipe(const ViewRecipe& recipe,
                                                   const rawfile::Plot& plot,
                                                   const std::string& plotName) {
    RecipeRead read;
    const std::optional<SavedView>& saved = recipe.saved;
    // An index at or past the end means the plot has no such vector.
    const auto inPlot = [&plot](const std::string& name) {
        const std::size_t index = plot.find(name);
        return index < plot.variables.size() ? std::optional(index) : std::nullopt;
    };
    const auto noVector = [&plotName](const std::string& what) {
        return RecipeError{RecipeError::Kind::NoSuchVector, what + " in " + plotName};
    };

    // The scale is always read: it is the first column and on the axis.
    const bool vectorsOfView = recipe.vectors.empty() && saved && !saved->vectors.empty();
    // The saved view's vectors stand in only when the recipe names none. The flag also decides
    // below whether a missing name is an error or merely left out.
    const std::vector<std::string>& vectorNames = vectorsOfView ? saved->vectors : recipe.vectors;
    if (vectorNames.empty()) {
        // Starts at 1 because index 0 is the scale, which is read without being asked for.
        for (std::size_t v = 1; v < plot.variables.size(); ++v) {
            read.variables.push_back(v);
        }
    }
    for (const std::string& name : vectorNames) {
        const std::optional<std::size_t> index = inPlot(name);
        if (!index) {
            if (!vectorsOfView) {
                return noVector("no vector " + name);
            }
            // When every saved name is missing, `variables` stays empty; the fallback to all
            // vectors applies only when no names were given at all.
            read.leftOut.push_back(name);
        } else if (*index > 0) {
            read.variables.push_back(*index);
        }
    }

    std::optional<std::string> xName = recipe.x;
    // On a complex plot a saved x is passed over without a word, whereas an x given by the recipe
    // goes on to the error below.
    if (!xName && saved && saved->xName && !plot.complex) {
        if (inPlot(*saved->xName)) {
            xName = saved->xName;
        } else {
            read.leftOut.push_back(*saved->xName);
        }
    }
    if (xName) {
        const std::optional<std::size_t> index = inPlot(*xName);
        if (!index) {
            return noVector("no vector " + *xName);
        }
        // Index 0 is the scale, already on the axis, so naming it leaves `xVariable` unset.
        if (*index > 0) {
            if (plot.complex) {
                return RecipeError{RecipeError::Kind::CannotServe,
                                   plotName + " is complex: only its scale " +
                                       plot.variables.front().name + " can be on the x axis"};
            }
            read.xVariable = index;
            read.xName = plot.variables[*index].name;
        }
    }

    // What the expressions read and is not read yet, as the window fetches it.
    const std::vector<std::string> names = plotNames(plot);
    // Relies on the plot having at least one variable, the scale.
    std::vector<std::string> readNames{names.front()};
    for (const std::size_t v : read.variables) {
        readNames.push_back(names[v]);
    }
    if (read.xName) {
        readNames.push_back(*read.xName);
    }
    const bool expressionsOfView = recipe.expressions.empty() && saved;
    for (const std::string& text : expressionsOfView ? saved->expressions : recipe.expressions) {
        auto parsed = Expression::parse(text);
        if (const auto* error = std::get_if<ExpressionError>(&parsed)) {
            if (!expressionsOfView) {
                return RecipeError{RecipeError::Kind::CannotServe, text + ": " + error->message};
            }
            read.leftOut.push_back(text);
            continue;
        }
        Expression expression = std::get<Expression>(std::move(parsed));
        const HelperReads helpers = helperReads(expression, readNames, names);
        if (helpers.unknown) {
            if (!expressionsOfView) {
                return noVector(text + ": no vector " + helpers.unknown->name);
            }
            read.leftOut.push_back(text);
            continue;
        }
        // A helper counts as read from here on, so a later expression using it does not ask for it
        // again: if the first reads b and the second b and c, the helpers are b, c.
        for (const std::string& name : helpers.toRead) {
            read.helperNames.push_back(name);
            readNames.push_back(name);
        }
        // Both lists grow together, so one index serves both; buildView uses it to quote the text
        // in its messages.
        read.expressions.push_back(std::move(expression));
        read.expressionTexts.push_back(text);
    }
    return read;
}

std::optional<RecipeError> buildView(RecipeRead& read, const ViewRecipe& recipe, PlotData& data,
                                     PlotView& view, std::optional<Beside> beside) {
    if (read.xName) {
        view.setXVector(data.vectorNamed(*read.xName));
    }
    for (std::size_t e = 0; e < read.expressions.size(); ++e) {
        if (data.vectorNamed(read.expressions[e].text())) {
            continue;  // a vector of that name is drawn already
        }
        // An error returns at once, with the x vector and the earlier expressions already applied
        // to `data` and `view`.
        const auto added = addExpressionVector(data, read.expressions[e]);
        if (const auto* error = std::get_if<ExpressionError>(&added)) {
            return RecipeError{RecipeError::Kind::CannotServe,
                               read.expressionTexts[e] + ": " + error->message};
        }
        view.layout().addVector(data, std::get<std::size_t>(added));
    }
    if (beside) {
        view.setOwnLabel(std::move(beside->ownLabel));
        view.setOverlays(std::move(beside->overlays));
    }
    // Comes last so that the computed vectors and the overlays are in place when the saved view is
    // applied.
    if (recipe.saved) {
        for (std::string& name : applyView(*recipe.saved, data, view)) {
            read.leftOut.push_back(std::move(name));
        }
    }
    return std::nullopt;
}

}  // namespace korvane::plotview
