/*
 * Picks vectors of a plot by index and streams them into a binary rawfile; each selection starts
 * with index 0, the scale, and its order sets the column order.
 */
#include "ngspice_rawfile.h"

#include <algorithm>

#include "rawfile/rawfile_writer.h"
#include "shared/text_rules.h"

namespace korvane::spice3 {

std::uint64_t standardBytes(const rawfile::Plot& plot) {
    // For example, 1000 complete points of 3 complex variables take 1000 * 3 * 2 * 8 = 48000
    // bytes.
    return plot.completePoints * plot.variables.size() * plot.valueWidth() * sizeof(double);
}

std::vector<std::size_t> vectorsNamedIn(const rawfile::Plot& plot, std::string_view text) {
    const std::string haystack = lowerAscii(text);
    std::vector<std::size_t> chosen{0};
    for (std::size_t v = 1; v < plot.variables.size(); ++v) {
        const std::string& name = plot.variables[v].name;
        // A plain substring search: a vector `out` is also chosen when the text only has `out2`.
        // The empty name is ruled out first, since it would be found in every text.
        if (!name.empty() && haystack.find(lowerAscii(name)) != std::string::npos) {
            chosen.push_back(v);
        }
    }
    return chosen;
}

std::vector<std::size_t> namedVectors(const rawfile::Plot& plot) {
    std::vector<std::size_t> chosen{0};
    for (std::size_t v = 1; v < plot.variables.size(); ++v) {
        if (!plot.variables[v].name.empty()) {
            chosen.push_back(v);
        }
    }
    return chosen;
}

void writeNgspiceRawfile(rawfile::Rawfile& file, const rawfile::Plot& plot, const PlotNames& names,
                         const std::vector<std::size_t>& vectors, const std::string& path) {
    std::vector<rawfile::Variable> variables;
    variables.reserve(vectors.size());
    for (const std::size_t v : vectors) {
        variables.push_back({names.ngspiceName(v), plot.variables[v].type});
    }
    // The scale is chosen even when it has no name, so it gets one here.
    if (!variables.empty() && variables.front().name.empty()) {
        variables.front().name = "scale";
    }
    rawfile::BinaryRawfileWriter writer(path, plot.title, plot.date, plot.plotName, plot.complex,
                                        variables, plot.completePoints);
    // The same `vectors` order built `variables`, so each value lands under its own name.
    file.read(plot, vectors, [&writer](const double* values, std::size_t points) {
        writer.write(values, points);
    });
    writer.finish();
}

}  // namespace korvane::spice3
