// Reading a plot's vectors in ranges on several threads gives what one pass gives, on real
// binary files written as ngspice writes them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plotview/plot_reading.h"
#include "rawfile/rawfile_reader.h"
#include "rawfile/rawfile_writer.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using korvane::plotview::PlotData;
using korvane::plotview::PlotVector;
using korvane::plotview::readPlotData;
using korvane::plotview::Shown;
using korvane::rawfile::Plot;
using korvane::rawfile::Rawfile;
using korvane::testing::TempFolder;

// Not a multiple of any thread count, so the ranges differ in length.
constexpr std::size_t kPoints = 300007;
constexpr std::size_t kSpike = 123457;

// v(a) is a slow sine with one sample of 10 at kSpike; v(b) rises; v(c) is never read. A
// complex plot holds (value, -value / 3) for each.
std::string writePlot(const fs::path& path, bool complex) {
    korvane::rawfile::BinaryRawfileWriter writer(
        path.string(), "ranges", "Wed Dec 16 01:58:03  2026",
        complex ? "AC Analysis" : "Transient Analysis", complex,
        {{complex ? "frequency" : "time", complex ? "frequency" : "time"},
         {"v(a)", "voltage"},
         {"v(b)", "voltage"},
         {"v(c)", "voltage"}},
        kPoints);
    std::vector<double> rows;
    for (std::size_t i = 0; i < kPoints; ++i) {
        const double values[] = {static_cast<double>(i + 1) * 1e-9,
                                 i == kSpike ? 10.0 : std::sin(static_cast<double>(i) * 1e-4) * 0.1,
                                 static_cast<double>(i) / 7, -1.0};
        for (const double value : values) {
            rows.push_back(value);
            if (complex) {
                rows.push_back(-value / 3);
            }
        }
        // Writes in batches of 65536 doubles, which is 16384 real points or 8192 complex ones, so
        // a batch never splits a point. The second condition writes the short last batch, 5095
        // points in both forms.
        if (rows.size() >= 65536 || i + 1 == kPoints) {
            // A point is 4 variables of one double each, or of two when complex.
            writer.write(rows.data(), rows.size() / (complex ? 8 : 4));
            rows.clear();
        }
    }
    writer.finish();
    return path.string();
}

// Starts without samples, for readPlotData to fill. Its vectors stand in the order in which
// kChosen names them after the scale.
PlotData emptyData(const Plot& plot) {
    return PlotData(plot.variables[0].name, plot.variables[0].type, plot.complex,
                    {PlotVector{"v(a)", "voltage", {}, {}}, PlotVector{"v(b)", "voltage", {}, {}}});
}

// Indices into the file's variables, the scale first. Index 3, v(c), is left out, so a read has to
// step over part of each point.
const std::vector<std::size_t> kChosen{0, 1, 2};

// Compares bits because == takes 0.0 and -0.0 as equal, and a complex plot holds -0.0: the first
// v(b) is 0, and its imaginary part is -0.0 / 3.
bool sameBits(const korvane::plotview::Column& a, const korvane::plotview::Column& b) {
    // An empty column may have no memory at all, which memcmp must not be given.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

void expectSame(const PlotData& got, const PlotData& expected) {
    // A differing count ends this function before the ranges below, which assume kPoints samples.
    // The calling test still goes on to its next thread count.
    ASSERT_EQ(got.points(), expected.points());
    EXPECT_TRUE(sameBits(got.scale(), expected.scale()));
    for (std::size_t v = 0; v < expected.vectors().size(); ++v) {
        EXPECT_TRUE(sameBits(got.vectors()[v].real, expected.vectors()[v].real));
        EXPECT_TRUE(sameBits(got.vectors()[v].imaginary, expected.vectors()[v].imaginary));
        for (const Shown pane : expected.shownForms(v)) {
            // Ranges across block edges of every level of the summary, and the whole.
            for (const auto& [first, last] :
                 std::vector<std::pair<std::size_t, std::size_t>>{{0, kPoints},
                                                                  {1, kPoints - 1},
                                                                  {kSpike, kSpike + 1},
                                                                  {1023, 32769},
                                                                  {kSpike - 40000, kSpike + 3}}) {
                // Equal columns alone do not prove equal extents, so these are compared too. The
                // end of a range is exclusive: kSpike to kSpike + 1 holds just the spike.
                const auto a = got.extent(v, pane, first, last);
                const auto b = expected.extent(v, pane, first, last);
                EXPECT_EQ(a.low, b.low) << v << " " << static_cast<int>(pane) << " " << first;
                EXPECT_EQ(a.high, b.high) << v << " " << static_cast<int>(pane) << " " << first;
            }
        }
    }
}

// The parameter is true for a complex plot and false for a real one.
class PlotReadingTest : public ::testing::TestWithParam<bool> {};

TEST_P(PlotReadingTest, AnyNumberOfRangesReadsWhatOnePassReads) {
    TempFolder temp;
    const std::string path = writePlot(temp.path() / "plot.raw", GetParam());
    const Plot plot = Rawfile(path).plot(0);
    ASSERT_EQ(plot.completePoints, kPoints);

    PlotData once = emptyData(plot);
    std::atomic<std::uint64_t> read = 0;
    readPlotData(path, plot, kChosen, once, 1, read);
    ASSERT_EQ(once.points(), kPoints);
    EXPECT_EQ(read.load(), kPoints);
    // Checks the one-pass read against a known peak before it serves as the reference. In a
    // complex plot the spike is (10, -10/3), with magnitude about 10.54, shown as about 20.46 dB.
    EXPECT_EQ(once.extent(0, once.shownForms(0).front(), 0, kPoints).high,
              GetParam() ? 20 * std::log10(std::hypot(10.0, 10.0 / 3)) : 10.0);

    for (const unsigned threads : {2U, 3U, 4U}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        PlotData ranged = emptyData(plot);
        std::atomic<std::uint64_t> counted = 0;
        readPlotData(path, plot, kChosen, ranged, threads, counted);
        // The threads share one counter, so its total shows whether the ranges together covered
        // each point once.
        EXPECT_EQ(counted.load(), kPoints);
        expectSame(ranged, once);
    }
}

TEST_P(PlotReadingTest, AStoppedReadKeepsAnUnbrokenRunFromTheFirstPoint) {
    TempFolder temp;
    const std::string path = writePlot(temp.path() / "plot.raw", GetParam());
    const Plot plot = Rawfile(path).plot(0);
    for (const unsigned threads : {1U, 4U}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        PlotData data = emptyData(plot);
        std::atomic<std::uint64_t> read = 0;
        // Set before the read begins, so how many points are kept is left open, none included; the
        // test asks just for fewer than all.
        const std::atomic<bool> stop = true;
        readPlotData(path, plot, kChosen, data, threads, read, &stop);
        EXPECT_LT(data.points(), kPoints);
        for (std::size_t i = 0; i < data.points(); ++i) {
            // Each expected value follows from its index, so a gap between two threads' ranges
            // would show at the first sample after it.
            ASSERT_EQ(data.scale()[i], static_cast<double>(i + 1) * 1e-9) << i;
            ASSERT_EQ(data.vectors()[1].real[i], static_cast<double>(i) / 7) << i;
        }
        EXPECT_EQ(data.extent(1, data.shownForms(1).front(), 0, data.points()).empty,
                  data.points() == 0);
    }
}

TEST_P(PlotReadingTest, AFileCutAfterItsHeaderWasReadIsReported) {
    TempFolder temp;
    const std::string path = writePlot(temp.path() / "plot.raw", GetParam());
    const Plot plot = Rawfile(path).plot(0);
    // The header was read before the cut, so plot still promises 300007 points while the file now
    // ends after 150003. The cut falls between two points, leaving no partial point to give it
    // away.
    fs::resize_file(path, plot.dataOffset + plot.pointBytes() * (kPoints / 2));
    for (const unsigned threads : {1U, 4U}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        PlotData data = emptyData(plot);
        std::atomic<std::uint64_t> read = 0;
        // A try block lets the message be checked as well as the type. With four threads the error
        // must still reach this calling thread, since an exception that escapes a std::thread ends
        // the program.
        try {
            readPlotData(path, plot, kChosen, data, threads, read);
            ADD_FAILURE() << "no error";
        } catch (const korvane::rawfile::RawfileError& error) {
            EXPECT_NE(std::string(error.what()).find("shrank"), std::string::npos) << error.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealAndComplex, PlotReadingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Complex" : "Real"; });

}  // namespace
