/*
 * Checks how scanHeader reads the variable count, the point count and the variable names from the
 * head of a rawfile. Each test puts a byte source in front of the scan: StringSource hands out a
 * text in pieces of a chosen size and can fail after a given byte, FileSource reads an opened file
 * and counts what it hands out. The expected results come from fixed tables or, for files written
 * during the test, also from readWrittenHeader, a second reading of the same header. The counter
 * bounds how far the scan may read into the data.
 */
#include "plotter/header_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/read_only_file.h"
#include "support/byte_sources.h"
#include "support/rawfile_runs.h"

namespace fs = std::filesystem;
using korvane::ReadOnlyFile;
using korvane::plotter::HeaderScan;
using korvane::plotter::kMaxVariables;
using korvane::plotter::kNoDataPoints;
using korvane::plotter::kUnknownFileFormat;
using korvane::plotter::scanHeader;
using korvane::testing::FileSource;
using korvane::testing::RawForm;
using korvane::testing::StringSource;
using korvane::testing::TempFolder;
using korvane::testing::WrittenHeader;

namespace {

// ---------------------------------------------------------------------------------------------
// Rawfiles the simulator writes, in both forms. The simulator adapter runs on POSIX only.

#ifndef _WIN32

struct DeckCase {
    const char* name;
    const char* example;  // a deck in the program folder's examples/, or
    const char* text;     // a deck the test writes
    const char* firstName;
};

// 1500 resistors in a row: 1501 nodes and the source current, more than the list shows.
std::string ladderDeck() {
    // A SPICE deck's first line is its title, so the source has to start on the second. The loop
    // adds R1 between n0 and n1 up to R1500 between n1499 and n1500, and R0 closes the circuit to
    // ground; with the source's current that makes 1502 variables.
    std::string deck = "resistor ladder\nV1 n0 0 DC 1\n";
    for (int i = 1; i <= 1500; ++i) {
        deck += "R" + std::to_string(i) + " n" + std::to_string(i - 1) + " n" + std::to_string(i) +
                " 1\n";
    }
    return deck + "R0 n1500 0 1\n.op\n.end\n";
}

// Has to stand before kDeckCases, which keeps a pointer into this string: globals of one file are
// built in the order they stand, and the string must live as long as the table is used.
const std::string kLadderDeck = ladderDeck();

// A sweep lists its scale first, while an operating point has none and begins with a node voltage.
const DeckCase kDeckCases[] = {
    {"Transient", "rc_lowpass.cir", nullptr, "time"},
    {"AcSweep", "bandpass_ac.cir", nullptr, "frequency"},
    {"DcSweep", "diode_dc.cir", nullptr, "v(v-sweep)"},
    {"OperatingPoint", nullptr,
     "divider operating point\nV1 in 0 DC 5\nR1 in out 1k\nR2 out 0 2k\n.op\n.end\n", "v(in)"},
    {"OperatingPointOf1502Variables", nullptr, kLadderDeck.c_str(), "v(n0)"},
};

// GoogleTest finds this by its name when it prints a parameter; without it the struct would come
// out as raw bytes.
void PrintTo(const DeckCase& c, std::ostream* os) {
    *os << c.name;
}

// Combine pairs every deck with both forms, so five decks give ten tests.
class SimulatorRawfileTest : public ::testing::TestWithParam<std::tuple<DeckCase, RawForm>> {};

TEST_P(SimulatorRawfileTest, ScanAgreesWithTheFilesOwnHeader) {
    const auto& [deckCase, form] = GetParam();
    TempFolder temp;
    fs::path deck;
    // Exactly one of example and text is set in each row of the table.
    if (deckCase.example != nullptr) {
        deck = fs::path(KORVANE_PROGRAM_DIR "examples") / deckCase.example;
    } else {
        deck = temp.path() / "deck.cir";
        korvane::testing::writeFile(deck, deckCase.text);
    }
    const fs::path raw = temp.path() / "run.out";
    ASSERT_EQ(korvane::testing::runBatch(deck, raw, form), 0);

    const WrittenHeader written = korvane::testing::readWrittenHeader(raw);
    // Makes sure that the simulator wrote the form asked for, or the ASCII tests would only repeat
    // the binary ones.
    ASSERT_EQ(written.endLine, form == RawForm::Ascii ? "Values:" : "Binary:");
    ASSERT_GT(written.variables, 0);
    ASSERT_EQ(written.names.size(), static_cast<std::size_t>(written.variables));

    auto file = ReadOnlyFile::openExclusive(raw.string());
    ASSERT_TRUE(file) << "the simulator has ended: nobody writes the file";
    FileSource source(std::move(*file));
    const HeaderScan scan = scanHeader(source);

    ASSERT_TRUE(scan.succeeded) << scan.reason;
    EXPECT_EQ(scan.declaredVariables, written.variables);
    EXPECT_EQ(scan.declaredPoints, written.points);
    // The scan gives at most kMaxVariables names but the full declared count: for the ladder all
    // 1502 variables must be declared, with only the first names up to the limit listed.
    const std::size_t shown = std::min(written.names.size(), std::size_t{kMaxVariables});
    EXPECT_EQ(scan.names,
              std::vector<std::string>(written.names.begin(), written.names.begin() + shown));
    ASSERT_FALSE(scan.names.empty());
    EXPECT_EQ(scan.names.front(), deckCase.firstName);
    EXPECT_LE(source.handedOut(), written.size + 4096) << "read into the data part";
}

INSTANTIATE_TEST_SUITE_P(Decks, SimulatorRawfileTest,
                         ::testing::Combine(::testing::ValuesIn(kDeckCases),
                                            ::testing::Values(RawForm::Binary, RawForm::Ascii)),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and have
                             // to be unique, hence the form at the end.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == RawForm::Ascii ? "_Ascii"
                                                                               : "_Binary");
                         });
#endif

// ---------------------------------------------------------------------------------------------
// Hand-made headers.

const std::string kTop =
    "Title: hand made\nDate: today\nPlotname: Transient Analysis\nFlags: real\n";

std::string repeated(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

// Row 3 is a tab, 3, a tab, v3, a tab and voltage; numberedNames gives the same names, so the two
// have to change together.
std::string rows(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\t" + std::to_string(i) + "\tv" + std::to_string(i) + "\tvoltage\n";
    }
    return text;
}

std::vector<std::string> numberedNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("v" + std::to_string(i));
    }
    return names;
}

// A header as the simulator writes it, declaring `declared` and listing `listed` variables.
std::string header(int declared, int listed, const std::string& end = "Binary:\n") {
    // The two numbers are independent, so that a header can declare more or fewer variables than
    // it lists. The point count is 5 throughout, which the cases built on it expect.
    return kTop + "No. Variables: " + std::to_string(declared) + "\nNo. Points: 5\nVariables:\n" +
           rows(listed) + end;
}

// The part before the list with the given count lines.
std::string counts(const std::string& countLines) {
    return kTop + countLines + "Variables:\n";
}

// Includes the end line, so that a test may append data directly.
const std::string kTwoRows = "\t0\ttime\ttime\n\t1\tv(out)\tvoltage\nBinary:\n";
// The length is passed because the text begins with a zero byte, which would otherwise end it at
// once. The line feeds and the Values: part look like more header, so a scan that went on after
// Binary: could pick up further names.
const std::string kBinaryData = std::string("\0\x01\n\xff\r\n", 6) + "Values:\n\t0\tx\tx\n";

struct ScanCase {
    std::string name;
    std::string text;
    // On failure the reason is compared and the names must be empty; the counts are not looked at.
    bool succeeded;
    std::string reason;  // when it fails
    // A header without a No. Variables: line counts as declaring 1, and of several such lines the
    // last one holds.
    int declaredVariables = 0;
    // Whole numbers from 1 to 2147483647 are taken, also with a plus sign and with blanks around
    // them. Zero or no such line gives kNoDataPoints, while a negative number, one too large or
    // other text fails with an empty reason.
    int declaredPoints = 0;
    // One name for each row up to the scan's limit. A row without the tab that closes its name
    // still counts but gives an empty name; a last row cut off by the end of the file is left out.
    std::vector<std::string> names = {};
};

ScanCase fails(std::string name, std::string text, std::string reason) {
    return {std::move(name), std::move(text), false, std::move(reason)};
}

ScanCase succeeds(std::string name, std::string text, int variables, int points,
                  std::vector<std::string> names) {
    return {std::move(name), std::move(text), true, "", variables, points, std::move(names)};
}

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ScanCase> scanCases() {
    const std::vector<std::string> twoNames{"time", "v(out)"};
    std::vector<ScanCase> cases{
        succeeds(
            "AsTheSimulatorWritesIt",
            kTop + "No. Variables: 2\nNo. Points: 201     \nVariables:\n" + kTwoRows + kBinaryData,
            2, 201, twoNames),

        // Where the header ends.
        succeeds("VariablesAsLine100",
                 "No. Points: 1\n" + repeated(98, "Comment: x\n") + "Variables:\n" + kTwoRows, 1, 1,
                 twoNames),
        fails("VariablesAsLine101",
              "No. Points: 1\n" + repeated(99, "Comment: x\n") + "Variables:\n" + kTwoRows,
              kUnknownFileFormat),
        succeeds("VariablesWithBlanksAndControlsAround",
                 kTop + "No. Points: 3\n \t Variables: \t\r\n" + kTwoRows, 1, 3, twoNames),
        fails("NoVariablesLine", kTop + "No. Points: 3\nVariable:\n" + kTwoRows,
              kUnknownFileFormat),
        fails("VariablesLineWithoutLineFeed",
              kTop + "No. Points: 3\nVariables:", kUnknownFileFormat),
        fails("EmptyFile", "", kUnknownFileFormat),
        fails("OneByteFile", "\n", kUnknownFileFormat),
        fails("TwoByteFile", "No", kUnknownFileFormat),

        // Line lengths in the header part.
        succeeds("HeaderLineOf64KiB",
                 std::string(64 * 1024, 'x') + "\nNo. Points: 2\nVariables:\n" + kTwoRows, 1, 2,
                 twoNames),
        fails("HeaderLineOf64KiBAndOneByte",
              std::string(64 * 1024 + 1, 'x') + "\nNo. Points: 2\nVariables:\n" + kTwoRows,
              kUnknownFileFormat),
        fails("HeaderLineOf70KiB",
              kTop + "Title: " + std::string(70 * 1024, 't') + "\nNo. Points: 2\nVariables:\n" +
                  kTwoRows,
              kUnknownFileFormat),
        fails("VariableLineOf70KiB",
              std::string("No. Points: 2\nVariables:\n\t0\t") + std::string(70 * 1024, 'n') +
                  "\ttime\nBinary:\n",
              kUnknownFileFormat),
        succeeds("NulBytesInHeaderLines",
                 std::string("Title: a\0b\n", 11) + "No. Points: 4\n" +
                     std::string("Variables:\0\n", 12) + kTwoRows,
                 1, 4, twoNames),
        succeeds("CrLfLineEnds",
                 "Title: t\r\nNo. Variables: 2\r\nNo. Points: 7\r\nVariables:\r\n"
                 "\t0\ttime\ttime\r\n\t1\tv(out)\tvoltage\r\nValues:\r\n0\t0\r\n",
                 2, 7, twoNames),

        // The counts.
        fails("NoPointsLine", kTop + "No. Variables: 2\nVariables:\n" + kTwoRows, kNoDataPoints),
        fails("ZeroPoints", counts("No. Variables: 2\nNo. Points: 0\n") + kTwoRows, kNoDataPoints),
        succeeds("NoVariablesLineMeansOne", counts("No. Points: 3\n") + kTwoRows, 1, 3, twoNames),
        succeeds("CountsReadWhole", counts("No. Variables: 12345\nNo. Points: 12345\n") + kTwoRows,
                 12345, 12345, twoNames),
        succeeds("CountsWithPlusAndBlanks",
                 counts("No. Variables:+2\nNo. Points:     +9   \n") + kTwoRows, 2, 9, twoNames),
        succeeds("LargestCount", counts("No. Points: 2147483647\n") + kTwoRows, 1, 2147483647,
                 twoNames),
        fails("PointsNotANumber", counts("No. Points: abc\n") + kTwoRows, ""),
        fails("VariablesNotANumber", counts("No. Variables: abc\nNo. Points: 3\n") + kTwoRows, ""),
        fails("EmptyCount", counts("No. Points:\n") + kTwoRows, ""),
        fails("MinusAsCount", counts("No. Points: -\n") + kTwoRows, ""),
        fails("NegativePoints", counts("No. Points: -5\n") + kTwoRows, ""),
        fails("NegativeVariables", counts("No. Variables: -3\nNo. Points: 3\n") + kTwoRows, ""),
        fails("PlusAndMinus", counts("No. Points: +-5\n") + kTwoRows, ""),
        fails("CountBeyondInt", counts("No. Points: 2147483648\n") + kTwoRows, ""),
        fails("TextAfterCount", counts("No. Points: 5 x\n") + kTwoRows, ""),
        fails("BlanksBeforePointsLine", counts(" No. Points: 5\n") + kTwoRows, kNoDataPoints),
        succeeds("TabBeforeVariablesLine", counts("\tNo. Variables: 7\nNo. Points: 5\n") + kTwoRows,
                 1, 5, twoNames),
        fails("NulBeforePointsLine", counts(std::string("\0No. Points: 5\n", 15)) + kTwoRows,
              kNoDataPoints),
        succeeds(
            "LaterCountsWin",
            counts("No. Variables: 9\nNo. Points: 0\nNo. Variables: 2\nNo. Points: 3\n") + kTwoRows,
            2, 3, twoNames),
        fails("LaterZeroPointsWins", counts("No. Points: 3\nNo. Points: 0\n") + kTwoRows,
              kNoDataPoints),

        // The list.
        succeeds("FortyVariables", header(40, 40), 40, 5, numberedNames(40)),
        succeeds("FortyOneVariables", header(41, 41), 41, 5, numberedNames(41)),
        succeeds("EightyFiveVariables", header(85, 85), 85, 5, numberedNames(85)),
        succeeds("ThousandVariables", header(1000, 1000), 1000, 5, numberedNames(1000)),
        succeeds("FifteenHundredVariables", header(1500, 1500), 1500, 5, numberedNames(1000)),
        succeeds("DeclaredMoreThanListed", header(10, 3), 10, 5, numberedNames(3)),
        succeeds("DeclaredFewerThanListed", header(2, 5), 2, 5, numberedNames(5)),
        succeeds("ValuesRightAfterVariables", header(3, 0, "Values:\n"), 3, 5, {}),
        succeeds("ListEndsAtValues", header(3, 2, "Values:\n\t7\tafter\tvoltage\n"), 3, 5,
                 numberedNames(2)),
        succeeds("ListEndsAtBinary", header(3, 2, "  Binary:\t\n\t7\tafter\tvoltage\n"), 3, 5,
                 numberedNames(2)),
        succeeds("NamesWithoutClosingTab",
                 counts("No. Points: 1\n") +
                     "\t0\ttime\n\t1\tv(out)\tvoltage\nno tab at all\n\t3\t\tvoltage\n"
                     "\t4\tv(a b)\tvoltage\nValues:\n",
                 1, 1, {"", "v(out)", "", "", "v(a b)"}),
        succeeds("FileEndsInTheMiddleOfARow", header(3, 2, "\t2\tv(o"), 3, 5, numberedNames(2)),
        succeeds("FileEndsAfterACompleteRow", header(3, 2, ""), 3, 5, numberedNames(2)),
    };

    // Long names, also ones that straddle the reader's 4 KiB blocks.
    for (const std::size_t length : {127, 128, 129, 200, 4095, 4096, 4097, 10000}) {
        // The second name is one character longer, so a mix-up of the rows or a lost last
        // character would show. With no No. Variables: line the declared count is 1, though two
        // rows follow.
        const std::string name(length, 'n');
        cases.push_back(succeeds("NameOf" + std::to_string(length) + "Characters",
                                 counts("No. Points: 1\n") + "\t0\t" + name + "\tvoltage\n\t1\t" +
                                     name + "x\tcurrent\nBinary:\n",
                                 1, 1, {name, name + "x"}));
    }
    return cases;
}

class HeaderScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(HeaderScanTest, ScansAsTheRulesSay) {
    const ScanCase& expected = GetParam();
    // Whole blocks, and pieces that split lines and line ends anywhere.
    for (const std::size_t piece : {std::size_t{4096}, std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE("read in pieces of " + std::to_string(piece));
        // The source is made anew for each piece size, since a scan uses it up. With pieces of 1
        // the CR and the LF of a line end come from separate reads, and the result has to be the
        // same.
        StringSource source(expected.text, piece);
        const HeaderScan scan = scanHeader(source);
        ASSERT_EQ(scan.succeeded, expected.succeeded) << scan.reason;
        if (!expected.succeeded) {
            EXPECT_EQ(scan.reason, expected.reason);
            EXPECT_TRUE(scan.names.empty());
            continue;
        }
        EXPECT_EQ(scan.declaredVariables, expected.declaredVariables);
        EXPECT_EQ(scan.declaredPoints, expected.declaredPoints);
        EXPECT_EQ(scan.names, expected.names);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderScanTest, ::testing::ValuesIn(scanCases()),
                         [](const auto& info) { return info.param.name; });

// A read error anywhere before the list has ended fails the scan; after it, nothing more is
// read, so an error there changes nothing.
TEST(HeaderScanReadErrorTest, FailsOnAReadErrorBeforeTheListEnds) {
    // The zero bytes stand for the data part, so that the text goes on beyond every point of
    // failure.
    const std::string text = header(3, 3) + std::string(8192, '\0');
    // The line feed is part of the search, because No. Variables: 3 comes earlier and also holds
    // the word and the colon. 11 is the length of the text searched for, so listStart is the first
    // byte of the first row.
    const std::size_t listStart = text.find("Variables:\n") + 11;
    // The first byte after the end line, which is 8 bytes long; listEnd - 8 is therefore where
    // that line begins, with all three rows read but the list not yet closed.
    const std::size_t listEnd = text.find("Binary:\n") + 8;
    struct ErrorCase {
        const char* where;
        std::size_t failAfter;
        bool succeeds;
    };
    const ErrorCase cases[] = {
        {"at the first read", 0, false},
        {"in the middle of a header line", 10, false},
        {"right after the Variables: line", listStart, false},
        {"in the middle of the list", listStart + 5, false},
        {"before the end line", listEnd - 8, false},
        {"after the end line", listEnd, true},
    };
    for (const ErrorCase& c : cases) {
        for (const std::size_t piece : {std::size_t{4096}, std::size_t{1}}) {
            SCOPED_TRACE(std::string(c.where) + ", pieces of " + std::to_string(piece));
            StringSource source(text, piece, c.failAfter);
            const HeaderScan scan = scanHeader(source);
            EXPECT_EQ(scan.succeeded, c.succeeds);
            if (c.succeeds) {
                EXPECT_EQ(scan.names, numberedNames(3));
            } else {
                EXPECT_TRUE(scan.names.empty());
            }
        }
    }
}

// Windows opens no folder as a file, which the platform tests check.
#ifndef _WIN32
TEST(HeaderScanReadErrorTest, FailsOnADirectory) {
    TempFolder temp;
    // POSIX lets a folder be opened for reading and only the read itself fails, so the error has
    // to come from the scan and not from the open.
    auto folder = ReadOnlyFile::openShared(temp.path().string());
    ASSERT_TRUE(folder);
    FileSource source(std::move(*folder));
    EXPECT_FALSE(scanHeader(source).succeeded);
}
#endif

// ---------------------------------------------------------------------------------------------
// Hand-made files as other programs leave them.

struct FixtureCase {
    // Relative to the rawfiles folder of the test data; it also becomes the test's name, with the
    // dot replaced by an underscore.
    const char* file;
    bool succeeded;
    int declaredVariables;
    int declaredPoints;
    std::vector<std::string> names;
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.file;
}

// In the cut-off file the unfinished row gives no name, so two are expected although four are
// declared.
const FixtureCase kFixtures[] = {
    // Written with CR LF line ends throughout, ASCII values.
    {"crlf_line_ends.raw", true, 3, 2, {"time", "v(in)", "v(out)"}},
    // Copied while the list was still being written: the last row has no line feed.
    {"cut_off_in_list.raw", true, 4, 619, {"time", "v(in)"}},
    // A title carrying NUL bytes and a list whose second row lacks its closing tab.
    {"nul_in_title.raw", true, 2, 10, {"time", ""}},
};

class HeaderScanFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(HeaderScanFixtureTest, ScansTheFile) {
    const FixtureCase& expected = GetParam();
    auto file =
        ReadOnlyFile::openShared(std::string(KORVANE_TEST_DATA_DIR "/rawfiles/") + expected.file);
    ASSERT_TRUE(file);
    FileSource source(std::move(*file));
    const HeaderScan scan = scanHeader(source);
    ASSERT_EQ(scan.succeeded, expected.succeeded) << scan.reason;
    EXPECT_EQ(scan.declaredVariables, expected.declaredVariables);
    EXPECT_EQ(scan.declaredPoints, expected.declaredPoints);
    EXPECT_EQ(scan.names, expected.names);
}

INSTANTIATE_TEST_SUITE_P(Files, HeaderScanFixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// A large data part is never read: at most one 4 KiB block beyond what the scan needs.

struct LargeFileCase {
    const char* name;
    int variables;
    const char* endLine;
};

void PrintTo(const LargeFileCase& c, std::ostream* os) {
    *os << c.name;
}

// The 1500 variables are more than the scan lists, so there it may stop at the last row it shows
// without reaching the end line.
const LargeFileCase kLargeFiles[] = {
    {"FourVariablesBinary", 4, "Binary:\n"},
    {"FourVariablesAscii", 4, "Values:\n"},
    {"FifteenHundredVariablesBinary", 1500, "Binary:\n"},
};

class HeaderScanBoundTest : public ::testing::TestWithParam<LargeFileCase> {};

TEST_P(HeaderScanBoundTest, ReadsNoFurtherThanOneBlockBeyondTheList) {
    const LargeFileCase& c = GetParam();
    TempFolder temp;
    const fs::path path = temp.path() / "large.raw";
    const std::string text = header(c.variables, c.variables, c.endLine);
    korvane::testing::writeFile(path, text);
    // 10 MiB of data behind the header, as a hole in the file.
    std::error_code error;
    // Grows the file from the header's length by 10 * 1048576 bytes, which read as zeros. It has
    // to follow writeFile, as the new size is counted from the text.
    fs::resize_file(path, text.size() + (10 << 20), error);
    ASSERT_FALSE(error) << error.message();

    const WrittenHeader written = korvane::testing::readWrittenHeader(path);
    ASSERT_EQ(written.names.size(), static_cast<std::size_t>(c.variables));
    // The scan needs the list up to its end line, or up to the last row it shows.
    const std::size_t needed =
        c.variables > kMaxVariables ? written.rowEnds[kMaxVariables - 1] : written.size;

    auto file = ReadOnlyFile::openShared(path.string());
    ASSERT_TRUE(file);
    FileSource source(std::move(*file));
    const HeaderScan scan = scanHeader(source);
    ASSERT_TRUE(scan.succeeded) << scan.reason;
    EXPECT_EQ(scan.names.size(), std::min<std::size_t>(c.variables, kMaxVariables));
    // The lower bound shows that the counter works: without it a source that counted nothing would
    // pass the upper one.
    EXPECT_GE(source.handedOut(), needed);
    EXPECT_LE(source.handedOut(), needed + 4096);
}

INSTANTIATE_TEST_SUITE_P(Files, HeaderScanBoundTest, ::testing::ValuesIn(kLargeFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
