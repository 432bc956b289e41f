#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotview/plot_data.h"

namespace korvane::plotview {

// One thing drawn: what a pane shows of one vector. Its curve is one series per step of the
// sweep; other sources (another plot, another file, an expression) become traces of their own.
struct Trace {
    std::size_t vector = 0;
    Shown shown = Shown::Value;
    std::string name;
    std::string unit;         // "V", "dB", "°"; empty when the vector's type has none
    std::size_t palette = 0;  // colour and dash, see traceStyle()
    bool hidden = false;
    bool removed = false;
};

// A strip of the chart with a y axis of its own, sharing the x axis with the others.
struct Pane {
    std::vector<std::size_t> traces;  // into ChartLayout::traces(), in legend order
    // Set once the user zoomed this axis; else the pane fits what is visible.
    std::optional<std::pair<double, double>> yRange;
    double weight = 1;  // its share of the chart's height
};

// The panes of a chart and the traces in them. By default each unit has a pane of its own
// (volts, amperes, and one for everything else), and a complex plot one for dB and one for
// degrees; the user moves, hides and removes traces from there.
class ChartLayout {
  public:
    ChartLayout() = default;
    // The default layout of every traced vector of `data`.
    explicit ChartLayout(const PlotData& data);

    const std::vector<Trace>& traces() const { return traces_; }
    const std::vector<Pane>& panes() const { return panes_; }
    std::vector<Pane>& panes() { return panes_; }
    // The traces of a vector added to the plot after the layout was made (a computed one):
    // each into the pane of its unit, else into a new pane below the others.
    void addVector(const PlotData& data, std::size_t vector);

    // The layout of another read of the plot applied to `now`: each trace follows its vector
    // by name (`names` are those of the data the layout was made for); one whose vector is
    // gone is removed.
    void matchVectors(const std::vector<std::string>& names, const PlotData& now);

    // The traces of a pane that are drawn.
    std::vector<std::size_t> shownTraces(std::size_t pane) const;
    // The pane a trace is in; panes().size() for one removed.
    std::size_t paneOf(std::size_t trace) const;
    // "V" when every trace of the pane has that unit, else empty.
    std::string paneUnit(std::size_t pane) const;
    // What a pane shows: its unit, or the units of its traces ("V, s"), or "no unit".
    std::string paneTitle(std::size_t pane) const;
    // The trace's name, with its unit where its pane mixes units.
    std::string label(std::size_t trace) const;
    // The traces in the order their legends show them, pane by pane, hidden ones too.
    std::vector<std::size_t> legendOrder() const;
    // The trace `direction` (+1 or -1) steps to from `from` in legend order, round past the
    // ends; from none, or from a trace no pane holds, the first (+1) or the last (-1). None
    // when no pane holds a trace.
    std::optional<std::size_t> nextTrace(std::optional<std::size_t> from, int direction) const;

    // Moves a trace to the end of another pane, or of a new pane below the others when `pane`
    // is panes().size(). A pane left empty goes.
    void moveTrace(std::size_t trace, std::size_t pane);
    // Moves a trace to the pane above (-1) or below (+1). Below the last pane is a new one,
    // but a trace alone in the last pane stays, as one alone in the first does going up.
    void moveTraceBy(std::size_t trace, int direction);
    void setHidden(std::size_t trace, bool hidden);
    void removeTrace(std::size_t trace);
    // Every y axis fits what is visible again.
    void clearYRanges();
    // Moves the edge between pane `above` and the one below it by `share` of their weights'
    // sum (a drag of the edge); each keeps at least a tenth of it.
    void moveEdge(std::size_t above, double share);

  private:
    void dropEmptyPanes();

    std::vector<Trace> traces_;
    std::vector<Pane> panes_;
};

}  // namespace korvane::plotview
