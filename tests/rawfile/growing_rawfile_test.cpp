// Following rawfiles as a simulator writes them: files on disk fed a few bytes at a time, and
// the system's own test of a writer holding the file open.
#include "rawfile/growing_rawfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_only_file.h"
#include "rawfile/rawfile_reader.h"
#include "support/fixture_bytes.h"
#include "support/temp_folder.h"

namespace korvane::rawfile {
namespace {

using korvane::testing::doubles;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

std::string header(const std::string& name, const std::string& count, const char* data) {
    return "Title: t\nDate: d\nPlotname: " + name +
           "\nFlags: real\nNo. Variables: 2\nNo. Points: " + count +
           "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\n" + data + ":\n";
}

std::string asciiPoint(int number, double time, double value) {
    char line[96];
    std::snprintf(line, sizeof line, "%d\t%.15e\n\t%.15e\n", number, time, value);
    return line;
}

// An operating point (count filled in), then a transient whose count is still 0, as a
// simulator leaves them while it computes the transient.
std::string twoPlots(DataForm form, int transientPoints) {
    if (form == DataForm::Binary) {
        std::string text = header("Operating Point", "1     ", "Binary") + doubles({0.0, 2.5});
        text += header("Transient Analysis", "0     ", "Binary");
        for (int i = 0; i < transientPoints; ++i) {
            text += doubles({i * 1e-3, i * 0.5});
        }
        return text;
    }
    std::string text = header("Operating Point", "1     ", "Values") + asciiPoint(0, 0.0, 2.5);
    text += header("Transient Analysis", "0     ", "Values");
    for (int i = 0; i < transientPoints; ++i) {
        text += asciiPoint(i, i * 1e-3, i * 0.5);
    }
    return text;
}

void append(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every plot of a file read whole from its start: its complete points and their values.
struct WholeRead {
    std::vector<Plot> plots;
    std::map<std::size_t, std::vector<double>> values;
};

// Nothing when a value is cut short where a read from the start does not expect it.
std::optional<WholeRead> readWhole(const std::string& path) {
    WholeRead whole;
    try {
        Rawfile(path).walk([&](const Plot& plot) {
            whole.plots.push_back(plot);
            return true;
        });
    } catch (const RawfileError&) {
        // A prefix ending in a header reads as far as the plots before it.
    }
    try {
        Rawfile file(path);
        for (const Plot& plot : whole.plots) {
            file.read(plot, {0, 1}, [&](const double* values, std::size_t points) {
                auto& read = whole.values[plot.index];
                read.insert(read.end(), values, values + 2 * points);
            });
        }
    } catch (const RawfileError&) {
        return std::nullopt;
    }
    return whole;
}

TEST(GrowingRawfile, APlotIsStillWrittenWhileHeldOpenAndAwaitingPoints) {
    struct Case {
        std::uint64_t declared;
        std::uint64_t complete;
        bool held;
        bool awaits;
        bool written;
    };
    const Case cases[] = {
        {0, 0, true, true, true},          // the header only, so far
        {0, 500, true, true, true},        // count not final yet
        {0, 500, false, true, false},      // the writer has gone without filling it in
        {1000, 500, true, true, true},     // a count written first, points still coming
        {1000, 500, false, true, false},   // cut short: the run ended early
        {1000, 1000, true, false, false},  // every point there: open or not, nothing comes
        {1000, 1000, false, false, false},
    };
    for (const Case& c : cases) {
        Plot plot;
        plot.declaredPoints = c.declared;
        plot.completePoints = c.complete;
        EXPECT_EQ(countNotFinal(plot), c.declared == 0);
        EXPECT_EQ(awaitsPoints(plot), c.awaits) << c.declared << " " << c.complete;
        EXPECT_EQ(stillWritten(plot, c.held), c.written)
            << c.declared << " " << c.complete << " " << c.held;
    }
}

TEST(GrowingRawfile, OnlyARawfileWithPointsWrittenSoFarIsReadableWhileWritten) {
    struct Case {
        const char* name;
        std::string bytes;
        bool readable;
    };
    const std::string complete =
        header("Transient Analysis", "2     ", "Binary") + doubles({0.0, 1.0, 1e-3, 2.0});
    const Case cases[] = {
        {"complete", complete, false},
        {"transient growing", twoPlots(DataForm::Binary, 3), true},
        {"ASCII transient growing", twoPlots(DataForm::Ascii, 3), true},
        {"header cut short", complete.substr(0, 60), false},
        {"growing, no point yet", header("Transient Analysis", "0     ", "Binary"), false},
        {"growing, half a point", header("Transient Analysis", "0     ", "Binary") + doubles({0.0}),
         false},
        {"growing after a complete plot", complete + twoPlots(DataForm::Binary, 1), true},
        {"no rawfile", "this is no rawfile\n", false},
        {"empty", "", false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const auto path = folder.path() / "case.raw";
        writeFile(path, c.bytes);
        EXPECT_EQ(readableWhileWritten(path.string()), c.readable) << c.name;
    }
    EXPECT_FALSE(readableWhileWritten((folder.path() / "missing.raw").string()));
}

class FollowingEveryPlot : public ::testing::TestWithParam<DataForm> {};

// One follower looks after every few bytes appended (cut in a header, inside a point): the
// plot it follows is the last one a read from the start finds, and the values it
// has handed on, look after look, are what that read gives, never one twice.
TEST_P(FollowingEveryPlot, AgreesWithReadingEachLengthWhole) {
    TempFolder folder;
    const std::string written = twoPlots(GetParam(), 40);
    const auto growing = folder.path() / "growing.raw";
    const auto copy = folder.path() / "copy.raw";
    RawfileFollower follower(growing.string());
    std::map<std::size_t, std::vector<double>> handed;
    std::map<std::size_t, int> begun;
    std::size_t done = 0;
    int compared = 0;
    // A binary file is cut anywhere; an ASCII one a line at a time, since a number at the very
    // end of the file, its line end not written yet, reads as a whole one.
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length < written.size(); ++length) {
        if (GetParam() == DataForm::Binary ? length % 7 == 0 : written[length] == '\n') {
            lengths.push_back(GetParam() == DataForm::Binary ? length : length + 1);
        }
    }
    if (lengths.back() != written.size()) {
        lengths.push_back(written.size());
    }
    for (const std::size_t length : lengths) {
        append(growing, std::string_view(written).substr(done, length - done));
        done = length;
        writeFile(copy, written.substr(0, length));
        try {
            follower.look(
                [&](const Plot& plot) {
                    ++begun[plot.index];
                    return std::vector<std::size_t>{0, 1};
                },
                [&](const Plot& plot, const double* values, std::size_t points) {
                    auto& read = handed[plot.index];
                    read.insert(read.end(), values, values + 2 * points);
                });
        } catch (const RawfileError&) {
            // A header being written: read at a later look.
        }
        const std::optional<WholeRead> read = readWhole(copy.string());
        if (!read) {
            continue;
        }
        const WholeRead& whole = *read;
        if (whole.plots.empty()) {
            EXPECT_FALSE(follower.plot().has_value()) << "at " << length;
            continue;
        }
        ASSERT_TRUE(follower.plot().has_value()) << "at " << length;
        const Plot& last = whole.plots.back();
        EXPECT_EQ(follower.plot()->index, last.index) << "at " << length;
        EXPECT_EQ(follower.plot()->completePoints, last.completePoints) << "at " << length;
        for (const Plot& plot : whole.plots) {
            const auto read = whole.values.find(plot.index);
            EXPECT_EQ(handed[plot.index],
                      read == whole.values.end() ? std::vector<double>() : read->second)
                << "plot " << plot.index << " at " << length;
        }
        ++compared;
    }
    EXPECT_GT(compared, 40);
    // Each plot was begun once: nothing was read again from the start.
    EXPECT_EQ(begun, (std::map<std::size_t, int>{{0, 1}, {1, 1}}));
    EXPECT_EQ(handed[1].size(), 80u);
    EXPECT_FALSE(follower.plotEnded());
}

// A file written anew from its start (a new run of the same deck) is followed from its start.
TEST_P(FollowingEveryPlot, AFileCutBackIsFollowedFromItsStart) {
    TempFolder folder;
    const auto path = folder.path() / "run.raw";
    writeFile(path, twoPlots(GetParam(), 30));
    RawfileFollower follower(path.string());
    std::vector<double> scale;
    const auto look = [&] {
        follower.look([](const Plot&) { return std::vector<std::size_t>{0}; },
                      [&](const Plot& plot, const double* values, std::size_t points) {
                          if (plot.index == 1) {
                              scale.insert(scale.end(), values, values + points);
                          }
                      });
    };
    look();
    ASSERT_EQ(scale.size(), 30u);
    writeFile(path, twoPlots(GetParam(), 5));
    scale.clear();
    look();
    EXPECT_EQ(follower.plot()->completePoints, 5u);
    ASSERT_EQ(scale.size(), 5u);
    EXPECT_EQ(scale.front(), 0.0);
    EXPECT_EQ(scale.back(), 4e-3);
}

INSTANTIATE_TEST_SUITE_P(Forms, FollowingEveryPlot,
                         ::testing::Values(DataForm::Binary, DataForm::Ascii),
                         [](const auto& info) {
                             return info.param == DataForm::Binary ? "Binary" : "Ascii";
                         });

// One plot followed from where a first read left it, with a real writer holding the file open:
// it is still written until the writer has gone and the count is filled in.
TEST(FollowingOnePlot, StillWrittenUntilTheWriterGoesAndTheCountIsFilledIn) {
    TempFolder folder;
    const auto path = folder.path() / "run.raw";
    const std::string start = header("Transient Analysis", "0     ", "Binary");
    writeFile(path, start + doubles({0.0, 1.0, 1e-3}));  // and half a point
    auto writer = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::app);
    ASSERT_TRUE(heldOpenForWriting(path.string()));
    const Plot first = Rawfile(path.string()).plot(0);
    ASSERT_EQ(first.completePoints, 1u);
    ASSERT_TRUE(stillWritten(first, heldOpenForWriting(path.string())));

    RawfileFollower follower(path.string(), first, &heldOpenForWriting);
    std::vector<double> rows;
    const auto look = [&] {
        return follower.look([](const Plot&) { return std::vector<std::size_t>{1}; },
                             [&](const Plot& plot, const double* values, std::size_t points) {
                                 EXPECT_EQ(plot.index, 0u);
                                 rows.insert(rows.end(), values, values + points);
                             });
    };
    RawfileFollower::Look seen = look();
    EXPECT_TRUE(seen.stillWritten);
    EXPECT_TRUE(rows.empty());  // the first read had the one complete point already
    *writer << doubles({2.0, 2e-3, 3.0}) << std::flush;
    seen = look();
    EXPECT_TRUE(seen.stillWritten);
    EXPECT_FALSE(seen.plotEnded);
    EXPECT_EQ(rows, (std::vector<double>{2.0, 3.0}));
    EXPECT_EQ(follower.plot()->completePoints, 3u);

    // The run ends: the count is put in, in place, and the file is let go.
    writer.reset();
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(start.find("0     ")));
        out << "3";
    }
    EXPECT_FALSE(heldOpenForWriting(path.string()));
    seen = look();
    EXPECT_FALSE(seen.stillWritten);
    EXPECT_TRUE(seen.plotEnded);
    EXPECT_EQ(follower.plot()->declaredPoints, 3u);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(follower.lastScaleValue(), 2e-3);
}

// A writer that has gone leaves a plot whose count was never filled in: not still written,
// and the follower without a writer test never says it is.
TEST(FollowingOnePlot, WithoutAWriterNothingIsStillWritten) {
    TempFolder folder;
    const auto path = folder.path() / "run.raw";
    writeFile(path, header("Transient Analysis", "0     ", "Binary") + doubles({0.0, 1.0}));
    const Plot first = Rawfile(path.string()).plot(0);
    for (const bool withTest : {true, false}) {
        RawfileFollower follower(path.string(), first,
                                 withTest ? WriterTest(&heldOpenForWriting) : WriterTest());
        const RawfileFollower::Look seen =
            follower.look([](const Plot&) { return std::vector<std::size_t>{1}; },
                          [](const Plot&, const double*, std::size_t) {});
        EXPECT_FALSE(seen.stillWritten) << withTest;
        EXPECT_TRUE(awaitsPoints(*follower.plot()));
    }
}

}  // namespace
}  // namespace korvane::rawfile
