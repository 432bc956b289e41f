#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plotview/expression.h"
#include "plotview/plot_data.h"
#include "plotview/plot_view.h"
#include "plotview/rawfile_source.h"
#include "rawfile/plot.h"

namespace korvane::plotview {

// What an expression typed into a plot window asks for.
struct ExpressionPlan {
    enum class Outcome {
        Problem,       // it cannot be drawn: `message` says why
        DrawnAlready,  // `message` says so
        ReadFirst,     // the vectors `toRead` are read first, then it is planned again
        Ready          // `expression` is computed now
    };
    Outcome outcome = Outcome::Problem;
    std::string message;
    std::vector<std::string> toRead;
    std::optional<Expression> expression;
};

// What the status line says of the plot `source` holds: its vectors, points and steps, and how
// far its run has come; `followed`: the window followed the run until now.
std::string readStatusText(const RawfileSource& source, bool followed);

// The read of the file's next run: the vectors traced now and the x axis's vector, by name,
// as a new run may order them otherwise; the helper vectors of the expressions drawn too.
SourceRequest newRunRequest(const RawfileSource& source);

// Why a read of the plot was asked for: the window's first, a new run of the file, a vector
// for the x axis, or the vectors an expression typed reads.
enum class ReadReason { First, NewRun, XAxis, ExpressionHelpers };

// What a window does with a finished read, by the reason it was asked for.
struct HandOver {
    enum class Show {
        Problem,        // nothing was read: the status says why, the chart stays as it was
        LookAgainSoon,  // a new run caught before it has points to draw: looked at again
        Table,          // one point (an operating point): a table of its values
        Nothing,        // no points
        Chart
    };
    Show show = Show::Problem;
    // What was on screen becomes the previous run, drawn beside.
    bool previousRunBeside = false;
    // The view before hands over its zoom and cursors with its layout; else its layout only.
    bool keepZoomAndCursors = false;
    // The view the window was opened with is applied.
    bool applySavedView = false;
    // The other plots drawn together are read (again).
    bool readTogether = false;
    // The expression that asked for the read is planned again, its vectors read now.
    bool planExpressionAgain = false;
};
// `drawsTogether`: the window draws other plots together with its own; `opensWithView`: it
// was opened with a saved view.
HandOver handOver(ReadReason reason, const RawfileSource::Loaded& loaded, bool drawsTogether,
                  bool opensWithView);

// What a plot window keeps besides the widgets, plain C++: the expressions drawn, and beside
// the plot it shows, the earlier runs of its file (the previous one, faded, and those pinned),
// the files compared with (dashed) and the other plots drawn together with it (as its own
// curves). Each of these is known by an id that stays its own while others come and go, so
// that an action on one never lands on another.
class PlotSession {
  public:
    // The expressions drawn, in the order they were added; each is computed again on new data.
    const std::vector<std::string>& expressions() const { return expressions_; }
    // Those of a view opened with, before the first read.
    void setExpressions(std::vector<std::string> texts) { expressions_ = std::move(texts); }
    // What `text` typed asks for, over `data` read of `plot`.
    ExpressionPlan planExpression(const std::string& text, const PlotData& data,
                                  const rawfile::Plot& plot) const;
    // Computes a planned expression into `data` and keeps it among those drawn: the index of
    // its vector, or why it cannot be computed.
    std::variant<std::size_t, ExpressionError> addExpression(PlotData& data,
                                                             const Expression& expression);
    // Computes the expressions drawn into new data: "; x cannot be computed: why" for each
    // that cannot, empty when all can.
    std::string addExpressionsTo(PlotData& data) const;

    using BesideId = std::uint64_t;
    enum class Kind { EarlierRun, ComparedFile, PlotTogether };

    // At most this many runs stay pinned: as many as a legend shows.
    static constexpr std::size_t kMostPinned = 4;

    // The run on screen, read at `readAt` ("14:02:31"), becomes the previous run: the previous
    // one before it goes, pinned ones stay. A run of fewer than two points is not drawn.
    void keepAsEarlierRun(std::unique_ptr<PlotData> data, std::string readAt);
    // A file compared with, under its name; none when it has no points.
    std::optional<BesideId> addComparedFile(std::unique_ptr<PlotData> data, std::string name);
    // The other plots drawn together, read again with each run: those before go. `labels`
    // name them ("plot 2"); plots without points are left out.
    void replacePlotsTogether(std::vector<std::unique_ptr<PlotData>> plots,
                              std::vector<std::string> labels);

    // What an action on the earlier run `id` came to.
    enum class PinOutcome { Pinned, Unpinned, TooManyPinned, NotARun };
    // Pins an earlier run or unpins it; at most kMostPinned stay pinned.
    PinOutcome togglePin(BesideId id);
    // Removes whatever is drawn beside under `id`; false when nothing is.
    bool remove(BesideId id);

    // The id of the overlay at `index` of overlays(), as the legend counts them; none past the
    // end.
    std::optional<BesideId> idAt(std::size_t index) const;

    std::size_t earlierRuns() const { return runs_.size(); }
    std::size_t comparedFiles() const { return count(Kind::ComparedFile); }
    std::size_t plotsTogether() const { return count(Kind::PlotTogether); }

    // What the view draws beside the plot: the earlier runs, oldest first, then the files
    // compared with and the plots drawn together, in the order they came.
    std::vector<Overlay> overlays() const;

  private:
    struct Beside {
        BesideId id = 0;
        Kind kind = Kind::EarlierRun;
        std::unique_ptr<PlotData> data;
        std::string name;  // the time of reading for a run
        bool pinned = false;
    };
    std::size_t count(Kind kind) const;

    std::vector<std::string> expressions_;
    std::vector<Beside> runs_;
    std::vector<Beside> others_;
    BesideId nextId_ = 1;
};

}  // namespace korvane::plotview
