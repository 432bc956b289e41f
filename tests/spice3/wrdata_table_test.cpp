/*
 * Checks the conversion of the padded text table that ngspice's wrdata writes into columns
 * separated by tabs, with a decimal separator of the caller's choice. convertWrdata returns a text
 * and an error, and the tests expect exactly one of them to be filled. The first group compares
 * whole tables, the second feeds input that has to be refused, and the last passes a function that
 * turns the names in the first line back into labels.
 */
#include "wrdata_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using korvane::spice3::convertWrdata;

// separator is the decimal separator of the numbers in the result. The columns are divided by tabs
// whatever it is.
struct ConvertCase {
    const char* name;
    std::string data;  // as ngspice-39's wrdata writes it with wr_singlescale and wr_vecnames
    char separator;
    std::string expected;
};

void PrintTo(const ConvertCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3ConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Spice3ConvertTest, WritesTabSeparatedColumns) {
    const auto conversion = convertWrdata(GetParam().data, GetParam().separator);
    EXPECT_EQ(conversion.error, "");
    EXPECT_EQ(conversion.text, GetParam().expected);
}

// Columns start 16 characters apart, and a minus sign takes the place of the blank before a
// number. In the last two rows, one blank instead of two therefore divides a number from a
// negative one after it.
const std::string kTransient =
    " time            v(in)           v(out)         \n"
    " 0.00000000e+00  0.00000000e+00  0.00000000e+00 \n"
    " 1.50000000e-03  1.00000000e+00 -7.76869840e-01 \n"
    " 2.80367506e-03 -1.00000000e+00  9.33009365e+12 \n";

// The complex vector has two columns under one name, both of which stay, and its CR LF line ends
// become plain newlines. In NamesWithBlanksAndLongNames, v(in) as a column of its own is padded
// with six blanks, but inside the expression only one follows it. The padding thus shows that
// "v(in) - v(out) -v(out)" is a single name, and five names meet five numbers. In the DC sweep,
// the blank lines before, between and after the rows are dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3ConvertTest,
    ::testing::Values(
        // Only the decimal point changes: signs, exponents and digits stay.
        ConvertCase{"Komma", kTransient, ',',
                    "time\tv(in)\tv(out)\n"
                    "0,00000000e+00\t0,00000000e+00\t0,00000000e+00\n"
                    "1,50000000e-03\t1,00000000e+00\t-7,76869840e-01\n"
                    "2,80367506e-03\t-1,00000000e+00\t9,33009365e+12\n"},
        ConvertCase{"Punkt", kTransient, '.',
                    "time\tv(in)\tv(out)\n"
                    "0.00000000e+00\t0.00000000e+00\t0.00000000e+00\n"
                    "1.50000000e-03\t1.00000000e+00\t-7.76869840e-01\n"
                    "2.80367506e-03\t-1.00000000e+00\t9.33009365e+12\n"},
        ConvertCase{"ComplexTakesTwoColumns",
                    " frequency       v(out)          v(out)          vdb(out)       \r\n"
                    " 1.00000000e+02  3.95080460e-05  6.28541845e-03 -4.40331445e+01 \r\n",
                    ',',
                    "frequency\tv(out)\tv(out)\tvdb(out)\n"
                    "1,00000000e+02\t3,95080460e-05\t6,28541845e-03\t-4,40331445e+01\n"},
        // Names longer than a field, and expressions holding blanks (numdgt=3: width 10).
        ConvertCase{"NamesWithBlanksAndLongNames",
                    " time       abcdefghijklmnop v(in)      v(in) - v(out) -v(out) v(a) - 2  \n"
                    " 2.804e-03  1.000e+00  1.000e+00 -8.660e-01 -2.000e+00 \n",
                    '.',
                    "time\tabcdefghijklmnop\tv(in)\tv(in) - v(out) -v(out)\tv(a) - 2\n"
                    "2.804e-03\t1.000e+00\t1.000e+00\t-8.660e-01\t-2.000e+00\n"},
        ConvertCase{"FifteenDigits",
                    " time                   v(out)                \n"
                    " 2.803675058779249e-03  9.330093650577779e-01 \n",
                    ',', "time\tv(out)\n2,803675058779249e-03\t9,330093650577779e-01\n"},
        ConvertCase{
            "DcSweepScaleNameAndBlankLines",
            "\n v(v-sweep)      i(v1)          \n 0.00000000e+00  5.00000000e-04 \n\n"
            " 5.00000000e-01 -5.00000000e-04 \n\n",
            ',',
            "v(v-sweep)\ti(v1)\n0,00000000e+00\t5,00000000e-04\n5,00000000e-01\t-5,00000000e-04\n"},
        // Another layout of the names line still works when no name holds a blank.
        ConvertCase{"UnpaddedNames", "time v(in)\n0.0e+00 1.5e-03\n", ',',
                    "time\tv(in)\n0,0e+00\t1,5e-03\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each entry pairs an input with a part of the error it must give. No text at all and a names line
// alone both lack values. The third has a row with one number for two columns, the fourth a line
// of words among the rows. The last two have names that do not fit two columns: v(out) is one too
// many, and with single blanks throughout nothing tells which of a, b and c belong together.
TEST(Spice3Convert, RefusesWhatIsNoWrdataTable) {
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"", "no values"},
        {" time            v(in)          \n", "no values"},
        {" time  v(in)\n 1.0e+00  2.0e+00 \n 1.0e+00 \n", "columns"},
        {" time  v(in)\n 1.0e+00  2.0e+00 \n Error: no such vector \n", "no row of numbers"},
        {" time  v(in) v(out)\n 1.0e+00  2.0e+00 \n", "names line"},
        {" a b c\n 1.0e+00  2.0e+00 \n", "names line"},
    };
    for (const auto& [data, message] : cases) {
        const auto conversion = convertWrdata(data, ',');
        // Only a part of the message is looked for, so its other wording may change.
        EXPECT_NE(conversion.error.find(message), std::string::npos)
            << "data: " << data << "\nerror: " << conversion.error;
        // A refusal must leave no partial table, even where a good row came before the bad one, as
        // in the third and fourth entries.
        EXPECT_EQ(conversion.text, "") << data;
    }
}

// The names ngspice was given in place of a label go back to the label.
TEST(Spice3Convert, NamesLineShowsTheLabels) {
    // The third argument is optional, as the tests above leave it out. It is given a name from the
    // names line and returns the text to write instead; names it does not know come back
    // unchanged. The table is split by the names ngspice wrote, which hold no blanks, so the blank
    // in "v(m1#body diode)" appears only in the result, where tabs divide the columns.
    const auto conversion = convertWrdata(
        " time            i(a5)           i(a5#2)         v(m1#body_diode)\n"
        " 1.00000000e+00  2.00000000e+00  3.00000000e+00  4.00000000e+00 \n",
        '.', [](std::string_view name) {
            return name == "i(a5#2)"            ? std::string("i(a5)#2")
                   : name == "v(m1#body_diode)" ? std::string("v(m1#body diode)")
                                                : std::string(name);
        });
    EXPECT_EQ(conversion.error, "");
    EXPECT_EQ(conversion.text,
              "time\ti(a5)\ti(a5)#2\tv(m1#body diode)\n"
              "1.00000000e+00\t2.00000000e+00\t3.00000000e+00\t4.00000000e+00\n");
}

}  // namespace
