#pragma once

#include <string>
#include <string_view>
#include <vector>

// How a SPICE deck's text falls into cards, as ngspice reads it: one rule for the launcher,
// which finds the cards its messages name, and for the deck's measurements.
namespace korvane {

// One card of a text: a line with its continuation lines ("+") joined to it.
struct CardText {
    // Without its inline comment and outer blanks, continuation lines joined with a blank; a
    // deck's title as written.
    std::string text;
    // Where the card begins in its text, from 1.
    int line = 0;
    // The number ngspice gives that line: the same in a deck; in an included file, blank lines
    // are not counted.
    int countedLine = 0;
    // The deck's first line, whatever it holds: a card all the same, for ngspice names it too.
    bool isTitle = false;
};

// The cards of a deck's text or of a file it includes, in their order. Comment lines (`*`) are
// no cards, but a continuation line after them still belongs to the card before.
std::vector<CardText> cardTexts(std::string_view text, bool isIncluded);

// A line without what follows an inline comment (";" anywhere, "$" after a blank).
std::string_view withoutInlineComment(std::string_view line);

}  // namespace korvane
