/*
 * Reads the control block of a script once, in the constructor, and answers later questions from
 * what it noted there: the commands by line index, the single load, and each exwrite with the
 * decimal separator in force at that point. The script's own lines are kept unchanged, and the
 * methods that produce a new script work on a copy of them. Line indexes count from 0 and messages
 * add 1. Syntax errors are not thrown but kept, the first of each kind, for loads and for exports
 * separately.
 */
#include "control_script.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

#include "shared/text_rules.h"

namespace korvane::spice3 {

namespace {

// Stops at text.size() at the latest, as skipWord does, so a substr from the result cannot throw.
size_t skipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && isSpaceOrTab(text[pos])) {
        ++pos;
    }
    return pos;
}

size_t skipWord(std::string_view text, size_t pos) {
    while (pos < text.size() && !isSpaceOrTab(text[pos])) {
        ++pos;
    }
    return pos;
}

std::string firstWord(std::string_view line) {
    const size_t begin = skipBlanks(line, 0);
    return lowerAscii(line.substr(begin, skipWord(line, begin) - begin));
}

struct ExwriteParts {
    std::string target;
    size_t after = 0;  // where the words after the file name begin
    std::string error;
};

// "exwrite FILE ..." or "exwrite "FILE" ...".
ExwriteParts parseExwrite(std::string_view line) {
    ExwriteParts parts;
    // Skips the indent, the command word and the blanks after it: in "  exwrite out.txt v(1)" pos
    // becomes 10.
    const size_t pos = skipBlanks(line, skipWord(line, skipBlanks(line, 0)));
    if (pos < line.size() && line[pos] == '"') {
        const size_t close = line.find('"', pos + 1);
        if (close == std::string_view::npos) {
            parts.error = "exwrite: the file name lacks its closing quote";
            return parts;
        }
        parts.target = line.substr(pos + 1, close - pos - 1);
        // Just behind the quote, where a vector name may follow without a blank; forNgspice puts
        // one in then.
        parts.after = close + 1;
    } else {
        parts.after = skipWord(line, pos);
        parts.target = line.substr(pos, parts.after - pos);
    }
    if (parts.target.empty()) {
        parts.error = "exwrite needs a file name and the vectors to write";
    }
    return parts;
}

// Ends the last line with a newline too, even if the script had none there.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace

// Returns nullopt when the line is no such setting at all; a setting with any value but the comma
// one gives '.', so a later line can switch back.
std::optional<char> decimalSeparatorSetting(std::string_view line) {
    size_t pos = skipBlanks(line, 0);
    if (lowerAscii(line.substr(pos, 3)) != "set") {
        return std::nullopt;
    }
    pos += 3;
    // The blank is required so that a command such as setplot is not taken for set.
    if (pos >= line.size() || !isSpaceOrTab(line[pos])) {
        return std::nullopt;
    }
    pos = skipBlanks(line, pos);
    constexpr std::string_view kName = kSeparatorVariable;
    if (lowerAscii(line.substr(pos, kName.size())) != kName) {
        return std::nullopt;
    }
    pos = skipBlanks(line, pos + kName.size());
    // Also turns away longer variable names that merely begin with the expected one.
    if (pos >= line.size() || line[pos] != '=') {
        return std::nullopt;
    }
    pos = skipBlanks(line, pos + 1);
    std::string_view value = line.substr(pos, skipWord(line, pos) - pos);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return lowerAscii(value) == kCommaSeparator ? ',' : '.';
}

// The ranges are spelt out instead of using isalnum, so the locale has no influence and bytes
// outside ASCII are refused, as are blanks, quotes and an empty path.
bool isPlainWord(std::string_view path) {
    return !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    });
}

// A nullopt has two meanings: with error untouched the line is no plot choice, with error filled
// it is one with a bad number. "* rawfile plot 2" returns 1; a number of 0, "2x", a missing number
// or a fourth word sets the error.
std::optional<size_t> plotChoice(std::string_view line, std::string* error) {
    size_t pos = skipBlanks(line, 0);
    if (pos >= line.size() || line[pos] != '*') {
        return std::nullopt;
    }
    const std::vector<std::string_view> parts = splitWords(line.substr(pos + 1));
    if (parts.size() < 2 || lowerAscii(parts[0]) != kPlotChoiceWords[0] ||
        lowerAscii(parts[1]) != kPlotChoiceWords[1]) {
        return std::nullopt;
    }
    size_t number = 0;
    if (parts.size() == 3) {
        const std::string_view text = parts[2];
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The end check refuses trailing characters, and the lower bound keeps number - 1 from
        // wrapping around.
        if (failure == std::errc() && end == text.data() + text.size() && number >= 1) {
            return number - 1;
        }
    }
    if (error != nullptr) {
        *error = "\"* rawfile plot\" needs the plot's number, from 1";
    }
    return std::nullopt;
}

bool ngspiceTakesLiterally(std::string_view path) {
    return path.find_first_of("$`") == std::string_view::npos;
}

std::string misreadLoadText(const LoadRequest& load) {
    return "line " + std::to_string(load.line + 1) + ": ngspice cannot load " + load.path +
           ": it takes $ and ` in a file name for substitutions. Please rename it!";
}

ControlScript::ControlScript(std::string_view text) {
    const std::vector<std::string_view> lines = splitLines(text);
    // Copies the views into strings, so the object does not depend on the caller's text staying
    // alive.
    lines_.assign(lines.begin(), lines.end());
    bool inControl = false;
    // Holds from the line that sets it until the next setting, also across separate control
    // blocks; each export below takes the value of its moment.
    char separator = '.';
    int loads = 0;
    std::optional<size_t> chosen;
    // The first line is the title, never a command.
    for (size_t index = 1; index < lines_.size(); ++index) {
        const std::string_view line = lines_[index];
        ControlLine control{index, firstWord(line), false};
        if (control.word == ".control") {
            inControl = true;
            continue;
        }
        if (control.word == ".endc") {
            inControl = false;
            continue;
        }
        if (!inControl) {
            continue;
        }
        const std::string where = "line " + std::to_string(index + 1) + ": ";
        if (const auto setting = decimalSeparatorSetting(line)) {
            separator = *setting;
            control.separatorSetting = true;
        }
        // After the first load error neither plot choices nor loads are looked at any more, so the
        // message names the earliest faulty line.
        if (loadError_.empty()) {
            std::string choiceError;
            if (const auto plot = plotChoice(line, &choiceError)) {
                // Only remembered here and applied after the loop, so the comment may stand before
                // or after the load; the last one wins.
                chosen = plot;
            } else if (!choiceError.empty()) {
                loadError_ = where + choiceError;
            }
        }
        if (control.word == kLoadCommand && loadError_.empty()) {
            ++loads;
            const size_t pos = skipBlanks(line, skipBlanks(line, 0) + control.word.size());
            LoadRequest request;
            request.line = index;
            if (pos < line.size() && line[pos] == '"') {
                const size_t close = line.find('"', pos + 1);
                if (close == std::string_view::npos) {
                    loadError_ = where + "load: the file name lacks its closing quote";
                } else {
                    request.path = line.substr(pos + 1, close - pos - 1);
                }
            } else {
                request.path = line.substr(pos, skipWord(line, pos) - pos);
            }
            if (loadError_.empty() && request.path.empty()) {
                loadError_ = where + "load needs a file name";
            }
            load_ = std::move(request);
        }
        if (control.word == kExportCommand) {
            const ExwriteParts parts = parseExwrite(line);
            // Stored even when parsing failed, since plainExports relies on finding an entry for
            // every exwrite line.
            exports_.push_back({index, parts.target, parts.after, separator, parts.error.empty()});
            if (!parts.error.empty() && exportError_.empty()) {
                exportError_ = where + parts.error;
            }
        }
        control_.push_back(std::move(control));
    }
    // Only a script with exactly one well-formed load keeps it; with none or two, load_ is empty
    // although loadError_ may be empty too.
    if (!loadError_.empty() || loads != 1) {
        load_.reset();
    } else if (chosen) {
        load_->plot = *chosen;
    }
}

std::string ControlScript::withLoad(std::string_view loadLine, const LineRewrite& rewrite) const {
    std::vector<std::string> result = lines_;
    if (rewrite) {
        for (const ControlLine& control : control_) {
            result[control.line] = rewrite(lines_[control.line]);
        }
    }
    // Comes after the rewriting, so the given load line goes in as it is.
    if (load_) {
        result[load_->line] = loadLine;
    }
    return joinLines(result);
}

RewrittenScript ControlScript::forNgspice(std::string_view dataDir, std::string_view loadLine,
                                          const LineRewrite& rewrite) const {
    RewrittenScript result;
    if (!exportError_.empty()) {
        result.error = exportError_;
        return result;
    }
    std::vector<std::string> replaced = lines_;
    if (rewrite) {
        for (const ControlLine& control : control_) {
            replaced[control.line] = rewrite(lines_[control.line]);
        }
    }
    if (load_ && !loadLine.empty()) {
        replaced[load_->line] = loadLine;
    }
    // Runs last and starts from the original line, replacing what the rewrite made of it; the
    // rewrite sees only the words after the file name, not the data file's path.
    for (const ExportLine& line : exports_) {
        const std::string_view text = lines_[line.line];
        Export job;
        job.target = line.target;
        // Numbered by exports done so far, so the first gets exwrite-1.dat and no two share a
        // file, even with the same target.
        job.dataFile =
            std::string(dataDir) + "/exwrite-" + std::to_string(result.exports.size() + 1) + ".dat";
        job.decimalSeparator = line.decimalSeparator;
        const std::string rest =
            rewrite ? rewrite(text.substr(line.after)) : std::string(text.substr(line.after));
        // One scale column first and a names line above the data.
        replaced[line.line] = "set wr_singlescale\nset wr_vecnames\n" +
                              std::string(text.substr(0, skipBlanks(text, 0))) + "wrdata " +
                              job.dataFile +
                              (rest.empty() || isSpaceOrTab(rest.front()) ? "" : " ") + rest;
        result.exports.push_back(std::move(job));
    }
    result.text = joinLines(replaced);
    return result;
}

// Gives the commands without the .control and .endc lines and without the load, if there is a
// single valid one.
std::string ControlScript::commandText() const {
    std::string text;
    for (const ControlLine& control : control_) {
        if (!load_ || control.line != load_->line) {
            text += lines_[control.line];
            text += '\n';
        }
    }
    return text;
}

// Succeeds only if the control block does nothing beyond one load followed by valid exports that
// name their vectors; any other command gives nullopt. Comments, empty lines, quit and separator
// settings do not count against it.
std::optional<std::vector<PlainExport>> ControlScript::plainExports() const {
    if (!load_) {
        return std::nullopt;
    }
    const size_t loadLine = load_->line;
    std::vector<PlainExport> exports;
    auto job = exports_.begin();
    for (const ControlLine& control : control_) {
        const std::string& word = control.word;
        if (word.empty() || word[0] == '*' || word == "quit") {
            continue;
        }
        if (control.line == loadLine) {
            if (!exports.empty()) {
                return std::nullopt;
            }
            continue;
        }
        if (control.separatorSetting) {
            continue;
        }
        if (word != kExportCommand || control.line < loadLine) {
            return std::nullopt;
        }
        // Moves forward only: exports_ and control_ were filled in the same pass and so share the
        // script's order, and the entry is known to exist.
        while (job->line != control.line) {
            ++job;
        }
        PlainExport plain;
        plain.target = job->target;
        plain.decimalSeparator = job->decimalSeparator;
        for (const std::string_view name : splitWords(
                 std::string_view(lines_[control.line]).substr(job->after), QuotedWords::Kept)) {
            plain.names.emplace_back(name);
        }
        if (!job->valid || plain.names.empty()) {
            return std::nullopt;
        }
        exports.push_back(std::move(plain));
    }
    // A load with no export after it is not a plain export script either, so callers never get an
    // empty list.
    if (exports.empty()) {
        return std::nullopt;
    }
    return exports;
}

}  // namespace korvane::spice3
