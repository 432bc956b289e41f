#include "shared/temporary_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Beside the target, in letters of one case: names that differ only in case would be one
// file where the file system ignores case.
TEST(TemporaryName, BesideThePathInLettersOfOneCase) {
    for (const std::string path : {"/home/u/korvane.ini", "C:\\Sim\\sp_plot.plt", "out"}) {
        SCOPED_TRACE(path);
        const std::string name = korvane::temporaryName(path, 4242, 987654321);
        ASSERT_EQ(name.size(), path.size() + 7);
        EXPECT_EQ(name.substr(0, path.size() + 1), path + ".");
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", path.size() + 1),
                  std::string::npos)
            << name;
    }
}

// Two writers of one process at one moment (threads, or a clock that has not moved) still
// get names of their own.
TEST(TemporaryName, ApartForWritersOfOneMoment) {
    EXPECT_NE(korvane::temporaryName("out", 7, 1000), korvane::temporaryName("out", 7, 1000));
    EXPECT_NE(korvane::temporaryName("out", 7, 1000), korvane::temporaryName("out", 8, 1000));
}

}  // namespace
