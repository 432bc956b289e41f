// Control scripts as the plotter writes them, run through the built adapter with the real
// ngspice on rawfiles made from the example decks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "process_helpers.h"
#include "support/ascii_rawfile.h"

namespace {

namespace fs = std::filesystem;
using spice3_test::installedNgspice;
using spice3_test::kAdapter;
using spice3_test::kExamples;
using spice3_test::rawHeader;
using spice3_test::readFile;
using spice3_test::runProgram;
using spice3_test::TempFolder;
using spice3_test::writeFile;
using Environment = std::map<std::string, std::optional<std::string>>;

using korvane::testing::AsciiRaw;
using korvane::testing::readAsciiRaw;

size_t pointCount(const fs::path& raw) {
    const std::string header = rawHeader(raw);
    const size_t at = header.find("No. Points:");
    return at == std::string::npos ? 0 : std::stoul(header.substr(at + 11));
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        parts.push_back(part);
    }
    return parts;
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

std::string exportScript(const std::string& separatorLine, const fs::path& raw,
                         const std::string& exwriteLine) {
    return crlf({"Save Output for EXCEL", "", ".control", separatorLine,
                 "load \"" + raw.string() + "\"", exwriteLine, "quit", ".endc"});
}

// A temporary root holding the program folder, the simulation folder with a rawfile made
// by the adapter from an example deck, and a TMPDIR of its own.
class ScriptRun {
  public:
    ScriptRun(const std::string& deck, const std::string& rawName, const std::string& tmpName)
        : program_(temp_.path() / "program folder"),
          capture_(temp_.path() / "capture"),
          tmp_(temp_.path() / tmpName),
          raw_(temp_.path() / rawName) {
        fs::create_directories(program_);
        fs::create_directories(capture_);
        fs::create_directories(tmp_);
        fs::create_directories(raw_.parent_path());
        fs::copy_file(kExamples / deck, raw_.parent_path() / deck);
        makeRawfile(deck, raw_.filename().string(), {});
        makeRawfile(deck, "reference.raw", {{"SPICE_ASCIIRAWFILE", "1"}});
    }

    spice3_test::Outcome run(const std::string& scriptName, const std::string& script,
                             Environment environment = {}) {
        writeFile(program_ / scriptName, script, fs::perms::owner_read | fs::perms::owner_write);
        environment["TMPDIR"] = tmp_.string();
        return runProgram(kAdapter, {scriptName}, program_, capture_, environment);
    }

    // Puts a stand-in `ngspice` first on PATH: it writes down the script it was given, which
    // lies in the adapter's temporary folder, then runs the shell text `then`. Returns that
    // PATH, under which `ngspice` in `then` is the stand-in and kRealNgspice the real one.
    std::string standInNgspice(const std::string& then) const {
        const fs::path bin = temp_.path() / "bin";
        writeFile(bin / "ngspice",
                  "#!/bin/sh\nprintf '%s' \"$1\" > '" + scriptRecord().string() + "'\n" + then,
                  fs::perms::owner_all);
        return bin.string() + ":" + originalPath();
    }
    // Runs the real ngspice on what the stand-in was given.
    static std::string realNgspice(const std::string& redirections = "") {
        return "PATH='" + originalPath() + "' ngspice \"$@\"" + redirections + "\n";
    }
    // The adapter's temporary folder, as the stand-in saw it.
    fs::path adapterFolder() const { return fs::path(readFile(scriptRecord())).parent_path(); }

    std::string output() const { return readFile(capture_ / "stdout.txt"); }
    const fs::path& program() const { return program_; }
    const fs::path& tmp() const { return tmp_; }
    const fs::path& raw() const { return raw_; }
    AsciiRaw reference() const { return readAsciiRaw(raw_.parent_path() / "reference.raw"); }

  private:
    static std::string originalPath() {
        const char* path = std::getenv("PATH");
        return path != nullptr ? path : "";
    }
    fs::path scriptRecord() const { return temp_.path() / "script-given-to-ngspice"; }

    void makeRawfile(const std::string& deck, const std::string& raw, const Environment& env) {
        const auto outcome = runProgram(kAdapter, {deck, "-b", "-r", raw, "-o", raw + ".log"},
                                        raw_.parent_path(), capture_, env);
        ASSERT_EQ(outcome.exitStatus, 0) << outcome.errorText;
    }

    TempFolder temp_;
    fs::path program_;
    fs::path capture_;
    fs::path tmp_;
    fs::path raw_;
};

using Column = std::function<double(const AsciiRaw&, size_t)>;

Column re(const char* name) {
    return [name](const AsciiRaw& raw, size_t point) { return raw.at(point, name).real(); };
}

Column im(const char* name) {
    return [name](const AsciiRaw& raw, size_t point) { return raw.at(point, name).imag(); };
}

struct ExportCase {
    const char* name;
    const char* deck;
    const char* rawName;  // relative to the temporary root
    const char* tmpName;
    const char* separatorLine;
    const char* exwriteLine;
    char separator;
    std::vector<std::string> header;
    std::vector<Column> columns;
};

void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3ExportTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(Spice3ExportTest, WritesTheVectorsAsColumns) {
    const ExportCase& c = GetParam();
    ScriptRun run(c.deck, c.rawName, c.tmpName);
    ASSERT_FALSE(HasFatalFailure());

    // No display: an export must not need the terminal.
    const auto outcome =
        run.run("ExcelPlot.inp", exportScript(c.separatorLine, run.raw(), c.exwriteLine),
                {{"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"PATH", run.standInNgspice(ScriptRun::realNgspice())}});

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errorText;
    EXPECT_EQ(folderEntries(run.program()),
              (std::vector<std::string>{"ExcelPlot.inp", "sp_plot.plt"}));
    const std::vector<std::string> lines = splitAt(readFile(run.program() / "sp_plot.plt"), '\n');
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(splitAt(lines[0], '\t'), c.header);
    const AsciiRaw reference = run.reference();
    const size_t points = pointCount(run.raw());
    EXPECT_GT(points, 100U);
    ASSERT_EQ(lines.size() - 1, points);
    ASSERT_EQ(reference.points.size(), points);
    const char other = c.separator == ',' ? '.' : ',';
    for (size_t point = 0; point < points; ++point) {
        const std::string& row = lines[point + 1];
        ASSERT_EQ(row.find(other), std::string::npos) << "row " << point << ": " << row;
        std::vector<std::string> fields = splitAt(row, '\t');
        ASSERT_EQ(fields.size(), c.columns.size()) << "row " << point << ": " << row;
        for (size_t column = 0; column < fields.size(); ++column) {
            std::string& field = fields[column];
            // wrdata's "% .8e": one decimal separator per number, 9 significant digits.
            ASSERT_EQ(field.find(c.separator), field.find_first_of("0123456789") + 1) << row;
            std::replace(field.begin(), field.end(), ',', '.');
            const double expected = c.columns[column](reference, point);
            EXPECT_NEAR(std::stod(field), expected, 1e-8 * std::abs(expected) + 1e-30)
                << "row " << point << ", column " << c.header[column];
        }
    }
    // The adapter works under TMPDIR, or under /tmp when ngspice could not name paths there
    // (a blank in it), and leaves nothing of this run in either.
    const bool tmpdirUsable = std::string(c.tmpName).find(' ') == std::string::npos;
    const fs::path used = run.adapterFolder();
    EXPECT_EQ(used.parent_path(), tmpdirUsable ? run.tmp() : fs::path("/tmp"));
    EXPECT_FALSE(fs::exists(used)) << used << " is left";
    EXPECT_TRUE(fs::is_empty(run.tmp())) << "temporary files left in " << run.tmp();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3ExportTest,
    ::testing::Values(
        ExportCase{"TransientKomma",
                   "rc_lowpass.cir",
                   "sim/amp.out",
                   "tmp",
                   "set dez_sep=komma",
                   "exwrite sp_plot.plt v(in) v(out) ",
                   ',',
                   {"time", "v(in)", "v(out)"},
                   {re("time"), re("v(in)"), re("v(out)")}},
        ExportCase{"TransientPunkt",
                   "rc_lowpass.cir",
                   "sim/amp.out",
                   "tmp",
                   "set dez_sep=punkt",
                   "exwrite sp_plot.plt v(in) v(out) ",
                   '.',
                   {"time", "v(in)", "v(out)"},
                   {re("time"), re("v(in)"), re("v(out)")}},
        ExportCase{"NoSeparatorLine",
                   "rc_lowpass.cir",
                   "sim/amp.out",
                   "tmp",
                   "",
                   "exwrite sp_plot.plt v(out) ",
                   '.',
                   {"time", "v(out)"},
                   {re("time"), re("v(out)")}},
        // Complex vectors: real and imaginary part, each under the vector's name.
        ExportCase{"AcWithBlanksInTheLoadLine",
                   "bandpass_ac.cir",
                   "sim data/band pass.out",
                   "tmp",
                   "set dez_sep=komma",
                   "exwrite sp_plot.plt v(in) v(out) ",
                   ',',
                   {"frequency", "v(in)", "v(in)", "v(out)", "v(out)"},
                   {re("frequency"), re("v(in)"), im("v(in)"), re("v(out)"), im("v(out)")}},
        // The user's own text on the line reaches ngspice as typed; ngspice cannot name the
        // adapter's files in a folder with blanks, so another temporary folder must serve.
        ExportCase{"ManualCommandsAndBlankInTmpdir",
                   "rc_lowpass.cir",
                   "sim/amp.out",
                   "tmp with blank",
                   "set dez_sep=komma",
                   "exwrite sp_plot.plt v(out) v(in) - v(out) xlimit 0 1m",
                   ',',
                   {"time", "v(out)", "v(in) - v(out)"},
                   {re("time"), re("v(out)"),
                    [](const AsciiRaw& raw, size_t point) {
                        return raw.at(point, "v(in)").real() - raw.at(point, "v(out)").real();
                    }}}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Earlier { None, Stays, Removed };

struct FailureCase {
    const char* name;
    const char* exwriteLine;
    // An sp_plot.plt from before: a script that cannot run leaves it whole; once ngspice runs
    // it is gone, so that nobody waiting for this run's export takes it for one.
    Earlier earlier;
    std::string message;      // the adapter's one line, exactly
    std::string ngspiceSays;  // ngspice's own words before it; empty when ngspice did not run
};

// The lines of the adapter's own messages.
std::vector<std::string> adapterLines(const std::string& errorText) {
    std::vector<std::string> lines;
    for (const std::string& line : splitAt(errorText, '\n')) {
        if (line.rfind("spice3: ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3ExportFailureTest : public ::testing::TestWithParam<FailureCase> {};

const std::string kNoData =
    "spice3: exwrite sp_plot.plt: ngspice wrote no data (see its messages above)";

TEST_P(Spice3ExportFailureTest, ExplainsAndLeavesNoPartialFile) {
    const FailureCase& c = GetParam();
    ScriptRun run("rc_lowpass.cir", "sim/amp.out", "tmp");
    ASSERT_FALSE(HasFatalFailure());
    const std::string earlier = "time\tv(in)\n0,0e+00\t1,0e+00\n";
    std::vector<std::string> expectedEntries = {"ExcelPlot.inp"};
    if (c.earlier != Earlier::None) {
        writeFile(run.program() / "sp_plot.plt", earlier,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    if (c.earlier == Earlier::Stays) {
        expectedEntries.push_back("sp_plot.plt");
    }

    const auto outcome =
        run.run("ExcelPlot.inp", exportScript("set dez_sep=komma", run.raw(), c.exwriteLine));

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(adapterLines(outcome.errorText), std::vector<std::string>{c.message})
        << outcome.errorText;
    if (!c.ngspiceSays.empty()) {
        EXPECT_LT(outcome.errorText.find(c.ngspiceSays), outcome.errorText.find(c.message))
            << outcome.errorText;
    }
    EXPECT_EQ(folderEntries(run.program()), expectedEntries);
    if (c.earlier == Earlier::Stays) {
        EXPECT_EQ(readFile(run.program() / "sp_plot.plt"), earlier);
    }
    EXPECT_TRUE(fs::is_empty(run.tmp())) << "temporary files left in " << run.tmp();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3ExportFailureTest,
    ::testing::Values(
        FailureCase{"UnknownVector", "exwrite sp_plot.plt v(in) v(nix) ", Earlier::None, kNoData,
                    "no such vector nix"},
        FailureCase{"UnknownVectorRemovesTheEarlierExport", "exwrite sp_plot.plt v(nix) ",
                    Earlier::Removed, kNoData, "no such vector nix"},
        FailureCase{"NoVectors", "exwrite sp_plot.plt ", Earlier::None, kNoData,
                    "wrdata: too few args."},
        FailureCase{"MissingFolder", "exwrite gone/sp_plot.plt v(in)", Earlier::None,
                    "spice3: exwrite gone/sp_plot.plt: cannot write the file", ""},
        FailureCase{"NoFileNameKeepsTheEarlierExport", "exwrite ", Earlier::Stays,
                    "spice3: ExcelPlot.inp, line 6: exwrite needs a file name and the vectors "
                    "to write",
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether the earlier export is gone while ngspice runs cannot be seen from outside; a
// stand-in `ngspice` first on PATH looks for it, then hands over to the real ngspice.
TEST(Spice3ExportOrder, TheEarlierExportIsGoneBeforeNgspiceStarts) {
    ScriptRun run("rc_lowpass.cir", "sim/amp.out", "tmp");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path record = run.tmp().parent_path() / "ngspice-saw";
    const std::string path =
        run.standInNgspice("if [ -e sp_plot.plt ]; then echo present; else echo absent; fi >'" +
                           record.string() + "'\n" + ScriptRun::realNgspice());
    writeFile(run.program() / "sp_plot.plt", "time\tv(in)\n0,0e+00\t1,0e+00\n",
              fs::perms::owner_read | fs::perms::owner_write);

    const auto outcome =
        run.run("ExcelPlot.inp",
                exportScript("set dez_sep=komma", run.raw(), "exwrite sp_plot.plt v(out) "),
                {{"PATH", path}});

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errorText;
    EXPECT_EQ(readFile(record), "absent\n");
    EXPECT_EQ(splitAt(readFile(run.program() / "sp_plot.plt"), '\n').at(0), "time\tv(out)");
}

struct KilledCase {
    const char* name;
    const char* then;  // what the stand-in does before it is ended by `signal`
    int signal;
};

void PrintTo(const KilledCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3ExportKilledTest : public ::testing::TestWithParam<KilledCase> {};

// ngspice ended by a signal may have written part of its data or all of it: either way
// nothing is exported, the earlier export is gone, and the adapter's files with it.
TEST_P(Spice3ExportKilledTest, ExportsNothingAndLeavesNothing) {
    const KilledCase& c = GetParam();
    ScriptRun run("rc_lowpass.cir", "sim/amp.out", "tmp");
    ASSERT_FALSE(HasFatalFailure());
    writeFile(run.program() / "sp_plot.plt", "time\tv(in)\n0,0e+00\t1,0e+00\n",
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string then = std::string(c.then) == "real"
                                 ? ScriptRun::realNgspice(" > /dev/null 2>&1")
                                 : std::string(c.then);
    const std::string path =
        run.standInNgspice(then + "kill -" + std::to_string(c.signal) + " $$\n");

    const auto outcome =
        run.run("ExcelPlot.inp",
                exportScript("set dez_sep=komma", run.raw(), "exwrite sp_plot.plt v(in) v(out) "),
                {{"PATH", path}});

    EXPECT_EQ(outcome.exitStatus, 128 + c.signal);
    EXPECT_EQ(outcome.errorText, "spice3: ngspice ended by signal " + std::to_string(c.signal) +
                                     ", nothing exported\n");
    EXPECT_EQ(folderEntries(run.program()), std::vector<std::string>{"ExcelPlot.inp"});
    const fs::path used = run.adapterFolder();
    EXPECT_EQ(used.parent_path(), run.tmp());
    EXPECT_FALSE(fs::exists(used)) << used << " is left";
    EXPECT_TRUE(fs::is_empty(run.tmp())) << "temporary files left in " << run.tmp();
}

INSTANTIATE_TEST_SUITE_P(Cases, Spice3ExportKilledTest,
                         ::testing::Values(KilledCase{"KilledBeforeWriting", "", SIGKILL},
                                           KilledCase{"KilledAfterWritingItsData", "real", SIGKILL},
                                           KilledCase{"TerminatedAfterWritingItsData", "real",
                                                      SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// The plot script opens ngspice in a terminal window and stays there. No X server runs here,
// so `x-terminal-emulator` is a stand-in that records how it was started and then runs the
// command it was given in batch mode, without a window, keeping ngspice's output.
TEST(Spice3PlotScript, OpensTheScriptAsWrittenInATerminal) {
    ScriptRun run("rc_lowpass.cir", "sim data/amp out.out", "tmp");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path bin = run.tmp().parent_path() / "bin";
    const fs::path record = run.tmp().parent_path() / "terminal-record";
    const fs::path ngspiceOut = run.tmp().parent_path() / "ngspice-out";
    const fs::path ngspiceErr = run.tmp().parent_path() / "ngspice-err";
    const std::string ngspice = installedNgspice();
    ASSERT_FALSE(ngspice.empty()) << "ngspice is not installed";
    fs::create_directories(bin);
    fs::create_symlink(ngspice, bin / "ngspice");
    writeFile(bin / "x-terminal-emulator",
              "#!/bin/sh\nprintf '%s\\0' x-terminal-emulator \"$@\" > '" + record.string() +
                  "'\nshift\nprogram=\"$1\"\nshift\n\"$program\" -b \"$@\" > '" +
                  ngspiceOut.string() + "' 2> '" + ngspiceErr.string() + "'\n",
              fs::perms::owner_all);
    const std::string script =
        crlf({"Plot Output", "", ".control ", "", "load \"" + run.raw().string() + "\"",
              "plot v(in) v(out) ", "", "", ".endc"});

    const auto outcome =
        run.run("Wendrak_In.inp", script, {{"PATH", bin.string()}, {"DISPLAY", ":1"}});

    EXPECT_EQ(splitAt(readFile(record), '\0'),
              (std::vector<std::string>{"x-terminal-emulator", "-e", (bin / "ngspice").string(),
                                        "Wendrak_In.inp"}))
        << outcome.errorText;
    EXPECT_EQ(readFile(run.program() / "Wendrak_In.inp"), script);
    const std::string out = readFile(ngspiceOut);
    const std::string err = readFile(ngspiceErr);
    EXPECT_NE(out.find("Loading raw data file (\"" + run.raw().string() + "\") ...\ndone."),
              std::string::npos)
        << out;
    EXPECT_EQ(err.find("no such vector"), std::string::npos) << err;
    // In batch mode ngspice draws nowhere: having found the vectors, plot says so.
    EXPECT_NE(err.find("Can't open viewport"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(run.tmp()));
}

}  // namespace
