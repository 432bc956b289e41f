#include "adapter.h"

#include <gtest/gtest.h>

#include "process_helpers.h"

namespace {

using korvane::findProgram;
using korvane::spice3::classify;
using korvane::spice3::Mode;
using spice3_test::TempFolder;
using spice3_test::writeFile;
namespace fs = std::filesystem;

struct ClassifyCase {
    std::vector<std::string> arguments;
    Mode expected;
};

// gtest picks this up by the argument's type to describe a failed case; the quotes make an empty
// argument visible.
void PrintTo(const ClassifyCase& c, std::ostream* os) {
    *os << "{";
    for (const std::string& argument : c.arguments) {
        *os << " '" << argument << "'";
    }
    *os << " }";
}

class Spice3ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Spice3ClassifyTest, TellsTheMode) {
    EXPECT_EQ(classify(GetParam().arguments), GetParam().expected);
}

// A -b in any position means Batch and a single deck alone means Interactive. The rest is Usage,
// such as two decks, an empty name, or -r without -b.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3ClassifyTest,
    ::testing::Values(ClassifyCase{{"deck.cir", "-b", "-r", "x.raw", "-o", "x.log"}, Mode::Batch},
                      ClassifyCase{{"-b", "deck.cir"}, Mode::Batch},
                      ClassifyCase{{"-b"}, Mode::Batch},
                      ClassifyCase{{"deck.cir", "-o", "x.log", "-b"}, Mode::Batch},
                      ClassifyCase{{"deck with blanks.cir"}, Mode::Interactive},
                      ClassifyCase{{}, Mode::Usage}, ClassifyCase{{""}, Mode::Usage},
                      ClassifyCase{{"-i"}, Mode::Usage}, ClassifyCase{{"-bx"}, Mode::Usage},
                      ClassifyCase{{"a.cir", "b.cir"}, Mode::Usage},
                      ClassifyCase{{"deck.cir", "-r", "x.raw"}, Mode::Usage}));

struct FindCase {
    const char* name;
    const char* searchPath;  // `@` stands for the tree
    const char* expected;
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.searchPath;
}

// A tree of candidates named `ngspice`:
//   noexec/  a file without execute permission
//   isdir/   a directory
//   first/, second/  executables
//   cwd/     an executable, and the working directory while the lookup runs
class Spice3FindOnPathTest : public ::testing::TestWithParam<FindCase> {
  protected:
    void SetUp() override {
        const auto exec = fs::perms::owner_all;
        writeFile(temp_.path() / "noexec/ngspice", "#!/bin/sh\n",
                  fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(temp_.path() / "isdir/ngspice");
        writeFile(temp_.path() / "first/ngspice", "#!/bin/sh\n", exec);
        writeFile(temp_.path() / "second/ngspice", "#!/bin/sh\n", exec);
        writeFile(temp_.path() / "cwd/ngspice", "#!/bin/sh\n", exec);
        // The working directory belongs to the whole process, so it is kept here for TearDown to
        // restore before later tests run.
        oldCwd_ = fs::current_path();
        fs::current_path(temp_.path() / "cwd");
    }
    void TearDown() override { fs::current_path(oldCwd_); }

    // Applied to the search path and the expected result alike. Text without @ comes back
    // unchanged, such as ./ngspice or the empty string that stands for nothing found.
    std::string expand(const std::string& text) const {
        std::string result;
        for (const char c : text) {
            result += c == '@' ? temp_.path().string() : std::string(1, c);
        }
        return result;
    }

    TempFolder temp_;
    fs::path oldCwd_;
};

TEST_P(Spice3FindOnPathTest, FindsTheFirstExecutable) {
    EXPECT_EQ(findProgram("ngspice", expand(GetParam().searchPath)), expand(GetParam().expected));
}

// An empty entry keeps its place in the order. In @/noexec::@/first it comes before first, so
// ./ngspice wins; in @/noexec:@/second: it comes last, so second wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3FindOnPathTest,
    ::testing::Values(
        FindCase{"SkipsUnusableCandidates", "@/noexec:@/isdir:@/first:@/second", "@/first/ngspice"},
        FindCase{"KeepsTheOrder", "@/second:@/first", "@/second/ngspice"},
        FindCase{"NothingUsable", "@/noexec:@/isdir", ""},
        FindCase{"MissingDirectory", "@/absent", ""},
        FindCase{"EmptyEntryIsTheCurrentDirectory", "@/noexec::@/first", "./ngspice"},
        FindCase{"TrailingEmptyEntryComesLast", "@/noexec:@/second:", "@/second/ngspice"},
        FindCase{"TrailingEmptyEntry", "@/noexec:", "./ngspice"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
