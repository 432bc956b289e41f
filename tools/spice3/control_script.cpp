#include "control_script.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

#include "shared/text_rules.h"

namespace korvane::spice3 {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

size_t skipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && isBlank(text[pos])) {
        ++pos;
    }
    return pos;
}

size_t skipWord(std::string_view text, size_t pos) {
    while (pos < text.size() && !isBlank(text[pos])) {
        ++pos;
    }
    return pos;
}

std::string firstWord(std::string_view line) {
    const size_t begin = skipBlanks(line, 0);
    return lowerAscii(line.substr(begin, skipWord(line, begin) - begin));
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    for (size_t pos = skipBlanks(line, 0); pos < line.size(); pos = skipBlanks(line, pos)) {
        const size_t end = skipWord(line, pos);
        result.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return result;
}

// Calls `visit(lineIndex, line, firstWord)` for every line inside a .control block.
template <typename Visit>
void forEachControlLine(const std::vector<std::string_view>& lines, Visit visit) {
    bool inControl = false;
    // The first line is the title, never a command.
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string word = firstWord(lines[i]);
        if (word == ".control") {
            inControl = true;
        } else if (word == ".endc") {
            inControl = false;
        } else if (inControl) {
            visit(i, lines[i], word);
        }
    }
}

struct ExwriteParts {
    std::string target;
    size_t after = 0;  // where the words after the file name begin
    std::string error;
};

// "exwrite FILE ..." or "exwrite "FILE" ...".
ExwriteParts parseExwrite(std::string_view line) {
    ExwriteParts parts;
    const size_t pos = skipBlanks(line, skipWord(line, skipBlanks(line, 0)));
    if (pos < line.size() && line[pos] == '"') {
        const size_t close = line.find('"', pos + 1);
        if (close == std::string_view::npos) {
            parts.error = "exwrite: the file name lacks its closing quote";
            return parts;
        }
        parts.target = line.substr(pos + 1, close - pos - 1);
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

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace

bool isExportScript(std::string_view script) {
    bool found = false;
    forEachControlLine(splitLines(script), [&](size_t, std::string_view, const std::string& word) {
        found = found || word == "exwrite";
    });
    return found;
}

std::optional<char> decimalSeparatorSetting(std::string_view line) {
    size_t pos = skipBlanks(line, 0);
    if (lowerAscii(line.substr(pos, 3)) != "set") {
        return std::nullopt;
    }
    pos += 3;
    if (pos >= line.size() || !isBlank(line[pos])) {
        return std::nullopt;
    }
    pos = skipBlanks(line, pos);
    constexpr std::string_view kName = "dez_sep";
    if (lowerAscii(line.substr(pos, kName.size())) != kName) {
        return std::nullopt;
    }
    pos = skipBlanks(line, pos + kName.size());
    if (pos >= line.size() || line[pos] != '=') {
        return std::nullopt;
    }
    pos = skipBlanks(line, pos + 1);
    std::string_view value = line.substr(pos, skipWord(line, pos) - pos);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return lowerAscii(value) == "komma" ? ',' : '.';
}

bool isPlainWord(std::string_view path) {
    return !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    });
}

RewrittenScript rewriteExportScript(std::string_view script, std::string_view dataDir) {
    RewrittenScript result;
    const std::vector<std::string_view> lines = splitLines(script);
    std::vector<std::string> replaced(lines.begin(), lines.end());
    char separator = '.';
    forEachControlLine(lines, [&](size_t index, std::string_view line, const std::string& word) {
        if (const auto setting = decimalSeparatorSetting(line)) {
            separator = *setting;
            return;
        }
        if (word != "exwrite" || !result.error.empty()) {
            return;
        }
        const std::string where = "line " + std::to_string(index + 1) + ": ";
        const ExwriteParts parts = parseExwrite(line);
        if (!parts.error.empty()) {
            result.error = where + parts.error;
            return;
        }
        const size_t indent = skipBlanks(line, 0);
        const size_t after = parts.after;
        Export job;
        job.target = parts.target;
        job.dataFile =
            std::string(dataDir) + "/exwrite-" + std::to_string(result.exports.size() + 1) + ".dat";
        job.decimalSeparator = separator;
        const std::string_view rest = line.substr(after);
        // One scale column first and a names line above the data.
        replaced[index] = "set wr_singlescale\nset wr_vecnames\n" +
                          std::string(line.substr(0, indent)) + "wrdata " + job.dataFile +
                          (rest.empty() || isBlank(rest.front()) ? "" : " ") + std::string(rest);
        result.exports.push_back(std::move(job));
    });
    if (!result.error.empty()) {
        return result;
    }
    result.text = joinLines(replaced);
    return result;
}

std::optional<size_t> plotChoice(std::string_view line, std::string* error) {
    size_t pos = skipBlanks(line, 0);
    if (pos >= line.size() || line[pos] != '*') {
        return std::nullopt;
    }
    const std::vector<std::string_view> parts = words(line.substr(pos + 1));
    if (parts.size() < 2 || lowerAscii(parts[0]) != "rawfile" || lowerAscii(parts[1]) != "plot") {
        return std::nullopt;
    }
    size_t number = 0;
    if (parts.size() == 3) {
        const std::string_view text = parts[2];
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (failure == std::errc() && end == text.data() + text.size() && number >= 1) {
            return number - 1;
        }
    }
    if (error != nullptr) {
        *error = "\"* rawfile plot\" needs the plot's number, from 1";
    }
    return std::nullopt;
}

LoadScan findLoad(std::string_view script) {
    LoadScan scan;
    int loads = 0;
    std::optional<size_t> chosen;
    forEachControlLine(
        splitLines(script), [&](size_t index, std::string_view line, const std::string& word) {
            if (!scan.error.empty()) {
                return;
            }
            const std::string where = "line " + std::to_string(index + 1) + ": ";
            std::string choiceError;
            if (const auto plot = plotChoice(line, &choiceError)) {
                chosen = plot;
            } else if (!choiceError.empty()) {
                scan.error = where + choiceError;
            }
            if (word != "load") {
                return;
            }
            ++loads;
            const size_t pos = skipBlanks(line, skipBlanks(line, 0) + word.size());
            LoadRequest request;
            request.line = index;
            if (pos < line.size() && line[pos] == '"') {
                const size_t close = line.find('"', pos + 1);
                if (close == std::string_view::npos) {
                    scan.error = where + "load: the file name lacks its closing quote";
                    return;
                }
                request.path = line.substr(pos + 1, close - pos - 1);
            } else {
                request.path = line.substr(pos, skipWord(line, pos) - pos);
            }
            if (request.path.empty()) {
                scan.error = where + "load needs a file name";
                return;
            }
            scan.request = std::move(request);
        });
    if (!scan.error.empty() || loads != 1) {
        scan.request.reset();
    } else if (chosen) {
        scan.request->plot = *chosen;
    }
    return scan;
}

bool ngspiceTakesLiterally(std::string_view path) {
    return path.find_first_of("$`") == std::string_view::npos;
}

std::string misreadLoadText(const LoadRequest& load) {
    return "line " + std::to_string(load.line + 1) + ": ngspice cannot load " + load.path +
           ": it takes $ and ` in a file name for substitutions. Please rename it!";
}

std::string withLine(std::string_view script, size_t index, std::string_view replacement,
                     const std::function<std::string(std::string_view)>& rewrite) {
    const std::vector<std::string_view> lines = splitLines(script);
    std::vector<std::string> result(lines.begin(), lines.end());
    if (rewrite) {
        forEachControlLine(lines, [&](size_t i, std::string_view line, const std::string&) {
            result[i] = rewrite(line);
        });
    }
    if (index < result.size()) {
        result[index] = replacement;
    }
    return joinLines(result);
}

std::vector<std::string_view> scriptWords(std::string_view line) {
    std::vector<std::string_view> result;
    for (size_t pos = skipBlanks(line, 0); pos < line.size(); pos = skipBlanks(line, pos)) {
        size_t end = skipWord(line, pos);
        if (line[pos] == '"') {
            const size_t close = line.find('"', pos + 1);
            end = close == std::string_view::npos ? line.size() : skipWord(line, close + 1);
        }
        result.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return result;
}

std::string commandText(std::string_view script, size_t except) {
    std::string text;
    forEachControlLine(splitLines(script),
                       [&](size_t index, std::string_view line, const std::string&) {
                           if (index != except) {
                               text += line;
                               text += '\n';
                           }
                       });
    return text;
}

std::optional<std::vector<PlainExport>> plainExports(std::string_view script, size_t loadLine) {
    std::vector<PlainExport> exports;
    bool plain = true;
    char separator = '.';
    forEachControlLine(
        splitLines(script), [&](size_t index, std::string_view line, const std::string& word) {
            if (!plain || word.empty() || word[0] == '*' || word == "quit") {
                return;
            }
            if (index == loadLine) {
                plain = exports.empty();
                return;
            }
            if (const auto setting = decimalSeparatorSetting(line)) {
                separator = *setting;
                return;
            }
            if (word != "exwrite" || index < loadLine) {
                plain = false;
                return;
            }
            const ExwriteParts parts = parseExwrite(line);
            PlainExport job;
            job.target = parts.target;
            job.decimalSeparator = separator;
            for (const std::string_view name : scriptWords(line.substr(parts.after))) {
                job.names.emplace_back(name);
            }
            plain = parts.error.empty() && !job.names.empty();
            exports.push_back(std::move(job));
        });
    if (!plain || exports.empty()) {
        return std::nullopt;
    }
    return exports;
}

}  // namespace korvane::spice3
