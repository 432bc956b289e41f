// The binary rawfile writer: what it writes reads back the same, in our reader and in ngspice.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "rawfile/rawfile_reader.h"
#include "rawfile/rawfile_writer.h"
#include "spice3/process_helpers.h"

namespace {

namespace fs = std::filesystem;
using korvane::rawfile::BinaryRawfileWriter;
using korvane::rawfile::Plot;
using korvane::rawfile::Rawfile;
using korvane::rawfile::RawfileError;
using korvane::rawfile::Variable;
using spice3_test::TempFolder;

// Values that lose digits in any printing short of full precision.
const std::vector<double> kAwkward = {
    0.1,  1.0 / 3,           -2.0 / 3e-7, 5e-324, std::numeric_limits<double>::max(),
    -0.0, 123456789.12345678};

// One layout to write. The first variable is the scale, and `complex` doubles the number of values
// stored for each variable, the scale included.
struct WriterCase {
    const char* name;
    bool complex;
    std::vector<Variable> variables;
};

void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.name;
}

class RawfileWriterTest : public ::testing::TestWithParam<WriterCase> {};

// Writes three points, then checks them twice: first all values and the header through our reader,
// then the scale and the last variable through ngspice, so that an error shared by our writer and
// reader would still show.
TEST_P(RawfileWriterTest, ReadsBackInOurReaderAndInNgspice) {
    const WriterCase& c = GetParam();
    TempFolder temp;
    const fs::path path = temp.path() / "out.raw";
    // Doubles per point: 3 for the Real case, and 2 * 2 = 4 for the Complex one.
    const std::size_t width = c.variables.size() * (c.complex ? 2 : 1);
    const std::size_t points = 3;
    std::vector<double> values;
    for (std::size_t i = 0; i < points * width; ++i) {
        // The first double of each point is the point's number, giving a rising scale of 0, 1, 2.
        // The rest run through the awkward values by their overall index: with a width of 3, index
        // 4 is the largest double and index 5 is -0.0.
        values.push_back(i % width == 0 ? static_cast<double>(i / width)
                                        : kAwkward[i % kAwkward.size()]);
    }
    BinaryRawfileWriter writer(path.string(), "a title", "a date", "Some Analysis", c.complex,
                               c.variables, points);
    writer.write(values.data(), 1);  // in two pieces, as the reader hands them on
    // The second piece begins one whole point further on. Together the pieces make up the three
    // points declared to the constructor, which finish() insists on.
    writer.write(values.data() + width, points - 1);
    // Has to come before the file is opened for reading, as it completes the file and checks the
    // number of points.
    writer.finish();

    Rawfile file(path.string());
    const Plot plot = file.plot(0);
    EXPECT_EQ(plot.title, "a title");
    EXPECT_EQ(plot.date, "a date");
    EXPECT_EQ(plot.plotName, "Some Analysis");
    EXPECT_EQ(plot.complex, c.complex);
    ASSERT_EQ(plot.variables.size(), c.variables.size());
    std::vector<std::size_t> all;
    for (std::size_t v = 0; v < c.variables.size(); ++v) {
        EXPECT_EQ(plot.variables[v].name, c.variables[v].name);
        EXPECT_EQ(plot.variables[v].type, c.variables[v].type);
        all.push_back(v);
    }
    std::vector<double> read;
    file.read(plot, all, [&](const double* block, std::size_t count) {
        read.insert(read.end(), block, block + count * width);
    });
    // Compares with ==, so no digit may differ, though a lost sign of -0.0 would go unseen here.
    EXPECT_EQ(read, values);

    // ngspice, at full precision: every value of the last vector.
    const std::string ngspice = spice3_test::installedNgspice();
    ASSERT_FALSE(ngspice.empty()) << "ngspice is not installed";
    const fs::path data = temp.path() / "w.dat";
    spice3_test::writeFile(temp.path() / "s.cir",
                           "s\n.control\nload " + path.string() +
                               "\nset numdgt=17\nset wr_singlescale\nwrdata " + data.string() +
                               " " + c.variables.back().name + "\n.endc\n",
                           fs::perms::owner_read | fs::perms::owner_write);
    spice3_test::runProgram(ngspice, {"-b", (temp.path() / "s.cir").string()}, temp.path(),
                            temp.path(), {});
    std::istringstream rows(spice3_test::readFile(data));
    // Offset of the last variable within a point: (3 - 1) * 1 = 2 for Real and (2 - 1) * 2 = 2 for
    // Complex.
    const std::size_t last = (c.variables.size() - 1) * (c.complex ? 2 : 1);
    for (std::size_t p = 0; p < points; ++p) {
        std::vector<double> row;
        // wr_vecnames is not set here, so the file starts with numbers. Each row has the real part
        // of the scale and then one column, or two for complex values; reading word by word makes
        // the line breaks irrelevant.
        for (std::size_t i = 0; i < 1 + (c.complex ? 2 : 1); ++i) {
            std::string word;
            rows >> word;
            double value = 0;
            std::from_chars(word.data(), word.data() + word.size(), value);
            row.push_back(value);
        }
        // The stream fails once a word is missing, which stops the test before the zeros left in
        // `row` are compared.
        ASSERT_TRUE(rows) << "ngspice wrote fewer rows";
        EXPECT_EQ(row[0], values[p * width]);
        EXPECT_EQ(row[1], values[p * width + last]) << "point " << p;
        if (c.complex) {
            EXPECT_EQ(row[2], values[p * width + last + 1]) << "point " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawfileWriterTest,
    ::testing::Values(
        WriterCase{"Real", false, {{"time", "time"}, {"v(in)", "voltage"}, {"i(v1)", "current"}}},
        WriterCase{"Complex", true, {{"frequency", "frequency"}, {"v(out)", "voltage"}}},
        // Types ngspice does not know are no reason to refuse the file.
        WriterCase{"OtherSimulatorsTypes", false, {{"time", "time"}, {"I(L1)", "device_current"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Too few points can show only at finish(), while too many are refused by the very write that
// exceeds the declared count. A file that cannot be created is refused by the constructor.
TEST(RawfileWriter, RefusesAnotherNumberOfPointsThanDeclared) {
    TempFolder temp;
    const std::vector<Variable> variables = {{"time", "time"}, {"v", "voltage"}};
    // Three points of two variables: the first writer takes one of its declared two, the second is
    // offered all three.
    const double row[] = {1, 2, 3, 4, 5, 6};
    {
        BinaryRawfileWriter writer((temp.path() / "few.raw").string(), "t", "d", "p", false,
                                   variables, 2);
        writer.write(row, 1);
        EXPECT_THROW(writer.finish(), RawfileError);
    }
    BinaryRawfileWriter writer((temp.path() / "many.raw").string(), "t", "d", "p", false, variables,
                               2);
    EXPECT_THROW(writer.write(row, 3), RawfileError);
    EXPECT_THROW(BinaryRawfileWriter((temp.path() / "no/folder.raw").string(), "t", "d", "p", false,
                                     variables, 1),
                 RawfileError);
}

}  // namespace
