#include "measure_script.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "shared/number_reader.h"
#include "shared/text_rules.h"

namespace korvane::spice3 {
namespace {

// ngspice measures tran, ac, dc and sp plots only. A noise plot is real over frequency, which
// its sp measurements handle, so noise plots are loaded under that name.
constexpr std::string_view kNoiseLoadedAs = "sp";

// The adapter's marks in what ngspice prints: where the output of each measurement begins.
constexpr std::string_view kMark = "@korvane-measurement ";

// An expression without the one pair of quotes or braces around it.
std::string_view unwrapped(std::string_view text) {
    text = trimmedWhiteSpace(text);
    if (text.size() >= 2 && ((text.front() == '\'' && text.back() == '\'') ||
                             (text.front() == '{' && text.back() == '}') ||
                             (text.front() == '"' && text.back() == '"'))) {
        text = trimmedWhiteSpace(text.substr(1, text.size() - 2));
    }
    return text;
}

// The PARAM expression of "name PARAM='expr'" or "name param = {expr}".
std::string_view paramExpression(std::string_view arguments) {
    const std::size_t equals = arguments.find('=');
    return equals == std::string_view::npos ? std::string_view{}
                                            : unwrapped(arguments.substr(equals + 1));
}

// The arguments with each value written as an expression (`VAL='vth/2'`, `AT={t0}`) replaced by
// a vector that a `let` line before it sets: ngspice's `meas` takes the value of a vector that
// follows an "=", not an expression.
std::string withExpressionValues(std::string_view arguments, const std::string& prefix,
                                 std::string& lets) {
    std::string result;
    int count = 0;
    std::size_t i = 0;
    while (i < arguments.size()) {
        const char c = arguments[i];
        const bool opens = c == '\'' || c == '{';
        std::size_t before = result.size();
        while (before > 0 && (result[before - 1] == ' ' || result[before - 1] == '\t')) {
            --before;
        }
        if (opens && before > 0 && result[before - 1] == '=') {
            const char closing = c == '{' ? '}' : '\'';
            const std::size_t end = arguments.find(closing, i + 1);
            if (end != std::string_view::npos) {
                const std::string vector = prefix + std::to_string(++count);
                lets += "let " + vector + " = " +
                        std::string(trimmedWhiteSpace(arguments.substr(i + 1, end - i - 1))) + "\n";
                result.resize(before);
                result += vector;
                i = end + 1;
                continue;
            }
        }
        result += c;
        ++i;
    }
    return result;
}

// Whether `arguments` name one of the plot's vectors (ASCII case ignored), also as v(name).
bool namesVectorOf(std::string_view arguments, const std::vector<std::string>& vectors) {
    const std::string text = lowerAscii(arguments);
    return std::any_of(vectors.begin(), vectors.end(), [&text](const std::string& vector) {
        std::string name = lowerAscii(vector);
        if (name.size() > 3 && name.starts_with("v(") && name.back() == ')') {
            name = name.substr(2, name.size() - 3);
        }
        return !name.empty() && text.find(name) != std::string::npos;
    });
}

}  // namespace

std::vector<std::optional<std::size_t>> measuredPlots(const DeckMeasurements& deck,
                                                      const std::vector<RawfilePlot>& plots) {
    std::vector<std::string> analyses;
    analyses.reserve(plots.size());
    for (const RawfilePlot& plot : plots) {
        analyses.push_back(plotAnalysis(plot.plotName));
    }
    std::vector<std::optional<std::size_t>> chosen;
    chosen.reserve(deck.measurements.size());
    for (const DeckMeasurement& measurement : deck.measurements) {
        std::optional<std::size_t> last;
        std::optional<std::size_t> lastNaming;
        for (std::size_t i = 0; i < plots.size(); ++i) {
            if (analyses[i] == measurement.analysis) {
                last = i;
                if (namesVectorOf(measurement.arguments, plots[i].vectors)) {
                    lastNaming = i;
                }
            }
        }
        chosen.push_back(lastNaming ? lastNaming : last);
    }
    return chosen;
}

std::vector<std::string> loadedPlotNames(const std::vector<LoadedRawfile>& files) {
    // ngspice numbers plots with one counter: a plot takes its kind and the counter, raised
    // first while that name is taken, and each file loaded raises it once more.
    std::vector<std::string> names;
    std::set<std::string> taken;
    int number = 1;
    for (const LoadedRawfile& file : files) {
        for (const RawfilePlot& plot : file.plots) {
            const std::string analysis = plotAnalysis(plot.plotName);
            const std::string kind = analysis == "noise" ? std::string(kNoiseLoadedAs)
                                     : analysis.empty()  ? "unknown"
                                                         : analysis;
            while (taken.count(kind + std::to_string(number)) != 0) {
                ++number;
            }
            names.push_back(kind + std::to_string(number));
            taken.insert(names.back());
        }
        ++number;
    }
    return names;
}

MeasureScript measureScript(const DeckMeasurements& deck, const std::vector<LoadedRawfile>& files) {
    std::vector<RawfilePlot> plots;
    for (const LoadedRawfile& file : files) {
        plots.insert(plots.end(), file.plots.begin(), file.plots.end());
    }
    const std::vector<std::string> loadedNames = loadedPlotNames(files);
    const std::vector<std::optional<std::size_t>> chosen = measuredPlots(deck, plots);

    MeasureScript script;
    std::string& text = script.text;
    text = "* measurements of a rawfile\n";
    for (const std::string& line : deck.parameterLines) {
        text += line + "\n";
    }
    // The deck's parameters as vectors, for the `meas` values and PARAM expressions that name
    // them.
    for (const std::string& name : deck.parameterNames) {
        text.append(".csparam ").append(name).append("=").append(name).append("\n");
    }
    text += ".control\n";
    text += "deftype p " + std::string(kNoiseLoadedAs) + " noise\n";
    for (const LoadedRawfile& file : files) {
        text.append("load ").append(file.path).append("\n");
    }
    text += "set numdgt=17\n";
    // Deck order, but PARAM lines after all others, as ngspice evaluates a deck's lines.
    for (const bool params : {false, true}) {
        for (std::size_t i = 0; i < deck.measurements.size(); ++i) {
            const DeckMeasurement& measurement = deck.measurements[i];
            const bool isParam = measurement.kind == "param";
            if (isParam != params) {
                continue;
            }
            const std::optional<std::size_t>& plot = chosen[i];
            if (!plot) {
                script.unasked.emplace_back(
                    i, "the rawfile holds no " + measurement.analysis + " plot");
                continue;
            }
            text += "echo " + std::string(kMark) + std::to_string(i) + "\n";
            text += "setplot " + loadedNames[*plot] + "\n";
            if (isParam) {
                text += "let " + measurement.name + " = " +
                        std::string(paramExpression(measurement.arguments)) + "\n";
                text += "print " + measurement.name + "\n";
            } else {
                std::string lets;
                const std::string arguments = withExpressionValues(
                    measurement.arguments, "korvane_value_" + std::to_string(i) + "_", lets);
                const std::string analysis = measurement.analysis == "noise"
                                                 ? std::string(kNoiseLoadedAs)
                                                 : measurement.analysis;
                text += lets;
                text.append("meas ").append(analysis).append(" ").append(arguments).append("\n");
            }
        }
    }
    text += "echo " + std::string(kMark) + "end\n";
    text += "quit\n.endc\n.end\n";
    return script;
}

namespace {

// The value of a line "name = 1.5e-03 ..." that ngspice prints for a measurement or a vector.
std::optional<double> resultValue(std::string_view line, std::string_view name) {
    line = trimmedWhiteSpace(line);
    if (line.size() <= name.size() || lowerAscii(line.substr(0, name.size())) != name) {
        return std::nullopt;
    }
    std::string_view rest = trimmedWhiteSpace(line.substr(name.size()));
    if (rest.empty() || rest.front() != '=') {
        return std::nullopt;
    }
    rest = trimmedWhiteSpace(rest.substr(1));
    const std::string_view number = rest.substr(0, rest.find_first_of(" \t,"));
    return readNumber(number, NumberDialect::SpiceExpression);
}

// ngspice's reason in the lines printed for one measurement: the first error or warning, after
// its heading ("Error: measure  t1  when(WHEN) : out of interval" gives "out of interval"), or
// the line after it when the heading ends there.
std::string reasonIn(const std::vector<std::string_view>& block) {
    for (std::size_t i = 0; i < block.size(); ++i) {
        const std::string_view line = trimmedWhiteSpace(block[i]);
        if (!line.starts_with("Error") && !line.starts_with("Warning")) {
            continue;
        }
        std::string_view reason = line;
        const std::size_t colon = line.rfind(": ");
        if (line.back() == ':') {
            reason = {};
        } else if (colon != std::string_view::npos) {
            reason = trimmedWhiteSpace(line.substr(colon + 1));
        }
        if (reason.empty() && i + 1 < block.size()) {
            reason = trimmedWhiteSpace(block[i + 1]);
        }
        if (!reason.empty()) {
            return std::string(reason);
        }
    }
    return {};
}

}  // namespace

MeasureOutput readMeasureOutput(const DeckMeasurements& deck, const MeasureScript& script,
                                std::string_view output) {
    MeasureOutput result;
    result.results.reserve(deck.measurements.size());
    for (const DeckMeasurement& measurement : deck.measurements) {
        result.results.push_back({measurement.name, std::nullopt, measurement.analysis, {}});
    }
    for (const auto& [index, reason] : script.unasked) {
        result.results[index].failure = reason;
    }
    std::map<std::size_t, std::vector<std::string_view>> blocks;
    std::optional<std::size_t> current;
    bool listing = false;
    for (const std::string_view line : splitLines(output)) {
        if (line.starts_with(kMark)) {
            listing = true;
            const std::string_view which = line.substr(kMark.size());
            std::size_t index = 0;
            const auto [end, error] =
                std::from_chars(which.data(), which.data() + which.size(), index);
            current = error == std::errc{} && end == which.data() + which.size() &&
                              index < deck.measurements.size()
                          ? std::optional<std::size_t>(index)
                          : std::nullopt;
            if (current) {
                blocks[*current];
            }
            continue;
        }
        if (current) {
            blocks[*current].push_back(line);
        }
        if (listing && current) {
            result.listing += line;
            result.listing += '\n';
        }
    }
    for (auto& [index, block] : blocks) {
        MeasurementResult& measured = result.results[index];
        for (const std::string_view line : block) {
            if (const std::optional<double> value = resultValue(line, measured.name)) {
                measured.value = value;
                break;
            }
        }
        if (!measured.value) {
            measured.failure = reasonIn(block);
            if (measured.failure.empty()) {
                measured.failure = "failed";
            }
        }
    }
    for (MeasurementResult& measured : result.results) {
        if (!measured.value && measured.failure.empty()) {
            measured.failure = "not measured: ngspice ended before it";
        }
    }
    return result;
}

}  // namespace korvane::spice3
