#include "launcher/message_place.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "shared/text_rules.h"

namespace korvane::launcher {
namespace {

// Shorter texts would match cards by chance ("r1", "c").
constexpr std::size_t kShortestEcho = 4;

bool isLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && isWhiteSpaceButNewline(text[at])) {
        ++at;
    }
    return at;
}

// The number after each whole word "line" (optionally "line no.") or "card" in `text`.
std::optional<int> numberAfterLineWord(std::string_view text) {
    const std::string lower = lowerAscii(text);
    for (const std::string_view word : {std::string_view("line"), std::string_view("card")}) {
        for (std::size_t at = lower.find(word); at != std::string::npos;
             at = lower.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            if ((at > 0 && isLetter(lower[at - 1])) ||
                (end < lower.size() && isLetter(lower[end]))) {
                continue;  // "inline", "lines"
            }
            std::size_t digits = skipBlanks(lower, end);
            if (std::string_view(lower).substr(digits).starts_with("no.")) {
                digits = skipBlanks(lower, digits + 3);
            }
            int number = 0;
            const auto [stop, error] =
                std::from_chars(lower.data() + digits, lower.data() + lower.size(), number);
            if (error == std::errc() && stop != lower.data() + digits && number > 0) {
                return number;
            }
        }
    }
    return std::nullopt;
}

// What an echo of a card compares by, and whether ngspice cut it (" ..." at its end).
struct Echo {
    std::string key;
    bool cut = false;
};

Echo echoOf(std::string_view text) {
    Echo echo{cardKey(text)};
    if (echo.key.ends_with("...")) {
        echo.cut = true;
        while (echo.key.ends_with('.')) {
            echo.key.pop_back();
        }
    }
    return echo;
}

bool echoes(const Echo& echo, const DeckCard& card) {
    return echo.key.size() >= kShortestEcho &&
           (card.key == echo.key || (echo.cut && card.key.starts_with(echo.key)));
}

// Of several cards, the one at the line the message names, else the first.
const DeckCard* chosen(const std::vector<const DeckCard*>& found, std::optional<int> named) {
    if (found.empty()) {
        return nullptr;
    }
    for (const DeckCard* card : found) {
        if (named && card->countedLine == *named) {
            return card;
        }
    }
    return found.front();
}

std::vector<const DeckCard*> cardsEchoed(const LogMessage& message,
                                         const std::vector<DeckCard>& cards) {
    std::vector<Echo> candidates;
    for (const std::string& detail : message.details) {
        candidates.push_back(echoOf(detail));
    }
    // The end of the message line, from each word on: "Error: unknown subckt: x1 in 0 sub".
    const std::string_view line = message.line;
    for (std::size_t at = 1; at < line.size(); ++at) {
        if ((isWhiteSpaceButNewline(line[at - 1]) || line[at - 1] == ':') &&
            !isWhiteSpaceButNewline(line[at])) {
            candidates.push_back(echoOf(line.substr(at)));
        }
    }
    std::vector<const DeckCard*> found;
    for (const Echo& echo : candidates) {
        for (const DeckCard& card : cards) {
            if (echoes(echo, card)) {
                found.push_back(&card);
            }
        }
    }
    return found;
}

std::string firstWordOf(std::string_view text) {
    const std::size_t start = skipBlanks(text, 0);
    std::size_t end = start;
    while (end < text.size() && !isWhiteSpaceButNewline(text[end])) {
        ++end;
    }
    return lowerAscii(text.substr(start, end - start));
}

// Cards of the elements named: the first word of an echoed line ngspice has changed (a
// parameter put in), or a word before a colon in the message line ("Warning: r5: …").
std::vector<const DeckCard*> cardsNamed(const LogMessage& message,
                                        const std::vector<DeckCard>& cards) {
    std::vector<std::string> names;
    for (const std::string& detail : message.details) {
        names.push_back(firstWordOf(detail));
    }
    const std::string_view line = message.line;
    for (std::size_t colon = line.find(':'); colon != std::string_view::npos;
         colon = line.find(':', colon + 1)) {
        std::size_t start = colon;
        while (start > 0 && !isWhiteSpaceButNewline(line[start - 1])) {
            --start;
        }
        names.push_back(lowerAscii(line.substr(start, colon - start)));
    }
    std::vector<const DeckCard*> found;
    for (const std::string& name : names) {
        if (name.empty() || name.front() == '.' || isDigit(name.front())) {
            continue;  // dot commands and numbers name no element
        }
        for (const DeckCard& card : cards) {
            if (card.name == name) {
                found.push_back(&card);
            }
        }
    }
    return found;
}

}  // namespace

std::optional<int> namedLineNumber(const LogMessage& message) {
    if (const auto number = numberAfterLineWord(message.line)) {
        return number;
    }
    for (const std::string& detail : message.details) {
        if (const auto number = numberAfterLineWord(detail)) {
            return number;
        }
    }
    return std::nullopt;
}

std::optional<SourceLine> placeOfMessage(const LogMessage& message,
                                         const std::vector<DeckCard>& cards,
                                         const std::string& deck) {
    const std::optional<int> named = namedLineNumber(message);
    const DeckCard* card = chosen(cardsEchoed(message, cards), named);
    if (card == nullptr) {
        card = chosen(cardsNamed(message, cards), named);
    }
    if (card != nullptr) {
        return SourceLine{card->file, card->line};
    }
    if (named) {
        return SourceLine{deck, *named};
    }
    return std::nullopt;
}

std::vector<PlacedMessage> placeMessages(const LogSummary& log, const std::string& deck) {
    std::vector<PlacedMessage> placed;
    if (log.errors.empty() && log.warnings.empty()) {
        return placed;
    }
    const std::vector<DeckCard> cards = readDeckCards(deck);
    for (const LogMessage& message : log.errors) {
        placed.push_back({MessageKind::Error, message, placeOfMessage(message, cards, deck)});
    }
    for (const LogMessage& message : log.warnings) {
        placed.push_back({MessageKind::Warning, message, placeOfMessage(message, cards, deck)});
    }
    return placed;
}

}  // namespace korvane::launcher
