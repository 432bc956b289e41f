/*
 * Splits script lines into words and builds the words that name plots and vectors, so that names
 * with blanks or repeated names stay distinct when written to a script.
 */
#include "shared/script_words.h"

#include <algorithm>
#include <unordered_map>

#include "shared/text_rules.h"

namespace korvane {

std::string plotChoiceLine(std::size_t plot) {
    return "* " + std::string(kPlotChoiceWords[0]) + " " + std::string(kPlotChoiceWords[1]) + " " +
           std::to_string(plot);
}

// The words are views into `line`, whose text must outlive them; quotes stay part of the word.
std::vector<std::string_view> splitWords(std::string_view line, QuotedWords quoted) {
    // Where the run of blanks (or of other bytes) that begins at `pos` ends.
    const auto skip = [line](std::size_t pos, bool blanks) {
        while (pos < line.size() && isSpaceOrTab(line[pos]) == blanks) {
            ++pos;
        }
        return pos;
    };
    std::vector<std::string_view> words;
    for (std::size_t pos = skip(0, true); pos < line.size(); pos = skip(pos, true)) {
        std::size_t end = skip(pos, false);
        // For "a b"c d this gives the words "a b"c and d, while Split would give three.
        if (quoted == QuotedWords::Kept && line[pos] == '"') {
            const std::size_t close = line.find('"', pos + 1);
            end = close == std::string_view::npos ? line.size() : skip(close + 1, false);
        }
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

bool nameNeedsQuotes(std::string_view name) {
    return std::any_of(name.begin(), name.end(), isBlankOrControl);
}

std::vector<VectorWord> vectorWords(const std::vector<std::string>& names) {
    std::vector<VectorWord> words;
    words.reserve(names.size());
    std::unordered_map<std::string, std::size_t> seen;
    for (const std::string& name : names) {
        VectorWord word{name, name};
        // An empty name is neither counted nor quoted but still gets its entry, so the result
        // lines up with `names` index by index.
        if (!name.empty()) {
            // Counting in lower case makes "v(1)" and "V(1)" one name: the second gets the label
            // V(1)#2, in the spelling of its own row.
            const std::size_t count = ++seen[lowerAscii(name)];
            if (count > 1) {
                word.label += "#" + std::to_string(count);
            }
            if (count > 1 || nameNeedsQuotes(name)) {
                word.word = "\"" + word.label + "\"";
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace korvane
