/*
 * Runs the five character tests and the trimming function over two fixed tables, one of single
 * characters and one of whole strings, with no state shared between the tests.
 */
#include "shared/text_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace korvane {
namespace {

// Each kind of blank against the characters where the kinds part ways.
TEST(TextRules, EachKindOfBlankTakesItsOwnCharacters) {
    // The bytes from 0x80 up are negative where char is signed, so a plain comparison with ' '
    // would wrongly take '\xA0' and '\xFF' for control characters.
    const struct {
        char c;
        bool spaceOrTab;
        bool spaceTabOrReturn;
        bool whiteSpaceButNewline;
        bool settingsBlank;
        bool blankOrControl;
    } cases[] = {
        {' ', true, true, true, true, true},
        {'\t', true, true, true, true, true},
        {'\r', false, true, true, false, true},
        {'\v', false, false, true, true, true},
        {'\f', false, false, true, true, true},
        {'\n', false, false, false, false, true},
        {'\0', false, false, false, false, true},
        {'\x1C', false, false, false, false, true},
        {'!', false, false, false, false, false},
        {'a', false, false, false, false, false},
        {'\x7F', false, false, false, false, false},
        {'\xA0', false, false, false, false, false},  // no-break space in Latin-1
        {'\xFF', false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // Going through unsigned char makes the trace show '\xFF' as 255, not as -1 where char is
        // signed.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
        EXPECT_EQ(isSpaceOrTab(c.c), c.spaceOrTab);
        EXPECT_EQ(isSpaceTabOrReturn(c.c), c.spaceTabOrReturn);
        EXPECT_EQ(isWhiteSpaceButNewline(c.c), c.whiteSpaceButNewline);
        EXPECT_EQ(isSettingsBlank(c.c), c.settingsBlank);
        EXPECT_EQ(isBlankOrControl(c.c), c.blankOrControl);
    }
}

// Trimming takes every white space at the ends, line feeds too, and nothing within.
TEST(TextRules, TrimmingTakesWhiteSpaceAtTheEndsOnly) {
    // In the last row 'x' is no hex digit and so ends the escape: three characters, all kept,
    // since control characters are not trimmed.
    const struct {
        std::string_view text;
        std::string_view trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  .meas tran  ", ".meas tran"},
        {"\tv1 1 0\r\n", "v1 1 0"},
        {"a \t b", "a \t b"},
        {"\x01x\x01", "\x01x\x01"},
    };
    for (const auto& c : cases) {
        // A failed comparison prints only the trimmed texts, so the input is added.
        EXPECT_EQ(trimmedWhiteSpace(c.text), c.trimmed) << c.text;
    }
}

}  // namespace
}  // namespace korvane
