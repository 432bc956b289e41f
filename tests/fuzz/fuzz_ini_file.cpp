// Any settings-file text through the INI parser and editor. The input is
// CONTENT 0xFF SECTION 0xFF KEY 0xFF VALUE; without three 0xFF bytes all of it is the content
// and a fixed section, key and value are written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/ini_file.h"

namespace {

namespace ini = korvane::ini_text;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

constexpr std::string_view kBlanks = " \t\v\f";

std::string_view trimmedBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Names end at a NUL byte, as C strings do, and lose the blanks before it too.
std::string_view nameUpToNul(std::string_view text) {
    text = trimmedBlanks(text);
    return trimmedBlanks(text.substr(0, text.find('\0')));
}

std::string folded(std::string_view text) {
    std::string lower(nameUpToNul(text));
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The section names of the text, read independently of the parser: a line (ended by CR LF,
// LF or CR) that, without blanks around it, starts with "[" and has a later "]".
std::vector<std::string> sectionNames(std::string_view content) {
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.remove_prefix(3);
    }
    std::vector<std::string> names;
    while (!content.empty()) {
        const auto lineEnd = content.find_first_of("\r\n");
        std::string_view line = content.substr(0, lineEnd);
        if (lineEnd == std::string_view::npos) {
            content = {};
        } else {
            content.remove_prefix(content.substr(lineEnd, 2) == "\r\n" ? lineEnd + 2 : lineEnd + 1);
        }
        line = trimmedBlanks(line);
        const auto close = line.rfind(']');
        if (line.starts_with('[') && close != 0 && close != std::string_view::npos) {
            names.emplace_back(nameUpToNul(line.substr(1, close - 1)));
        }
    }
    return names;
}

// Every (section, key) pair that reads back, keyed by the folded names, with its value.
using Readable = std::map<std::pair<std::string, std::string>, std::string>;

Readable readable(std::string_view content) {
    Readable pairs;
    for (const std::string& section : sectionNames(content)) {
        for (const korvane::IniEntry& entry : ini::sectionEntries(content, section)) {
            const std::string read = ini::value(content, section, entry.key);
            check(read == entry.value, "value agrees with the section's entries");
            pairs.emplace(std::pair{folded(section), folded(entry.key)}, read);
        }
    }
    return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view content(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3] = {"SpicePfad", "Pfad", "/usr/local/bin/spice3"};
    std::string_view rest = content;
    bool split = true;
    for (int i = 2; i >= 0 && split; --i) {
        const auto separator = rest.rfind('\xFF');
        split = separator != std::string_view::npos;
        if (split) {
            parts[i] = rest.substr(separator + 1);
            rest = rest.substr(0, separator);
        }
    }
    if (split) {
        content = rest;
    } else {
        parts[0] = "SpicePfad";
        parts[1] = "Pfad";
        parts[2] = "/usr/local/bin/spice3";
    }
    const auto [section, key, value] = parts;

    const Readable before = readable(content);
    if (!ini::isStorable(value) || !ini::isStorableKey(key) || !ini::isStorable(section)) {
        check(ini::withValue(content, section, key, value) == content,
              "what cannot be stored leaves the text unchanged");
        return 0;
    }
    const std::string after = ini::withValue(content, section, key, value);
    check(ini::value(after, section, key) == value, "the written value reads back");
    const std::pair written{folded(section), folded(key)};
    const Readable now = readable(after);
    for (const auto& [names, old] : before) {
        if (names == written) {
            continue;
        }
        const auto found = now.find(names);
        check(found != now.end() && found->second == old, "every other value stays as it was");
    }
    return 0;
}
