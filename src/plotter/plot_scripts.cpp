/*
 * Builds the control scripts that make a simulator load a plot file and plot or export the chosen
 * variables, and writes them to disk. prepareScript() joins the parts: selectionLine() turns the
 * variable table into a command, nothingToPlot() tells whether that command names anything, and
 * plotScript() or exportScript() sets the lines into a fixed template. The load line and the
 * separator line are made beforehand by loadLine() and separatorLine() and passed in. The
 * templates and the line constants depend on each other, so a line added to one must move the
 * other.
 */
#include "plotter/plot_scripts.h"

#include <algorithm>
#include <utility>

#include "shared/replacing_file.h"
#include "shared/script_words.h"
#include "shared/text_rules.h"

namespace korvane::plotter {
namespace {

// Lines of the templates that each press replaces.
constexpr std::size_t kPlotChoiceLine = 3;
// Positions count from 0 within the template's vector, so the load line is the fifth line of the
// script.
constexpr std::size_t kPlotLoadLine = 4;
constexpr std::size_t kPlotSelectionLine = 5;
constexpr std::size_t kExportSeparatorLine = 3;
constexpr std::size_t kExportLoadLine = 4;
constexpr std::size_t kExportSelectionLine = 5;

std::string_view withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && isBlankOrControl(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::vector<std::string> plotScriptTemplate() {
    return {"Plot Output", "", ".control ", "", "", "plot clk q d", "", "", ".endc"};
}

std::vector<std::string> exportScriptTemplate() {
    return {"Save Output for EXCEL", "", ".control", "", "", "plot clk q d", "quit", ".endc"};
}

std::vector<std::string> plotScript(std::string loadLine, std::string selectionLine,
                                    std::size_t plot) {
    std::vector<std::string> script = plotScriptTemplate();
    script[kPlotLoadLine] = std::move(loadLine);
    script[kPlotSelectionLine] = std::move(selectionLine);
    // Plots count from 1 here, unlike the positions in PlotList. For the first plot the line stays
    // empty.
    if (plot > 1) {
        script[kPlotChoiceLine] = plotChoiceLine(plot);
    }
    return script;
}

std::vector<std::string> exportScript(std::string separatorLine, std::string loadLine,
                                      std::string selectionLine, std::size_t plot) {
    std::vector<std::string> script = exportScriptTemplate();
    script[kExportSeparatorLine] = std::move(separatorLine);
    script[kExportLoadLine] = std::move(loadLine);
    script[kExportSelectionLine] = std::move(selectionLine);
    if (plot > 1) {
        // The export script has no empty line in its control block to spare.
        script.insert(script.begin() + kExportLoadLine, plotChoiceLine(plot));
    }
    return script;
}

PreparedScript prepareScript(ScriptPurpose purpose, std::string loadLine,
                             const ScriptSelection& selection, std::size_t plot,
                             std::string separatorLine) {
    const std::string_view prefix = purpose == ScriptPurpose::Plot ? kPlotPrefix : kExportPrefix;
    std::string line = plotter::selectionLine(prefix, selection.table, selection.variableCount,
                                              selection.manualCommandsOn, selection.manualCommands);
    // Worked out before the line is moved into the script, after which its content can no longer
    // be relied on.
    const bool nothing = nothingToPlot(line, prefix);
    if (purpose == ScriptPurpose::Plot) {
        return {plotScript(std::move(loadLine), std::move(line), plot), nothing};
    }
    return {exportScript(std::move(separatorLine), std::move(loadLine), std::move(line), plot),
            nothing};
}

UnquotablePathError::UnquotablePathError(const std::string& path)
    : std::runtime_error("The plot file " + path +
                         "\rcannot be named in a simulator script.\r\rPlease rename it !") {}

// The path is put between double quotes on a single line, so a quote or a control character in it
// throws UnquotablePathError. A backslash is refused in the Posix style but turned into a slash in
// the Windows style: C:\sim\out.raw becomes "C:/sim/out.raw".
std::string loadLine(std::string_view plotFile, PathStyle style) {
    std::string path(plotFile);
    const bool unquotable = std::any_of(path.begin(), path.end(), [style](char c) {
        // Without the cast, bytes above 127 would be negative where char is signed and count as
        // control characters, refusing names with accented letters.
        return c == '"' || static_cast<unsigned char>(c) < 32 ||
               (style == PathStyle::Posix && c == '\\');
    });
    if (unquotable) {
        throw UnquotablePathError(path);
    }
    if (style == PathStyle::Windows) {
        std::replace(path.begin(), path.end(), '\\', '/');
    }
    return std::string(kLoadCommand) + " \"" + path + "\"";
}

std::string selectionLine(std::string_view prefix, const VariableTable& table, int variableCount,
                          bool manualCommandsOn, std::string_view manualCommands) {
    std::string line(prefix);
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // number and let the whole table through.
    const auto rows =
        std::min<std::size_t>(table.size(), static_cast<std::size_t>(std::max(variableCount, 0)));
    std::vector<std::string> names;
    names.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        names.push_back(table[row].name);
    }
    // Row 0 is passed along although it is never written, so that words[row] matches table[row].
    const std::vector<VectorWord> words = vectorWords(names);
    // Starts at 1: the first row, the plot's scale, is left out even when it is selected.
    for (std::size_t row = 1; row < rows; ++row) {
        if (table[row].selected) {
            line += words[row].word;
            line += ' ';
        }
    }
    // Manual commands of nothing but blanks add nothing, and are otherwise appended as typed,
    // after the selected names.
    const bool blank = std::all_of(manualCommands.begin(), manualCommands.end(), isBlankOrControl);
    if (manualCommandsOn && !blank) {
        line += manualCommands;
    }
    return line;
}

bool nothingToPlot(std::string_view selectionLine, std::string_view prefix) {
    // Both sides are trimmed, so blanks at the end of the prefix or the line do not count as
    // something to plot.
    return withoutTrailingBlanks(selectionLine) == withoutTrailingBlanks(prefix);
}

// A separator other than a comma or a point gives an empty line, which leaves its place in the
// export script blank.
std::string separatorLine(std::string_view decimalSeparator) {
    if (decimalSeparator == ",") {
        return "set " + std::string(kSeparatorVariable) + "=" + std::string(kCommaSeparator);
    }
    if (decimalSeparator == ".") {
        return "set " + std::string(kSeparatorVariable) + "=" + std::string(kPointSeparator);
    }
    return {};
}

ScriptWriteError::ScriptWriteError(const std::string& path)
    : std::runtime_error("Datei " + path + " kann nicht erstellt werden") {}

// Each line, the last included, ends in CR LF. The whole text is put together first and handed
// over in one call; a value returned from that call means failure and becomes a ScriptWriteError.
void writeScriptFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    if (tryReplaceWhole(path, content).has_value()) {
        throw ScriptWriteError(path);
    }
}

}  // namespace korvane::plotter
