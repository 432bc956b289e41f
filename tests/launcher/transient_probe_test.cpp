#include "launcher/transient_probe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "support/rawfile_runs.h"

namespace korvane::launcher {
namespace {

using korvane::testing::RawForm;
using korvane::testing::runBatch;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TransientProbeTest : public ::testing::TestWithParam<RawForm> {};

// A real run's rawfile read as it grows: every length of it, cut anywhere (in a header, in
// the middle of a point), gives a time that never goes back and never passes the stop time.
TEST_P(TransientProbeTest, TimeOfAGrowingRawfileOnlyRises) {
    TempFolder folder;
    const auto deck = folder.path() / "rc.cir";
    writeFile(deck,
                  "rc\nv1 in 0 pulse(0 1 0 1u 1u 1m 2m)\nr1 in out 1k\nc1 out 0 1u\n"
                  ".op\n.tran 10u 5m\n.end\n");
    const auto raw = folder.path() / "rc.out";
    ASSERT_EQ(runBatch(deck, raw, GetParam()), 0);
    const std::string whole = readAll(raw);
    const std::optional<double> end = transientTimeReached(raw.string());
    ASSERT_TRUE(end.has_value());
    EXPECT_NEAR(*end, 5e-3, 1e-9);

    const auto growing = folder.path() / "growing.out";
    double previous = 0;
    int readable = 0;
    for (std::size_t length = 0; length <= whole.size(); length += 97) {
        writeFile(growing, whole.substr(0, length));
        const std::optional<double> reached = transientTimeReached(growing.string());
        if (!reached) {
            continue;  // no transient point yet: the operating point, or a header cut short
        }
        ++readable;
        EXPECT_GE(*reached, previous) << "at " << length << " bytes";
        EXPECT_LE(*reached, 5e-3 * (1 + 1e-12)) << "at " << length << " bytes";
        previous = *reached;
    }
    EXPECT_GT(readable, 10);
}

INSTANTIATE_TEST_SUITE_P(Forms, TransientProbeTest,
                         ::testing::Values(RawForm::Binary, RawForm::Ascii), [](const auto& info) {
                             return info.param == RawForm::Binary ? "Binary" : "Ascii";
                         });

TEST(TransientProbe, NothingWithoutATransientAtTheEnd) {
    TempFolder folder;
    const auto deck = folder.path() / "rc.cir";
    // An AC analysis only: the last plot's scale is frequency, however far it has got.
    writeFile(deck, "rc\nv1 in 0 dc 0 ac 1\nr1 in out 1k\nc1 out 0 1u\n.ac dec 5 1 1k\n.end\n");
    const auto raw = folder.path() / "rc.out";
    ASSERT_EQ(runBatch(deck, raw, RawForm::Binary), 0);
    EXPECT_FALSE(transientTimeReached(raw.string()).has_value());

    const auto garbage = folder.path() / "garbage.out";
    writeFile(garbage, "this is no rawfile\n");
    EXPECT_FALSE(transientTimeReached(garbage.string()).has_value());
    EXPECT_FALSE(transientTimeReached((folder.path() / "missing.out").string()).has_value());
}

}  // namespace
}  // namespace korvane::launcher
