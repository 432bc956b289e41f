#include "shared/script_words.h"

#include <algorithm>
#include <unordered_map>

#include "shared/text_rules.h"

namespace korvane {

std::string plotChoiceLine(std::size_t plot) {
    return "* " + std::string(kPlotChoiceWords[0]) + " " + std::string(kPlotChoiceWords[1]) + " " +
           std::to_string(plot);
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
        if (!name.empty()) {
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
