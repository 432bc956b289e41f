#pragma once

#include <functional>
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

// The rawfile a script loads, which the adapter reads itself. The control block holds one
//   load "FILE"   (or load FILE)
// and may choose a plot other than the file's first with a comment line, which ngspice skips:
//   * rawfile plot N   (N counted from 1 in file order)
struct LoadRequest {
    std::size_t line = 0;  // index of the load line in the script
    std::string path;
    std::size_t plot = 0;  // from 0
};

struct LoadScan {
    std::optional<LoadRequest> request;  // none: no load line, or more than one
    std::string error;                   // a load or plot line that cannot be meant
};

LoadScan findLoad(std::string_view script);

// The plot a "* rawfile plot N" line chooses (from 0); nothing for any other line; an error
// text for such a line without a plot number from 1 on.
std::optional<std::size_t> plotChoice(std::string_view line, std::string* error = nullptr);

// False when ngspice would not load `path` as written: it substitutes `$` variables and
// backquoted commands even inside double quotes.
bool ngspiceTakesLiterally(std::string_view path);

// Why a script whose load line ngspice would misread cannot go to ngspice as written.
std::string misreadLoadText(const LoadRequest& load);

// The script for ngspice (LF line ends) with line `index` replaced by `replacement`, and each
// other line of a control block passed through `rewrite` when one is given.
std::string withLine(std::string_view script, std::size_t index, std::string_view replacement,
                     const std::function<std::string(std::string_view)>& rewrite = {});

// The words of a line as ngspice's own reading splits it: at blanks, but a word that begins
// with a double quote runs to the closing one.
std::vector<std::string_view> scriptWords(std::string_view line);

// The text of the control lines but line `except`, one per line: where the vectors a script
// uses are named.
std::string commandText(std::string_view script, std::size_t except);

// An exwrite line whose words after the file name are meant as vector names.
struct PlainExport {
    std::string target;
    std::vector<std::string> names;
    char decimalSeparator = '.';
};

// The exports of a script that holds nothing for ngspice to do: besides the exwrite lines only
// blank and comment lines, set dez_sep, the load line `loadLine` before them and quit. Nothing
// for any other script.
std::optional<std::vector<PlainExport>> plainExports(std::string_view script, std::size_t loadLine);

}  // namespace korvane::spice3
