#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/deck_cards.h"
#include "launcher/run_report.h"

// Which line of which file a message of the simulator's listing is about: plain C++.
namespace korvane::launcher {

struct SourceLine {
    std::string file;
    int line = 0;  // from 1
    bool operator==(const SourceLine&) const = default;
};

// The line number a message names ("Error on line 7 …", "Netlist line no. 4:", "Error on
// card 3 : …"), in its first line or else in the lines that belong to it.
std::optional<int> namedLineNumber(const LogMessage& message);

class SortedCards;

// The cards of a deck and its included files, found by their text and their element's name.
// It refers to the cards, which must outlive it.
class CardIndex {
  public:
    explicit CardIndex(const std::vector<DeckCard>& cards);
    ~CardIndex();
    CardIndex(const CardIndex&) = delete;
    CardIndex& operator=(const CardIndex&) = delete;

    const SortedCards& byKey() const { return *byKey_; }
    const SortedCards& byName() const { return *byName_; }

  private:
    std::unique_ptr<SortedCards> byKey_;
    std::unique_ptr<SortedCards> byName_;
};

// Where `message` points among `cards` (those of the deck `deck` and its included files):
//  - the card ngspice echoes, in a line of its own ("  d1 mid 0 nosuchmodel", with or without
//    a trailing " ...") or at the end of the message ("Error: unknown subckt: x1 in 0 sub");
//    of several such cards, the one at the line the message names;
//  - else the card of the element the message names before a colon ("Warning: r5: …");
//  - else the deck's line the message names;
//  - else nothing.
std::optional<SourceLine> placeOfMessage(const LogMessage& message, const CardIndex& cards,
                                         const std::string& deck);
std::optional<SourceLine> placeOfMessage(const LogMessage& message,
                                         const std::vector<DeckCard>& cards,
                                         const std::string& deck);

enum class MessageKind { Error, Warning };

// A message of the listing with the line it is about, if any.
struct PlacedMessage {
    MessageKind kind = MessageKind::Error;
    LogMessage message;
    std::optional<SourceLine> place;
    bool operator==(const PlacedMessage&) const = default;
};

// Every error, then every warning of `log`, each with its place in the deck `deck` (read
// with the files it includes, when it names one).
std::vector<PlacedMessage> placeMessages(const LogSummary& log, const std::string& deck);

}  // namespace korvane::launcher
