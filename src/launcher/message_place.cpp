#include "launcher/message_place.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "shared/text_rules.h"

namespace korvane::launcher {

// The cards sorted by a text of theirs (key or name), for the lookups of many messages in a
// deck with large libraries.
class SortedCards {
  public:
    SortedCards(const std::vector<DeckCard>& cards, std::string DeckCard::*text) : text_(text) {
        sorted_.reserve(cards.size());
        for (const DeckCard& card : cards) {
            sorted_.push_back(&card);
        }
        std::stable_sort(
            sorted_.begin(), sorted_.end(),
            [text](const DeckCard* a, const DeckCard* b) { return a->*text < b->*text; });
    }
    // The cards whose text is `text`, or begins with it when `prefix`, added to `found`.
    void find(std::string_view text, bool prefix, std::vector<const DeckCard*>& found) const {
        auto at = std::lower_bound(
            sorted_.begin(), sorted_.end(), text,
            [this](const DeckCard* card, std::string_view t) { return card->*text_ < t; });
        for (; at != sorted_.end(); ++at) {
            const std::string& own = (*at)->*text_;
            if (own == text || (prefix && own.starts_with(text))) {
                found.push_back(*at);
            } else {
                break;
            }
        }
    }

  private:
    std::string DeckCard::*text_;
    std::vector<const DeckCard*> sorted_;
};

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

// In the order of the deck's reading, each card once: the earlier card wins a tie.
void inDeckOrder(std::vector<const DeckCard*>& found) {
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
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

std::vector<const DeckCard*> cardsEchoed(const LogMessage& message, const SortedCards& cards) {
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
        if (echo.key.size() >= kShortestEcho) {
            cards.find(echo.key, echo.cut, found);
        }
    }
    inDeckOrder(found);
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
std::vector<const DeckCard*> cardsNamed(const LogMessage& message, const SortedCards& cards) {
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
        cards.find(name, false, found);
        // An element of a subcircuit, as ngspice names it once expanded ("d.x1.d1"), is the
        // card of the subcircuit's definition.
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
            cards.find(std::string_view(name).substr(dot + 1), false, found);
        }
    }
    inDeckOrder(found);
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

CardIndex::CardIndex(const std::vector<DeckCard>& cards)
    : byKey_(std::make_unique<SortedCards>(cards, &DeckCard::key)),
      byName_(std::make_unique<SortedCards>(cards, &DeckCard::name)) {}

CardIndex::~CardIndex() = default;

std::optional<SourceLine> placeOfMessage(const LogMessage& message, const CardIndex& cards,
                                         const std::string& deck) {
    const std::optional<int> named = namedLineNumber(message);
    const DeckCard* card = chosen(cardsEchoed(message, cards.byKey()), named);
    if (card == nullptr) {
        card = chosen(cardsNamed(message, cards.byName()), named);
    }
    if (card != nullptr) {
        return SourceLine{card->file, card->line};
    }
    if (named) {
        return SourceLine{deck, *named};
    }
    return std::nullopt;
}

std::optional<SourceLine> placeOfMessage(const LogMessage& message,
                                         const std::vector<DeckCard>& cards,
                                         const std::string& deck) {
    return placeOfMessage(message, CardIndex(cards), deck);
}

std::vector<PlacedMessage> placeMessages(const LogSummary& log, const std::string& deck) {
    std::vector<PlacedMessage> placed;
    if (log.errors.empty() && log.warnings.empty()) {
        return placed;
    }
    const std::vector<DeckCard> deckCards = readDeckCards(deck);
    const CardIndex cards(deckCards);
    for (const LogMessage& message : log.errors) {
        placed.push_back({MessageKind::Error, message, placeOfMessage(message, cards, deck)});
    }
    for (const LogMessage& message : log.warnings) {
        placed.push_back({MessageKind::Warning, message, placeOfMessage(message, cards, deck)});
    }
    return placed;
}

}  // namespace korvane::launcher
