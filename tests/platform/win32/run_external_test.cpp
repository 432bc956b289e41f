// RunExternal against the real shell: a small program of ours is started and writes down the
// arguments and the working directory it got.
#include "platform/run_external.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shared/executable_path.h"
#include "shared/path_rules.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

struct Record {
    std::string workingDirectory;
    std::vector<std::string> arguments;
};

// The recorder writes its record in one rename; the wait ends when it is there, and only a
// recorder that never comes makes it give up.
std::optional<Record> awaitRecord(const fs::path& file) {
    // The deadline is on the steady clock, so a change of the system time neither shortens nor
    // stretches the wait.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Binary mode keeps every byte as written; translated line ends would shift the positions that
    // the stored lengths count on.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    Record record;
    std::size_t pos = 0;
    const std::size_t firstBreak = content.find('\n');
    // The first line is a prefix of four characters and then the directory: with the line feed at
    // 20, the 16 characters from 4 on are taken.
    record.workingDirectory = content.substr(4, firstBreak - 4);
    pos = firstBreak + 1;
    // Each argument is stored as its length, a blank, its bytes and one closing byte, so blanks
    // and line breaks inside it do no harm. For "2 -b" at 30 the blank is at 31, the argument
    // starts at 32 and the next entry at 31 + 1 + 2 + 1 = 35. A length of 0 gives an empty
    // argument.
    while (pos < content.size()) {
        const std::size_t blank = content.find(' ', pos);
        const std::size_t length = std::stoul(content.substr(pos, blank - pos));
        record.arguments.push_back(content.substr(blank + 1, length));
        pos = blank + 1 + length + 1;
    }
    return record;
}

// The name is appended without a separator, so directoryPart has to keep the one at its end.
std::string recorderPath() {
    return directoryPart(executablePath()) + ARGUMENT_RECORDER;
}

class RunExternalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        recordFile_ = folder_.path() / "record.txt";
        // Set before the program starts, because a child gets its environment at its start; this
        // way the record's path stays out of the arguments under test.
        SetEnvironmentVariableA("KORVANE_RECORD", recordFile_.string().c_str());
        // A folder with a blank in its name, as a user's documents folder often has.
        workDir_ = folder_.path() / "work dir";
        fs::create_directories(workDir_);
    }
    void TearDown() override { SetEnvironmentVariableA("KORVANE_RECORD", nullptr); }

    testing::TempFolder folder_;
    fs::path recordFile_;
    fs::path workDir_;
};

// The values strain the quoting of a Windows command line in different ways. The path ending in a
// backslash needs quotes for its blank, and then its last backslash must be doubled, or it would
// escape the closing quote.
const std::vector<std::string> kAwkwardArguments = {
    R"(C:\My Circuits\amp.cir)",
    "-b",
    "",
    R"(say "hi")",
    "\"",
    R"(C:\trailing backslash\)",
    R"(\\server\share\x)",
    R"(a\\"b)",
    "tab\there",
    "  blanks  ",
    "%PATH%&^",
};

TEST_F(RunExternalTest, StartsAProgramByFullPathWithEveryArgumentWhole) {
    const int result = RunExternal(recorderPath(), kAwkwardArguments, workDir_.string());
    // As with ShellExecute, only a value above 32 means that the start worked.
    EXPECT_GT(result, 32);
    const auto record = awaitRecord(recordFile_);
    ASSERT_TRUE(record) << "the program did not start";
    EXPECT_EQ(record->arguments, kAwkwardArguments);
    // Compares the folders themselves and not their spelling, which may differ in case or by short
    // names.
    EXPECT_TRUE(fs::equivalent(record->workingDirectory, workDir_)) << record->workingDirectory;
}

TEST_F(RunExternalTest, FindsABareNameInTheWorkingDirectory) {
    // A name nobody else has, so that only the working directory can hold it.
    const std::string name = "korvane-recorder-copy.exe";
    fs::copy_file(recorderPath(), workDir_ / name);
    const std::vector<std::string> arguments = {R"(C:\work\amp.out)", "with blank"};
    const int result = RunExternal(name, arguments, workDir_.string());
    EXPECT_GT(result, 32);
    const auto record = awaitRecord(recordFile_);
    ASSERT_TRUE(record) << "the program did not start";
    EXPECT_EQ(record->arguments, arguments);
    EXPECT_TRUE(fs::equivalent(record->workingDirectory, workDir_)) << record->workingDirectory;
}

TEST_F(RunExternalTest, NoArgumentsGiveNone) {
    EXPECT_GT(RunExternal(recorderPath(), {}, workDir_.string()), 32);
    const auto record = awaitRecord(recordFile_);
    ASSERT_TRUE(record) << "the program did not start";
    EXPECT_TRUE(record->arguments.empty());
}

struct MissingCase {
    const char* name;
    std::string fileName;
};

std::ostream& operator<<(std::ostream& out, const MissingCase& c) {
    return out << c.name;
}

class RunExternalMissingTest : public ::testing::TestWithParam<MissingCase> {
  protected:
    testing::TempFolder folder_;
};

TEST_P(RunExternalMissingTest, GivesFileNotFound) {
    std::string fileName = GetParam().fileName;
    // The empty name stands for a full path in the test's own folder, which does not exist yet
    // when the parameters are built.
    if (fileName.empty()) {
        fileName = (folder_.path() / "spice3.exe").string();
    }
    EXPECT_EQ(RunExternal(fileName, {"deck.cir"}, folder_.path().string()), kShellFileNotFound);
}

INSTANTIATE_TEST_SUITE_P(RunExternal, RunExternalMissingTest,
                         ::testing::Values(MissingCase{"FullPath", ""},
                                           MissingCase{"BareName", "korvane-no-such-program.exe"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
