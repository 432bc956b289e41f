/*
 * Builds a table of small settings files, each with one lookup and the value it must give, and
 * cuts it into a list for each reader. The tag on a case decides which lists it enters; for our
 * own reader the platform counts too. Both filters build the whole table anew, move the matching
 * cases out of it and keep their order, so a new row needs only the right tag to reach its tests.
 */
#pragma once

// What reading a settings file gives, one table for both readers it is held against: ours
// (everywhere) and the system's profile functions (on Windows).

#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// The readers a case holds for.
enum class IniReaders {
    // Ours and the profile functions alike.
    Both,
    // Ours only: the profile functions read some of these otherwise (those differences are
    // pinned down beside them), and the rest were never held against them.
    OursOnly,
    // Both where the programs' text is in the ANSI code page, 1252 here (Windows, and Wine
    // for an English locale); elsewhere the file's UTF-8 is kept as it is.
    BothInTheAnsiCodePage,
};

// One lookup in one file: `content` is what the file holds, `section` and `key` are what is asked
// for, and `value` must come back byte for byte.
struct IniReadCase {
    // Letters and digits only, and different for each row of the table.
    std::string name;
    // Raw bytes that may include NUL, so they have to be written by size and not as a C string.
    std::string content;
    // The name as the caller asks for it, which may differ from the file's spelling in letter case
    // or in surrounding blanks.
    std::string section;
    std::string key;
    // Empty both for a key that has no value and for a section or key that is not found; a case
    // cannot tell these apart.
    std::string value;
    // A row that leaves this out must hold for the profile functions as well.
    IniReaders readers = IniReaders::Both;
};

// The rows also fix the order of the steps. In `k="a\0b"` the value is cut at the NUL before
// quotes are dropped, so a lone quote is left and kept: `"a`. In `k=a \0b` blanks are trimmed
// before the cut, so the one ahead of the NUL stays: `a ` with its blank. Of two sections with
// equal names only the first is searched: with a=1 in [S] and b=3 in a later [s], asking S for b
// gives nothing.
inline std::vector<IniReadCase> allIniReadCases() {
    using namespace std::string_literals;
    // Serves as both file content and expected value, so a reader that cuts long values short
    // fails the comparison.
    const std::string longValue(5000, 'v');
    constexpr IniReaders kOurs = IniReaders::OursOnly;
    // Rows with a NUL inside need the s suffix: without it the string would be built from a plain
    // pointer and end at the first NUL, dropping the part under test. A hex escape takes in every
    // hex digit after it, so `\xC4rger` works because r is not one; a letter from a to f or a
    // digit there would need the literal split in two.
    return {
        {"LetterCaseIgnored", "[spicepfad]\npfad=X", "SpicePfad", "Pfad", "X", kOurs},
        {"LetterCaseOfNames", "[spicepfad]\r\npfad=X\r\n", "SpicePfad", "Pfad", "X"},
        {"LetterCaseOfValueKept", "[S]\r\nk=C:\\Spice\\SPICE3.exe\r\n", "s", "K",
         "C:\\Spice\\SPICE3.exe"},
        {"BlanksAroundSectionName", "  [ \tSpicePfad \t]  \nPfad=X", "SpicePfad", "Pfad", "X"},
        {"BlanksAroundKeyAndValue", "[S]\n \tPfad \t= \tX Y \t\n", "S", "Pfad", "X Y"},
        {"BlanksAroundAskedNames", "[S]\nk=1\n", " S\t", "\tk ", "1", kOurs},
        {"BlanksInsideKey", "[S]\nmy key = v\n", "S", "my key", "v", kOurs},
        {"BlanksInsideNamesAndValue", "[My Section]\nmy key = C:\\My Circuits\\amp.cir\n",
         "my section", "MY KEY", "C:\\My Circuits\\amp.cir"},
        {"VerticalTabAndFormFeedAreBlanks", "[\vS\f]\n\fk\v=\v x\f\n", "S", "k", "x"},
        {"OtherControlCharactersAreNoBlanks", "[S]\nk=\x1Cx\x01\n", "S", "k", "\x1Cx\x01"},
        {"NoBreakSpaceIsNoBlank", "[S]\nk=\xA0x\xA0\n", "S", "k", "\xA0x\xA0"},
        {"DoubleQuotesDropped", "[S]\nk=\"  a b \"\n", "S", "k", "  a b "},
        {"SingleQuotesDropped", "[S]\nk= ' a b ' \n", "S", "k", " a b "},
        {"OnlyOnePairOfQuotesDropped", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
        {"QuotesInsideBlanksDropped", "[S]\nk=  \"x\"  \n", "S", "k", "x", kOurs},
        {"EmptyQuotes", "[S]\nk=\"\"\n", "S", "k", ""},
        {"LoneQuoteKept", "[S]\nk=\"\n", "S", "k", "\""},
        {"LoneSingleQuoteKept", "[S]\nk='\n", "S", "k", "'"},
        {"MixedQuotesKept", "[S]\nk='x\"\n", "S", "k", "'x\""},
        {"QuoteOnlyAtStartKept", "[S]\nk=\"abc\n", "S", "k", "\"abc"},
        {"QuoteInsideKept", "[S]\nk=a\"b\"\n", "S", "k", "a\"b\"", kOurs},
        {"QuotedThenTextKept", "[S]\nk=\"a\" b\n", "S", "k", "\"a\" b"},
        {"EqualsInValue", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"SemicolonInValueKept", "[S]\nk=a ; b\n", "S", "k", "a ; b"},
        {"EmptyValue", "[S]\nk=\nj=1\n", "S", "k", ""},
        {"FirstOfEqualKeysWins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"KeyWithoutEqualsIsEmpty", "[S]\nflag\nk=1\n", "S", "flag", "", kOurs},
        {"KeyWithoutEqualsFoundEmpty", "[S]\nk\nk=1\n", "S", "k", ""},
        {"KeyWithoutEqualsNotListed", "[S]\nflag\n[T\nk=1\n", "S", "k", "1"},
        {"FirstOfEqualSectionsWins", "[S]\na=1\n[T]\n[s]\na=2\n", "S", "a", "1"},
        {"SecondOfEqualSectionsIgnored", "[S]\na=1\n[T]\n[s]\nb=3\n", "S", "b", ""},
        {"KeyOfNextSectionNotTaken", "[S]\n[T]\nk=1\n", "S", "k", ""},
        {"KeyPrefixDoesNotMatch", "[S]\nkey=1\n", "S", "k", ""},
        {"LinesBeforeFirstSectionBelongToNoNamedSection", "k=1\n[S]\nj=2\n", "S", "k", ""},
        {"LinesBeforeFirstSectionNotInEmptyName", "k=1\n[S]\n", "", "k", "", kOurs},
        {"TextAfterClosingBracketIgnored", "[S] ; note\nk=1\n", "S", "k", "1"},
        {"NameRunsToLastBracket", "[a]b]\nk=1\n", "a]b", "k", "1"},
        {"NoClosingBracketIsNoSection", "[S]\nk=1\n[T\nk=2\n", "T", "k", ""},
        {"NoClosingBracketStaysInSection", "[S]\n[T\nk=1\n", "S", "k", "1", kOurs},
        {"CommentLinesIgnored", "[S]\n;k=1\n \t;k=2\nk=3\n;d=4\n", "S", "k", "3"},
        {"HashIsNoComment", "[S]\n#k=1\nk=2\n", "S", "#k", "1"},
        {"ByteOrderMarkIgnored", "\xEF\xBB\xBF[S]\nk=1", "S", "k", "1"},
        {"Utf8FileGivesAnsiText", "\xEF\xBB\xBF[S]\nk=C:\\\xC3\x84rger\n", "S", "k", "C:\\\xC4rger",
         IniReaders::BothInTheAnsiCodePage},
        {"Utf8FileMatchesAnsiNames", "\xEF\xBB\xBF[\xC3\x84]\n\xC3\xA4=1\n", "\xC4", "\xE4", "1",
         IniReaders::BothInTheAnsiCodePage},
        {"AnsiBytesKept", "[S]\nk=C:\\\xC4rger\\\x81\x8D\x8F\x90\x9D\n", "S", "k",
         "C:\\\xC4rger\\\x81\x8D\x8F\x90\x9D"},
        {"CrLfLines", "[S]\r\nk=1\r\nj=2\r\n", "S", "j", "2"},
        {"CrLfLinesFirstKey", "[S]\r\nk=1\r\nj=2\r\n", "S", "k", "1", kOurs},
        {"CrLfSectionLine", "[S]\r\nk=1\r\n", "S", "k", "1", kOurs},
        {"LfLines", "[S]\nk=1\nj=2\n", "S", "j", "2"},
        {"CrLines", "[S]\rk=1\rj=2\r", "S", "j", "2"},
        {"MixedLineEnds", "[S]\r\nk=1\r\n\rj=2\n", "S", "j", "2"},
        {"LoneCrEndsALine", "[S]\r\nk=a\rb=2\r\n", "S", "k", "a"},
        {"CrCrLfIsTwoLineEnds", "[S]\r\r\nk=1\r\r\n", "S", "k", "1"},
        {"LastLineWithoutBreak", "[S]\nk=1", "S", "k", "1"},
        {"BlankLinesInSection", "[S]\n\n \t\nk=1\n", "S", "k", "1"},
        {"EmptyFile", "", "S", "k", ""},
        {"MissingSection", "[S]\nk=1\n", "T", "k", ""},
        {"LongValueReadWhole", "[S]\nk=" + longValue + "\nj=1\n", "S", "k", longValue},
        {"LongLineBeforeKey", "[S]\nx=" + std::string(70000, 'w') + "\nj=1\n", "S", "j", "1"},
        {"NulEndsTheValue", "[S]\nk=a \0b\nj=2\n"s, "S", "k", "a "},
        {"NulEndsTheValueBeforeQuotesGo", "[S]\nk=\"a\0b\"\n"s, "S", "k", "\"a"},
        {"NulEndsTheKey", "[S]\nk\0x=1\n"s, "S", "k", "1"},
        {"BlankBeforeNulLeavesTheKey", "[S]\nk\f\0x=1\n"s, "S", "k", "1", kOurs},
        {"NulEndsTheSectionName", "[S\0x]\nk=1\n"s, "S", "k", "1"},
        {"NulLinesDoNotStopReading", "[S]\n\0\0\0\n\xFF\xFE\x01\nj=2\n"s, "S", "j", "2", kOurs},
        {"NulBeforeBracketIsNoSection", "[S]\n\0[T]\nj=2\n"s, "S", "j", "2", kOurs},
        {"NulLinesAreNoKeys", "[S]\n\0\0\0\n\xFF\xFE\x01\n\0[T]\nj=2\n"s, "S", "j", "2"},
        {"TheSettingsFileOfAFirstRun",
         "[SpicePfad]\r\nPfad=C:\\spice\\spice3.exe\r\n[LastFile]\r\nFile=C:\\work\\amp.cir\r\n"
         "[LastPlotFile]\r\nFile=C:\\work\\amp.out\r\n",
         "LastPlotFile", "File", "C:\\work\\amp.out"},
    };
}

// The cases for our reader, as the system here keeps its text.
inline std::vector<IniReadCase> ourIniReadCases() {
    std::vector<IniReadCase> cases;
    // The returned table lives until the loop ends, and its elements are not const, so they can be
    // moved from.
    for (IniReadCase& c : allIniReadCases()) {
#ifndef _WIN32
        // These rows expect converted text, such as the single byte C4 for the file's C3 84, which
        // does not come out where the UTF-8 is kept. On Windows this test is compiled out and the
        // whole table is returned.
        if (c.readers == IniReaders::BothInTheAnsiCodePage) {
            continue;
        }
#endif
        cases.push_back(std::move(c));
    }
    return cases;
}

// The cases for the profile functions.
inline std::vector<IniReadCase> profileIniReadCases() {
    std::vector<IniReadCase> cases;
    for (IniReadCase& c : allIniReadCases()) {
        // Rows for the ANSI code page stay in on every platform, so this list presumes that code
        // page 1252 is in force.
        if (c.readers != IniReaders::OursOnly) {
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

}  // namespace korvane::testing
