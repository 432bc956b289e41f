/*
 * Builds the CSV text in two steps: it first gathers the columns, each a name with a function that
 * fetches its value at a point, then writes the header and a row for each point that passes the
 * range test. The functions refer to the plot data rather than copying it, so values are fetched
 * only as their row is written.
 */
#include "plotview/values_csv.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include "plotview/series_list.h"
#include "shared/number_reader.h"

namespace korvane::plotview {

namespace {

// A name as a CSV field: quoted where it holds a comma, a quote or a line end.
void appendField(std::string& into, const std::string& name) {
    if (name.find_first_of(",\"\r\n") == std::string::npos) {
        into += name;
        return;
    }
    into += '"';
    for (const char c : name) {
        into += c;
        // A quote inside the name is doubled: a"b comes out as "a""b".
        if (c == '"') {
            into += '"';
        }
    }
    into += '"';
}

}  // namespace

std::string csvOfRange(const PlotData& data, const PlotView& view,
                       const std::optional<std::pair<double, double>>& range) {
    // Each column's name and its values, read wherever the plot keeps them.
    using ValueOf = std::function<double(std::size_t)>;
    std::vector<std::pair<std::string, ValueOf>> columns{
        {data.scaleName(), [&data](std::size_t p) { return data.scaleAt(p); }}};
    const auto realOf = [&data](std::size_t v) {
        // `v` is captured by value, since the function is called after the loop variable it came
        // from is gone.
        return [&data, v](std::size_t p) { return data.realAt(v, p); };
    };
    // The plot's own vectors of the series drawn, each once, in the order of the series.
    std::vector<std::size_t> drawn;
    for (const DrawnSeries& series : seriesDrawn(data, view)) {
        if (!series.overlay &&
            std::find(drawn.begin(), drawn.end(), series.vector) == drawn.end()) {
            drawn.push_back(series.vector);
        }
    }
    // An x vector that is also drawn gets its column below, so it is added here only when it would
    // otherwise be missing.
    if (const auto x = view.xVector();
        x && std::find(drawn.begin(), drawn.end(), *x) == drawn.end()) {
        columns.emplace_back(data.vectors()[*x].name, realOf(*x));
    }
    for (const std::size_t v : drawn) {
        const PlotVector& vector = data.vectors()[v];
        if (data.complex() && !vector.realOnly) {
            columns.emplace_back(vector.name + " re", realOf(v));
            columns.emplace_back(vector.name + " im",
                                 [&data, v](std::size_t p) { return data.imaginaryAt(v, p); });
        } else {
            columns.emplace_back(vector.name, realOf(v));
        }
    }
    std::string csv;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            csv += ',';
        }
        appendField(csv, columns[c].first);
    }
    csv += '\n';
    for (std::size_t point = 0; point < data.points(); ++point) {
        const double x = view.xOf(point);
        // Both ends belong to the range. The test is a negated "inside" so that a NaN x, which
        // fails every comparison, is left out too.
        if (range && !(x >= range->first && x <= range->second)) {
            continue;
        }
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) {
                csv += ',';
            }
            csv += shortestNumberText(columns[c].second(point));
        }
        csv += '\n';
    }
    return csv;
}

}  // namespace korvane::plotview
