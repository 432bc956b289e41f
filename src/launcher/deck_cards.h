#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of a deck as the simulator reads them, with the files they come from: plain C++.
namespace korvane::launcher {

// One card: a line of a deck or of a file it includes, with its continuation lines ("+")
// joined to it.
struct DeckCard {
    std::string file;
    // Where the card begins in its file, from 1.
    int line = 0;
    // The number ngspice gives that line: the same in the deck; in an included file, blank
    // lines are not counted.
    int countedLine = 0;
    // As written, its continuation lines joined with a blank.
    std::string text;
    // The card's text to compare with what ngspice echoes of it: without its inline comment,
    // in lower case (as ngspice keeps it) and without any blank, since ngspice may space a
    // card otherwise than its author did.
    std::string key;
    // The first word in lower case: an element's name ("d1", "x1") or a dot command.
    std::string name;
};

// The cards of one file's text, in their order. Comment lines are no cards, but a
// continuation line after them still belongs to the card before.
std::vector<DeckCard> cardsOfText(std::string_view text, const std::string& file, bool isIncluded);

// The file an `.include`, `.inc` or `.lib FILE SECTION` card of `fromFile` names, as ngspice
// finds it: an absolute path as it is, else beside `fromFile`, else beside the deck (where
// ngspice runs). Empty for any other card, or when the file is in neither place.
std::string includedFile(std::string_view card, const std::string& fromFile,
                         const std::string& deck);

// The cards of the deck at `deck` and of every file it includes, each included file's cards
// following the deck's; a file included twice, or in a loop, is read once.
std::vector<DeckCard> readDeckCards(const std::string& deck);

// Text as a card's key: lower case, no blanks.
std::string cardKey(std::string_view text);

}  // namespace korvane::launcher
