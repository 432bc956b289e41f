// Control scripts as the plotter writes them, run through the built adapter with the real
// ngspice on rawfiles made from the example decks.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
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
    // `deck` names an example deck, or is the deck's text when it holds a line end.
    ScriptRun(const std::string& deck, const std::string& rawName, const std::string& tmpName)
        : program_(temp_.path() / "program folder"),
          capture_(temp_.path() / "capture"),
          tmp_(temp_.path() / tmpName),
          raw_(temp_.path() / rawName) {
        fs::create_directories(program_);
        fs::create_directories(capture_);
        fs::create_directories(tmp_);
        fs::create_directories(raw_.parent_path());
        if (deck.find('\n') != std::string::npos) {
            writeFile(raw_.parent_path() / kDeckName, deck,
                      fs::perms::owner_read | fs::perms::owner_write);
            makeRawfile(kDeckName, raw_.filename().string(), {});
            makeRawfile(kDeckName, "reference.raw", {{"SPICE_ASCIIRAWFILE", "1"}});
            return;
        }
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
    // PATH, under which `ngspice` in `then` is the stand-in and realNgspice() the real one.
    std::string standInNgspice(const std::string& then) const {
        const fs::path bin = temp_.path() / "bin";
        writeFile(bin / "ngspice",
                  "#!/bin/sh\nprintf '%s' \"$1\" > '" + scriptRecord().string() + "'\n" + then,
                  fs::perms::owner_all);
        return bin.string() + ":" + originalPath();
    }
    // Shell text that runs the real ngspice on what the stand-in was given.
    static std::string realNgspice(const std::string& redirections = "") {
        return "PATH='" + originalPath() + "' ngspice \"$@\"" + redirections + "\n";
    }
    bool ngspiceStarted() const { return fs::exists(scriptRecord()); }
    // The adapter's temporary folder, as the stand-in saw it.
    fs::path adapterFolder() const { return fs::path(readFile(scriptRecord())).parent_path(); }

    std::string output() const { return readFile(capture_ / "stdout.txt"); }
    const fs::path& program() const { return program_; }
    const fs::path& tmp() const { return tmp_; }
    const fs::path& raw() const { return raw_; }
    const fs::path& root() const { return temp_.path(); }
    AsciiRaw reference() const { return readAsciiRaw(raw_.parent_path() / "reference.raw"); }

  private:
    static constexpr const char* kDeckName = "deck.cir";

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

// Nothing of this run may be left where the adapter put its temporary files: its own folder,
// which the stand-in ngspice saw, under TMPDIR, or under /tmp when ngspice could not name
// paths in TMPDIR (a blank in it).
void expectNothingLeft(const ScriptRun& run) {
    EXPECT_TRUE(fs::is_empty(run.tmp())) << "temporary files left in " << run.tmp();
    if (!run.ngspiceStarted()) {
        return;
    }
    const bool tmpdirUsable = run.tmp().string().find(' ') == std::string::npos;
    const fs::path used = run.adapterFolder();
    EXPECT_EQ(used.parent_path(), tmpdirUsable ? run.tmp() : fs::path("/tmp"));
    EXPECT_FALSE(fs::exists(used)) << used << " is left";
}

// The most common deck: several analyses, whose plots ngspice writes as AC, operating point,
// transient, in this order.
const std::string kMultiDeck =
    "rc with three analyses\n"
    "v1 in 0 dc 1 ac 1 sin(0 1 1k)\n"
    "r1 in out 1k\n"
    "c1 out 0 100n\n"
    ".op\n"
    ".ac dec 40 10 100k\n"
    ".tran 10u 3m\n"
    ".end\n";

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
    // Written by the adapter itself without ngspice, every digit kept; else by ngspice's
    // wrdata (9 digits).
    bool direct = true;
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
    EXPECT_EQ(run.ngspiceStarted(), !c.direct);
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
    // The reference holds 16 significant digits: nothing of them may be lost.
    const double tolerance = c.direct ? 6e-16 : 1e-8;
    for (size_t point = 0; point < points; ++point) {
        const std::string& row = lines[point + 1];
        ASSERT_EQ(row.find(other), std::string::npos) << "row " << point << ": " << row;
        std::vector<std::string> fields = splitAt(row, '\t');
        ASSERT_EQ(fields.size(), c.columns.size()) << "row " << point << ": " << row;
        for (size_t column = 0; column < fields.size(); ++column) {
            std::string& field = fields[column];
            if (!c.direct) {
                // wrdata's "% .8e": one decimal separator per number, 9 significant digits.
                ASSERT_EQ(field.find(c.separator), field.find_first_of("0123456789") + 1) << row;
            }
            ASSERT_LE(std::count(field.begin(), field.end(), c.separator), 1) << row;
            std::replace(field.begin(), field.end(), ',', '.');
            double value = 0;
            const auto [end, error] =
                std::from_chars(field.data(), field.data() + field.size(), value);
            ASSERT_TRUE(error == std::errc() && end == field.data() + field.size()) << field;
            const double expected = c.columns[column](reference, point);
            EXPECT_NEAR(value, expected, tolerance * std::abs(expected) + 1e-300)
                << "row " << point << ", column " << c.header[column];
        }
    }
    expectNothingLeft(run);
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
                    }},
                   false},
        // The first plot of several is the one the plotter lists: here the AC analysis.
        ExportCase{"FirstOfSeveralPlots",
                   kMultiDeck.c_str(),
                   "sim/multi.raw",
                   "tmp",
                   "set dez_sep=komma",
                   "exwrite sp_plot.plt v(out) ",
                   ',',
                   {"frequency", "v(out)", "v(out)"},
                   {re("frequency"), re("v(out)"), im("v(out)")}},
        // A folder whose name ngspice would take for a variable: the adapter reads the file.
        ExportCase{"DollarInThePath",
                   "rc_lowpass.cir",
                   "run$2/amp.out",
                   "tmp",
                   "set dez_sep=punkt",
                   "exwrite sp_plot.plt V(OUT) ",
                   '.',
                   {"time", "v(out)"},
                   {re("time"), re("v(out)")}}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Earlier { None, Stays, Removed };

struct FailureCase {
    const char* name;
    const char* exwriteLine;
    // An sp_plot.plt from before: a script that cannot run leaves it whole; once ngspice runs
    // it is gone, so that nobody waiting for this run's export takes it for one.
    Earlier earlier;
    std::string message;      // the adapter's one line, exactly
    std::string ngspiceSays;  // ngspice's own words before it; empty when ngspice must not run
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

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

class Spice3ExportFailureTest : public ::testing::TestWithParam<FailureCase> {};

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
        run.run("ExcelPlot.inp", exportScript("set dez_sep=komma", run.raw(), c.exwriteLine),
                {{"PATH", run.standInNgspice(ScriptRun::realNgspice())}});

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(adapterLines(outcome.errorText), std::vector<std::string>{c.message})
        << outcome.errorText;
    EXPECT_EQ(run.ngspiceStarted(), !c.ngspiceSays.empty());
    if (!c.ngspiceSays.empty()) {
        EXPECT_LT(outcome.errorText.find(c.ngspiceSays), outcome.errorText.find(c.message))
            << outcome.errorText;
    }
    EXPECT_EQ(folderEntries(run.program()), expectedEntries);
    if (c.earlier == Earlier::Stays) {
        EXPECT_EQ(readFile(run.program() / "sp_plot.plt"), earlier);
    }
    expectNothingLeft(run);
}

const std::string kNoData =
    "spice3: exwrite sp_plot.plt: ngspice wrote no data (see its messages above)";

INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3ExportFailureTest,
    ::testing::Values(
        FailureCase{"UnknownVector", "exwrite sp_plot.plt v(in) v(nix) ", Earlier::None, kNoData,
                    "no such vector nix"},
        FailureCase{"UnknownVectorRemovesTheEarlierExport", "exwrite sp_plot.plt v(nix) ",
                    Earlier::Removed, kNoData, "no such vector nix"},
        FailureCase{"NoVectors", "exwrite sp_plot.plt ", Earlier::None, kNoData,
                    "wrdata: too few args."},
        FailureCase{
            "MissingFolder", "exwrite gone/sp_plot.plt v(in)", Earlier::None,
            "spice3: exwrite gone/sp_plot.plt: cannot write the file: No such file or directory",
            ""},
        FailureCase{"NoFileNameKeepsTheEarlierExport", "exwrite ", Earlier::Stays,
                    "spice3: ExcelPlot.inp, line 6: exwrite needs a file name and the vectors "
                    "to write",
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

enum class InTheWay { Folder, WriteProtectedFile };

struct TargetCase {
    const char* name;
    const char* exwriteLine;
    bool throughNgspice;
    InTheWay inTheWay;
    std::string message;  // the adapter's one line; empty: the export is written
    const char* header;   // the export's first line when it is written
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3ExportTargetTest : public ::testing::TestWithParam<TargetCase> {};

// What stands in the export's place: a folder is never replaced, and the adapter gives the
// system's reason in the same words with or without ngspice; a write-protected file in a
// folder the user may write to is replaced like any other. The adapter removes an earlier
// export before ngspice starts, so the write-protected file is put there by the stand-in
// ngspice while it runs, as another program could.
TEST_P(Spice3ExportTargetTest, AFolderIsKeptAndAWriteProtectedFileReplaced) {
    const TargetCase& c = GetParam();
    ScriptRun run("rc_lowpass.cir", "sim/amp.out", "tmp");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path target = run.program() / "sp_plot.plt";
    std::string then = ScriptRun::realNgspice();
    if (c.inTheWay == InTheWay::Folder) {
        fs::create_directories(target / "kept");
    } else {
        then += "printf 'earlier' > sp_plot.plt\nchmod 0444 sp_plot.plt\n";
    }

    const auto outcome =
        run.run("ExcelPlot.inp", exportScript("set dez_sep=komma", run.raw(), c.exwriteLine),
                {{"PATH", run.standInNgspice(then)}});

    EXPECT_EQ(run.ngspiceStarted(), c.throughNgspice);
    EXPECT_EQ(folderEntries(run.program()),
              (std::vector<std::string>{"ExcelPlot.inp", "sp_plot.plt"}));
    if (c.message.empty()) {
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.errorText;
        EXPECT_EQ(adapterLines(outcome.errorText), std::vector<std::string>{});
        EXPECT_EQ(splitAt(readFile(target), '\n').at(0), c.header);
    } else {
        EXPECT_EQ(outcome.exitStatus, 1);
        EXPECT_EQ(adapterLines(outcome.errorText), std::vector<std::string>{c.message})
            << outcome.errorText;
        EXPECT_TRUE(fs::is_directory(target / "kept"));
    }
    expectNothingLeft(run);
}

const std::string kFolderInTheWay =
    "spice3: exwrite sp_plot.plt: cannot write the file: Is a directory";

INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3ExportTargetTest,
    ::testing::Values(TargetCase{"FolderWithoutNgspice", "exwrite sp_plot.plt v(in) ", false,
                                 InTheWay::Folder, kFolderInTheWay, ""},
                      TargetCase{"FolderThroughNgspice", "exwrite sp_plot.plt v(in) v(in)-v(out) ",
                                 true, InTheWay::Folder, kFolderInTheWay, ""},
                      TargetCase{"WriteProtectedFileThroughNgspice",
                                 "exwrite sp_plot.plt v(in) v(in)-v(out) ", true,
                                 InTheWay::WriteProtectedFile, "", "time\tv(in)\tv(in)-v(out)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase {
    const char* name;
    const char* rawfile;  // relative to the test's folder; not a rawfile at all
    std::vector<const char*> messages;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3UnreadableTest : public ::testing::TestWithParam<UnreadableCase> {};

// What the reader refuses goes to ngspice as written, unless ngspice would misread the path.
TEST_P(Spice3UnreadableTest, SaysWhyAndExportsNothing) {
    const UnreadableCase& c = GetParam();
    TempFolder temp;
    const fs::path raw = temp.path() / c.rawfile;
    writeFile(raw, "this is no rawfile\n", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(temp.path() / "program");
    writeFile(temp.path() / "program" / "ExcelPlot.inp",
              exportScript("set dez_sep=komma", raw, "exwrite sp_plot.plt v(out) "),
              fs::perms::owner_read | fs::perms::owner_write);

    const fs::path tmp = temp.path() / "tmp";
    fs::create_directories(tmp);

    const auto outcome = runProgram(kAdapter, {"ExcelPlot.inp"}, temp.path() / "program",
                                    temp.path(), {{"TMPDIR", tmp.string()}});

    EXPECT_EQ(outcome.exitStatus, 1);
    for (const char* message : c.messages) {
        EXPECT_NE(outcome.errorText.find(message), std::string::npos) << outcome.errorText;
    }
    EXPECT_FALSE(fs::exists(temp.path() / "program" / "sp_plot.plt"));
    EXPECT_TRUE(fs::is_empty(tmp)) << "temporary files left in " << tmp;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3UnreadableTest,
    ::testing::Values(UnreadableCase{"PlainPathGoesToNgspice",
                                     "run/bad.raw",
                                     {"no rawfile header", "ngspice gets the script as written",
                                      "ngspice wrote no data"}},
                      UnreadableCase{"DollarInThePathRefused",
                                     "run$2/bad.raw",
                                     {"no rawfile header", "line 5: ngspice cannot load"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Names listed under "Variables:" in a rawfile header.
std::vector<std::string> rawNames(const fs::path& raw) {
    std::vector<std::string> names;
    const std::string header = rawHeader(raw);
    std::istringstream lines(header.substr(header.find("Variables:\n") + 11));
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> fields = splitAt(line, '\t');
        if (fields.size() > 2) {
            names.push_back(fields[2]);
        }
    }
    return names;
}

struct OrderCase {
    const char* name;
    const char* exwriteLine;
    const char* header;
    // The vectors of the rawfile ngspice loads; none when ngspice must not start at all.
    std::vector<std::string> ngspiceLoads;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3ExportOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Whether the earlier export is gone while ngspice runs cannot be seen from outside; a
// stand-in `ngspice` first on PATH looks for it and keeps a copy of the rawfile the script
// loads, then hands over to the real ngspice.
TEST_P(Spice3ExportOrderTest, NgspiceOnlyForExpressionsAndOnlyWithTheirVectors) {
    const OrderCase& c = GetParam();
    ScriptRun run("rc_lowpass.cir", "sim/amp.out", "tmp");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path record = run.root() / "ngspice-saw";
    const fs::path loaded = run.root() / "ngspice-loaded.raw";
    const std::string path =
        run.standInNgspice("if [ -e sp_plot.plt ]; then echo present; else echo absent; fi >'" +
                           record.string() + "'\ncp \"$(sed -n 's/^load //p' \"$1\")\" '" +
                           loaded.string() + "'\n" + ScriptRun::realNgspice());
    writeFile(run.program() / "sp_plot.plt", "time\tv(in)\n0,0e+00\t1,0e+00\n",
              fs::perms::owner_read | fs::perms::owner_write);

    const auto outcome =
        run.run("ExcelPlot.inp", exportScript("set dez_sep=komma", run.raw(), c.exwriteLine),
                {{"PATH", path}});

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errorText;
    EXPECT_EQ(splitAt(readFile(run.program() / "sp_plot.plt"), '\n').at(0), c.header);
    if (c.ngspiceLoads.empty()) {
        EXPECT_FALSE(run.ngspiceStarted());
        return;
    }
    EXPECT_EQ(readFile(record), "absent\n");
    EXPECT_EQ(rawNames(loaded), c.ngspiceLoads);
}

INSTANTIATE_TEST_SUITE_P(Cases, Spice3ExportOrderTest,
                         ::testing::Values(OrderCase{"PlainNamesWithoutNgspice",
                                                     "exwrite sp_plot.plt v(out) ",
                                                     "time\tv(out)",
                                                     {}},
                                           OrderCase{"ExpressionThroughNgspice",
                                                     "exwrite sp_plot.plt v(out) v(in)-v(out) ",
                                                     "time\tv(out)\tv(in)-v(out)",
                                                     {"time", "v(in)", "v(out)"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KilledCase {
    const char* name;
    const char* tmpName;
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
    ScriptRun run("rc_lowpass.cir", "sim/amp.out", c.tmpName);
    ASSERT_FALSE(HasFatalFailure());
    writeFile(run.program() / "sp_plot.plt", "time\tv(in)\n0,0e+00\t1,0e+00\n",
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string then = std::string(c.then) == "real"
                                 ? ScriptRun::realNgspice(" > /dev/null 2>&1")
                                 : std::string(c.then);
    const std::string path =
        run.standInNgspice(then + "kill -" + std::to_string(c.signal) + " $$\n");

    // An expression: only ngspice can write it.
    const auto outcome = run.run(
        "ExcelPlot.inp",
        exportScript("set dez_sep=komma", run.raw(), "exwrite sp_plot.plt v(in) v(in)-v(out) "),
        {{"PATH", path}});

    EXPECT_EQ(outcome.exitStatus, 128 + c.signal);
    EXPECT_EQ(outcome.errorText, "spice3: ngspice ended by signal " + std::to_string(c.signal) +
                                     ", nothing exported\n");
    EXPECT_EQ(folderEntries(run.program()), std::vector<std::string>{"ExcelPlot.inp"});
    ASSERT_TRUE(run.ngspiceStarted());
    expectNothingLeft(run);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spice3ExportKilledTest,
    ::testing::Values(KilledCase{"KilledBeforeWriting", "tmp", "", SIGKILL},
                      KilledCase{"KilledAfterWritingItsData", "tmp", "real", SIGKILL},
                      KilledCase{"TerminatedAfterWritingItsData", "tmp", "real", SIGTERM},
                      KilledCase{"KilledWithBlankInTmpdir", "tmp with blank", "real", SIGKILL}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlotCase {
    const char* name;
    const char* choiceLine;  // after the load line
    const char* plotLine;
    const char* plotName;             // of the plot ngspice shows
    std::vector<std::string> absent;  // plot names that must not show
};

void PrintTo(const PlotCase& c, std::ostream* os) {
    *os << c.name;
}

class Spice3PlotScriptTest : public ::testing::TestWithParam<PlotCase> {};

// The plot script opens ngspice in a terminal window and stays there. No X server runs here,
// so `x-terminal-emulator` is a stand-in that records how it was started and then runs the
// command it was given without a window, its input at end of file, keeping the output: ngspice
// then runs the script, fails to draw, and ends.
TEST_P(Spice3PlotScriptTest, NgspiceShowsThePlotTheScriptMeans) {
    const PlotCase& c = GetParam();
    ScriptRun run(kMultiDeck, "sim data/run$2/multi.raw", "tmp");
    ASSERT_FALSE(HasFatalFailure());
    const fs::path bin = run.root() / "bin";
    const fs::path record = run.root() / "terminal-record";
    const fs::path ngspiceOut = run.root() / "ngspice-out";
    const fs::path ngspiceErr = run.root() / "ngspice-err";
    const std::string ngspice = installedNgspice();
    ASSERT_FALSE(ngspice.empty()) << "ngspice is not installed";
    fs::create_directories(bin);
    fs::create_symlink(ngspice, bin / "ngspice");
    writeFile(bin / "x-terminal-emulator",
              "#!/bin/sh\nprintf '%s\\0' x-terminal-emulator \"$@\" > '" + record.string() +
                  "'\nshift\n\"$@\" < /dev/null > '" + ngspiceOut.string() + "' 2> '" +
                  ngspiceErr.string() + "'\n",
              fs::perms::owner_all);
    const std::string script =
        crlf({"Plot Output", "", ".control ", "", "load \"" + run.raw().string() + "\"",
              c.choiceLine, c.plotLine, "", ".endc"});

    const auto outcome =
        run.run("Wendrak_In.inp", script, {{"PATH", bin.string()}, {"DISPLAY", ":1"}});

    // The stand-in ends with ngspice's status, which is 1 at the end of its input.
    EXPECT_EQ(outcome.errorText, "");
    const std::vector<std::string> terminal = splitAt(readFile(record), '\0');
    ASSERT_EQ(terminal.size(), 7U) << readFile(record);
    EXPECT_EQ(terminal[0], "x-terminal-emulator");
    EXPECT_EQ(terminal[1], "-e");
    EXPECT_EQ(fs::canonical(terminal[2]), fs::canonical(kAdapter));
    EXPECT_EQ(terminal[3], "--terminal-session");
    EXPECT_EQ(fs::path(terminal[4]).parent_path(), run.tmp());
    EXPECT_EQ(terminal[5], (bin / "ngspice").string());
    EXPECT_EQ(terminal[6], terminal[4] + "/Wendrak_In.inp");
    EXPECT_EQ(readFile(run.program() / "Wendrak_In.inp"), script);
    const std::string out = readFile(ngspiceOut);
    const std::string err = readFile(ngspiceErr);
    const size_t active = out.find("Here are the vectors currently active:");
    ASSERT_NE(active, std::string::npos) << out;
    EXPECT_NE(out.find(std::string(" (") + c.plotName + ")\n", active), std::string::npos) << out;
    for (const std::string& other : c.absent) {
        EXPECT_EQ(out.find(other), std::string::npos) << out;
    }
    EXPECT_EQ(err.find("no such vector"), std::string::npos) << err;
    // Having found the vectors, plot says it cannot draw here.
    EXPECT_NE(err.find("Can't open viewport"), std::string::npos) << err;
    // The session took its folder with it.
    EXPECT_TRUE(fs::is_empty(run.tmp())) << "left in " << run.tmp();
}

INSTANTIATE_TEST_SUITE_P(Cases, Spice3PlotScriptTest,
                         ::testing::Values(PlotCase{"FirstPlotWithoutChoice",
                                                    "",
                                                    "plot frequency v(out) ",
                                                    "AC Analysis",
                                                    {"Transient Analysis", "Operating Point"}},
                                           PlotCase{"ChosenPlot",
                                                    "* rawfile plot 3",
                                                    "plot v(in) v(out) ",
                                                    "Transient Analysis",
                                                    {"AC Analysis", "Operating Point"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
