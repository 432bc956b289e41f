#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plotter/variable_table.h"
#include "shared/path_rules.h"
#include "shared/script_words.h"

namespace korvane::plotter {

inline constexpr std::string_view kPlotScriptName = "Wendrak_In.inp";
inline constexpr std::string_view kExportScriptName = "ExcelPlot.inp";
inline constexpr std::string_view kExportFileName = "sp_plot.plt";
inline constexpr std::string_view kPlotPrefix = "plot ";
inline constexpr std::string_view kExportPrefix = "exwrite sp_plot.plt ";
// Beside the export: the rawfile's name and the plot's, for the spreadsheet's chart title.
inline constexpr std::string_view kExportSourceName = "sp_plot.plt.source";
static_assert(kExportPrefix.substr(0, 7) == kExportCommand);

// The script templates, as the form holds them before the first press.
std::vector<std::string> plotScriptTemplate();
std::vector<std::string> exportScriptTemplate();

// The whole plot script: the template with its load and selection lines put in. For plot
// `plot` (from 1) of a rawfile with several, a comment line in the control block tells the
// simulator adapter which one; the first plot's script is the template's alone.
std::vector<std::string> plotScript(std::string loadLine, std::string selectionLine,
                                    std::size_t plot = 1);

// The whole export script: the template with its separator, load and selection lines, and
// the plot's comment line as above.
std::vector<std::string> exportScript(std::string separatorLine, std::string loadLine,
                                      std::string selectionLine, std::size_t plot = 1);

// What a press makes: "plot SPICE" a plot script, "plot EXCEL" an export script.
enum class ScriptPurpose { Plot, Export };

// The ticked rows and the manual commands a script's selection line is made of.
struct ScriptSelection {
    const VariableTable& table;
    int variableCount;
    bool manualCommandsOn;
    std::string_view manualCommands;
};

struct PreparedScript {
    std::vector<std::string> lines;
    // The selection names nothing: the script is not to be written.
    bool nothingToPlot;
};

// The script of a press: its selection line with the purpose's prefix, the load line, and
// for an export the separator line, for plot `plot` (from 1).
PreparedScript prepareScript(ScriptPurpose purpose, std::string loadLine,
                             const ScriptSelection& selection, std::size_t plot,
                             std::string separatorLine = {});

// Raised for a rawfile path that cannot be quoted in a script without changing its meaning.
class UnquotablePathError : public std::runtime_error {
  public:
    explicit UnquotablePathError(const std::string& path);
};

// "load" and the rawfile path in double quotes. Windows paths get forward slashes; a path
// with a double quote or a control character (and, on POSIX, a backslash, which the
// simulator takes for an escape) is refused.
std::string loadLine(std::string_view plotFile, PathStyle style = kNativePathStyle);

// The prefix, the names of rows 1 to variableCount - 1 marked "true", each followed by a
// blank, then the manual commands when switched on and not blank. A name with a blank, or one
// that an earlier row already has, goes in as its quoted word (shared/script_words.h).
std::string selectionLine(std::string_view prefix, const VariableTable& table, int variableCount,
                          bool manualCommandsOn, std::string_view manualCommands);

// True when the line names nothing beyond its prefix.
bool nothingToPlot(std::string_view selectionLine, std::string_view prefix);

// "set dez_sep=komma" or "=punkt"; empty for any other separator.
std::string separatorLine(std::string_view decimalSeparator);

// Raised when a script file cannot be written; the text names the file.
class ScriptWriteError : public std::runtime_error {
  public:
    explicit ScriptWriteError(const std::string& path);
};

// Writes the lines, each ended by CR LF, replacing the file at once (never half written).
void writeScriptFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace korvane::plotter
