#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/script_words.h"

namespace korvane::spice3 {

// Control scripts come from the plotter with CR LF line ends. ngspice reads them as they are,
// except the words the adapter carries out around the run (shared/script_words.h):
//   exwrite FILE VECTOR... [more arguments for ngspice]
//   set dez_sep=komma | punkt   (decimal comma or point in the following exports)
//   * rawfile plot N            (the plot of the loaded rawfile, N from 1)

// The decimal separator a `set dez_sep=...` line asks for: ',' for komma, '.' for anything
// else; nothing when the line sets something else. ngspice gets the line too: to it the
// variable is just unused.
std::optional<char> decimalSeparatorSetting(std::string_view line);

// The plot a "* rawfile plot N" line chooses (from 0); nothing for any other line; an error
// text for such a line without a plot number from 1 on.
std::optional<std::size_t> plotChoice(std::string_view line, std::string* error = nullptr);

// True when ngspice takes `path` as one plain word in a control line: it knows no quoting
// for file names and substitutes `$` and globs.
bool isPlainWord(std::string_view path);

// False when ngspice would not load `path` as written: it substitutes `$` variables and
// backquoted commands even inside double quotes.
bool ngspiceTakesLiterally(std::string_view path);

// The rawfile a script loads, which the adapter reads itself: the control block holds one
// load "FILE" (or load FILE), and may choose a plot other than the file's first.
struct LoadRequest {
    std::size_t line = 0;  // index of the load line in the script
    std::string path;
    std::size_t plot = 0;  // from 0
};

// Why a script whose load line ngspice would misread cannot go to ngspice as written.
std::string misreadLoadText(const LoadRequest& load);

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

// An exwrite line whose words after the file name are meant as vector names.
struct PlainExport {
    std::string target;
    std::vector<std::string> names;
    char decimalSeparator = '.';
};

// Rewrites a line of the control block for ngspice.
using LineRewrite = std::function<std::string(std::string_view)>;

// A control script read once: its lines, the lines of its control blocks (the first line is
// the title, never a command), its load request and its exports.
class ControlScript {
  public:
    explicit ControlScript(std::string_view text);

    // True when a control block holds an `exwrite` line; such a script runs without a
    // terminal and the adapter finishes its exports afterwards.
    bool isExportScript() const { return !exports_.empty(); }

    // None: no load line, more than one, or loadError().
    const std::optional<LoadRequest>& load() const { return load_; }
    // A load or plot line that cannot be meant; empty when there is none.
    const std::string& loadError() const { return loadError_; }
    // The first exwrite line that cannot be meant; empty when there is none.
    const std::string& exportError() const { return exportError_; }

    // The script for ngspice (LF line ends): each exwrite line turned into ngspice's `wrdata`
    // into a file in `dataDir`, which must be a path ngspice can take as one word (what
    // follows the file name goes on verbatim); with a `loadLine`, that in place of the load
    // line, and each other control line through `rewrite` when one is given.
    RewrittenScript forNgspice(std::string_view dataDir, std::string_view loadLine = {},
                               const LineRewrite& rewrite = {}) const;

    // The script with the load line replaced (LF line ends), the other control lines through
    // `rewrite` when one is given; exwrite lines stay.
    std::string withLoad(std::string_view loadLine, const LineRewrite& rewrite = {}) const;

    // The text of the control lines but the load line, one per line: where the vectors a
    // script uses are named.
    std::string commandText() const;

    // The exports of a script that holds nothing for ngspice to do: besides the exwrite lines
    // only blank and comment lines, set dez_sep, the load line before them and quit. Nothing
    // for any other script.
    std::optional<std::vector<PlainExport>> plainExports() const;

  private:
    struct ExportLine {
        std::size_t line = 0;
        std::string target;
        std::size_t after = 0;  // where the words after the file name begin
        char decimalSeparator = '.';
        bool valid = false;
    };
    struct ControlLine {
        std::size_t line = 0;
        std::string word;  // the first word, lowercase
        bool separatorSetting = false;
    };

    std::vector<std::string> lines_;
    std::vector<ControlLine> control_;
    std::vector<ExportLine> exports_;
    std::optional<LoadRequest> load_;
    std::string loadError_;
    std::string exportError_;
};

}  // namespace korvane::spice3
