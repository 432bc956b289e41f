// Telling a new run from the same one on real files: a rawfile as a simulator writes it, read
// so far, then written on in each way a run goes on or a new one begins.
#include <gtest/gtest.h>

#include <string>

#include "plotview/rawfile_source.h"
#include "support/fixture_bytes.h"
#include "support/temp_folder.h"

using korvane::plotview::grewBeyondRead;
using korvane::plotview::isNewRun;
using korvane::plotview::stampAt;
using korvane::plotview::stampOf;
using korvane::testing::doubles;
using korvane::testing::TempFolder;
using korvane::testing::writeBytes;

namespace {

constexpr const char* kDate = "Tue Jan  5 02:30:28  2027";

// A plot's header as ngspice writes it: the count padded, so that the final one fits over it.
std::string header(const std::string& date, const char* count, const char* vector = "v(out)") {
    return std::string("Title: rc\nDate: ") + date +
           "\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: " + count +
           "\nVariables:\n\t0\ttime\ttime\n\t1\t" + vector + "\tvoltage\nBinary:\n";
}

// The three points read while the run was written.
const std::string kReadPoints = doubles({0, 0, 1, 0.5, 2, 0.75});
const std::string kRead = header(kDate, "0       ") + kReadPoints;

struct Case {
    const char* name;
    std::string now;  // the whole file as written since
    bool newRun;
    bool grew;  // holds points after those read
};

class RunStampsOnFiles : public ::testing::TestWithParam<Case> {};

TEST_P(RunStampsOnFiles, OnlyAFileWrittenAgainWithOtherDataIsANewRun) {
    TempFolder folder;
    const auto path = (folder.path() / "run.raw").string();
    writeBytes(path, kRead);
    const auto before = stampAt(path, 0);
    ASSERT_TRUE(before.has_value());
    writeBytes(path, GetParam().now);
    const auto now = stampOf(path, 0, before);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(isNewRun(*before, *now), GetParam().newRun);
    if (!GetParam().newRun) {
        EXPECT_EQ(grewBeyondRead(*now), GetParam().grew);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunStampsOnFiles,
    ::testing::Values(
        Case{"Untouched", kRead, false, false},
        Case{"EndedItsCountWrittenIntoTheHeader", header(kDate, "3       ") + kReadPoints, false,
             false},
        Case{"GrewAndEnded",
             header(kDate, "5       ") + kReadPoints + doubles({3, 0.875, 4, 0.9375}), false, true},
        Case{"GrewByAPlotAfterIt",
             header(kDate, "3       ") + kReadPoints + header(kDate, "1       ") + doubles({0, 9}),
             false, false},
        Case{"WrittenAgainWithTheSameData", kRead, false, false},
        Case{"WrittenAgainLongerWithOtherData",
             header(kDate, "5       ") + doubles({0, 0, 1, 0.25, 2, 0.5, 3, 0.625, 4, 0.75}), true,
             false},
        Case{"WrittenAgainOnlyItsLastPointReadOther",
             header(kDate, "4       ") + doubles({0, 0, 1, 0.5, 2, 0.7, 3, 0.8}), true, false},
        Case{"WrittenAgainWithAnotherDate",
             header("Tue Jan  5 02:31:02  2027", "3       ") + kReadPoints, true, false},
        Case{"WrittenAgainWithAnotherVector", header(kDate, "3       ", "v(o2x)") + kReadPoints,
             true, false},
        Case{"CutBackBelowWhatWasRead", header(kDate, "0       ") + doubles({0, 0}), true, false},
        Case{"OnlyItsHeaderYet", header(kDate, "0       "), true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
