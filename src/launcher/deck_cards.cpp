/*
 * Flattens a deck and the files it includes into one list of cards, each with the file and line it
 * came from. readDeckCards starts a recursion that splits a file into cards, asks includedFile
 * which of them name an existing file, and descends into those. One set of visited files is shared
 * by the whole recursion, so a file is taken once however often it is included.
 */
#include "launcher/deck_cards.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "shared/deck_card_reader.h"
#include "shared/file_text.h"
#include "shared/path_rules.h"
#include "shared/text_rules.h"

namespace korvane::launcher {
namespace {

// Includes deeper than this are a loop ngspice itself would refuse.
constexpr int kMostNestedIncludes = 32;

// An opening bracket ends the word too: "Foo(a b)" gives "foo".
std::string firstWord(std::string_view text) {
    text = trimmedWhiteSpace(text);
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
            // An unclosed quote runs to the end of the text. The card .lib 'my models.lib' TT
            // gives three words: .lib, my models.lib and TT.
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
    // With an error code passed in, a path that cannot be examined counts as no file instead of
    // throwing.
    return std::filesystem::is_regular_file(path, error);
}

void readCards(const std::string& file, const std::string& deck, int depth,
               std::set<std::string>& seen, std::vector<DeckCard>& cards) {
    std::error_code error;
    // Resolving links and ".." gives one file reached by two names a single entry in `seen`; if
    // that fails, the name as given is used. A refused insert means the file was read before,
    // which also ends include loops.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, error);
    if (depth > kMostNestedIncludes || !seen.insert(error ? file : canonical.string()).second) {
        return;
    }
    std::vector<DeckCard> own = cardsOfText(readFileText(file), file, depth > 0);
    std::vector<std::string> included;
    // The paths are collected before the cards are moved out below, as includedFile reads their
    // text.
    for (const DeckCard& card : own) {
        std::string path = includedFile(card.text, file, deck);
        if (!path.empty()) {
            included.push_back(std::move(path));
        }
    }
    // A file's own cards go in as one block and those of its includes follow, so included cards do
    // not stand where the include line was.
    cards.insert(cards.end(), std::make_move_iterator(own.begin()),
                 std::make_move_iterator(own.end()));
    for (const std::string& path : included) {
        readCards(path, deck, depth + 1, seen, cards);
    }
}

}  // namespace

// Cards that differ only in case and spacing share a key: ".TRAN 1n 10u" becomes ".tran1n10u".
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
    for (CardText& card : cardTexts(text, isIncluded)) {
        // Key and name are taken before the text is moved into the new card.
        std::string key = cardKey(card.text);
        std::string name = firstWord(card.text);
        cards.push_back({file, card.line, card.countedLine, std::move(card.text), std::move(key),
                         std::move(name)});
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
    // The including file's folder wins over the deck's. Folder and name are joined with nothing
    // between, so directoryPart has to keep its trailing separator.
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
