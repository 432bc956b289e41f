#include "shared/ini_text.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "shared/text_rules.h"

namespace korvane {

namespace ini_text {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineBreak = "\r\n";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kSettingsBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSettingsBlanks) - first + 1);
}

// One pair of double or of single quotes goes, as the profile functions drop either.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The profile functions hand out C strings: a name or value ends at a NUL byte.
std::string_view upToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// A name cut at a NUL loses blanks before the NUL too, so that it can be asked for.
std::string_view nameUpToNul(std::string_view text) {
    return trimmed(upToNul(text));
}

// Offsets into the content: the line's text is [begin, end), its line break [end, next).
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

// Lines end at CR LF, LF or a lone CR, as for the profile functions.
std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = content.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (pos < content.size()) {
        const auto lineEnd = content.find_first_of(kLineBreak, pos);
        if (lineEnd == std::string_view::npos) {
            lines.push_back({pos, content.size(), content.size()});
            break;
        }
        const bool crLf = content[lineEnd] == '\r' && lineEnd + 1 < content.size() &&
                          content[lineEnd + 1] == '\n';
        const std::size_t next = lineEnd + (crLf ? 2 : 1);
        lines.push_back({pos, lineEnd, next});
        pos = next;
    }
    return lines;
}

enum class LineKind { Blank, Comment, Section, Key };

// `name` is the section name or the key, `value` the trimmed value still in its quotes;
// `hasValue` tells a key line with "=" from one without.
struct ParsedLine {
    LineKind kind;
    std::string_view name;
    std::string_view value;
    bool hasValue = false;
};

ParsedLine parseLine(std::string_view text) {
    const std::string_view line = trimmed(text);
    if (line.empty()) {
        return {LineKind::Blank, {}, {}};
    }
    if (line.front() == ';') {
        return {LineKind::Comment, {}, {}};
    }
    if (line.front() == '[') {
        const auto close = line.rfind(']');
        if (close != 0 && close != std::string_view::npos) {
            return {LineKind::Section, nameUpToNul(trimmed(line.substr(1, close - 1))), {}};
        }
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return {LineKind::Key, nameUpToNul(line), {}};
    }
    return {LineKind::Key, nameUpToNul(trimmed(line.substr(0, equals))),
            upToNul(trimmed(line.substr(equals + 1))), true};
}

// The parsed file: every line with its offsets.
struct Document {
    std::string_view content;
    std::vector<Line> lines;
    std::vector<ParsedLine> parsed;

    explicit Document(std::string_view text) : content(text), lines(splitLines(text)) {
        parsed.reserve(lines.size());
        for (const Line& line : lines) {
            parsed.push_back(parseLine(content.substr(line.begin, line.end - line.begin)));
        }
    }

    // Line indices of the first section called `name`: its header and one past its last line.
    std::optional<std::pair<std::size_t, std::size_t>> findSection(std::string_view name) const {
        const std::string_view wanted = trimmed(name);
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            if (parsed[i].kind == LineKind::Section && equalsIgnoringCase(parsed[i].name, wanted)) {
                std::size_t end = i + 1;
                while (end < parsed.size() && parsed[end].kind != LineKind::Section) {
                    ++end;
                }
                return std::pair{i, end};
            }
        }
        return std::nullopt;
    }

    std::optional<std::size_t> findKey(std::size_t from, std::size_t to,
                                       std::string_view key) const {
        const std::string_view wanted = trimmed(key);
        for (std::size_t i = from; i < to; ++i) {
            if (parsed[i].kind == LineKind::Key && equalsIgnoringCase(parsed[i].name, wanted)) {
                return i;
            }
        }
        return std::nullopt;
    }
};

// The text after "=" that reads back as exactly `value`.
std::string storedForm(std::string_view value) {
    const bool losesBlanks =
        !value.empty() && (isSettingsBlank(value.front()) || isSettingsBlank(value.back()));
    if (losesBlanks || unquoted(value).size() != value.size()) {
        return "\"" + std::string(value) + "\"";
    }
    return std::string(value);
}

}  // namespace

std::vector<IniEntry> sectionEntries(std::string_view content, std::string_view section) {
    const Document document(content);
    const auto range = document.findSection(section);
    if (!range) {
        return {};
    }
    // As in the profile functions' list of keys, a line without "=" is no key there, and a
    // key nobody can ask for (the line starts with "=") is not listed. Each listed key is
    // then read by its name, which finds the first line of that name, "=" or not.
    std::vector<IniEntry> entries;
    std::unordered_map<std::string, std::string_view> firstValues;
    std::unordered_set<std::string> listed;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const ParsedLine& line = document.parsed[i];
        if (line.kind != LineKind::Key || line.name.empty()) {
            continue;
        }
        const std::string name = lowerAscii(line.name);
        const std::string_view first = firstValues.try_emplace(name, line.value).first->second;
        if (line.hasValue && listed.insert(name).second) {
            entries.push_back({std::string(line.name), std::string(unquoted(first))});
        }
    }
    return entries;
}

std::string value(std::string_view content, std::string_view section, std::string_view key) {
    const Document document(content);
    const auto range = document.findSection(section);
    if (!range || trimmed(key).empty()) {
        return {};
    }
    const auto found = document.findKey(range->first + 1, range->second, key);
    if (!found) {
        return {};
    }
    return std::string(unquoted(document.parsed[*found].value));
}

std::string withValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value) {
    if (!isStorable(section) || !isStorableKey(key) || !isStorable(value)) {
        return std::string(content);
    }
    const Document document(content);
    const std::string stored = storedForm(value);
    std::string result;

    const auto range = document.findSection(section);
    if (!range) {
        result = content;
        // A file holding no more than the byte-order mark needs no break before the section.
        const bool hasLines = !document.lines.empty();
        if (hasLines && !content.ends_with('\n') && !content.ends_with('\r')) {
            result += kLineBreak;
        }
        result.append("[").append(trimmed(section)).append("]").append(kLineBreak);
        result.append(trimmed(key)).append("=").append(stored).append(kLineBreak);
        return result;
    }

    if (const auto found = document.findKey(range->first + 1, range->second, key)) {
        const Line& line = document.lines[*found];
        result.append(content.substr(0, line.begin));
        result.append(document.parsed[*found].name).append("=").append(stored).append(kLineBreak);
        result.append(content.substr(line.next));
        return result;
    }

    // Blank lines and comments at the end of a section usually lead into the next one.
    std::size_t anchor = range->first;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const LineKind kind = document.parsed[i].kind;
        if (kind != LineKind::Blank && kind != LineKind::Comment) {
            anchor = i;
        }
    }
    const Line& line = document.lines[anchor];
    result.append(content.substr(0, line.next));
    if (line.next == line.end) {
        result += kLineBreak;
    }
    result.append(trimmed(key)).append("=").append(stored).append(kLineBreak);
    result.append(content.substr(line.next));
    return result;
}

bool isStorable(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool isStorableKey(std::string_view key) {
    const std::string_view name = trimmed(key);
    return isStorable(key) && !name.empty() && name.find('=') == std::string_view::npos &&
           name.front() != ';' && name.front() != '[';
}

}  // namespace ini_text

}  // namespace korvane
