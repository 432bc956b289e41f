/*
 * Checks how paths are split into parts, prefixed for use as arguments and made absolute, under
 * Windows and POSIX rules alike. Each table row names its own PathStyle, so both rule sets are
 * exercised on whatever system runs the tests. The fixtures hold no state: a test body takes one
 * row through GetParam, calls the functions under test and compares the strings they return. The
 * stream operators only serve to show the row in GoogleTest's messages.
 */
#include "shared/path_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

// In each row directory keeps its closing separator, so directory followed by fileName gives path
// back unchanged. base is fileName up to its last dot, or all of it when there is none:
// "a.cir.cir" gives "a.cir", and ".cir" gives an empty base.
struct SplitCase {
    std::string path;
    PathStyle style;
    std::string directory;
    std::string fileName;
    std::string base;
};

// GoogleTest finds this through the type's namespace, so it has to stay beside SplitCase. Without
// it a failing row would be printed as raw bytes.
std::ostream& operator<<(std::ostream& out, const SplitCase& c) {
    return out << (c.style == PathStyle::Windows ? "Windows " : "Posix ") << '"' << c.path << '"';
}

class PathSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitTest, SplitsIntoFolderFileAndBaseName) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(directoryPart(c.path, c.style), c.directory);
    EXPECT_EQ(fileNamePart(c.path, c.style), c.fileName);
    EXPECT_EQ(baseName(c.path, c.style), c.base);
}

constexpr PathStyle kWin = PathStyle::Windows;
constexpr PathStyle kPosix = PathStyle::Posix;

// The dot is looked for in the file name only, so "amp" in a folder named "my.dir" stays whole. On
// Windows both slashes separate, even mixed in one path, and a drive's colon does too: "C:amp.cir"
// splits into "C:" and "amp.cir". A path that ends in a separator has an empty file name and base.
INSTANTIATE_TEST_SUITE_P(
    PathRules, PathSplitTest,
    ::testing::Values(
        SplitCase{R"(C:\work\amp.cir)", kWin, R"(C:\work\)", "amp.cir", "amp"},
        SplitCase{R"(C:\work\amp.old.cir)", kWin, R"(C:\work\)", "amp.old.cir", "amp.old"},
        SplitCase{R"(C:\work\a.cir.cir)", kWin, R"(C:\work\)", "a.cir.cir", "a.cir"},
        SplitCase{R"(C:\work\my.circuit.cir)", kWin, R"(C:\work\)", "my.circuit.cir", "my.circuit"},
        SplitCase{R"(C:\work\filter.longextension)", kWin, R"(C:\work\)", "filter.longextension",
                  "filter"},
        SplitCase{R"(C:\my.dir\amp)", kWin, R"(C:\my.dir\)", "amp", "amp"},
        SplitCase{R"(C:\work\amp.)", kWin, R"(C:\work\)", "amp.", "amp"},
        SplitCase{R"(C:\work\.cir)", kWin, R"(C:\work\)", ".cir", ""},
        SplitCase{"C:amp.cir", kWin, "C:", "amp.cir", "amp"},
        SplitCase{"C:/work/amp.cir", kWin, "C:/work/", "amp.cir", "amp"},
        SplitCase{R"(C:\work/sub\amp.cir)", kWin, R"(C:\work/sub\)", "amp.cir", "amp"},
        SplitCase{R"(\\server\share\amp.cir)", kWin, R"(\\server\share\)", "amp.cir", "amp"},
        SplitCase{"amp.cir", kWin, "", "amp.cir", "amp"},
        SplitCase{R"(C:\work\)", kWin, R"(C:\work\)", "", ""}, SplitCase{"", kWin, "", "", ""},
        SplitCase{"/home/u/amp.cir", kPosix, "/home/u/", "amp.cir", "amp"},
        SplitCase{"/home/my.dir/amp", kPosix, "/home/my.dir/", "amp", "amp"},
        SplitCase{"/home/u/amp.old.cir", kPosix, "/home/u/", "amp.old.cir", "amp.old"},
        SplitCase{"/home/u/.cir", kPosix, "/home/u/", ".cir", ""},
        SplitCase{"/amp.cir", kPosix, "/", "amp.cir", "amp"},
        SplitCase{"work/sub/", kPosix, "work/sub/", "", ""},
        SplitCase{"amp.cir", kPosix, "", "amp.cir", "amp"},
        // Backslash and colon are ordinary name characters on POSIX.
        SplitCase{R"(C:\work\amp.cir)", kPosix, "", R"(C:\work\amp.cir)", R"(C:\work\amp)"},
        SplitCase{R"(/tmp/a\b:c.cir)", kPosix, "/tmp/", R"(a\b:c.cir)", R"(a\b:c)"}));

struct ArgumentCase {
    std::string path;
    PathStyle style;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const ArgumentCase& c) {
    return out << (c.style == PathStyle::Windows ? "Windows " : "Posix ") << '"' << c.path << '"';
}

class PathArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

// A path that begins with a dash could be taken for an option by the program that receives it;
// with the prefix it names the same file but no longer begins with a dash. A dash further on, as
// in "dir/-x.cir", changes nothing.
TEST_P(PathArgumentTest, OnlyADashAtTheStartGetsTheCurrentFolderPrefix) {
    EXPECT_EQ(asArgument(GetParam().path, GetParam().style), GetParam().expected);
}

// The prefix is written with the separator of the style. The empty path has to stay empty, since
// "./" would name the current folder instead of nothing.
INSTANTIATE_TEST_SUITE_P(PathRules, PathArgumentTest,
                         ::testing::Values(ArgumentCase{"-x.cir", kPosix, "./-x.cir"},
                                           ArgumentCase{"-x.cir", kWin, R"(.\-x.cir)"},
                                           ArgumentCase{"/abs", kPosix, "/abs"},
                                           ArgumentCase{"a.cir", kPosix, "a.cir"},
                                           ArgumentCase{"a-b.cir", kPosix, "a-b.cir"},
                                           ArgumentCase{"dir/-x.cir", kPosix, "dir/-x.cir"},
                                           ArgumentCase{"", kPosix, ""}));

struct AbsoluteCase {
    std::string path;
    std::string workingDir;
    PathStyle style;
    std::string expected;
};

// The working folder is printed as well, because the path alone does not tell rows apart: "rc.cir"
// occurs with several folders.
std::ostream& operator<<(std::ostream& out, const AbsoluteCase& c) {
    return out << (c.style == PathStyle::Windows ? "Windows " : "Posix ") << '"' << c.path
               << "\" in \"" << c.workingDir << '"';
}

class AbsolutePathTest : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(AbsolutePathTest, RelativePathsMeanTheFolderTheProgramWasStartedIn) {
    EXPECT_EQ(absolutePath(GetParam().path, GetParam().workingDir, GetParam().style),
              GetParam().expected);
}

// Path and folder are joined by exactly one separator, whether or not the folder ends in one.
// Leading "./" parts go, with doubled slashes: ".//./rc.cir" in "/w" gives "/w/rc.cir". A ".."
// stays, because dropping "x/.." could name another file when x is a link. An empty path or an
// empty folder gives the path back as it is. On Windows a path with a leading single backslash
// takes only the drive from the folder, so "\sim\amp.cir" in "D:\w" becomes "D:\sim\amp.cir".
INSTANTIATE_TEST_SUITE_P(
    PathRules, AbsolutePathTest,
    ::testing::Values(AbsoluteCase{"rc.cir", "/home/u/decks", kPosix, "/home/u/decks/rc.cir"},
                      AbsoluteCase{"rc.cir", "/home/u/decks/", kPosix, "/home/u/decks/rc.cir"},
                      AbsoluteCase{"sub/rc.cir", "/w", kPosix, "/w/sub/rc.cir"},
                      AbsoluteCase{"./rc.cir", "/w", kPosix, "/w/rc.cir"},
                      AbsoluteCase{".//./rc.cir", "/w", kPosix, "/w/rc.cir"},
                      AbsoluteCase{"../rc.cir", "/w/x", kPosix, "/w/x/../rc.cir"},
                      AbsoluteCase{"-x.cir", "/w", kPosix, "/w/-x.cir"},
                      AbsoluteCase{"my deck.cir", "/a b", kPosix, "/a b/my deck.cir"},
                      AbsoluteCase{".hidden.cir", "/w", kPosix, "/w/.hidden.cir"},
                      AbsoluteCase{"/abs/rc.cir", "/w", kPosix, "/abs/rc.cir"},
                      AbsoluteCase{"rc.cir", "/", kPosix, "/rc.cir"},
                      AbsoluteCase{"", "/w", kPosix, ""},
                      AbsoluteCase{"rc.cir", "", kPosix, "rc.cir"},
                      AbsoluteCase{R"(a\b.cir)", "/w", kPosix, R"(/w/a\b.cir)"},
                      AbsoluteCase{"amp.cir", R"(C:\work)", kWin, R"(C:\work\amp.cir)"},
                      AbsoluteCase{R"(.\amp.cir)", R"(C:\work\)", kWin, R"(C:\work\amp.cir)"},
                      AbsoluteCase{R"(C:\sim\amp.cir)", R"(D:\w)", kWin, R"(C:\sim\amp.cir)"},
                      AbsoluteCase{"c:/sim/amp.cir", R"(D:\w)", kWin, "c:/sim/amp.cir"},
                      AbsoluteCase{R"(\sim\amp.cir)", R"(D:\w)", kWin, R"(D:\sim\amp.cir)"},
                      AbsoluteCase{R"(\\server\share\amp.cir)", R"(D:\w)", kWin,
                                   R"(\\server\share\amp.cir)"}));

}  // namespace
}  // namespace korvane
