#include "launcher/transient_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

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

// As the simulator writes it: a plot's point count is 0 until the plot has ended.
std::string withLastCountNotFilledIn(std::string text) {
    const std::size_t at = text.rfind("No. Points: ");
    if (at != std::string::npos) {
        const std::size_t digits = at + 12;
        const std::size_t end = text.find_first_not_of("0123456789", digits);
        text.replace(digits, end - digits, "0" + std::string(end - digits - 1, ' '));
    }
    return text;
}

void append(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One probe follows the file as it grows, reading only what was appended: at every length it
// tells what a reading from the start tells, through the operating point's plot into the
// transient's.
TEST_P(TransientProbeTest, FollowingAGrowingRawfileAgreesWithReadingItWhole) {
    TempFolder folder;
    const auto deck = folder.path() / "rc.cir";
    writeFile(deck,
              "rc\nv1 in 0 pulse(0 1 0 1u 1u 1m 2m)\nr1 in out 1k\nc1 out 0 1u\n"
              ".op\n.tran 10u 5m\n.end\n");
    const auto raw = folder.path() / "rc.out";
    ASSERT_EQ(runBatch(deck, raw, GetParam()), 0);
    const std::string whole = readAll(raw);
    const std::string written = withLastCountNotFilledIn(whole);

    const auto growing = folder.path() / "growing.out";
    const auto copy = folder.path() / "copy.out";
    TransientProbe probe(growing.string(), TransientProbe::FileThereNow::BelongsToTheRun);
    std::size_t done = 0;
    int readable = 0;
    for (std::size_t length = 0; length <= written.size(); length += 97) {
        append(growing, std::string_view(written).substr(done, length - done));
        done = length;
        writeFile(copy, written.substr(0, length));
        const RawfileSeen seen = probe.look();
        EXPECT_EQ(seen.simulatedTime, transientTimeReached(copy.string()))
            << "at " << length << " bytes";
        readable += seen.simulatedTime ? 1 : 0;
    }
    EXPECT_GT(readable, 10);
    // The end of the run fills in the counts.
    writeFile(growing, whole);
    const RawfileSeen end = probe.look();
    ASSERT_TRUE(end.simulatedTime.has_value());
    EXPECT_NEAR(*end.simulatedTime, 5e-3, 1e-9);
    EXPECT_EQ(end.simulatedTime, transientTimeReached(raw.string()));
    EXPECT_GT(end.points, 500u);
}

// A new run of the same deck: the previous run's complete file is not this run's progress;
// once the simulator has truncated it, the new file is followed from its start.
TEST_P(TransientProbeTest, TheEarlierRunsFileIsPassedOver) {
    TempFolder folder;
    const auto deck = folder.path() / "rc.cir";
    writeFile(deck, "rc\nv1 in 0 1\nr1 in out 1k\nc1 out 0 1u\n.tran 10u 5m\n.end\n");
    const auto raw = folder.path() / "rc.out";
    ASSERT_EQ(runBatch(deck, raw, GetParam()), 0);
    const std::string whole = readAll(raw);

    TransientProbe probe(raw.string(), TransientProbe::FileThereNow::IsAnEarlierRun);
    EXPECT_FALSE(probe.look().simulatedTime.has_value());
    EXPECT_EQ(probe.look().points, 0u);
    const std::string written = withLastCountNotFilledIn(whole);
    writeFile(raw, written.substr(0, written.size() / 2));
    const std::optional<double> half = probe.look().simulatedTime;
    ASSERT_TRUE(half.has_value());
    EXPECT_GT(*half, 0);
    EXPECT_LT(*half, 5e-3);
    writeFile(raw, whole);
    EXPECT_NEAR(probe.look().simulatedTime.value_or(0), 5e-3, 1e-9);

    // No file before the run: whatever appears is the run's.
    TransientProbe fresh((folder.path() / "new.out").string(),
                         TransientProbe::FileThereNow::IsAnEarlierRun);
    EXPECT_FALSE(fresh.look().simulatedTime.has_value());
    writeFile(folder.path() / "new.out", whole);
    EXPECT_NEAR(fresh.look().simulatedTime.value_or(0), 5e-3, 1e-9);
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

// What a look has read is not read again: data already read may even be overwritten (here
// with what is no number) without the next look noticing; only the appended points count.
TEST(TransientProbe, ALookReadsOnlyWhatWasAppended) {
    TempFolder folder;
    const auto deck = folder.path() / "rc.cir";
    writeFile(deck, "rc\nv1 in 0 1\nr1 in out 1k\nc1 out 0 1u\n.tran 10u 5m\n.end\n");
    const auto raw = folder.path() / "rc.out";
    ASSERT_EQ(runBatch(deck, raw, RawForm::Ascii), 0);
    const std::string written = withLastCountNotFilledIn(readAll(raw));
    const std::size_t data = written.find("Values:\n") + 8;
    ASSERT_GT(data, 8u);
    // A point's lines: its number and first value, then one value a line, each after a tab.
    std::size_t half = written.find('\n', data + (written.size() - data) / 2);
    while (half != std::string::npos && half + 1 < written.size() &&
           !std::isdigit(static_cast<unsigned char>(written[half + 1]))) {
        half = written.find('\n', half + 1);
    }
    ASSERT_LT(half + 1, written.size());

    const auto growing = folder.path() / "growing.out";
    writeFile(growing, written.substr(0, half + 1));
    TransientProbe probe(growing.string(), TransientProbe::FileThereNow::BelongsToTheRun);
    const std::optional<double> first = probe.look().simulatedTime;
    ASSERT_TRUE(first.has_value());
    std::string spoilt = written.substr(0, half + 1);
    std::fill(spoilt.begin() + static_cast<std::ptrdiff_t>(data + 10), spoilt.end() - 10, 'x');
    writeFile(growing, spoilt + written.substr(half + 1));
    const std::optional<double> second = probe.look().simulatedTime;
    ASSERT_TRUE(second.has_value());
    EXPECT_GT(*second, *first);
    // Read from the start, the spoilt file is no rawfile.
    EXPECT_FALSE(transientTimeReached(growing.string()).has_value());
}

}  // namespace
}  // namespace korvane::launcher
