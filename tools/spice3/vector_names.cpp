/*
 * Gives each vector of a plot a name ngspice can tell apart and translates between those names and
 * the script's. The constructor fills two lists with the same index, the script words and the
 * ngspice names; the lookups then search one and answer from the other. Names count as equal
 * regardless of ASCII case when they are made unique.
 */
#include "vector_names.h"

#include <unordered_map>
#include <unordered_set>

#include "shared/text_rules.h"

namespace korvane::spice3 {

namespace {

// "i(a5)" and "#2" give "i(a5#2)"; a name without closing parenthesis gets it at its end.
std::string withSuffix(const std::string& name, const std::string& suffix) {
    if (name.size() > 1 && name.back() == ')' && name.find('(') != std::string::npos) {
        return name.substr(0, name.size() - 1) + suffix + ")";
    }
    return name + suffix;
}

}  // namespace

PlotNames::PlotNames(const rawfile::Plot& plot) {
    std::vector<std::string> names;
    names.reserve(plot.variables.size());
    std::unordered_set<std::string> taken;
    // All original names are collected before any is changed, so a made-up name cannot take one
    // that a later vector still has.
    for (const rawfile::Variable& variable : plot.variables) {
        names.push_back(variable.name);
        taken.insert(lowerAscii(variable.name));
    }
    words_ = vectorWords(names);
    ngspice_ = names;
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t v = 0; v < names.size(); ++v) {
        if (names[v].empty()) {
            continue;
        }
        // Counts the names seen so far without regard to case: "V(out)" after "v(out)" is number 2
        // and gets a suffix.
        const std::size_t count = ++seen[lowerAscii(names[v])];
        if (count == 1 && !nameNeedsQuotes(names[v])) {
            continue;
        }
        std::string base = names[v];
        for (char& c : base) {
            if (isBlankOrControl(c)) {
                c = '_';
            }
        }
        std::string name = count > 1 ? withSuffix(base, "#" + std::to_string(count)) : base;
        // With vectors "a b" and "a_b", the first turns into "a_b", which is taken, and so becomes
        // "a_b#0".
        if (taken.count(lowerAscii(name)) != 0) {
            // Another vector has that name already: the variable's index sets this one apart.
            name = withSuffix(name, "#" + std::to_string(v));
        }
        taken.insert(lowerAscii(name));
        ngspice_[v] = std::move(name);
    }
}

std::size_t PlotNames::find(std::string_view word) const {
    // The length test keeps a lone quote mark from counting as both the opening and the closing
    // one.
    const bool quoted = word.size() >= 2 && word.front() == '"' && word.back() == '"';
    const std::string_view label = quoted ? word.substr(1, word.size() - 2) : word;
    for (std::size_t v = 0; v < words_.size(); ++v) {
        // Vectors with an empty label are never matched. Of several matches the lowest index wins.
        if (!words_[v].label.empty() && (equalsIgnoringCase(words_[v].word, word) ||
                                         (quoted && equalsIgnoringCase(words_[v].label, label)))) {
            return v;
        }
    }
    return words_.size();
}

std::string PlotNames::forNgspice(std::string_view line) const {
    std::string result;
    std::size_t pos = 0;
    // Each round handles one pair of quotes, copying the text before it. Without a closing quote
    // the loop ends and the rest of the line is appended unchanged.
    while (pos < line.size()) {
        const std::size_t open = line.find('"', pos);
        const std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        result += line.substr(pos, open - pos);
        const std::size_t v = find(line.substr(open, close + 1 - open));
        // A known name goes in without its quotes, so `plot "my node"` becomes `plot my_node`; an
        // unknown one keeps them.
        if (v < size()) {
            result += ngspice_[v];
        } else {
            result += line.substr(open, close + 1 - open);
        }
        pos = close + 1;
    }
    result += line.substr(pos);
    return result;
}

std::string PlotNames::labelOf(std::string_view ngspiceName) const {
    for (std::size_t v = 0; v < ngspice_.size(); ++v) {
        // Compares exactly, case included, unlike find().
        if (ngspice_[v] == ngspiceName) {
            return words_[v].label;
        }
    }
    return std::string(ngspiceName);
}

std::string PlotNames::renamings(const std::vector<std::size_t>& chosen) const {
    std::string text;
    for (const std::size_t v : chosen) {
        if (ngspice_[v] != words_[v].label) {
            text += (text.empty() ? "" : ", ") + words_[v].label + " as " + ngspice_[v];
        }
    }
    return text;
}

}  // namespace korvane::spice3
