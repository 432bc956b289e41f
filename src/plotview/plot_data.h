#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotview/column.h"
#include "plotview/file_samples.h"
#include "plotview/min_max_summary.h"
#include "plotview/sample_budget.h"
#include "plotview/units.h"

namespace korvane::plotview {

// What a trace shows of a vector: its values, or of a complex vector its magnitude in dB or
// its phase in degrees.
enum class Shown { Value, Decibel, Degree };

struct PlotVector {
    std::string name;
    std::string type;  // "voltage", "current", ...
    Column real;
    Column imaginary;  // empty unless the plot is complex
    // False for a vector read only to serve as the x axis.
    bool traced = true;
    // The unit where the type does not tell it: a computed vector's ("W", "V/s", "").
    std::optional<std::string> unit = std::nullopt;
    // Real values on a complex plot (a computed magnitude in dB, a phase).
    bool realOnly = false;
};

// The unit of a vector's values: its own, else its type's.
std::string unitOf(const PlotVector& vector);

// The unit of what a trace shows of a vector: dB, °, else the vector's own.
std::string unitShown(Shown shown, const PlotVector& vector);

// Follows a scale point by point: its finite extent and the points where a new step starts.
struct ScaleSteps {
    Extent extent;
    std::vector<std::size_t> starts;  // beyond the first point's
    int direction = 0;                // +1 rising, -1 falling, 0 not known yet
    std::optional<std::size_t> firstFinite;
    double firstValue = 0;
    double lastFinite = 0;
    bool anyFinite = false;

    // Points [first, first + count) of the scale, `xs` their values.
    void follow(const double* xs, std::size_t first, std::size_t count);
    // The steps of the part after this one, followed apart with the same known direction.
    void join(const ScaleSteps& next);
};

// While one exists on a thread, plots kept in their files draw there from the pages they
// keep: where one is missing, the summary stands in (holding every peak, if not exactly in its
// column) and the page is noted as wanted, to be read off the thread.
class DraftReads {
  public:
    DraftReads();
    DraftReads(const DraftReads&) = delete;
    DraftReads& operator=(const DraftReads&) = delete;
    ~DraftReads();
    static bool active();

  private:
    bool before_;
};

// The points of the chosen vectors of one plot against its scale, as stored in the file, with
// a min/max summary of everything a trace can show of them, and the steps of a sweep whose
// scale starts over. Points are appended as they are read. A plot too large for the memory
// budget keeps only a coarser summary and reads its samples from the file (keepInFile()).
class PlotData {
  public:
    PlotData(std::string scaleName, std::string scaleType, bool complex,
             std::vector<PlotVector> vectors);

    // Room for this many points, so that reading grows no vector twice.
    void reserve(std::size_t points);
    // `points` rows as the reader hands them: the scale, then each vector (complex: real and
    // imaginary part of each, the scale's real part taken).
    void append(const double* rows, std::size_t points);

    // Filling in parts, possibly from several threads at once: the columns take `points`
    // points, put() writes the rows of points [at, at + count), each part by one thread, and
    // summarize() makes the summaries once every part is in.
    void resize(std::size_t points);
    void put(std::size_t at, const double* rows, std::size_t count);
    void summarize(unsigned threads);

    // From now on the samples stay in `file` and the summaries take blocks of its pages;
    // before any point is added.
    void keepInFile(std::shared_ptr<FileSamples> file);
    bool inMemory() const { return !file_; }
    // The samples' file when they stay there.
    const std::shared_ptr<FileSamples>& file() const { return file_; }
    // The memory the plot takes from the process's budget, given back with the plot.
    void holdShare(BudgetShare share) { share_.absorb(std::move(share)); }
    std::size_t heldShare() const { return share_.bytes(); }
    void releaseShare() { share_ = BudgetShare(); }
    // The memory the values held take, with their summaries.
    std::size_t heldBytes() const;
    // The same of `vectors` vectors of a plot of so many points.
    static std::size_t bytesInMemory(std::size_t points, std::size_t vectors, bool complex);
    // A plot held in memory goes on in `file`: its summaries are made again in blocks of the
    // file's pages and its values let go. Not for a plot with computed vectors.
    void moveToFile(std::shared_ptr<FileSamples> file);

    // Filling a plot kept in its file in ranges of whole pages, each from its own thread:
    // prepareSummaries() for all points, summarizeRows() for each part of each range as the
    // reader hands it, then finishSummaries() with each range's steps, in order.
    void prepareSummaries(std::size_t points);
    void summarizeRows(std::size_t at, const double* rows, std::size_t count, ScaleSteps& steps,
                       std::vector<double>& scratch);
    void finishSummaries(std::size_t points, const std::vector<ScaleSteps>& ranges);

    std::size_t points() const { return file_ ? filePoints_ : scale_.size(); }
    // The columns themselves, only while inMemory(); scaleAt() and the like serve both.
    const Column& scale() const { return scale_; }
    double scaleAt(std::size_t point) const { return file_ ? fileValue(0, point) : scale_[point]; }
    double realAt(std::size_t vector, std::size_t point) const {
        return file_ ? fileValue((vector + 1) * forms(), point) : vectors_[vector].real[point];
    }
    double imaginaryAt(std::size_t vector, std::size_t point) const {
        return file_ ? fileValue((vector + 1) * forms() + 1, point)
                     : vectors_[vector].imaginary[point];
    }
    const std::string& scaleName() const { return scaleName_; }
    const std::string& scaleType() const { return scaleType_; }
    bool complex() const { return complex_; }
    const std::vector<PlotVector>& vectors() const { return vectors_; }
    // The vector this name stands for (rawfile/vector_name.h: exact, then case, then
    // ngspice's other spelling); none when there is none.
    std::optional<std::size_t> vectorNamed(const std::string& name) const;

    // What traces of this plot show of a vector: its value, or dB and degrees.
    std::vector<Shown> shownForms(std::size_t vector) const;

    // A vector computed from the others (an expression), after them: `fill` gives its values
    // at every point, now and again whenever the plot grows. `into` comes with its values at
    // the points before `from` (none the first time); the fill adds those from `from` on, or
    // gives all of them again, and says whether those before stayed as they were. Its index.
    using Fill = std::function<bool(const PlotData& data, PlotVector& into, std::size_t from)>;
    std::size_t addComputed(PlotVector vector, Fill fill);
    // Vectors from this index on are computed.
    std::size_t readVectors() const { return readVectors_; }
    // A copy to work on apart from this plot (on another thread while this one grows): the
    // scale, steps and summaries, and the values of `kept` (indexes into vectors()); the other
    // vectors keep their names and types, without values. It is not filled again as it grows.
    PlotData copyKeeping(const std::vector<std::size_t>& kept) const;
    // Brings such a copy of this plot, made with the same `kept`, up to date: of a plot that
    // only grew since, the points appended are copied on their own (computed vectors whole);
    // of any other (another plot, vectors added, moved to its file) a new copy is made.
    void updateCopy(PlotData& copy, const std::vector<std::size_t>& kept) const;
    double value(std::size_t vector, Shown shown, std::size_t point) const;
    Extent extent(std::size_t vector, Shown shown, std::size_t first, std::size_t last) const;
    // The finite values of the scale.
    const Extent& scaleExtent() const { return scaleSteps_.extent; }

    // A frequency scale above 0 is drawn on a logarithmic axis.
    bool logarithmicScale() const;
    // The scale runs downwards (a sweep from high to low).
    bool descending() const { return scaleSteps_.direction < 0; }

    // The runs of the scale: a new one starts where the scale steps against its own direction
    // (lower than the sample before in a rising sweep, higher in a falling one), as an outer
    // sweep or a stepped run starts it over. Samples whose scale is NaN belong to the run
    // they are found in.
    std::size_t steps() const { return scaleSteps_.starts.size() + 1; }
    std::pair<std::size_t, std::size_t> stepPoints(std::size_t step) const;
    std::size_t stepOf(std::size_t point) const;
    // The first point of a step whose scale value is at or beyond `x` in the scale's
    // direction.
    std::size_t pointAtOrAfter(double x, std::size_t step) const;

  private:
    // The scale's column, then each vector's (real, imaginary).
    template <typename Each>
    void forEachColumn(const Each& each);
    std::size_t series() const { return summaries_.size(); }
    std::size_t forms() const { return complex_ ? 2 : 1; }
    void summarizeSeries(std::size_t series, std::size_t first, std::size_t count);
    double fileValue(std::size_t column, std::size_t point) const;
    Extent fileExtent(std::size_t vector, Shown shown, std::size_t first, std::size_t last) const;
    // A page to draw from: while drafting only a kept one, else read when needed.
    std::shared_ptr<const FileSamples::Page> drawnPage(std::size_t index) const;
    std::size_t filePointAtOrAfter(double x, std::size_t step) const;
    // Appends to a plot kept in its file: only the summaries and steps grow.
    void appendToFile(const double* rows, std::size_t points);
    // Fills the computed vectors again from point `from` on, and their summaries.
    void refreshComputed(std::size_t from = 0);
    const MinMaxSummary& summary(std::size_t vector, Shown shown) const {
        return summaries_[vector * forms() + (shown == Shown::Degree ? 1 : 0)];
    }

    std::string scaleName_;
    std::string scaleType_;
    bool complex_;
    Column scale_;
    std::vector<PlotVector> vectors_;
    std::size_t readVectors_ = 0;
    std::vector<Fill> fills_;  // of the computed vectors, in order
    std::vector<MinMaxSummary> summaries_;
    ScaleSteps scaleSteps_;
    // Kept in the file: the samples there, their count, a summary of the scale to find x by.
    std::shared_ptr<FileSamples> file_;
    std::size_t filePoints_ = 0;
    MinMaxSummary scaleSummary_;
    mutable std::shared_ptr<const FileSamples::Page> lastPage_;
    BudgetShare share_;
    // Tells this plot from any other made in the process, whatever its address; a copy notes
    // the plot it was made of.
    std::uint64_t serial_ = nextSerial();
    std::uint64_t copiedFrom_ = 0;
    static std::uint64_t nextSerial();
};

}  // namespace korvane::plotview
