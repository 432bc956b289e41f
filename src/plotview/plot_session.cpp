/*
 * Turns a finished read of a plot into what the window does next, and keeps the extra plots drawn
 * beside the main one. Free functions word the status line, choose the hand-over after a read and
 * build the request for the next run. PlotSession plans a typed expression, computes it into the
 * data, and recomputes the kept ones whenever new data arrives. Earlier runs live in one list,
 * compared files and plots drawn together in another; both draw ids from one counter, and
 * overlays() and idAt() must walk them in the same order.
 */
#include "plotview/plot_session.h"

#include <algorithm>
#include <utility>

#include "plotview/computed_traces.h"
#include "plotview/view_recipe.h"
#include "shared/engineering_text.h"

namespace korvane::plotview {

// The source must hold data, as it is dereferenced unchecked. With 3 traced vectors and a single
// point the text begins "4 values, 1 point", since the scale is counted in.
std::string readStatusText(const RawfileSource& source, bool followed) {
    const PlotData& data = *source.data();
    const std::size_t points = data.points();
    std::size_t traced = 0;
    for (const auto& vector : data.vectors()) {
        traced += vector.traced ? 1 : 0;
    }
    // The table of one point lists the scale too; the chart draws it as the x axis.
    const std::size_t listed = traced + (points == 1 ? 1 : 0);
    std::string text = std::to_string(listed) +
                       (points == 1 ? (listed == 1 ? " value, " : " values, ")
                                    : (listed == 1 ? " vector, " : " vectors, ")) +
                       groupedCount(points) + (points == 1 ? " point" : " points");
    if (data.steps() > 1) {
        text += " in " + std::to_string(data.steps()) + " steps";
    }
    if (!data.inMemory()) {
        text += ", read from the file as needed";
    }
    const rawfile::Plot& plot = source.plot();
    // The first match wins: a run still followed gets "so far" even if its count is not final, and
    // "the run has ended" appears only when neither early-ending case applies.
    if (source.following()) {
        text += " so far";
    } else if (plot.countNotFinal() && plot.completePoints > 0) {
        text += "; the file holds " + groupedCount(plot.completePoints) +
                " points; the run ended early";
    } else if (plot.cutShort()) {
        text += "; the file " + plot.pointsText();
    } else if (followed) {
        text += "; the run has ended";
    }
    return text;
}

HandOver handOver(ReadReason reason, const RawfileSource::Loaded& loaded, bool drawsTogether,
                  bool opensWithView) {
    HandOver plan;
    const bool newRun = reason == ReadReason::NewRun;
    // Without data no flag is set, so nothing on screen is replaced and no saved view is applied.
    if (!loaded.data) {
        // A new run caught between its truncation and its first points.
        plan.show = newRun ? HandOver::Show::LookAgainSoon : HandOver::Show::Problem;
        return plan;
    }
    const std::size_t points = loaded.data->points();
    // All three conditions matter: a new run of one point that is no longer held for writing falls
    // through and is shown as a table.
    if (newRun && points < 2 && loaded.heldForWriting) {
        // A run that has only begun: what is on screen stays until it has points to draw.
        plan.show = HandOver::Show::LookAgainSoon;
        return plan;
    }
    plan.show = points == 1   ? HandOver::Show::Table
                : points == 0 ? HandOver::Show::Nothing
                              : HandOver::Show::Chart;
    plan.previousRunBeside = newRun;
    // A read for the x axis sets none of these flags, so only the layout carries over.
    plan.keepZoomAndCursors = newRun || reason == ReadReason::ExpressionHelpers;
    plan.applySavedView = reason == ReadReason::First && opensWithView;
    plan.readTogether = drawsTogether && (reason == ReadReason::First || newRun);
    plan.planExpressionAgain = reason == ReadReason::ExpressionHelpers;
    return plan;
}

SourceRequest newRunRequest(const RawfileSource& source) {
    SourceRequest request = source.request();
    const PlotData& data = *source.data();
    request.names.clear();
    // Only the first readVectors() entries are asked for by name; entries beyond that bound are
    // left out even when traced.
    for (std::size_t v = 0; v < data.readVectors(); ++v) {
        if (data.vectors()[v].traced) {
            request.names.push_back(data.vectors()[v].name);
        }
    }
    // The index is turned into a name using the variables of the plot held now, because it may
    // point at another vector in the next run. Index 0 or one out of range leaves xName as the
    // request had it.
    if (request.xVariable && *request.xVariable > 0 &&
        *request.xVariable < source.plot().variables.size()) {
        request.xName = source.plot().variables[*request.xVariable].name;
    }
    return request;
}

ExpressionPlan PlotSession::planExpression(const std::string& text, const PlotData& data,
                                           const rawfile::Plot& plot) const {
    ExpressionPlan plan;
    auto parsed = Expression::parse(text);
    if (const auto* error = std::get_if<ExpressionError>(&parsed)) {
        plan.message = error->message;
        return plan;
    }
    Expression& expression = std::get<Expression>(parsed);
    // The lookup uses the parsed expression's own text, while the message repeats what was typed.
    if (data.vectorNamed(expression.text())) {
        plan.outcome = ExpressionPlan::Outcome::DrawnAlready;
        plan.message = text + " is drawn already";
        return plan;
    }
    // The vectors it reads that are in the plot but not read yet are read first.
    std::vector<std::string> readNames{data.scaleName()};
    for (const PlotVector& vector : data.vectors()) {
        readNames.push_back(vector.name);
    }
    HelperReads helpers = helperReads(expression, readNames, plotNames(plot));
    if (helpers.unknown) {
        plan.message = "unknown vector " + helpers.unknown->name + " at " +
                       std::to_string(helpers.unknown->position);
        return plan;
    }
    // After this outcome the caller reads the names and plans again; they then count among the
    // read vectors, so the second pass can reach Ready.
    if (!helpers.toRead.empty()) {
        plan.outcome = ExpressionPlan::Outcome::ReadFirst;
        plan.toRead = std::move(helpers.toRead);
        return plan;
    }
    plan.outcome = ExpressionPlan::Outcome::Ready;
    plan.expression = std::move(expression);
    return plan;
}

std::variant<std::size_t, ExpressionError> PlotSession::addExpression(
    PlotData& data, const Expression& expression) {
    auto added = addExpressionVector(data, expression);
    // A text is kept only once it has computed, so one that failed here is not tried again on
    // later data.
    if (std::holds_alternative<std::size_t>(added)) {
        expressions_.push_back(expression.text());
    }
    return added;
}

// An expression that fails on this data stays in the list, so it gets another chance with the next
// run.
std::string PlotSession::addExpressionsTo(PlotData& data) const {
    std::string note;
    for (const std::string& text : expressions_) {
        auto parsed = Expression::parse(text);
        if (const auto* expression = std::get_if<Expression>(&parsed)) {
            const auto added = addExpressionVector(data, *expression);
            if (const auto* error = std::get_if<ExpressionError>(&added)) {
                note += "; " + text + " cannot be computed: " + error->message;
            }
        }
    }
    return note;
}

void PlotSession::keepAsEarlierRun(std::unique_ptr<PlotData> data, std::string readAt) {
    // Unpinned runs go even when the new data is null or too short to keep. With A pinned and B
    // not, keeping C leaves A and C.
    std::erase_if(runs_, [](const Beside& run) { return !run.pinned; });
    if (data && data->points() > 1) {
        runs_.push_back({nextId_++, Kind::EarlierRun, std::move(data), std::move(readAt), false});
    }
}

std::optional<PlotSession::BesideId> PlotSession::addComparedFile(std::unique_ptr<PlotData> data,
                                                                  std::string name) {
    if (!data || data->points() == 0) {
        return std::nullopt;
    }
    others_.push_back({nextId_, Kind::ComparedFile, std::move(data), std::move(name), false});
    return nextId_++;
}

void PlotSession::replacePlotsTogether(std::vector<std::unique_ptr<PlotData>> plots,
                                       std::vector<std::string> labels) {
    std::erase_if(others_, [](const Beside& other) { return other.kind == Kind::PlotTogether; });
    // Plots and labels pair by position, so a skipped plot does not shift the names: if the second
    // of three is null, the third still gets the third label.
    for (std::size_t n = 0; n < plots.size() && n < labels.size(); ++n) {
        if (plots[n] && plots[n]->points() > 0) {
            others_.push_back(
                {nextId_++, Kind::PlotTogether, std::move(plots[n]), std::move(labels[n]), false});
        }
    }
}

PlotSession::PinOutcome PlotSession::togglePin(BesideId id) {
    const auto run = std::find_if(runs_.begin(), runs_.end(),
                                  [id](const Beside& each) { return each.id == id; });
    if (run == runs_.end()) {
        return PinOutcome::NotARun;
    }
    if (run->pinned) {
        // The run stays in the list, still drawn, until the next keepAsEarlierRun() drops it.
        run->pinned = false;
        return PinOutcome::Unpinned;
    }
    const auto pinned =
        std::count_if(runs_.begin(), runs_.end(), [](const Beside& each) { return each.pinned; });
    // The count is taken before this run is pinned, so with 4 pinned a fifth is refused, while
    // unpinning is possible at any count.
    if (static_cast<std::size_t>(pinned) >= kMostPinned) {
        return PinOutcome::TooManyPinned;
    }
    run->pinned = true;
    return PinOutcome::Pinned;
}

bool PlotSession::remove(BesideId id) {
    const auto matches = [id](const Beside& each) { return each.id == id; };
    // Ids are unique across both lists, so at most one entry goes.
    return std::erase_if(runs_, matches) + std::erase_if(others_, matches) > 0;
}

std::optional<PlotSession::BesideId> PlotSession::idAt(std::size_t index) const {
    if (index < runs_.size()) {
        return runs_[index].id;
    }
    // The subtraction cannot wrap, as the index is at least runs_.size() here. With 2 runs, index
    // 3 becomes 1, the second entry of others_.
    index -= runs_.size();
    if (index < others_.size()) {
        return others_[index].id;
    }
    return std::nullopt;
}

// Looks only in others_, so it would give 0 for EarlierRun; earlierRuns() takes the size of runs_
// instead.
std::size_t PlotSession::count(Kind kind) const {
    return static_cast<std::size_t>(std::count_if(
        others_.begin(), others_.end(), [kind](const Beside& each) { return each.kind == kind; }));
}

// The overlays borrow the data, which the session still owns, so a list made earlier must not be
// used once an entry it names has been removed or replaced.
std::vector<Overlay> PlotSession::overlays() const {
    std::vector<Overlay> overlays;
    for (const Beside& run : runs_) {
        overlays.push_back({run.data.get(),
                            run.pinned ? "run of " + run.name : std::string("previous run"),
                            run.pinned, OverlayLook::Faded});
    }
    for (const Beside& other : others_) {
        overlays.push_back(
            {other.data.get(), other.name, false,
             other.kind == Kind::PlotTogether ? OverlayLook::Plain : OverlayLook::Dashed});
    }
    return overlays;
}

}  // namespace korvane::plotview
