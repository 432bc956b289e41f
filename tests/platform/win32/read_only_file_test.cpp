// The plot file's two opens against real sharing modes: another handle of this process counts
// for the system exactly as one of another program would.
#include "platform/read_only_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace korvane {
namespace {

// Owns one handle and closes it at the end of its scope, so the scope decides how long the file
// counts as held. A refused open is no error here; tests ask isOpen().
class OtherHandle {
  public:
    OtherHandle(const std::string& path, DWORD access, DWORD share)
        : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    // A copy would close the same handle twice.
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;
    ~OtherHandle() {
        if (isOpen()) {
            CloseHandle(handle_);
        }
    }
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, not with a null handle.
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

std::string readAll(ReadOnlyFile& file) {
    std::string text;
    // Smaller than the 29 bytes of the test file, so the text has to be put together from at least
    // five reads.
    char buffer[7];
    long got = 0;
    while ((got = file.read(buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // The loop ends on zero and on negative results alike; only zero is the end of the file.
    EXPECT_EQ(got, 0);
    return text;
}

class ReadOnlyFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Binary mode keeps each "\r\n" as written. The temporary stream closes at the end of this
        // statement, so no writer is left to disturb the opens under test.
        std::ofstream(path_, std::ios::binary) << "Title: rc\r\nNo. Variables: 2\r\n";
    }
    // Has to stay before path_, whose initializer uses it.
    testing::TempFolder folder_;
    std::string path_ = (folder_.path() / "amp.out").string();
};

struct HolderCase {
    const char* name;
    DWORD access;
    DWORD share;
    bool exclusiveOpens;
};

std::ostream& operator<<(std::ostream& out, const HolderCase& c) {
    return out << c.name;
}

class ReadOnlyFileHolderTest : public ReadOnlyFileTest,
                               public ::testing::WithParamInterface<HolderCase> {};

TEST_P(ReadOnlyFileHolderTest, SharedOpenAlwaysReadsExclusiveOnlyWithoutAWriter) {
    const HolderCase& c = GetParam();
    OtherHandle holder(path_, c.access, c.share);
    ASSERT_TRUE(holder.isOpen());

    auto shared = ReadOnlyFile::openShared(path_);
    ASSERT_TRUE(shared);
    EXPECT_EQ(readAll(*shared), "Title: rc\r\nNo. Variables: 2\r\n");

    // The holder and the shared object are both still open here, so in the "Reader" row the
    // exclusive open has to succeed beside two other handles.
    auto exclusive = ReadOnlyFile::openExclusive(path_);
    EXPECT_EQ(exclusive.has_value(), c.exclusiveOpens);
}

// The holder's access decides the last column: both rows with GENERIC_WRITE expect a refusal, even
// the one that shares everything.
INSTANTIATE_TEST_SUITE_P(
    ReadOnlyFile, ReadOnlyFileHolderTest,
    ::testing::Values(HolderCase{"Reader", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
                      HolderCase{"WriterSharingAll", GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
                      HolderCase{"ReaderAndWriter", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadOnlyFileTest, ExclusiveOpenKeepsWritersOutWhileItLasts) {
    {
        auto exclusive = ReadOnlyFile::openExclusive(path_);
        ASSERT_TRUE(exclusive);
        OtherHandle writer(path_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        // Refused although this handle itself shares reading and writing: Windows also checks the
        // access it asks for against what the earlier handle shares.
        EXPECT_FALSE(writer.isOpen());
    }
    OtherHandle writer(path_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_TRUE(writer.isOpen()) << "the file stayed locked after the object went";
}

TEST_F(ReadOnlyFileTest, MovedFromObjectReadsNothingAndClosesNothing) {
    auto first = ReadOnlyFile::openShared(path_);
    ASSERT_TRUE(first);
    ReadOnlyFile second = std::move(*first);
    char c = 0;
    // Negative and not zero, which would look like an empty file.
    EXPECT_LT(first->read(&c, 1), 0);
    EXPECT_EQ(second.read(&c, 1), 1);
    EXPECT_EQ(c, 'T');
}

TEST_F(ReadOnlyFileTest, MissingFileOrFolderDoesNotOpen) {
    const std::string missing = (folder_.path() / "gone.out").string();
    EXPECT_FALSE(ReadOnlyFile::openShared(missing));
    EXPECT_FALSE(ReadOnlyFile::openExclusive(missing));
    // A folder exists but is not a file to read, so it has to be refused like a missing path.
    EXPECT_FALSE(ReadOnlyFile::openShared(folder_.path().string()));
}

}  // namespace
}  // namespace korvane
