/*
 * Checks how a list of arguments is joined into one Windows command line. The same table drives
 * two tests: one compares the joined text with the exact text expected, and on Windows a second
 * lets the system split that text and expects the original arguments back. The first thus pins
 * down where quotes are left out, and the second shows that the quoting means what the system
 * takes it to mean.
 */
#include "shared/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace korvane {
namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const CommandLineCase& c) {
    return out << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, QuotesOnlyWhatWouldBeSplit) {
    EXPECT_EQ(windowsCommandLine(GetParam().arguments), GetParam().expected);
}

#ifdef _WIN32
// The system's own splitting gives every argument back whole.
TEST_P(CommandLineTest, SystemSplitsItBackIntoTheArguments) {
    // The first word is the program's name, which follows other rules.
    const std::string line = "program.exe " + windowsCommandLine(GetParam().arguments);
    // A length of -1 makes the call count the closing null too, so `length` and the string sized
    // by it include it. The first call measures and the second converts.
    const int length = MultiByteToWideChar(CP_ACP, 0, line.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, line.c_str(), -1, wide.data(), length);
    int count = 0;
    wchar_t** split = CommandLineToArgvW(wide.c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> arguments;
    // Starts at 1 to pass over program.exe.
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_ACP, 0, split[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_ACP, 0, split[i], -1, argument.data(), size, nullptr, nullptr);
        // `size` counts the closing null, which must go before the comparison. An empty argument
        // has size 1 and ends up empty.
        argument.resize(argument.size() - 1);
        arguments.push_back(argument);
    }
    // CommandLineToArgvW returns one block that the caller frees with LocalFree; the arguments
    // have been copied out by now.
    LocalFree(split);
    EXPECT_EQ(arguments, GetParam().arguments);
}
#endif

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"None", {}, ""},
        CommandLineCase{"PlainWordsBare", {"deck.cir", "-b", "-r"}, "deck.cir -b -r"},
        CommandLineCase{"BatchRunWithBlanksInPaths",
                        {R"(C:\My Circuits\amp.cir)", "-b", "-r", R"(C:\My Circuits\amp.out)"},
                        R"("C:\My Circuits\amp.cir" -b -r "C:\My Circuits\amp.out")"},
        CommandLineCase{"Empty", {"", "x", ""}, R"("" x "")"},
        CommandLineCase{"TabAndLineBreak", {"a\tb", "c\nd", "e\vf"}, "\"a\tb\" \"c\nd\" \"e\vf\""},
        CommandLineCase{"QuoteEscaped", {R"(say "hi")"}, R"("say \"hi\"")"},
        CommandLineCase{"LoneQuote", {"\""}, R"("\"")"},
        CommandLineCase{"BackslashesBareWithoutQuotes",
                        {R"(C:\dir\)", R"(\\server\share)"},
                        R"(C:\dir\ \\server\share)"},
        CommandLineCase{
            "TrailingBackslashesDoubledInQuotes", {R"(C:\My dir\)"}, R"("C:\My dir\\")"},
        CommandLineCase{
            "BackslashesBeforeQuoteDoubled", {R"(a\"b c)", R"(x\\"y)"}, R"("a\\\"b c" "x\\\\\"y")"},
        CommandLineCase{"BackslashesElsewhereKept", {R"(a\\b c)"}, R"("a\\b c")"},
        CommandLineCase{
            "OtherCharactersBare", {"%PATH%", "a&b", "^x", "{}[]"}, "%PATH% a&b ^x {}[]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
