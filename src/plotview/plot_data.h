#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plotview/column.h"
#include "plotview/min_max_summary.h"

namespace korvane::plotview {

// What a pane of the chart shows of a vector: its values, or of a complex vector its
// magnitude in dB or its phase in degrees.
enum class Shown { Value, Decibel, Degree };

struct PlotVector {
    std::string name;
    std::string type;  // "voltage", "current", ...
    Column real;
    Column imaginary;  // empty unless the plot is complex
};

// The points of the chosen vectors of one plot against its scale, as stored in the file, with
// a min/max summary of every series a pane shows. Points are appended as they are read.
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

    std::size_t points() const { return scale_.size(); }
    const Column& scale() const { return scale_; }
    const std::string& scaleName() const { return scaleName_; }
    const std::string& scaleType() const { return scaleType_; }
    bool complex() const { return complex_; }
    const std::vector<PlotVector>& vectors() const { return vectors_; }

    int panes() const { return complex_ ? 2 : 1; }
    Shown shownIn(int pane) const;
    // The unit of a pane's axis: "dB", "°" or the unit of the vectors' type when they share
    // one.
    std::string paneUnit(int pane) const;
    double value(std::size_t vector, int pane, std::size_t point) const;
    Extent extent(std::size_t vector, int pane, std::size_t first, std::size_t last) const;

    // A frequency scale above 0 is drawn on a logarithmic axis.
    bool logarithmicScale() const;
    // The scale runs downwards (a sweep from high to low).
    bool descending() const { return scale_.size() > 1 && scale_.front() > scale_.back(); }
    // The first point whose scale value is at or beyond `x` in the scale's direction.
    std::size_t pointAtOrAfter(double x) const;

  private:
    // The scale's column, then each vector's (real, imaginary).
    template <typename Each>
    void forEachColumn(const Each& each);
    // The summaries of vector v's panes are series v * panes() + pane.
    std::size_t series() const { return summaries_.size(); }
    void summarizeSeries(std::size_t series, std::size_t first, std::size_t count);
    const MinMaxSummary& summary(std::size_t vector, int pane) const {
        return summaries_[vector * static_cast<std::size_t>(panes()) +
                          static_cast<std::size_t>(pane)];
    }

    std::string scaleName_;
    std::string scaleType_;
    bool complex_;
    Column scale_;
    std::vector<PlotVector> vectors_;
    std::vector<MinMaxSummary> summaries_;
};

}  // namespace korvane::plotview
