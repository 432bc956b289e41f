#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::spice3 {

// Control scripts come from the plotter with CR LF line ends. ngspice reads them as they are,
// except two commands it does not know, which the adapter carries out around the run:
//   exwrite FILE VECTOR... [more arguments for ngspice]
//   set dez_sep=komma | punkt   (decimal comma or point in the following exports)

// True when a `.control` block of the script holds an `exwrite` line; such a script runs
// without a terminal and the adapter finishes its exports afterwards.
bool isExportScript(std::string_view script);

// The decimal separator a `set dez_sep=...` line asks for: ',' for komma, '.' for anything
// else; nothing when the line sets something else. ngspice gets the line too: to it the
// variable is just unused.
std::optional<char> decimalSeparatorSetting(std::string_view line);

// One exwrite line: ngspice writes the data to `dataFile`, from which the adapter makes
// `target` (as written in the script, relative to the working directory).
struct Export {
    std::string target;
    std::string dataFile;
    char decimalSeparator = '.';
};

struct RewrittenScript {
    std::string text;  // for ngspice: LF line ends, every other byte as in the script
    std::vector<Export> exports;
    std::string error;  // why the script cannot run; empty when it can
};

// Turns each exwrite line into ngspice's `wrdata` into a file in `dataDir`, which must be a
// path ngspice can take as one word. What follows the file name goes on verbatim.
RewrittenScript rewriteExportScript(std::string_view script, std::string_view dataDir);

// True when ngspice takes `path` as one plain word in a control line: it knows no quoting
// for file names and substitutes `$` and globs.
bool isPlainWord(std::string_view path);

struct Conversion {
    std::string text;
    std::string error;  // empty on success
};

// ngspice's wrdata output (one scale, a names line) as the export file: a names line, then
// one row per point, fields separated by a tab, lines ended by LF. Numbers stay as ngspice
// wrote them but for the decimal point, which becomes `decimalSeparator`. A complex vector
// has two columns, real and imaginary part, both under its name, as wrdata writes them.
Conversion convertWrdata(std::string_view data, char decimalSeparator);

}  // namespace korvane::spice3
