// The reader on rawfiles that the real ngspice writes, each plot's values checked against
// what ngspice itself writes of that plot with wrdata at full precision.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "rawfile/rawfile_reader.h"
#include "spice3/process_helpers.h"

namespace {

namespace fs = std::filesystem;
using korvane::rawfile::Plot;
using korvane::rawfile::Rawfile;
using spice3_test::installedNgspice;
using spice3_test::readFile;
using spice3_test::runProgram;
using spice3_test::TempFolder;
using spice3_test::writeFile;
using Environment = std::map<std::string, std::optional<std::string>>;

// One netlist and the plot names expected in its rawfile. The names stand in the order of the
// file, which need not be that of the analysis lines: the first deck asks for .op before .ac, yet
// its AC plot is expected first.
struct DeckCase {
    const char* name;
    const char* deck;
    std::vector<std::string> plotNames;  // in file order
};

// Lets GoogleTest show the case by name in its messages instead of dumping the bytes of the
// struct.
void PrintTo(const DeckCase& c, std::ostream* os) {
    *os << c.name;
}

enum class Form { Binary, Ascii };

// Splits at any run of blanks or tabs, so column padding gives no empty words. An empty or blank
// line gives an empty vector, which both callers test for before they use the first word.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        result.push_back(word);
    }
    return result;
}

class RawfileNgspiceTest : public ::testing::TestWithParam<std::tuple<DeckCase, Form>> {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no later step has to cope
        // with an empty program path.
        ngspice_ = installedNgspice();
        ASSERT_FALSE(ngspice_.empty()) << "ngspice is not installed";
    }

    // Runs ngspice with `arguments` (batch mode and a script, as the callers give them); its
    // standard output.
    std::string ngspice(const std::vector<std::string>& arguments, const Environment& env = {}) {
        // Only a status of -1 fails here. Any other exit status passes, so a caller has to judge
        // the run by the files and the output it left.
        const auto outcome = runProgram(ngspice_, arguments, temp_.path(), temp_.path(), env);
        EXPECT_NE(outcome.exitStatus, -1) << outcome.errorText;
        return readFile(temp_.path() / "stdout.txt");
    }

    // Each call overwrites the same script.cir, so a script has to be run before the next one is
    // made. The word before .control fills the title line, which a SPICE deck begins with. `lines`
    // must end in a line break, because .endc is appended directly to it.
    std::string controlScript(const std::string& lines) {
        const fs::path script = temp_.path() / "script.cir";
        writeFile(script, "script\n.control\n" + lines + ".endc\n",
                  fs::perms::owner_read | fs::perms::owner_write);
        return script.string();
    }

    // ngspice's names of the plots it loads from `raw` (ac1, tran1, ...), in file order.
    std::vector<std::string> ngspicePlots(const fs::path& raw) {
        const std::string out =
            ngspice({"-b", controlScript("load " + raw.string() + "\nsetplot\n")});
        std::vector<std::string> names;
        // Skips whatever ngspice prints before the list. Without that heading, find gives npos and
        // substr throws std::out_of_range, so the test fails instead of going on with no names.
        std::istringstream lines(out.substr(out.find("List of plots available:")));
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields = words(line);
            // The line of the current plot has the word Current in front; dropping it makes the
            // first field the plot's name on each plot line.
            if (!fields.empty() && fields[0] == "Current") {
                fields.erase(fields.begin());
            }
            // The tab tells plot lines from the heading and other output. The const plot is
            // ngspice's own set of constants and does not come from the rawfile, so counting it
            // would shift the pairing with the reader's plots.
            if (line.find('\t') != std::string::npos && !fields.empty() && fields[0] != "const") {
                names.insert(names.begin(), fields[0]);  // listed newest first
            }
        }
        return names;
    }

    // The rows wrdata writes of every vector of plot `name` but the scale, at 17 digits.
    std::vector<std::vector<double>> wrdata(const fs::path& raw, const std::string& name,
                                            const Plot& plot, std::vector<std::string>& header) {
        const fs::path data = temp_.path() / (name + ".dat");
        std::string vectors;
        // Starts at 1 because wr_singlescale makes wrdata put the scale in the first column by
        // itself; naming variable 0 as well would add a column.
        for (std::size_t v = 1; v < plot.variables.size(); ++v) {
            vectors += " " + plot.variables[v].name;
        }
        ngspice({"-b", controlScript("load " + raw.string() + "\nsetplot " + name +
                                     "\nset numdgt=17\nset wr_singlescale\nset wr_vecnames\n"
                                     "wrdata " +
                                     data.string() + vectors + "\n")});
        std::istringstream lines(readFile(data));
        std::vector<std::vector<double>> rows;
        std::string line;
        // wr_vecnames makes the first line a list of names. It has to be taken off before the
        // loop, which would otherwise turn the names into a row of zeros.
        std::getline(lines, line);
        header = words(line);
        while (std::getline(lines, line)) {
            std::vector<double> row;
            for (const std::string& word : words(line)) {
                double value = 0;
                // from_chars takes a decimal point in any locale and gives the nearest double, so
                // 17 significant digits bring back the exact value that the binary form is
                // compared with.
                std::from_chars(word.data(), word.data() + word.size(), value);
                row.push_back(value);
            }
            // Blank lines are no points; keeping them would break the comparison of the row count
            // with completePoints.
            if (!row.empty()) {
                rows.push_back(std::move(row));
            }
        }
        return rows;
    }

    TempFolder temp_;
    std::string ngspice_;
};

// One ngspice run writes the rawfile, then two readings of it are compared: our reader's, and that
// of further ngspice runs which load the same file and print each plot as text.
TEST_P(RawfileNgspiceTest, EveryPlotAndEveryValueAsNgspiceHasThem) {
    const auto& [deck, form] = GetParam();
    const fs::path raw = temp_.path() / "deck.raw";
    writeFile(temp_.path() / "deck.cir", deck.deck, fs::perms::owner_read | fs::perms::owner_write);
    ngspice({"-b", "-r", raw.string(), (temp_.path() / "deck.cir").string()},
            form == Form::Ascii ? Environment{{"SPICE_ASCIIRAWFILE", "1"}}
                                : Environment{{"SPICE_ASCIIRAWFILE", std::nullopt}});

    Rawfile file(raw.string());
    const std::vector<Plot> plots = file.plots();
    std::vector<std::string> plotNames;
    for (const Plot& plot : plots) {
        plotNames.push_back(plot.plotName);
        EXPECT_EQ(plot.form == korvane::rawfile::DataForm::Ascii, form == Form::Ascii);
        EXPECT_FALSE(plot.cutShort());
    }
    EXPECT_EQ(plotNames, deck.plotNames);
    const std::vector<std::string> ngspiceNames = ngspicePlots(raw);
    // Fatal, because the loop below uses one index for both lists. Plots are paired by position
    // and not by name, since a file can hold two plots of the same name.
    ASSERT_EQ(ngspiceNames.size(), plots.size());
    // ASCII holds 16 significant digits; binary the doubles themselves.
    const double tolerance = form == Form::Ascii ? 1e-15 : 0;
    for (std::size_t k = 0; k < plots.size(); ++k) {
        const Plot& plot = plots[k];
        SCOPED_TRACE(plot.plotName + " (" + ngspiceNames[k] + ")");
        std::vector<std::string> header;
        const auto rows = wrdata(raw, ngspiceNames[k], plot, header);
        // The scale is expected once and each other name once per stored double. A complex plot of
        // frequency and v(out) thus gives frequency, v(out), v(out), for the real and the
        // imaginary part.
        std::vector<std::string> expectedHeader{plot.variables[0].name};
        std::vector<std::size_t> all{0};
        for (std::size_t v = 1; v < plot.variables.size(); ++v) {
            all.push_back(v);
            expectedHeader.insert(expectedHeader.end(), plot.valueWidth(), plot.variables[v].name);
        }
        EXPECT_EQ(header, expectedHeader);
        // Fatal, because the callback below indexes `rows` by point without a further check.
        ASSERT_EQ(rows.size(), plot.completePoints);
        std::size_t point = 0;
        // The reader may deliver the points in several blocks, so `point` lives outside the
        // callback and counts on across them, while `p` starts again at 0 in each block.
        file.read(plot, all, [&](const double* values, std::size_t points) {
            for (std::size_t p = 0; p < points; ++p, ++point) {
                // A point takes one group of valueWidth doubles per variable. With three complex
                // variables that is 6 doubles, so point 2 of a block starts at values + 12; the
                // matching wrdata row has 1 + 2 * 2 = 5 columns.
                const double* mine = values + p * all.size() * plot.valueWidth();
                const std::vector<double>& theirs = rows[point];
                ASSERT_EQ(theirs.size(), 1 + (all.size() - 1) * plot.valueWidth());
                // wrdata writes only the real part of a scale.
                EXPECT_NEAR(mine[0], theirs[0], tolerance * std::abs(theirs[0]));
                for (std::size_t i = 1; i < theirs.size(); ++i) {
                    // Skips the imaginary part of the scale, which has no wrdata column. For
                    // complex values column 1 is mine[2]; for real ones, where valueWidth is 1, it
                    // is mine[1].
                    const double value = mine[plot.valueWidth() - 1 + i];
                    EXPECT_NEAR(value, theirs[i], tolerance * std::abs(theirs[i]))
                        << "point " << point << ", column " << i;
                }
            }
        });
        // Shows that the callback saw every point. An ASSERT inside the lambda leaves just that
        // call, so without this check a read that delivered too few points would pass.
        EXPECT_EQ(point, plot.completePoints);
    }
}

// The decks cover several analyses in one file, two plots that share a name, and one analysis that
// yields two plots.
const DeckCase kDecks[] = {
    {"OpAcTran",
     "rc with three analyses\n"
     "v1 in 0 dc 1 ac 1 sin(0 1 1k)\n"
     "r1 in out 1k\n"
     "c1 out 0 100n\n"
     ".op\n.ac dec 10 10 100k\n.tran 20u 2m\n.end\n",
     {"AC Analysis", "Operating Point", "Transient Analysis"}},
    {"TwoDcSweeps",
     "diode with two sweeps\n"
     "v1 in 0 dc 1\n"
     "r1 in out 1k\n"
     "d1 out 0 dmod\n"
     ".model dmod d\n"
     ".dc v1 0 1 0.05\n.dc v1 -1 2 0.1\n.end\n",
     {"DC transfer characteristic", "DC transfer characteristic"}},
    {"NoiseTwoPlots",
     "noise of an rc\n"
     "v1 in 0 dc 0 ac 1\n"
     "r1 in out 1k\n"
     "c1 out 0 100n\n"
     "r2 out 0 10k\n"
     ".noise v(out) v1 dec 10 10 100k\n.end\n",
     {"Noise Spectral Density Curves", "Integrated Noise"}},
};

// Runs each of the three decks in both forms, six tests in all, with names such as OpAcTranAscii.
// GoogleTest needs these names to be unique.
INSTANTIATE_TEST_SUITE_P(Decks, RawfileNgspiceTest,
                         ::testing::Combine(::testing::ValuesIn(kDecks),
                                            ::testing::Values(Form::Binary, Form::Ascii)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Form::Ascii ? "Ascii" : "Binary");
                         });

}  // namespace
