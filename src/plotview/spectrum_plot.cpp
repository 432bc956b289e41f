/*
 * Packs a computed spectrum into the form a rawfile read gives, so that it can be handled as an
 * ordinary complex plot.
 */
#include "plotview/spectrum_plot.h"

#include <memory>
#include <vector>

namespace korvane::plotview {

RawfileSource::Loaded spectrumPlot(const Spectrum& spectrum, const std::string& name,
                                   const std::string& type, const std::string& date) {
    const std::size_t points = spectrum.frequency.size();
    RawfileSource::Loaded loaded;
    loaded.plot.title = "Spectrum of " + name;
    loaded.plot.date = date;
    loaded.plot.plotName = "Spectrum";
    loaded.plot.flags = {"complex"};
    loaded.plot.complex = true;
    loaded.plot.variables = {{"frequency", "frequency"}, {name, type}};
    loaded.plot.declaredPoints = points;
    loaded.plot.completePoints = points;
    loaded.chosen = {0, 1};
    loaded.resolved.variables = {1};
    std::vector<PlotVector> vectors;
    // The scale is not among the vectors: PlotData takes its name and type separately.
    vectors.push_back({name, type, {}, {}});
    loaded.data = std::make_unique<PlotData>("frequency", "frequency", true, std::move(vectors));
    // Rows as a reader hands those of a complex plot: the scale's real and imaginary part, then
    // the amplitude's.
    std::vector<double> rows;
    rows.reserve(points * 4);
    // The real and imaginary parts must be at least as long as the frequencies. An empty spectrum
    // gives a plot of no points.
    for (std::size_t k = 0; k < points; ++k) {
        // At 50 Hz an amplitude of 3 − 4i becomes the row 50, 0, 3, −4.
        rows.insert(rows.end(),
                    {spectrum.frequency[k], 0.0, spectrum.real[k], spectrum.imaginary[k]});
    }
    loaded.data->reserve(points);
    loaded.data->append(rows.data(), points);
    return loaded;
}

}  // namespace korvane::plotview
