/*
 * Runs a table of script lines through splitWords twice, by default, where a quote is a character
 * like the others, and with QuotedWords::Kept, where a quote that opens a word holds it together
 * across blanks.
 */
#include "shared/script_words.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvane {
namespace {

TEST(SplitWords, BlanksPartWordsAndQuotesKeepThemWholeOnlyWhenAsked) {
    using Words = std::vector<std::string_view>;
    // For "a b"c d the default gives "a and b"c and d, while kept quotes give "a b"c and d, since
    // text right after the closing quote still belongs to the word.
    const struct {
        std::string_view line;
        Words split;
        Words kept;
    } cases[] = {
        {"", {}, {}},
        {" \t ", {}, {}},
        {"exwrite out.txt v1 v2",
         {"exwrite", "out.txt", "v1", "v2"},
         {"exwrite", "out.txt", "v1", "v2"}},
        {" \tv(a)\t\tv(b) ", {"v(a)", "v(b)"}, {"v(a)", "v(b)"}},
        // Only space and tab part words; CR and form feed stay in them.
        {"a\rb\fc d", {"a\rb\fc", "d"}, {"a\rb\fc", "d"}},
        {"\"i(a 5)\" v1", {"\"i(a", "5)\"", "v1"}, {"\"i(a 5)\"", "v1"}},
        {"\"a b\"c d", {"\"a", "b\"c", "d"}, {"\"a b\"c", "d"}},
        {"v1 \"no close  x", {"v1", "\"no", "close", "x"}, {"v1", "\"no close  x"}},
        {"a\"b c\"", {"a\"b", "c\""}, {"a\"b", "c\""}},
        {"\"\" x", {"\"\"", "x"}, {"\"\"", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        EXPECT_EQ(splitWords(c.line), c.split);
        EXPECT_EQ(splitWords(c.line, QuotedWords::Kept), c.kept);
    }
}

}  // namespace
}  // namespace korvane
