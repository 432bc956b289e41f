// Every vector the plotter lists goes through both plot paths as itself: a node name with a
// blank, the second of two vectors that share a name, and a plot that a cut-off run left
// without its point count, the next plot's header right behind its last point. The rawfiles
// come from the real ngspice; the scripts from the plotter's own builders; the reference is
// ngspice's own wrdata at 17 digits of the same plot, made readable for it (the names it
// cannot take renamed, the point count filled in).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <tuple>

#include "plotter/plot_scripts.h"
#include "process_helpers.h"
#include "rawfile/rawfile_reader.h"

namespace {

namespace fs = std::filesystem;
using spice3_test::installedNgspice;
using spice3_test::kAdapter;
using spice3_test::readFile;
using spice3_test::runProgram;
using spice3_test::TempFolder;
using spice3_test::writeFile;
using Environment = std::map<std::string, std::optional<std::string>>;
namespace plotter = korvane::plotter;

enum class Form { Binary, Ascii };

struct ListedCase {
    const char* name;
    const char* deck;
    std::vector<std::size_t> rows;    // ticked in the plotter's list of plot 1, ascending
    std::vector<std::string> labels;  // of the export's names line, the scale first
    // Variables (by index) that ngspice gets under another name, and that name.
    std::vector<std::pair<std::size_t, std::string>> ngspiceNames;
    bool cutOff;  // plot 1 lacks its count and the next plot's header follows its last point
};

void PrintTo(const ListedCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        parts.push_back(part);
    }
    return parts;
}

std::vector<double> numbers(const std::vector<std::string>& fields) {
    std::vector<double> values;
    for (const std::string& field : fields) {
        double value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        EXPECT_TRUE(error == std::errc() && end == field.data() + field.size()) << field;
        values.push_back(value);
    }
    return values;
}

// Plot 1 of `raw` as ngspice can read it: the variables it cannot take renamed, and, for a
// cut-off plot, the data up to the next "Title:" with the point count filled in.
std::string readableForNgspice(const std::string& raw, const ListedCase& c, Form form) {
    const std::string marker = form == Form::Binary ? "Binary:\n" : "Values:\n";
    const std::size_t dataStart = raw.find(marker) + marker.size();
    std::string header = raw.substr(0, dataStart);
    const std::size_t next = raw.find("Title:", dataStart);
    const std::string data = raw.substr(dataStart, c.cutOff ? next - dataStart : std::string::npos);
    if (c.cutOff) {
        const std::size_t variables = std::stoul(header.substr(header.find("No. Variables:") + 14));
        std::size_t points = 0;
        if (form == Form::Binary) {
            points = data.size() / (8 * variables);
        } else {
            for (const std::string& line : splitAt(data, '\n')) {
                points += !line.empty() && line[0] >= '0' && line[0] <= '9';
            }
        }
        const std::size_t count = header.find("No. Points:");
        header.replace(count, header.find('\n', count) - count,
                       "No. Points: " + std::to_string(points));
    }
    for (const auto& [index, name] : c.ngspiceNames) {
        const std::string line = "\t" + std::to_string(index) + "\t";
        const std::size_t begin = header.find(line) + line.size();
        header.replace(begin, header.find('\t', begin) - begin, name);
    }
    return header + data;
}

class ListedVectorsTest : public ::testing::TestWithParam<std::tuple<ListedCase, Form>> {
  protected:
    void SetUp() override {
        ngspice_ = installedNgspice();
        ASSERT_FALSE(ngspice_.empty()) << "ngspice is not installed";
        fs::create_directories(program_);
        fs::create_directories(tmp_);
    }

    // ngspice in batch mode; a cut-off run ends with 1, which is no failure here.
    void runNgspice(const std::vector<std::string>& arguments, const Environment& env = {}) {
        const auto outcome = runProgram(ngspice_, arguments, temp_.path(), temp_.path(), env);
        ASSERT_NE(outcome.exitStatus, -1) << outcome.errorText;
    }

    // ngspice's own rows of `vectors` of the rawfile at `path` (its only plot), at 17 digits.
    std::vector<std::vector<double>> ngspiceRows(const fs::path& path,
                                                 const std::vector<std::string>& vectors) {
        const fs::path data = temp_.path() / "reference.dat";
        std::string names;
        for (const std::string& vector : vectors) {
            names += " " + vector;
        }
        writeFile(temp_.path() / "reference.cir",
                  "reference\n.control\nload " + path.string() +
                      "\nset numdgt=17\nset wr_singlescale\nset wr_vecnames\nwrdata " +
                      data.string() + names + "\n.endc\n",
                  fs::perms::owner_read | fs::perms::owner_write);
        runNgspice({"-b", (temp_.path() / "reference.cir").string()});
        std::vector<std::vector<double>> rows;
        const std::vector<std::string> lines = splitAt(readFile(data), '\n');
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::istringstream in(lines[i]);
            std::vector<std::string> fields;
            for (std::string field; in >> field;) {
                fields.push_back(field);
            }
            if (!fields.empty()) {
                rows.push_back(numbers(fields));
            }
        }
        return rows;
    }

    TempFolder temp_;
    fs::path program_ = temp_.path() / "program";
    fs::path tmp_ = temp_.path() / "tmp";
    std::string ngspice_;
};

TEST_P(ListedVectorsTest, ExportAndPlotCarryEachVectorsOwnValues) {
    const auto& [c, form] = GetParam();
    const fs::path raw = temp_.path() / "sim.raw";
    writeFile(temp_.path() / "deck.cir", c.deck, fs::perms::owner_read | fs::perms::owner_write);
    runNgspice({"-b", "-r", raw.string(), (temp_.path() / "deck.cir").string()},
               form == Form::Ascii ? Environment{{"SPICE_ASCIIRAWFILE", "1"}}
                                   : Environment{{"SPICE_ASCIIRAWFILE", std::nullopt}});
    ASSERT_FALSE(HasFatalFailure());

    // The plotter's list of plot 1 with the case's rows ticked.
    korvane::rawfile::Rawfile file(raw.string());
    const korvane::rawfile::Plot plot = file.plot(0);
    EXPECT_EQ(plot.declaredPoints == 0, c.cutOff);
    korvane::plotter::VariableTable table;
    for (const auto& variable : plot.variables) {
        table.push_back({variable.name, false});
    }
    std::vector<std::string> ngspiceNames;
    for (const std::size_t row : c.rows) {
        table[row].selected = true;
        ngspiceNames.push_back(table[row].name);
        for (const auto& [index, name] : c.ngspiceNames) {
            if (index == row) {
                ngspiceNames.back() = name;
            }
        }
    }
    const auto count = static_cast<int>(table.size());

    // ngspice's own reading of the plot.
    const fs::path readable = temp_.path() / "readable.raw";
    writeFile(readable, readableForNgspice(readFile(raw), c, form),
              fs::perms::owner_read | fs::perms::owner_write);
    const std::vector<std::vector<double>> reference = ngspiceRows(readable, ngspiceNames);
    ASSERT_GT(reference.size(), 10U);
    EXPECT_EQ(reference.size(), plot.completePoints);
    const double tolerance = form == Form::Ascii ? 1e-15 : 0;

    // plot EXCEL.
    plotter::writeScriptFile(
        (program_ / plotter::kExportScriptName).string(),
        plotter::exportScript(
            plotter::separatorLine("."), plotter::loadLine(raw.string()),
            plotter::selectionLine(plotter::kExportPrefix, table, count, false, "")));
    const auto exported =
        runProgram(kAdapter, {std::string(plotter::kExportScriptName)}, program_, temp_.path(),
                   {{"TMPDIR", tmp_.string()}, {"DISPLAY", std::nullopt}});
    EXPECT_EQ(exported.exitStatus, 0) << exported.errorText;
    if (c.cutOff) {
        EXPECT_NE(exported.errorText.find("holds " + std::to_string(reference.size()) +
                                          " points, its point count not final yet"),
                  std::string::npos)
            << exported.errorText;
    }
    const std::vector<std::string> lines = splitAt(readFile(program_ / "sp_plot.plt"), '\n');
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(splitAt(lines[0], '\t'), c.labels);
    ASSERT_EQ(lines.size() - 1, reference.size());
    for (std::size_t point = 0; point < reference.size(); ++point) {
        const std::vector<double> row = numbers(splitAt(lines[point + 1], '\t'));
        ASSERT_EQ(row.size(), reference[point].size()) << lines[point + 1];
        for (std::size_t column = 0; column < row.size(); ++column) {
            const double expected = reference[point][column];
            ASSERT_NEAR(row[column], expected, tolerance * std::abs(expected))
                << "point " << point << ", " << c.labels[column];
        }
    }

    // plot SPICE. No X server runs here: the terminal is a stand-in that keeps the rawfile
    // handed to ngspice and runs the command it was given without a window.
    const fs::path bin = temp_.path() / "bin";
    const fs::path given = temp_.path() / "given.raw";
    const fs::path ngspiceErr = temp_.path() / "ngspice-err";
    fs::create_directories(bin);
    fs::create_symlink(ngspice_, bin / "ngspice");
    writeFile(bin / "x-terminal-emulator",
              "#!/bin/sh\n/bin/cp \"$4/plot.raw\" '" + given.string() +
                  "'\nshift\n\"$@\" < /dev/null > " + "/dev/null 2> '" + ngspiceErr.string() +
                  "'\n",
              fs::perms::owner_all);
    plotter::writeScriptFile(
        (program_ / plotter::kPlotScriptName).string(),
        plotter::plotScript(plotter::loadLine(raw.string()),
                            plotter::selectionLine(plotter::kPlotPrefix, table, count, false, "")));
    const auto plotted =
        runProgram(kAdapter, {std::string(plotter::kPlotScriptName)}, program_, temp_.path(),
                   {{"TMPDIR", tmp_.string()}, {"PATH", bin.string()}, {"DISPLAY", ":1"}});
    EXPECT_EQ(plotted.errorText, "");
    EXPECT_LT(plotted.exitStatus, 128) << "ngspice ended by a signal";
    const std::string err = readFile(ngspiceErr);
    EXPECT_EQ(err.find("no such vector"), std::string::npos) << err;
    // Having found the vectors, plot says it cannot draw here.
    EXPECT_NE(err.find("Can't open viewport"), std::string::npos) << err;
    korvane::rawfile::Rawfile givenFile(given.string());
    const korvane::rawfile::Plot givenPlot = givenFile.plot(0);
    ASSERT_EQ(givenPlot.completePoints, reference.size());
    std::vector<std::size_t> columns{0};
    for (const std::string& name : ngspiceNames) {
        columns.push_back(givenPlot.find(name));
        ASSERT_LT(columns.back(), givenPlot.variables.size()) << name << " not handed to ngspice";
        EXPECT_EQ(givenPlot.variables[columns.back()].name, name);
    }
    std::size_t point = 0;
    givenFile.read(givenPlot, columns, [&](const double* values, std::size_t points) {
        for (std::size_t p = 0; p < points; ++p, ++point) {
            for (std::size_t column = 0; column < columns.size(); ++column) {
                const double expected = reference[point][column];
                ASSERT_NEAR(values[p * columns.size() + column], expected,
                            tolerance * std::abs(expected))
                    << "point " << point << ", " << c.labels[column];
            }
        }
    });
    EXPECT_TRUE(fs::is_empty(tmp_)) << "left in " << tmp_;
}

const ListedCase kCases[] = {
    {"BodyDiodeNode",
     "vdmos with its body diode\n"
     "vd d 0 dc 5\n"
     "vg g 0 dc 0 pulse(0 5 1u 1u 1u 5u 20u)\n"
     "rd d dd 10\n"
     "m1 dd g 0 0 vmod\n"
     ".model vmod vdmos(rg=1 rd=0.1 rs=0.1 vto=2 kp=1 cgdmax=1n cgdmin=0.1n cgs=1n cjo=1n "
     "is=1e-12 rb=0.01)\n"
     ".tran 0.1u 20u\n.end\n",
     {1, 7},
     {"time", "v(d)", "v(m1#body diode)"},
     {{7, "v(m1#body_diode)"}},
     false},
    // Two ports of one XSPICE element with a branch each: both currents are named i(a5).
    {"TwoVectorsOfOneName",
     "two branch currents of one name\n"
     "v1 1 0 dc 0 sin(0 1 1k) ac 1\n"
     "r1 1 2 10\n"
     "a5 (2 0) (3 0) prim\n"
     "a6 (3 0) cmod\n"
     ".model prim lcouple (num_turns=10)\n"
     ".model cmod core (h_array=[-2 -1 1 2] b_array=[-2 -1 1 2] area=0.01 length=0.01)\n"
     ".tran 10u 2m\n.end\n",
     {5, 6},
     {"time", "i(a5)", "i(a5)#2"},
     {{6, "i(a5#2)"}},
     false},
    // The transient gives up at a step too small and leaves its count at 0; the periodic
    // steady state analysis after it gives up too, its header cut at "Variables:".
    {"CutOffPlotBeforeTheNextHeader",
     "oscillator cut short\n"
     "v1 1 0 pwl(0 0 1m 1)\n"
     "r0 1 2 1\n"
     "b1 2 0 i = v(2) > 0.5 ? 1e6*exp(1e3*(v(2)-0.5)) : 0\n"
     "c1 2 0 1n\n"
     "c3 3 0 1u\n"
     "l3 3 0 10m\n"
     "b3 3 0 i = -1m*v(3) + 1m*v(3)*v(3)*v(3)\n"
     ".tran 1u 1m\n"
     ".pss 1.6k 1m 3 128 10 2 1e-15\n"
     ".end\n",
     {1, 2},
     {"time", "v(1)", "v(2)"},
     {},
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListedVectorsTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Form::Binary, Form::Ascii)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Form::Ascii ? "Ascii" : "Binary");
                         });

}  // namespace
