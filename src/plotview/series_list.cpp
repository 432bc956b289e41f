/*
 * Flattens a plot view into a list of series ready to draw, each with its name, colour and dash
 * settled. seriesDrawn walks the layout's traces and, for each, adds the plot's own steps, then
 * those of the overlays that hold a vector of the same name; the other functions here supply the
 * lookups and styling. The list is built afresh on each call and holds pointers to the plot and
 * the overlays' data, so both must outlive it.
 */
#include "plotview/series_list.h"

#include <array>

namespace korvane::plotview {

namespace {

constexpr std::array<Colour, 20> kPalette = {
    Colour{31, 119, 180}, Colour{214, 39, 40}, Colour{44, 160, 44},   Colour{148, 103, 189},
    Colour{255, 127, 14}, Colour{140, 86, 75}, Colour{227, 119, 194}, Colour{23, 190, 207},
    Colour{188, 189, 34}, Colour{0, 0, 139},   Colour{139, 0, 0},     Colour{0, 100, 0},
    Colour{72, 61, 139},  Colour{128, 128, 0}, Colour{0, 140, 110},   Colour{255, 0, 255},
    Colour{0, 0, 0},      Colour{128, 0, 128}, Colour{102, 205, 170}, Colour{255, 20, 147}};

constexpr Colour kHidden{170, 170, 170};

// A trace's colour for an earlier run: the same, faded towards white.
Colour faded(Colour colour) {
    const auto fade = [](std::uint8_t channel) {
        // Keeps two fifths of the channel's distance from white, in whole numbers: 31 gives 255 −
        // 448 / 5 = 166. The result stays within 0 to 255, so the cast loses nothing.
        return static_cast<std::uint8_t>(255 - (255 - channel) * 2 / 5);
    };
    return {fade(colour.red), fade(colour.green), fade(colour.blue)};
}

SeriesSource sourceOf(const Overlay& overlay) {
    switch (overlay.look) {
        case OverlayLook::Faded:
            return SeriesSource::EarlierRun;
        case OverlayLook::Dashed:
            return SeriesSource::ComparedFile;
        case OverlayLook::Plain:
            break;
    }
    return SeriesSource::PlotTogether;
}

}  // namespace

Colour traceColour(std::size_t n) {
    return kPalette[n % kPalette.size()];
}

Dash traceDash(std::size_t n) {
    static constexpr std::array<Dash, 4> kDashes = {Dash::Solid, Dash::Dashed, Dash::Dotted,
                                                    Dash::DashDotted};
    // The dash changes once per full round of colours: entry 25 has colour 5 and, as 25 / 20 = 1,
    // is dashed. Entry 80 looks like entry 0 again.
    return kDashes[(n / kPalette.size()) % kDashes.size()];
}

std::string seriesName(const std::string& trace, const std::string& source,
                       std::optional<std::size_t> step, std::size_t steps) {
    std::string name = trace;
    if (!source.empty()) {
        name += " \u00b7 " + source;
    }
    // Steps count from 0 in the code and from 1 in names, so step 1 of 3 reads "step 2".
    if (step && steps > 1) {
        name += " \u00b7 step " + std::to_string(*step + 1);
    }
    return name;
}

std::string traceLabel(const PlotData& data, const ChartLayout& layout, std::size_t trace) {
    std::string label = layout.label(trace);
    const Trace& t = layout.traces()[trace];
    // The bounds check must come before shownForms, which takes the vector's index in `data`.
    if (label == t.name && !t.unit.empty() && t.vector < data.vectors().size() &&
        data.shownForms(t.vector).size() > 1) {
        label += " [" + t.unit + "]";
    }
    return label;
}

std::optional<std::size_t> besideVector(const PlotData& data, const PlotData& other,
                                        std::size_t vector) {
    // Checked before the name, so a namesake of the other kind is not matched. `vector` must be a
    // valid index into `data`.
    if (other.complex() != data.complex()) {
        return std::nullopt;
    }
    return other.vectorNamed(data.vectors()[vector].name);
}

std::vector<DrawnSeries> seriesDrawn(const PlotData& data, const PlotView& view) {
    const ChartLayout& layout = view.layout();
    std::vector<DrawnSeries> list;
    for (std::size_t trace = 0; trace < layout.traces().size(); ++trace) {
        const Trace& t = layout.traces()[trace];
        // A removed trace still uses up its index, which keeps `series.trace` valid as an index
        // into the layout.
        if (t.removed) {
            continue;
        }
        const std::string label = traceLabel(data, layout, trace);
        const Colour own = t.hidden ? kHidden : traceColour(t.palette);
        const auto add = [&](const PlotData& from, std::size_t vector, std::optional<std::size_t> x,
                             std::optional<std::size_t> overlay) {
            DrawnSeries series;
            series.trace = trace;
            series.pane = layout.paneOf(trace);
            series.data = &from;
            series.vector = vector;
            series.shown = t.shown;
            series.xVector = x;
            series.overlay = overlay;
            series.steps = from.steps();
            series.colour = own;
            series.dash = traceDash(t.palette);
            series.hidden = t.hidden;
            std::string source = view.ownLabel();
            if (overlay) {
                const Overlay& o = view.overlays()[*overlay];
                source = o.label;
                series.source = sourceOf(o);
                series.faded = o.look == OverlayLook::Faded;
                // Fading starts from `own`, so a hidden trace's earlier run is a paler grey: 170
                // becomes 221.
                series.colour = series.faded ? faded(own) : own;
                series.dash = o.look == OverlayLook::Dashed ? Dash::Dashed : series.dash;
            }
            series.sourceLabel = source;
            series.traceName = seriesName(label, source, std::nullopt, series.steps);
            // One record is reused, changing just its step and name; push_back copies it. Data
            // without steps adds no series.
            for (std::size_t step = 0; step < series.steps; ++step) {
                series.step = step;
                series.name = seriesName(label, source, step, series.steps);
                list.push_back(series);
            }
        };
        add(data, t.vector, view.xVector(), std::nullopt);
        for (std::size_t o = 0; o < view.overlays().size(); ++o) {
            const PlotData& other = *view.overlays()[o].data;
            const auto vector = besideVector(data, other, t.vector);
            std::optional<std::size_t> x;
            if (view.xVector()) {
                x = other.vectorNamed(data.vectors()[*view.xVector()].name);
            }
            // Against another vector the overlay needs both names. Without this test a missing x
            // would be passed on as none, which means the scale, and the overlay would be drawn
            // against the wrong quantity.
            if (vector && (!view.xVector() || x)) {
                add(other, *vector, x, o);
            }
        }
    }
    return list;
}

}  // namespace korvane::plotview
