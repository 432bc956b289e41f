// A file's stamp on real files, changed in each way a writer changes one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "shared/file_stamp.h"
#include "support/fixture_bytes.h"
#include "support/temp_folder.h"

using korvane::fileStamp;
using korvane::testing::TempFolder;
using korvane::testing::writeBytes;

namespace {

// These are 28 bytes. The rewriting case below writes 28 again, so the size cannot give that
// change away.
constexpr const char* kBytes = "Title: rc\nBinary:\n0123456789";

// One change to the file, made between two stamps. The flags say whether the stamps must then be
// equal and whether the second one still reports a file.
struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
    bool sameStamp;
    bool exists;  // after the change
};

class FileStamps : public ::testing::TestWithParam<Case> {};

TEST_P(FileStamps, ChangeWithEveryWrite) {
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "run.raw";
    writeBytes(path, kBytes);
    const korvane::FileStamp before = fileStamp(path.string());
    // Two stamps of a missing file would be equal too, so the comparison further down means
    // something only once the file is known to be there.
    ASSERT_TRUE(before.exists());
    EXPECT_EQ(before.size, static_cast<std::int64_t>(std::string(kBytes).size()));
    GetParam().change(path);
    const korvane::FileStamp now = fileStamp(path.string());
    EXPECT_EQ(now == before, GetParam().sameStamp);
    EXPECT_EQ(now.exists(), GetParam().exists);
}

// Longer than any clock tick a file system keeps a time of writing in (a jiffy on Linux, 100 ns
// on NTFS), far shorter than the second a whole-second stamp would need to tell.
void waitATick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileStamps,
    ::testing::Values(
        Case{"Untouched", [](const std::filesystem::path&) {}, true, true},
        Case{"ReadOnly",
             [](const std::filesystem::path& path) {
                 // Reading the file must leave its stamp alone, even where the system records the
                 // time of access.
                 std::string text;
                 std::ifstream(path, std::ios::binary) >> text;
             },
             true, true},
        Case{"Appended",
             [](const std::filesystem::path& path) {
                 // The size alone tells this change, from 28 bytes to 29, so no wait is needed
                 // before it.
                 std::ofstream(path, std::ios::binary | std::ios::app) << "9";
             },
             false, true},
        Case{"CutShorter",
             [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 4); },
             false, true},
        Case{"WrittenAgainAsLongWithinASecond",
             [](const std::filesystem::path& path) {
                 // With the length unchanged, only the time of writing can differ. Without the
                 // wait both writes could fall into one tick and give equal stamps.
                 waitATick();
                 writeBytes(path, "Title: rc\nBinary:\n9876543210");
             },
             false, true},
        Case{"Removed", [](const std::filesystem::path& path) { std::filesystem::remove(path); },
             false, false},
        Case{"AFolderInItsPlace",
             [](const std::filesystem::path& path) {
                 // The path still exists after this change but names a folder, which must count as
                 // no file.
                 std::filesystem::remove(path);
                 std::filesystem::create_directory(path);
             },
             false, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// An empty path and a missing file are ordinary input here: the result is the default stamp and
// not an error. Two stamps of missing files therefore compare equal, and a file that appears later
// changes the stamp.
TEST(FileStamp, NoFileNoStamp) {
    EXPECT_FALSE(fileStamp("").exists());
    TempFolder folder;
    EXPECT_FALSE(fileStamp((folder.path() / "none.raw").string()).exists());
    EXPECT_EQ(fileStamp((folder.path() / "none.raw").string()), korvane::FileStamp{});
}

}  // namespace
