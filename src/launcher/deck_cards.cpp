#include "launcher/deck_cards.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "shared/file_text.h"
#include "shared/path_rules.h"
#include "shared/text_rules.h"

namespace korvane::launcher {
namespace {

// Includes deeper than this are a loop ngspice itself would refuse.
constexpr int kMostNestedIncludes = 32;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhiteSpaceButNewline(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhiteSpaceButNewline(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string firstWord(std::string_view text) {
    text = trimmed(text);
    std::size_t end = 0;
    while (end < text.size() && !isWhiteSpaceButNewline(text[end]) && text[end] != '(') {
        ++end;
    }
    return lowerAscii(text.substr(0, end));
}

// The words of a card as ngspice splits a file name from it: quotes keep blanks together.
std::vector<std::string> quotedWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isWhiteSpaceButNewline(text[i])) {
            ++i;
        }
        if (i == text.size()) {
            break;
        }
        if (text[i] == '"' || text[i] == '\'') {
            const char quote = text[i];
            const std::size_t close = text.find(quote, i + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            words.emplace_back(text.substr(i + 1, end - i - 1));
            i = end == text.size() ? end : end + 1;
        } else {
            std::size_t end = i;
            while (end < text.size() && !isWhiteSpaceButNewline(text[end])) {
                ++end;
            }
            words.emplace_back(text.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

bool isRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void readCards(const std::string& file, const std::string& deck, int depth,
               std::set<std::string>& seen, std::vector<DeckCard>& cards) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, error);
    if (depth > kMostNestedIncludes || !seen.insert(error ? file : canonical.string()).second) {
        return;
    }
    std::vector<DeckCard> own = cardsOfText(readFileText(file), file, depth > 0);
    std::vector<std::string> included;
    for (const DeckCard& card : own) {
        std::string path = includedFile(card.text, file, deck);
        if (!path.empty()) {
            included.push_back(std::move(path));
        }
    }
    cards.insert(cards.end(), std::make_move_iterator(own.begin()),
                 std::make_move_iterator(own.end()));
    for (const std::string& path : included) {
        readCards(path, deck, depth + 1, seen, cards);
    }
}

}  // namespace

std::string_view withoutInlineComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ';' || (line[i] == '$' && (i == 0 || isWhiteSpaceButNewline(line[i - 1])))) {
            return line.substr(0, i);
        }
    }
    return line;
}

std::string cardKey(std::string_view text) {
    std::string key;
    for (const char c : text) {
        if (!isWhiteSpaceButNewline(c)) {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

std::vector<DeckCard> cardsOfText(std::string_view text, const std::string& file, bool isIncluded) {
    std::vector<DeckCard> cards;
    int counted = 0;
    int number = 0;
    for (const std::string_view rawLine : splitLines(text)) {
        ++number;
        const std::string_view line = trimmed(rawLine);
        if (!line.empty() || !isIncluded) {
            ++counted;
        }
        // The deck's first line is its title, whatever it holds; it is a card all the same,
        // for ngspice names it too.
        const bool isTitle = !isIncluded && number == 1;
        if (line.empty() || (!isTitle && line.front() == '*')) {
            continue;
        }
        if (!isTitle && line.front() == '+' && !cards.empty()) {
            DeckCard& card = cards.back();
            const std::string_view more = trimmed(withoutInlineComment(line.substr(1)));
            card.text += ' ';
            card.text += more;
            card.key += cardKey(more);
            continue;
        }
        const std::string_view written = isTitle ? line : trimmed(withoutInlineComment(line));
        cards.push_back(
            {file, number, counted, std::string(written), cardKey(written), firstWord(written)});
    }
    return cards;
}

std::string includedFile(std::string_view card, const std::string& fromFile,
                         const std::string& deck) {
    const std::vector<std::string> words = quotedWords(card);
    if (words.size() < 2) {
        return {};
    }
    const std::string command = lowerAscii(words[0]);
    // ".lib NAME" alone opens a section of a library; with a section after it, it reads a file.
    if (command != ".include" && command != ".inc" && !(command == ".lib" && words.size() >= 3)) {
        return {};
    }
    const std::string& name = words[1];
    if (name.front() == '/') {
        return isRegularFile(name) ? name : std::string();
    }
    for (const std::string& folder : {directoryPart(fromFile), directoryPart(deck)}) {
        const std::string path = folder + name;
        if (isRegularFile(path)) {
            return std::filesystem::path(path).lexically_normal().string();
        }
    }
    return {};
}

std::vector<DeckCard> readDeckCards(const std::string& deck) {
    std::vector<DeckCard> cards;
    std::set<std::string> seen;
    readCards(deck, deck, 0, seen, cards);
    return cards;
}

}  // namespace korvane::launcher
