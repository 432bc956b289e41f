/*
 * Checks that a file's content is replaced as a whole or not at all, and that reading as text
 * accepts regular files only. A ReplacingFile is constructed on the target, filled through write()
 * or buffer(), and takes effect at commit(); destroyed before that, it must leave the target
 * alone. Each test has a TempFolder of its own, and some list it afterwards to see that no helper
 * file stayed behind. The tests rely on POSIX modes, links and fifos.
 */
#include "shared/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/file_text.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using korvane::Attributes;
using korvane::Durability;
using korvane::ReplaceError;
using korvane::ReplacingFile;
using korvane::testing::readFile;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// Sorted, because directory_iterator gives entries in no fixed order.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ReplacingFileTest : public ::testing::TestWithParam<Durability> {};

TEST_P(ReplacingFileTest, OldContentUntilCommitThenTheWholeNewOne) {
    TempFolder temp;
    const fs::path target = temp.path() / "out.txt";
    writeFile(target, "old");
    {
        // The inner block ends the object's life before the folder is listed, so the listing also
        // shows what the destructor leaves.
        ReplacingFile file(target.string(), GetParam());
        // More than one write's worth, so that part of it reaches the disk before commit.
        file.write(std::string(3 << 20, 'x'));
        // Text added straight to the buffer must land behind the 3 MiB already passed to write(),
        // giving 3145731 bytes in all.
        file.buffer() += "end";
        EXPECT_EQ(readFile(target), "old");
        file.commit();
    }
    EXPECT_EQ(readFile(target), std::string(3 << 20, 'x') + "end");
    EXPECT_EQ(entries(temp.path()), std::vector<std::string>{"out.txt"});
}

TEST_P(ReplacingFileTest, DroppedWithoutCommitLeavesNothing) {
    TempFolder temp;
    const fs::path target = temp.path() / "out.txt";
    writeFile(target, "old");
    {
        ReplacingFile file(target.string(), GetParam());
        file.write("new");
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(temp.path()), std::vector<std::string>{"out.txt"});
}

INSTANTIATE_TEST_SUITE_P(Durabilities, ReplacingFileTest,
                         ::testing::Values(Durability::Renamed, Durability::Synced),
                         [](const auto& info) {
                             // Becomes part of the test's name, where GoogleTest allows only
                             // letters, digits and underscores.
                             return info.param == Durability::Synced ? "Synced" : "Renamed";
                         });

TEST(ReplacingFile, FollowsALinkAndKeepsIt) {
    TempFolder temp;
    writeFile(temp.path() / "real.txt", "old");
    fs::create_symlink("real.txt", temp.path() / "link.txt");
    // Renaming a new file onto the link's own path would put a regular file in place of the link,
    // so the link has to be resolved first.
    ReplacingFile file((temp.path() / "link.txt").string(), Durability::Renamed);
    file.write("new");
    file.commit();
    EXPECT_TRUE(fs::is_symlink(temp.path() / "link.txt"));
    EXPECT_EQ(readFile(temp.path() / "real.txt"), "new");
}

TEST(ReplacingFile, AttributesOfTheTargetOrOfANewFile) {
    TempFolder temp;
    const fs::path target = temp.path() / "out.txt";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    // OfTarget keeps the old 0640, while New gives what a freshly created file would get: 0666
    // without the mask's 0022, which is 0644. The target is set back to 0640 after each round, so
    // the two results stay distinguishable.
    for (const auto& [attributes, mode] :
         {std::pair{Attributes::OfTarget, 0640}, std::pair{Attributes::New, 0666 & ~0022}}) {
        // The mask belongs to the whole process, so it is fixed for a known result and put back
        // before the checks.
        const mode_t mask = ::umask(0022);
        ReplacingFile file(target.string(), Durability::Renamed, attributes);
        file.commit();
        ::umask(mask);
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, static_cast<mode_t>(mode));
        ::chmod(target.c_str(), 0640);
    }
}

TEST(ReplacingFile, AMissingFolderSaysWhy) {
    TempFolder temp;
    try {
        // The constructor itself must throw, before anything is written, and the message is the
        // system's text alone, without the path.
        ReplacingFile file((temp.path() / "gone" / "out.txt").string(), Durability::Renamed);
        FAIL() << "no error";
    } catch (const ReplaceError& error) {
        EXPECT_STREQ(error.what(), "No such file or directory");
    }
}

TEST(ReadFileText, RegularFilesOnlyAndNeverBlocks) {
    TempFolder temp;
    writeFile(temp.path() / "a.txt", "text");
    EXPECT_EQ(korvane::readFileText((temp.path() / "a.txt").string()), "text");
    EXPECT_EQ(korvane::readFileText((temp.path() / "missing").string()), "");
    EXPECT_EQ(korvane::readFileText(temp.path().string()), "");
    // Opening a fifo for reading normally waits for a writer. None ever comes here, so a blocking
    // open would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((temp.path() / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(korvane::readFileText((temp.path() / "fifo").string()), "");
    EXPECT_EQ(korvane::openRegularFile((temp.path() / "fifo").string()), -1);
    // Read directly after the call that set it, since later calls may change errno.
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
