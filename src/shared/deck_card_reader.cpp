/*
 * Cuts a deck's text into cards in one pass over its lines, each line opening a card, extending
 * the last one or being dropped.
 */
#include "shared/deck_card_reader.h"

#include "shared/text_rules.h"

namespace korvane {

std::string_view withoutInlineComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A "$" in first place counts too, as in "+$ note", whose "+" the caller has cut off.
        if (line[i] == ';' || (line[i] == '$' && (i == 0 || isWhiteSpaceButNewline(line[i - 1])))) {
            return line.substr(0, i);
        }
    }
    return line;
}

std::vector<CardText> cardTexts(std::string_view text, bool isIncluded) {
    std::vector<CardText> cards;
    int counted = 0;
    int number = 0;
    for (const std::string_view rawLine : splitLines(text)) {
        ++number;
        const std::string_view line = trimmedWhiteSpace(rawLine);
        if (!line.empty() || !isIncluded) {
            ++counted;
        }
        const bool isTitle = !isIncluded && number == 1;
        if (line.empty() || (!isTitle && line.front() == '*')) {
            continue;
        }
        // With no card to join, such a line becomes a card itself.
        if (!isTitle && line.front() == '+' && !cards.empty()) {
            CardText& card = cards.back();
            card.text += ' ';
            card.text += trimmedWhiteSpace(withoutInlineComment(line.substr(1)));
            continue;
        }
        const std::string_view written =
            isTitle ? line : trimmedWhiteSpace(withoutInlineComment(line));
        cards.push_back({std::string(written), number, counted, isTitle});
    }
    return cards;
}

}  // namespace korvane
