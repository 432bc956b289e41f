// Which file and line each message of a listing is about: decks and included files on disk,
// the listings of real ngspice runs.
#include "launcher/message_place.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/ngspice_batch.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using korvane::launcher::cardsOfText;
using korvane::launcher::DeckCard;
using korvane::launcher::LogMessage;
using korvane::launcher::MessageKind;
using korvane::launcher::namedLineNumber;
using korvane::launcher::PlacedMessage;
using korvane::launcher::placeMessages;
using korvane::launcher::placeOfMessage;
using korvane::launcher::readDeckCards;
using korvane::launcher::SourceLine;
using korvane::launcher::summarizeLog;
using korvane::testing::readFile;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// A deck whose line 7 holds an unknown model, and a file it includes from a folder below it
// with an element that lacks its model (line 3) and a blank line before a card (line 5).
const std::map<std::string, std::string> kDeckFiles = {
    {"amp.cir",
     "amp with an unknown model\n"
     "* a comment\n"
     "v1 in 0 dc 1\n"
     "r1 in mid\n"
     "+ 1k\n"
     ".include sub/parts.lib\n"
     "d1 mid 0 nosuchmodel\n"
     "r2 mid 0 2k\n"
     ".op\n"
     ".end\n"},
    {"sub/parts.lib",
     "* parts\n"
     "r9 in 0 1k\n"
     "q1 a b\n"
     "\n"
     "r5 in\n"
     "+ 0 1k 2k 3\n"
     ".include 'deeper.lib'\n"},
    {"sub/deeper.lib", "* included from parts.lib, beside it\nr4 a b 1\n"},
};

void writeDeck(const fs::path& root) {
    for (const auto& [name, text] : kDeckFiles) {
        // The folder "sub" must exist before its files are written. For amp.cir the parent is the
        // root itself, and creating a folder that exists does nothing.
        fs::create_directories((root / name).parent_path());
        writeFile(root / name, text);
    }
}

TEST(DeckCardsTest, JoinsContinuationsAndCountsLinesAsNgspiceDoes) {
    // In a deck every line counts; in an included file ngspice skips blank lines.
    const std::string text = "title\n* note\n\nr1 a\n* between\n+ b 1k ; why\nc1 a 0 1u $ cap\n";
    // The three cards are the title, r1 and c1. The comments and the blank line make no card of
    // their own.
    const std::vector<DeckCard> deck = cardsOfText(text, "d.cir", false);
    ASSERT_EQ(deck.size(), 3u);
    EXPECT_EQ(deck[1].line, 4);
    EXPECT_EQ(deck[1].countedLine, 4);
    // The comment between r1 and its continuation does not break the card, and the text after the
    // semicolon is dropped. The dollar sign in the c1 line ends that card's text in the same way.
    EXPECT_EQ(deck[1].text, "r1 a b 1k");
    // The key is the card's text without its spaces, so two spellings that differ just in spacing
    // give the same key.
    EXPECT_EQ(deck[1].key, "r1ab1k");
    EXPECT_EQ(deck[1].name, "r1");
    EXPECT_EQ(deck[2].text, "c1 a 0 1u");
    const std::vector<DeckCard> included = cardsOfText(text, "p.lib", true);
    ASSERT_EQ(included.size(), 3u);  // the first line is a card of its own there
    EXPECT_EQ(included[2].line, 7);
    EXPECT_EQ(included[2].countedLine, 6);
}

TEST(DeckCardsTest, FollowsIncludesRelativeToTheFileThatNamesThem) {
    TempFolder temp;
    writeDeck(temp.path());
    const std::string deck = (temp.path() / "amp.cir").string();
    std::vector<std::string> files;
    // A file is noted when it differs from that of the card before. The .include stands in the
    // middle of amp.cir, so the deck would be listed twice if included cards were put in its
    // place; the expected list shows that they come after all cards of the deck.
    for (const DeckCard& card : readDeckCards(deck)) {
        if (files.empty() || files.back() != card.file) {
            files.push_back(card.file);
        }
    }
    EXPECT_EQ(files, (std::vector<std::string>{deck, (temp.path() / "sub/parts.lib").string(),
                                               (temp.path() / "sub/deeper.lib").string()}));
    // A file that includes itself is read once.
    writeFile(temp.path() / "loop.cir", "loop\n.include loop.cir\nr1 a b 1\n");
    // The three cards are the title, the .include and r1.
    EXPECT_EQ(readDeckCards((temp.path() / "loop.cir").string()).size(), 3u);
    // A deck that cannot be found gives an empty list and not an exception.
    EXPECT_TRUE(readDeckCards((temp.path() / "missing.cir").string()).empty());
}

TEST(MessagePlaceTest, NamedLineNumbers) {
    struct Case {
        LogMessage message;
        std::optional<int> number;
    };
    // The number must follow the whole word "line", "line no." or "card" in the message's first
    // line. The 1 of "d1" in an echoed card is not taken, and neither are the numbers after
    // "pipeline" and "inline".
    const Case cases[] = {
        {{"Error on line 7 or its substitute:", {"d1 mid 0 x"}}, 7},
        {{"Netlist line no. 4:", {"Undefined parameter [q]"}}, 4},
        {{"Warning: Model issue on line 12 :", {".model d d(foo=1) ..."}}, 12},
        {{"Error on card 3 : unrecognized parameter (x) - ignored", {}}, 3},
        {{"Error: bad syntax in line 9", {}}, 9},
        {{"warning, can't find model 'x' from line", {"d1 a b x"}}, std::nullopt},
        {{"Error: pipeline 5 inline 6", {}}, std::nullopt},
        {{"Error: no such vector v(out)", {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The message's line is printed on failure, as the loop alone would not tell which case
        // failed.
        EXPECT_EQ(namedLineNumber(c.message), c.number) << c.message.line;
    }
}

// The messages as ngspice 39 writes them about the deck above.
TEST(MessagePlaceTest, EachMessageAtTheLineItIsAbout) {
    TempFolder temp;
    writeDeck(temp.path());
    const std::string deck = (temp.path() / "amp.cir").string();
    const std::string parts = (temp.path() / "sub/parts.lib").string();
    const std::string deeper = (temp.path() / "sub/deeper.lib").string();
    const std::vector<DeckCard> cards = readDeckCards(deck);
    struct Case {
        const char* name;
        LogMessage message;
        std::optional<SourceLine> place;
    };
    const Case cases[] = {
        {"echoed card of the deck",
         {"warning, can't find model 'nosuchmodel' from line", {"d1 mid 0 nosuchmodel"}},
         SourceLine{deck, 7}},
        {"echoed card of an included file",
         {"Error on line 3 or its substitute:", {"q1 a b", "could not find a valid modelname"}},
         SourceLine{parts, 3}},
        {"echo of a card with continuation lines, in other letter case",
         {"Error on line 4 or its substitute:", {"R5 in 0 1k 2k 3", "unknown parameter (3)"}},
         SourceLine{parts, 5}},
        {"echo cut short",
         {"Warning: Model issue on line 4 :", {"r1 in mid ..."}},
         SourceLine{deck, 4}},
        {"echo at the end of the message",
         {"Error: unknown subckt: d1 mid 0 nosuchmodel", {}},
         SourceLine{deck, 7}},
        {"element named before a colon",
         {"Warning: r4: resistance to low, set to 1 mOhm", {}},
         SourceLine{deeper, 2}},
        {"echo changed by ngspice, its element known",
         {"Error on line 8 or its substitute:", {"r2 mid 0 2000 9", "unknown parameter (9)"}},
         SourceLine{deck, 8}},
        {"element of a subcircuit, as ngspice names it expanded",
         {"Error on line:", {"q.x1.q1 in 0 nosuchmodel", "could not find a valid modelname"}},
         SourceLine{parts, 3}},
        {"only a line number",
         {"Netlist line no. 9:", {"Cannot compute substitute"}},
         SourceLine{deck, 9}},
        {"nothing to go by", {"ERROR: fatal error in ngspice, exit(1)", {}}, std::nullopt},
        {"a node is no element", {"Warning: singular matrix:  check node a", {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placeOfMessage(c.message, cards, deck), c.place) << c.name;
    }
}

// The same text in two files: the line ngspice names decides.
TEST(MessagePlaceTest, OfTwoEqualCardsTheOneAtTheNamedLine) {
    TempFolder temp;
    writeFile(temp.path() / "twice.cir", "twice\nq1 a b\n.include two.lib\n.end\n");
    writeFile(temp.path() / "two.lib", "* two\n\n* more\nq1 a b\n");
    const std::string deck = (temp.path() / "twice.cir").string();
    const std::vector<DeckCard> cards = readDeckCards(deck);
    EXPECT_EQ(placeOfMessage({"Error on line 3 or its substitute:", {"q1 a b"}}, cards, deck),
              (SourceLine{(temp.path() / "two.lib").string(), 4}));
    EXPECT_EQ(placeOfMessage({"Error on line 2 or its substitute:", {"q1 a b"}}, cards, deck),
              (SourceLine{deck, 2}));
}

std::string runNgspice(const fs::path& deck) {
    const fs::path raw = deck.parent_path() / (deck.stem().string() + ".out");
    korvane::testing::NgspiceBatch run(deck, raw);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a string.
    EXPECT_TRUE(run.started());
    // The listing may be read only after this wait; before it, the run could still be writing.
    run.wait();
    return readFile(raw.string() + ".log");
}

// A real run of the deck: ngspice stops at the included file's error and warns about both
// missing models.
TEST(MessagePlaceTest, RealRunNamesTheDecksLineAndTheIncludedFilesLine) {
    TempFolder temp;
    writeDeck(temp.path());
    const fs::path deck = temp.path() / "amp.cir";
    const std::string parts = (temp.path() / "sub/parts.lib").string();
    const std::vector<PlacedMessage> placed =
        placeMessages(summarizeLog(runNgspice(deck)), deck.string());
    // Kind and place are compared, not the wording, so that a failure shows all the places at
    // once.
    std::vector<std::pair<MessageKind, std::optional<SourceLine>>> places;
    for (const PlacedMessage& message : placed) {
        places.emplace_back(message.kind, message.place);
    }
    const std::vector<std::pair<MessageKind, std::optional<SourceLine>>> expected{
        {MessageKind::Error, SourceLine{parts, 3}},
        {MessageKind::Warning, SourceLine{parts, 3}},
        {MessageKind::Warning, SourceLine{deck.string(), 7}},
    };
    EXPECT_EQ(places, expected);
    // The comparison above does not stop the test when it fails, so the list is checked here
    // before its first entry is read.
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed[0].message.line, "Error on line 3 or its substitute:");
}

// A model parameter, a parameter and a node named with "error" in them are no errors; the
// warning about the parameter ngspice does not know stands at the model's first line.
TEST(MessagePlaceTest, RealRunWithErrorInNamesCountsNoError) {
    TempFolder temp;
    const fs::path deck = temp.path() / "named.cir";
    writeFile(deck,
              "names with error in them\n"
              "v1 in 0 dc 1\n"
              "r1 in error 1k\n"
              "d1 error 0 dmod\n"
              ".model dmod d(is=1e-14\n"
              "+ error_rate=1 errors=2)\n"
              ".param error=3\n"
              "r3 error 0 {error*1k}\n"
              ".tran 1u 10u\n"
              ".end\n");
    const std::string log = runNgspice(deck);
    // This check and the next make sure that the listing really contains the misleading words.
    // Without them, an empty list of errors would prove nothing.
    ASSERT_NE(log.find("unrecognized parameter (error_rate)"), std::string::npos) << log;
    ASSERT_NE(log.find("\nerror "), std::string::npos) << "the node's row: " << log;
    const korvane::launcher::LogSummary summary = summarizeLog(log);
    EXPECT_TRUE(summary.errors.empty()) << korvane::launcher::logLinesText(summary);
    const std::vector<PlacedMessage> placed = placeMessages(summary, deck.string());
    // The count is asserted before the entry is read, and the listing's messages are printed if it
    // is wrong.
    ASSERT_EQ(placed.size(), 1u) << korvane::launcher::logLinesText(summary);
    EXPECT_EQ(placed[0].kind, MessageKind::Warning);
    EXPECT_EQ(placed[0].place, (SourceLine{deck.string(), 5}));
}

TEST(MessagePlaceTest, LinesThatOnlyContainTheWordAreNoMessages) {
    struct Case {
        const char* line;
        std::size_t errors;
        std::size_t warnings;
    };
    // What follows the word decides: an equals sign or a number makes the line a result, while a
    // colon, a dash or a bracket makes it a message. The last case has two lines that count as one
    // error, though neither contains the full word.
    const Case cases[] = {
        {"error_avg           =  6.114383e-01 from=  0.000000e+00 to=  1.000000e-05", 0, 0},
        {"error               =  1.5e-03 at=  2.0e-03", 0, 0},
        {"error                                  0.611438", 0, 0},
        {"warning                              -1.5e-3", 0, 0},
        {"warnings = 2", 0, 0},
        {"Error: unknown subckt: x1 in 0 nosub", 1, 0},
        {"ERROR - Expected node identifier", 1, 0},
        {"Error(plotit.c--plotit): v: zero length vector", 1, 0},
        {"Warning -- Option maxord > 6 not allowed in ngspice", 0, 1},
        {"Netlist line no. 2:\n Expression err: 1+", 1, 0},
    };
    for (const Case& c : cases) {
        // Each case is summarized on its own, so the counts of one cannot hide a mistake in
        // another.
        const korvane::launcher::LogSummary summary = summarizeLog(c.line);
        EXPECT_EQ(summary.errors.size(), c.errors) << c.line;
        EXPECT_EQ(summary.warnings.size(), c.warnings) << c.line;
    }
}

}  // namespace
