// The settings file's replacement on Windows: what other programs holding the file, and
// other writers at the same time, do to a write.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "shared/file_text.h"
#include "shared/ini_file.h"
#include "support/temp_folder.h"

namespace korvane {
namespace {

class IniFileWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override { std::ofstream(path_, std::ios::binary) << "[S]\r\nk=old\r\n"; }
    testing::TempFolder folder_{"korvane-ini-"};
    std::string path_ = (folder_.path() / "korvane.ini").string();
};

struct HolderCase {
    const char* name;
    DWORD access;
    DWORD share;
    bool writable;
};

std::ostream& operator<<(std::ostream& out, const HolderCase& c) {
    return out << c.name;
}

class IniFileHolderTest : public IniFileWindowsTest,
                          public ::testing::WithParamInterface<HolderCase> {};

// The file is replaced whole, which a program holding it open without letting others delete
// it prevents; the write then fails and the file keeps its content. (A holder that lets
// others delete the file does not prevent it on Windows, but does under Wine, which refuses
// to replace any open file; so that case is not here.)
TEST_P(IniFileHolderTest, WriteSucceedsOnlyWhereTheHolderLetsTheFileBeReplaced) {
    const HolderCase& c = GetParam();
    const HANDLE holder = CreateFileA(path_.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    bool written = true;
    try {
        IniFile(path_).writeString("S", "k", "new");
    } catch (const SettingsWriteError& error) {
        written = false;
        EXPECT_EQ(std::string(error.what()), "nach " + path_ + " kann nicht geschrieben werden");
    }
    CloseHandle(holder);
    EXPECT_EQ(written, c.writable);
    EXPECT_EQ(IniFile(path_).readString("S", "k"), c.writable ? "new" : "old");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1U) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(IniFile, IniFileHolderTest,
                         ::testing::Values(HolderCase{"ReaderNotSharingDelete", GENERIC_READ,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, false},
                                           HolderCase{"WriterSharingNothing", GENERIC_WRITE, 0,
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileWindowsTest, HiddenFileStaysHidden) {
    ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_HIDDEN));
    IniFile(path_).writeString("S", "k", "new");
    EXPECT_NE(GetFileAttributesA(path_.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U);
}

// Two writers at once, each storing a counter under keys of its own section: every write
// lands (no writer's file replaces another's newer one), and a reader meanwhile always finds
// a whole file. (A reader that does not let others delete the file, as the C run-time's
// fopen, may find it in use for the moment of a replacement, on Windows as under Wine.)
TEST_F(IniFileWindowsTest, WritersAtTheSameTimeLoseNothing) {
    constexpr int kWrites = 100;
    constexpr int kKeys = 10;
    const std::vector<std::string> sections = {"WriterA", "WriterB"};
    std::vector<std::thread> writers;
    for (const std::string& section : sections) {
        writers.emplace_back([this, section] {
            const IniFile file(path_);
            for (int i = 0; i < kWrites; ++i) {
                file.writeString(section, "k" + std::to_string(i % kKeys), std::to_string(i));
            }
        });
    }
    // Read as the programs read, letting others delete (replace) the file meanwhile.
    int tornReads = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string text = readFileText(path_);
        if (text.empty() || !text.ends_with("\r\n")) {
            ++tornReads;
        }
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(tornReads, 0);
    for (const std::string& section : sections) {
        for (int key = 0; key < kKeys; ++key) {
            EXPECT_EQ(IniFile(path_).readString(section, "k" + std::to_string(key)),
                      std::to_string(kWrites - kKeys + key))
                << section;
        }
    }
    EXPECT_EQ(IniFile(path_).readString("S", "k"), "old");
}

}  // namespace
}  // namespace korvane
