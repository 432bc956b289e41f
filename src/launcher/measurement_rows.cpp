/*
 * Turns the results of a finished run into rows of text with units. readRunMeasurements finds the
 * run's files from the listing's path, reads table, rawfile and deck, and hands them to
 * measurementRows, which matches each result to its deck line by name. measurementUnit then
 * decides from the line's kind whether the value lies on the plot's scale or belongs to the
 * measured vector. Missing information costs a value its unit, not its row.
 */
#include "launcher/measurement_rows.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "rawfile/rawfile_reader.h"
#include "shared/engineering_text.h"
#include "shared/file_text.h"
#include "shared/path_rules.h"
#include "shared/text_rules.h"
#include "shared/vector_units.h"

namespace korvane::launcher {
namespace {

// The measured vector of "name KIND vector ...": the word after the kind, up to an "=".
std::string measuredVector(std::string_view arguments) {
    // Only the first three words matter: "peak MAX V(out) from=0" gives "v(out)". With fewer than
    // three the result is empty, for which vectorUnit finds no form.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < arguments.size() && words.size() < 3) {
        while (i < arguments.size() && (arguments[i] == ' ' || arguments[i] == '\t')) {
            ++i;
        }
        const std::size_t begin = i;
        while (i < arguments.size() && arguments[i] != ' ' && arguments[i] != '\t') {
            ++i;
        }
        if (begin < i) {
            words.emplace_back(arguments.substr(begin, i - begin));
        }
    }
    if (words.size() < 3) {
        return {};
    }
    return lowerAscii(words[2].substr(0, words[2].find('=')));
}

// The unit of a vector a measurement names: its type's where the plot holds it, else what
// ngspice's own forms say (vdb(x) in dB, vm(x) a voltage, i(x) a current).
std::string vectorUnit(const std::string& vector, const rawfile::Plot* plot) {
    // `vector` has to be in lower case already, as measuredVector returns it, since only the
    // plot's names are lowered here.
    if (plot != nullptr) {
        for (const rawfile::Variable& variable : plot->variables) {
            if (lowerAscii(variable.name) == vector) {
                return unitOfVectorType(variable.type);
            }
        }
    }
    struct Form {
        std::string_view prefix;
        std::string_view unit;
    };
    // The order of the forms does not matter, because each prefix includes its parenthesis:
    // "vdb(out)" does not begin with "v(". An empty vector fails the prefix test, so back() is not
    // reached for it.
    for (const Form form : {Form{"vdb(", "dB"}, Form{"vm(", "V"}, Form{"vr(", "V"},
                            Form{"vi(", "V"}, Form{"v(", "V"}, Form{"i(", "A"}, Form{"im(", "A"}}) {
        if (vector.starts_with(form.prefix) && vector.back() == ')') {
            return std::string(form.unit);
        }
    }
    return {};
}

}  // namespace

std::string measurementUnit(const DeckMeasurement& measurement,
                            const std::vector<rawfile::Plot>& plots) {
    const rawfile::Plot* plot = nullptr;
    // No break on a match, so that the last plot of the analysis wins.
    for (const rawfile::Plot& candidate : plots) {
        if (plotAnalysis(candidate.plotName) == measurement.analysis) {
            plot = &candidate;
        }
    }
    const std::string& kind = measurement.kind;
    // These kinds yield a position on the scale, which is the plot's first variable; without a
    // plot there is no unit.
    if (kind == "when" || kind == "trig" || kind == "delay" || kind == "max_at" ||
        kind == "min_at") {
        return plot != nullptr && !plot->variables.empty()
                   ? unitOfVectorType(plot->variables[0].type)
                   : std::string();
    }
    // These yield a value of the vector itself, whose unit can still come from its written form
    // when no plot matches.
    if (kind == "find" || kind == "avg" || kind == "mean" || kind == "max" || kind == "min" ||
        kind == "pp" || kind == "rms") {
        return vectorUnit(measuredVector(measurement.arguments), plot);
    }
    return {};
}

std::vector<MeasurementRow> measurementRows(const std::vector<MeasurementResult>& results,
                                            const DeckMeasurements& deck,
                                            const std::vector<rawfile::Plot>& plots) {
    std::vector<MeasurementRow> rows;
    for (const MeasurementResult& result : results) {
        MeasurementRow row{result.name, {}, result.analysis, result.failure};
        // A result without a value keeps row.value empty, which the view reads as failure.
        if (result.value) {
            // Names are compared exactly and the first deck line of that name counts; a result the
            // deck does not name is shown without a unit.
            const auto line =
                std::find_if(deck.measurements.begin(), deck.measurements.end(),
                             [&result](const DeckMeasurement& m) { return m.name == result.name; });
            const std::string unit =
                line != deck.measurements.end() ? measurementUnit(*line, plots) : std::string();
            row.value = exactEngineeringText(*result.value, unit);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<MeasurementRow> readRunMeasurements(const std::string& deck, const std::string& log) {
    // The listing's path without its extension is the stem shared by the run's files.
    const std::string results = directoryPart(log) + baseName(log);
    const std::string table = readFileText(measurementTablePath(results + ".out"));
    if (table.empty()) {
        return {};
    }
    std::vector<rawfile::Plot> plots;
    // If reading throws, plots stays empty: scale positions then have no unit, while a vector such
    // as "v(out)" still gets V from its form.
    try {
        plots = rawfile::Rawfile(results + ".out").plots();
    } catch (const std::exception&) {
        // Without the rawfile's types the values go without units.
    }
    return measurementRows(readMeasurementTable(table), readDeckMeasurements(readFileText(deck)),
                           plots);
}

std::string measurementRowsText(const std::vector<MeasurementRow>& rows) {
    std::string text;
    for (const MeasurementRow& row : rows) {
        // An empty field keeps its tab, so columns stay aligned when pasted: a successful row ends
        // in a tab and a newline.
        text += row.name + "\t" + row.value + "\t" + row.analysis + "\t" + row.failure + "\n";
    }
    return text;
}

}  // namespace korvane::launcher
