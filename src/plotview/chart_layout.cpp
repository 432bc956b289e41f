/*
 * Decides which traces a chart has and in which pane each is drawn. Traces live in one list and
 * panes hold indices into it, so a removed trace is only flagged and taken out of its pane;
 * erasing it from the list would shift the indices of those after it. There is at least one pane
 * even when nothing is drawn, and only a sole pane may stay empty. Pane indices are less lasting:
 * dropping an emptied pane moves those below it up.
 */
#include "plotview/chart_layout.h"

#include <algorithm>
#include <array>

#include "plotview/axis_ticks.h"

namespace korvane::plotview {

namespace {

// The default panes, top to bottom: of a real plot volts, amperes, the noise densities of
// each (a noise analysis' output and input may be one of each), then everything else; of a
// complex one dB, degrees, then everything else.
constexpr std::size_t kDefaultGroups = 5;
std::size_t defaultGroup(const std::string& unit, bool complex) {
    constexpr std::size_t kOthers = kDefaultGroups - 1;
    if (complex) {
        if (unit == kDecibel) {
            return 0;
        }
        return unit == kDegree ? 1 : kOthers;
    }
    // A unit's position here is its group number, and so its pane's place from the top; a unit not
    // found goes to the last group.
    static const std::array<std::string, 4> kOwnPanes{"V", "A", unitOfType("voltage-density"),
                                                      unitOfType("current-density")};
    const auto own = std::find(kOwnPanes.begin(), kOwnPanes.end(), unit);
    return own == kOwnPanes.end() ? kOthers : static_cast<std::size_t>(own - kOwnPanes.begin());
}

}  // namespace

// Collects trace indices by group first and then makes panes only of the groups in use, so a plot
// of nothing but currents starts with the ampere pane on top.
ChartLayout::ChartLayout(const PlotData& data) {
    std::array<std::vector<std::size_t>, kDefaultGroups> groups;
    std::size_t palette = 0;
    for (std::size_t v = 0; v < data.vectors().size(); ++v) {
        const PlotVector& vector = data.vectors()[v];
        if (!vector.traced) {
            continue;
        }
        for (const Shown shown : data.shownForms(v)) {
            const std::string unit = unitShown(shown, vector);
            // The size before the push is the index the new trace is about to get.
            groups[defaultGroup(unit, data.complex())].push_back(traces_.size());
            traces_.push_back({v, shown, vector.name, unit, palette, false, false});
        }
        // Counted per traced vector, not per trace: the forms of one vector share a palette
        // number.
        ++palette;
    }
    for (auto& group : groups) {
        if (!group.empty()) {
            panes_.push_back({std::move(group), std::nullopt, 1});
        }
    }
    if (panes_.empty()) {
        panes_.emplace_back();  // axes to show, with nothing in them yet
    }
}

// Takes a palette number above the highest in the list. Removed traces count too: with 0, 1 and a
// removed 2, the new vector gets 3. Its forms are placed one by one, each in the first pane that
// suits it.
void ChartLayout::addVector(const PlotData& data, std::size_t vector) {
    std::size_t palette = 0;
    for (const Trace& trace : traces_) {
        palette = std::max(palette, trace.palette + 1);
    }
    const PlotVector& added = data.vectors()[vector];
    for (const Shown shown : data.shownForms(vector)) {
        const std::string unit = unitShown(shown, added);
        const std::size_t trace = traces_.size();
        traces_.push_back({vector, shown, added.name, unit, palette, false, false});
        std::size_t pane = 0;
        // Stops at an empty pane or one wholly of the same unit. A trace without a unit matches no
        // filled pane, because paneUnit also answers with an empty string for mixed units; it gets
        // a pane of its own.
        while (pane < panes_.size() &&
               !(panes_[pane].traces.empty() || (!unit.empty() && paneUnit(pane) == unit))) {
            ++pane;
        }
        if (pane == panes_.size()) {
            panes_.push_back({{}, std::nullopt, 1});
        }
        panes_[pane].traces.push_back(trace);
    }
}

// Carries the layout over to newly read data: `names` are the old vector names by old index, and
// each trace is pointed at the vector of the same name in `now`. A trace whose name is gone is
// flagged as removed and leaves its pane.
void ChartLayout::matchVectors(const std::vector<std::string>& names, const PlotData& now) {
    for (Trace& trace : traces_) {
        const auto found =
            trace.vector < names.size() ? now.vectorNamed(names[trace.vector]) : std::nullopt;
        if (found) {
            trace.vector = *found;
        } else if (!trace.removed) {
            trace.vector = 0;
            trace.removed = true;
            for (Pane& pane : panes_) {
                std::erase(pane.traces, static_cast<std::size_t>(&trace - traces_.data()));
            }
        }
    }
    // Waits until the loop is through, so that panes are judged by what remains after all traces
    // have been matched.
    dropEmptyPanes();
}

std::vector<std::size_t> ChartLayout::shownTraces(std::size_t pane) const {
    std::vector<std::size_t> shown;
    for (const std::size_t trace : panes_[pane].traces) {
        if (!traces_[trace].hidden) {
            shown.push_back(trace);
        }
    }
    return shown;
}

// Answers the number of panes when no pane holds the trace, as for a removed one; callers test for
// that value before indexing.
std::size_t ChartLayout::paneOf(std::size_t trace) const {
    for (std::size_t pane = 0; pane < panes_.size(); ++pane) {
        const auto& in = panes_[pane].traces;
        if (std::find(in.begin(), in.end(), trace) != in.end()) {
            return pane;
        }
    }
    return panes_.size();
}

// The unit shared by the pane's traces, hidden ones included. Empty means no traces, mixed units
// or traces without a unit, so callers that must tell these apart look at the traces themselves.
std::string ChartLayout::paneUnit(std::size_t pane) const {
    const auto& in = panes_[pane].traces;
    if (in.empty()) {
        return {};
    }
    const std::string& unit = traces_[in.front()].unit;
    for (const std::size_t trace : in) {
        if (traces_[trace].unit != unit) {
            return {};
        }
    }
    return unit;
}

std::string ChartLayout::paneTitle(std::size_t pane) const {
    std::string unit = paneUnit(pane);
    if (!unit.empty()) {
        return unit;
    }
    std::vector<std::string> units;
    for (const std::size_t trace : panes_[pane].traces) {
        const std::string& own = traces_[trace].unit;
        if (std::find(units.begin(), units.end(), own) == units.end()) {
            units.push_back(own);
        }
    }
    // Reached for mixed or missing units: volts, amperes and a unitless trace give "V, A, no
    // unit".
    std::string title;
    for (const std::string& own : units) {
        title += (title.empty() ? "" : ", ") + (own.empty() ? std::string("no unit") : own);
    }
    return title.empty() ? "no unit" : title;
}

std::string ChartLayout::label(std::size_t trace) const {
    const Trace& t = traces_[trace];
    const std::size_t pane = paneOf(trace);
    // The unit is added to the name only where the pane as a whole does not settle it.
    if (pane < panes_.size() && paneUnit(pane).empty() && !t.unit.empty()) {
        return t.name + " [" + t.unit + "]";
    }
    return t.name;
}

std::vector<std::size_t> ChartLayout::legendOrder() const {
    std::vector<std::size_t> order;
    for (const Pane& pane : panes_) {
        order.insert(order.end(), pane.traces.begin(), pane.traces.end());
    }
    return order;
}

std::optional<std::size_t> ChartLayout::nextTrace(std::optional<std::size_t> from,
                                                  int direction) const {
    const std::vector<std::size_t> order = legendOrder();
    if (order.empty()) {
        return std::nullopt;
    }
    const auto at = from ? std::find(order.begin(), order.end(), *from) : order.end();
    // With no starting trace, or one no longer in a pane, stepping forward begins at the first and
    // backward at the last.
    if (at == order.end()) {
        return direction > 0 ? order.front() : order.back();
    }
    const auto index = static_cast<std::ptrdiff_t>(at - order.begin());
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t step = direction > 0 ? 1 : -1;
    // Adding `count` keeps the left side of % from going negative: of three traces, stepping back
    // from index 0 gives (0 - 1 + 3) % 3 = 2, and forward from 2 gives 0.
    return order[static_cast<std::size_t>((index + step + count) % count)];
}

void ChartLayout::moveTraceBy(std::size_t trace, int direction) {
    const std::size_t pane = paneOf(trace);
    if (pane >= panes_.size() || direction == 0 || (direction < 0 && pane == 0)) {
        return;
    }
    // A trace alone in the last pane would only swap it for a new pane, losing the pane's weight
    // and y range.
    if (direction > 0 && pane + 1 == panes_.size() && panes_[pane].traces.size() == 1) {
        return;
    }
    moveTrace(trace, direction < 0 ? pane - 1 : pane + 1);
}

// `pane` may equal the number of panes, which opens a new one at the bottom. An unknown or removed
// trace, or one already there, changes nothing.
void ChartLayout::moveTrace(std::size_t trace, std::size_t pane) {
    const std::size_t from = paneOf(trace);
    if (trace >= traces_.size() || from == pane || pane > panes_.size() || traces_[trace].removed) {
        return;
    }
    if (pane == panes_.size()) {
        panes_.emplace_back();
    }
    // Taken after the new pane is added, since growing the vector may move the panes and leave an
    // earlier reference dangling.
    auto& old = panes_[from].traces;
    old.erase(std::find(old.begin(), old.end(), trace));
    panes_[pane].traces.push_back(trace);
    // The traces that stay, and the one that came, fit their axes again.
    panes_[from].yRange.reset();
    panes_[pane].yRange.reset();
    // Comes last because it can shift the indices `from` and `pane`.
    dropEmptyPanes();
}

void ChartLayout::setHidden(std::size_t trace, bool hidden) {
    if (trace < traces_.size()) {
        traces_[trace].hidden = hidden;
    }
}

void ChartLayout::removeTrace(std::size_t trace) {
    const std::size_t from = paneOf(trace);
    // Also catches a trace removed before, so a second call does nothing.
    if (from == panes_.size()) {
        return;
    }
    auto& in = panes_[from].traces;
    in.erase(std::find(in.begin(), in.end(), trace));
    traces_[trace].removed = true;
    dropEmptyPanes();
}

void ChartLayout::clearYRanges() {
    for (Pane& pane : panes_) {
        pane.yRange.reset();
    }
}

void ChartLayout::moveEdge(std::size_t above, double share) {
    if (above + 1 >= panes_.size()) {
        return;
    }
    Pane& upper = panes_[above];
    Pane& lower = panes_[above + 1];
    const double sum = upper.weight + lower.weight;
    // Each of the two panes keeps at least a tenth of their joint weight, and the sum stays the
    // same, so other panes are unaffected. Weights 1 and 1 with a share of 0.1 become 1.2 and 0.8;
    // a share of 0.7 stops at 1.8 and 0.2.
    const double least = sum / 10;
    upper.weight = std::clamp(upper.weight + share * sum, least, sum - least);
    lower.weight = sum - upper.weight;
}

void ChartLayout::dropEmptyPanes() {
    std::erase_if(panes_, [](const Pane& pane) { return pane.traces.empty(); });
    // Restores the one pane that other code relies on, with default weight and no fixed y range.
    if (panes_.empty()) {
        panes_.emplace_back();
    }
}

}  // namespace korvane::plotview
