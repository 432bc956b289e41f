// Reading an ASCII plot from the middle through an index of where its points begin: on files
// ngspice writes and on a hand-made UTF-16LE one, ranges read so are the same points, bit for
// bit, as a read from the start; the index grows with a file that is still being written; a
// file cut after its index was made is reported, never read past.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rawfile/rawfile_reader.h"
#include "rawfile/rawfile_writer.h"
#include "spice3/process_helpers.h"
#include "support/fixture_bytes.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using korvane::rawfile::BinaryRawfileWriter;
using korvane::rawfile::Plot;
using korvane::rawfile::PointIndex;
using korvane::rawfile::Rawfile;
using korvane::rawfile::RawfileError;
using korvane::testing::readFile;
using korvane::testing::TempFolder;
using korvane::testing::utf16;
using korvane::testing::writeBytes;
using korvane::testing::writeFile;

// A transient as a simulator writes it in ASCII, with numbers of every form a value takes
// (signed zeros, infinities, NaN, extreme exponents) and a mix of line ends. The scale's
// value at `badPoint` is no number, though made of what a number may hold.
std::string handMadeText(int points, int badPoint = -1) {
    std::string text =
        "Title: hand made\nDate: Wed Dec 16 01:58:03  2026\nPlotname: Transient Analysis\n"
        "Flags: real\nNo. Variables: 3\nNo. Points: " +
        std::to_string(points) +
        "\nVariables:\n\t0\ttime\ttime\n\t1\tV(a)\tvoltage\n\t2\tI(b)\tdevice_current\nValues:\n";
    for (int p = 0; p < points; ++p) {
        char value[64];
        if (p % 11 == 3) {
            std::snprintf(value, sizeof value, "-0.0");
        } else if (p % 97 == 5) {
            std::snprintf(value, sizeof value, p % 2 == 0 ? "inf" : "-inf");
        } else if (p % 101 == 7) {
            std::snprintf(value, sizeof value, "nan");
        } else {
            std::snprintf(value, sizeof value, "%.17g",
                          std::sin(p * 0.37) * std::pow(10.0, p % 61 - 30));
        }
        char time[32];
        std::snprintf(time, sizeof time, p == badPoint ? "1e-3e" : "%.17g", p * 1e-6);
        char line[200];
        std::snprintf(line, sizeof line,
                      p % 3 == 0 ? "%d\t%s\n\t%s\n\t%.6e\r\n" : "%d %s\n %s\n %.6e\n", p, time,
                      value, -p * 1.5e-9);
        text += line;
    }
    return text;
}

enum class Source { NgspiceTransient, NgspiceAc, HandMadeUtf16 };

struct FileCase {
    const char* name;
    Source source;
    bool utf16;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// ngspice writing an ASCII rawfile of `deck`; its bytes, empty when it failed.
std::string ngspiceRawfile(const std::string& deck) {
    const std::string ngspice = spice3_test::installedNgspice();
    if (ngspice.empty()) {
        return {};
    }
    TempFolder temp;
    writeFile(temp.path() / "deck.cir", deck);
    const fs::path raw = temp.path() / "deck.raw";
    spice3_test::runProgram(ngspice, {"-b", "-r", raw.string(), "deck.cir"}, temp.path(),
                            temp.path(), {{"SPICE_ASCIIRAWFILE", "1"}});
    return readFile(raw);
}

// The bytes of each case's file, made once.
const std::string& fileBytes(Source source) {
    static std::map<Source, std::string> made;
    auto found = made.find(source);
    if (found == made.end()) {
        std::string bytes;
        switch (source) {
            case Source::NgspiceTransient:
                bytes = ngspiceRawfile(
                    "rc transient\nv1 in 0 sin(0 1 1k)\nr1 in out 1k\nc1 out 0 100n\n"
                    ".tran 1u 3m 0 1u\n.end\n");
                break;
            case Source::NgspiceAc:
                bytes = ngspiceRawfile(
                    "rc ac\nv1 in 0 dc 0 ac 1\nr1 in out 1k\nc1 out 0 100n\n"
                    ".ac dec 200 10 1meg\n.end\n");
                break;
            case Source::HandMadeUtf16:
                bytes = utf16(handMadeText(700));
                break;
        }
        found = made.emplace(source, std::move(bytes)).first;
    }
    return found->second;
}

std::vector<std::size_t> allVariables(const Plot& plot) {
    std::vector<std::size_t> all;
    for (std::size_t v = 0; v < plot.variables.size(); ++v) {
        all.push_back(v);
    }
    return all;
}

std::vector<double> readRange(Rawfile& file, const Plot& plot,
                              const std::vector<std::size_t>& variables, std::uint64_t first,
                              std::uint64_t last, PointIndex* index) {
    std::vector<double> values;
    file.read(
        plot, variables, first, last,
        [&](const double* block, std::size_t points) {
            values.insert(values.end(), block,
                          block + points * variables.size() * plot.valueWidth());
        },
        nullptr, index);
    return values;
}

// Bit for bit, so that -0.0 and NaN count too.
::testing::AssertionResult sameBits(const std::vector<double>& read,
                                    const std::vector<double>& expected) {
    if (read.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << read.size() << " values instead of " << expected.size();
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (std::memcmp(&read[i], &expected[i], sizeof(double)) != 0) {
            return ::testing::AssertionFailure()
                   << "value " << i << ": " << read[i] << " instead of " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Points [first, last) of a whole read, `rowDoubles` doubles each.
std::vector<double> slice(const std::vector<double>& whole, std::size_t rowDoubles,
                          std::uint64_t first, std::uint64_t last) {
    return {whole.begin() + static_cast<std::ptrdiff_t>(first * rowDoubles),
            whole.begin() + static_cast<std::ptrdiff_t>(last * rowDoubles)};
}

// The characters of the file from `offset` on, one a code unit.
std::string textAt(const std::string& bytes, std::uint64_t offset, bool utf16, std::size_t chars) {
    std::string text;
    const std::size_t unit = utf16 ? 2 : 1;
    for (std::size_t at = offset; at < bytes.size() && text.size() < chars; at += unit) {
        text += bytes[at];
    }
    return text;
}

// The first byte after the first line end past `fraction` of the data: a simulator appends
// whole lines, and a number at the very end of the file reads as a whole one.
std::size_t lineEndAfter(const std::string& bytes, const Plot& plot, double fraction, bool utf16) {
    const auto dataBytes = static_cast<double>(bytes.size() - plot.dataOffset);
    std::size_t at = plot.dataOffset + static_cast<std::size_t>(dataBytes * fraction);
    at -= (at - plot.dataOffset) % (utf16 ? 2 : 1);
    while (at < bytes.size() && bytes[at] != '\n') {
        at += utf16 ? 2 : 1;
    }
    return std::min(bytes.size(), at + (utf16 ? 2 : 1));
}

class AsciiPointIndexTest : public ::testing::TestWithParam<FileCase> {
  protected:
    void SetUp() override {
        bytes_ = fileBytes(GetParam().source);
        ASSERT_FALSE(bytes_.empty()) << "ngspice did not write the rawfile";
        writeBytes(path_, bytes_);
        file_ = std::make_unique<Rawfile>(path_.string());
        plot_ = file_->plot(0);
        ASSERT_EQ(plot_.form, korvane::rawfile::DataForm::Ascii);
        ASSERT_EQ(plot_.utf16, GetParam().utf16);
        ASSERT_GE(plot_.completePoints, 500U);
        ASSERT_FALSE(plot_.cutShort());
        all_ = allVariables(plot_);
        whole_ = readRange(*file_, plot_, all_, 0, plot_.completePoints, nullptr);
    }

    std::size_t rowDoubles(const std::vector<std::size_t>& variables) const {
        return variables.size() * plot_.valueWidth();
    }

    // The index a read of every point from the first makes.
    PointIndex builtIndex(std::uint64_t every) {
        PointIndex index{every, {}};
        EXPECT_TRUE(
            sameBits(readRange(*file_, plot_, all_, 0, plot_.completePoints, &index), whole_));
        return index;
    }

    TempFolder temp_;
    fs::path path_ = temp_.path() / "file.raw";
    std::string bytes_;
    std::unique_ptr<Rawfile> file_;
    Plot plot_;
    std::vector<std::size_t> all_;
    std::vector<double> whole_;
};

// Each entry lies at the point's number, where the point's line begins, and a read of the
// file again leaves the entries as they are.
TEST_P(AsciiPointIndexTest, AReadFromTheFirstPointIndexesWherePointsBegin) {
    for (const std::uint64_t every : {std::uint64_t{64}, std::uint64_t{1}, std::uint64_t{1000}}) {
        SCOPED_TRACE("every " + std::to_string(every));
        const PointIndex index = builtIndex(every);
        EXPECT_EQ(index.every, every);
        ASSERT_EQ(index.offsets.size(), (plot_.completePoints + every - 1) / every);
        const std::size_t unit = GetParam().utf16 ? 2 : 1;
        for (std::size_t k = 0; k < index.offsets.size(); ++k) {
            const std::uint64_t offset = index.offsets[k];
            const std::string number = std::to_string(k * every);
            ASSERT_EQ(
                textAt(bytes_, offset, GetParam().utf16, number.size() + 1),
                number +
                    (GetParam().source == Source::HandMadeUtf16 && k * every % 3 != 0 ? " " : "\t"))
                << "entry " << k;
            ASSERT_EQ(bytes_[offset - unit], '\n') << "entry " << k;
        }
        PointIndex again = index;
        readRange(*file_, plot_, all_, 0, plot_.completePoints, &again);
        EXPECT_EQ(again.offsets, index.offsets);
    }
}

TEST_P(AsciiPointIndexTest, RangesThroughTheIndexAreThoseOfAWholeRead) {
    const std::uint64_t n = plot_.completePoints;
    const std::vector<std::size_t> someVariables{plot_.variables.size() - 1, 0};
    const std::vector<double> wholeOfSome = readRange(*file_, plot_, someVariables, 0, n, nullptr);
    for (const std::uint64_t every : {std::uint64_t{64}, std::uint64_t{1}}) {
        const PointIndex built = builtIndex(every);
        const std::pair<std::uint64_t, std::uint64_t> ranges[] = {
            {every, every + 10},     // from an entry
            {every + 1, 2 * every},  // just after one, up to the next
            {every - 1, every + 1},  // across an entry, from the one before
            {2 * every + 5, 5 * every + 3},
            {3 * every, 3 * every + 1},  // one point at an entry
            {n / 2, n / 2 + 1},          // one point between entries
            {1, n},                      // every point but the first
            {n - every, n},
            {n - 1, n},        // the last point
            {n - 3, n + 100},  // past the end: up to the last point
            {n / 3, n / 3},    // nothing
        };
        for (const auto& variables : {all_, someVariables}) {
            const std::vector<double>& whole = variables == all_ ? whole_ : wholeOfSome;
            for (const auto& [first, last] : ranges) {
                SCOPED_TRACE("every " + std::to_string(every) + ", points " +
                             std::to_string(first) + " to " + std::to_string(last) + " of " +
                             std::to_string(variables.size()) + " variables");
                PointIndex index = built;
                EXPECT_TRUE(
                    sameBits(readRange(*file_, plot_, variables, first, last, &index),
                             slice(whole, rowDoubles(variables), first, std::min(last, n))));
                EXPECT_EQ(index.offsets, built.offsets);
            }
        }
    }
}

// An index made of the first points only serves reads that begin within them, and each such
// read indexes the points it passes on the way.
TEST_P(AsciiPointIndexTest, AReadFromAnIndexedPointExtendsTheIndex) {
    const PointIndex complete = builtIndex(64);
    PointIndex index{64, {}};
    EXPECT_TRUE(sameBits(readRange(*file_, plot_, all_, 0, 200, &index),
                         slice(whole_, rowDoubles(all_), 0, 200)));
    EXPECT_EQ(index.offsets, std::vector(complete.offsets.begin(), complete.offsets.begin() + 4));
    EXPECT_THROW(readRange(*file_, plot_, all_, 300, 310, &index), std::invalid_argument);
    EXPECT_TRUE(sameBits(readRange(*file_, plot_, all_, 250, 330, &index),
                         slice(whole_, rowDoubles(all_), 250, 330)));
    EXPECT_EQ(index.offsets, std::vector(complete.offsets.begin(), complete.offsets.begin() + 6));
    EXPECT_TRUE(sameBits(readRange(*file_, plot_, all_, 300, 310, &index),
                         slice(whole_, rowDoubles(all_), 300, 310)));
    EXPECT_TRUE(sameBits(readRange(*file_, plot_, all_, 320, plot_.completePoints, &index),
                         slice(whole_, rowDoubles(all_), 320, plot_.completePoints)));
    EXPECT_EQ(index.offsets, complete.offsets);
}

TEST_P(AsciiPointIndexTest, WithoutAnEntryForItAMiddleReadIsRefused) {
    PointIndex none{64, {}};
    PointIndex unset{0, builtIndex(64).offsets};
    PointIndex* const indexes[] = {nullptr, &none, &unset};
    for (PointIndex* index : indexes) {
        EXPECT_THROW(readRange(*file_, plot_, all_, 1, 2, index), std::invalid_argument);
        EXPECT_THROW(readRange(*file_, plot_, all_, 100, 200, index), std::invalid_argument);
    }
    EXPECT_TRUE(none.offsets.empty());
}

// Followed as a simulator writes it, the file's points are indexed as they complete: the
// index is the one a read of the whole file makes, and serves reads from the middle.
TEST_P(AsciiPointIndexTest, FollowingAGrowingFileIndexesItsPointsAsTheyComplete) {
    for (const std::uint64_t every : {std::uint64_t{64}, std::uint64_t{1}}) {
        SCOPED_TRACE("every " + std::to_string(every));
        const PointIndex complete = builtIndex(every);
        const fs::path growing = temp_.path() / "growing.raw";
        const std::size_t cuts[] = {lineEndAfter(bytes_, plot_, 0.3, GetParam().utf16),
                                    lineEndAfter(bytes_, plot_, 0.55, GetParam().utf16),
                                    bytes_.size()};
        writeBytes(growing, bytes_.substr(0, cuts[0]));
        Rawfile file(growing.string());
        std::optional<Plot> followed = file.plotAt(0, 0);
        ASSERT_TRUE(followed);
        PointIndex index{every, {}};
        std::vector<double> handed;
        const auto collect = [&](const double* block, std::size_t points) {
            handed.insert(handed.end(), block, block + points * rowDoubles(all_));
        };
        std::uint64_t before = 0;
        for (std::size_t c = 0; c < std::size(cuts); ++c) {
            if (c > 0) {
                std::ofstream(growing, std::ios::binary | std::ios::app)
                    << bytes_.substr(cuts[c - 1], cuts[c] - cuts[c - 1]);
            }
            const bool ended = file.readAppended(*followed, all_, collect, nullptr, &index);
            EXPECT_EQ(ended, c + 1 == std::size(cuts));
            EXPECT_GT(followed->completePoints, before);
            before = followed->completePoints;
            // Each entry for a point completed so far, none for one still being written.
            EXPECT_EQ(index.offsets.size(), (followed->completePoints + every - 1) / every);
        }
        EXPECT_EQ(followed->completePoints, plot_.completePoints);
        EXPECT_TRUE(sameBits(handed, whole_));
        EXPECT_EQ(index.offsets, complete.offsets);
        const std::uint64_t middle = plot_.completePoints / 2 + 1;
        EXPECT_TRUE(sameBits(readRange(file, *followed, all_, middle, middle + 70, &index),
                             slice(whole_, rowDoubles(all_), middle, middle + 70)));
    }
}

// As with a binary plot, whose range read past the end of a shrunk file is a RawfileError
// too: no value that is not in the file, nor a read past its end.
TEST_P(AsciiPointIndexTest, AFileCutAfterItsIndexWasMadeIsReported) {
    const std::uint64_t n = plot_.completePoints;
    const PointIndex index = builtIndex(64);
    const std::size_t k = index.offsets.size() / 2;
    // Inside point k * 64, a few characters past its number.
    fs::resize_file(path_, index.offsets[k] + (GetParam().utf16 ? 12 : 6));
    const std::pair<std::uint64_t, std::uint64_t> pastTheCut[] = {
        {k * 64 - 10, n},       // from before the cut to past it
        {k * 64, k * 64 + 1},   // the point cut through
        {k * 64 + 5, n},        // from past the cut, its entry before it
        {(k + 2) * 64 + 1, n},  // from an entry beyond the end of the file
    };
    for (const auto& [first, last] : pastTheCut) {
        SCOPED_TRACE("points " + std::to_string(first) + " to " + std::to_string(last));
        PointIndex copy = index;
        EXPECT_THROW(readRange(*file_, plot_, all_, first, last, &copy), RawfileError);
        EXPECT_EQ(copy.offsets, index.offsets);
    }
    PointIndex copy = index;
    EXPECT_TRUE(sameBits(readRange(*file_, plot_, all_, 70, k * 64, &copy),
                         slice(whole_, rowDoubles(all_), 70, k * 64)));
}

INSTANTIATE_TEST_SUITE_P(Files, AsciiPointIndexTest,
                         ::testing::Values(FileCase{"NgspiceTransient", Source::NgspiceTransient,
                                                    false},
                                           FileCase{"NgspiceAcComplex", Source::NgspiceAc, false},
                                           FileCase{"HandMadeUtf16", Source::HandMadeUtf16, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A bad number read from an indexed point, or from where a follower's last look ended, is
// named by its place in the plot, as a read from the start names it.
TEST(AsciiPointIndex, ABadNumberIsNamedByItsPointInThePlot) {
    TempFolder temp;
    const fs::path path = temp.path() / "bad.raw";
    const std::string bytes = handMadeText(300, 150);
    const std::size_t before = bytes.find("\n99\t");
    ASSERT_NE(before, std::string::npos);
    writeBytes(path, bytes);
    Rawfile file(path.string());
    const Plot plot = file.plot(0);
    ASSERT_EQ(plot.completePoints, 300U);
    const std::vector<std::size_t> all{0, 1, 2};
    const auto ignore = [](const double*, std::size_t) {};
    PointIndex index{64, {}};
    // The values after the scale are numbers throughout.
    file.read(plot, {1, 2}, ignore, nullptr, &index);
    ASSERT_EQ(index.offsets.size(), 5U);

    const std::pair<const char*, std::function<void()>> reads[] = {
        {"from the first point", [&] { file.read(plot, all, ignore); }},
        {"from an indexed point", [&] { file.read(plot, all, 140, 160, ignore, nullptr, &index); }},
        {"appended after 99 points",
         [&] {
             const fs::path growing = temp.path() / "growing.raw";
             writeBytes(growing, bytes.substr(0, before + 1));
             Rawfile follower(growing.string());
             Plot followed = *follower.plotAt(0, 0);
             follower.readAppended(followed, all, ignore);
             ASSERT_EQ(followed.completePoints, 99U);
             writeBytes(growing, bytes);
             follower.readAppended(followed, all, ignore, nullptr, &index);
         }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        try {
            read();
            ADD_FAILURE() << "no error";
        } catch (const RawfileError& error) {
            EXPECT_NE(std::string(error.what()).find("point 150, variable 0"), std::string::npos)
                << error.what();
        }
    }
}

// A binary plot has a fixed place for every point: the index is neither needed nor touched,
// and a range past the end of a shrunk file is a RawfileError, as for an ASCII one.
TEST(AsciiPointIndex, ABinaryPlotLeavesTheIndexAlone) {
    TempFolder temp;
    const fs::path path = temp.path() / "binary.raw";
    constexpr std::uint64_t kPoints = 1000;
    std::vector<double> whole;
    {
        BinaryRawfileWriter writer(path.string(), "binary", "d", "Transient Analysis", false,
                                   {{"time", "time"}, {"v(a)", "voltage"}}, kPoints);
        for (std::uint64_t p = 0; p < kPoints; ++p) {
            const double row[] = {p * 1e-6, std::cos(p * 0.1)};
            writer.write(row, 1);
            whole.insert(whole.end(), row, row + 2);
        }
        writer.finish();
    }
    Rawfile file(path.string());
    const Plot plot = file.plot(0);
    PointIndex index{64, {}};
    EXPECT_TRUE(sameBits(readRange(file, plot, {0, 1}, 0, kPoints, &index), whole));
    EXPECT_TRUE(
        sameBits(readRange(file, plot, {0, 1}, 500, 700, &index), slice(whole, 2, 500, 700)));
    EXPECT_TRUE(index.offsets.empty());
    fs::resize_file(path, plot.dataOffset + 600 * plot.pointBytes() + 3);
    EXPECT_THROW(readRange(file, plot, {0, 1}, 500, 700, &index), RawfileError);
    EXPECT_THROW(readRange(file, plot, {0, 1}, 650, 700, &index), RawfileError);
}

}  // namespace
