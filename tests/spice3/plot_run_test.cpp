// What ngspice in the terminal window gets for a plot script: the plot the script means, whole
// or only the named vectors, in a session folder that only the session removes.
#include "plot_run.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "private_temp_dir.h"
#include "process_helpers.h"
#include "rawfile/rawfile_reader.h"
#include "support/fixture_bytes.h"

namespace {

namespace fs = std::filesystem;
using korvane::rawfile::Rawfile;
using korvane::spice3::preparePlotScript;
using korvane::spice3::PrivateTempDir;
using korvane::spice3::removeSession;
using korvane::testing::doubles;
using korvane::testing::writeBytes;
using spice3_test::readFile;
using spice3_test::TempFolder;

// Builds the text part of a binary rawfile with four fixed variables and ends right after
// "Binary:", so the caller appends the raw doubles directly, four per point. The count is given as
// text and never compared with the data, which lets a case declare more points than it stores. The
// name V(Out) has capitals while the scripts plot v(out), so the match has to ignore case.
std::string header(const char* plotName, const char* points) {
    return std::string("Title: t\nDate: d\nPlotname: ") + plotName +
           "\nFlags: real\nNo. Variables: 4\nNo. Points: " + points +
           "\nVariables:\n\t0\ttime\ttime\n\t1\tv(in)\tvoltage\n\t2\tV(Out)\tvoltage\n"
           "\t3\ti(v1)\tcurrent\nBinary:\n";
}

// One rawfile and script choice together with what must arrive in the session folder.
struct PrepareCase {
    const char* name;
    std::string rawfile;
    // Stands on its own line between load and plot. Empty leaves a blank line there, and the first
    // plot is then the expected one.
    const char* choiceLine;
    // Passed on as the size limit: 0 puts the small rawfiles here above it, 1 << 20 leaves them
    // well below.
    std::uint64_t limit;
    const char* plotName;
    std::vector<std::string> vectors;  // in the rawfile ngspice gets
    // Point by point, within a point in the order of the vectors above.
    std::vector<double> values;
    std::vector<std::string> notice;  // parts of the notice; none: no notice
};

void PrintTo(const PrepareCase& c, std::ostream* os) {
    *os << c.name;
}

class PreparePlotTest : public ::testing::TestWithParam<PrepareCase> {};

// Checks the session folder by reading it back: the copy of the script must load plot.raw,
// plot.raw must hold exactly one plot with the expected vectors and values, and notice.txt must
// have text only where something was left out.
TEST_P(PreparePlotTest, HandsNgspiceThePlotAndSaysWhatIsLeftOut) {
    const PrepareCase& c = GetParam();
    TempFolder temp;
    // The dollar is there because ngspice would misread such a path. It does no harm here, as the
    // copied script loads plot.raw from the session folder instead.
    const fs::path raw = temp.path() / "sim$1.raw";
    writeBytes(raw, c.rawfile);
    // The script has carriage returns, trailing blanks and a quoted path. The searches below
    // expect plain line ends and an unquoted path in the copy, but the blank after v(out) kept.
    const std::string script = "Plot Output\r\n\r\n.control \r\n\r\nload \"" + raw.string() +
                               "\"\r\n" + c.choiceLine + "\r\nplot v(out) \r\n.endc\r\n";
    ::setenv("TMPDIR", temp.path().c_str(), 1);

    // TMPDIR is set just around this call, which creates the session folder below it. Of the
    // script's name only the last part is used: "dir/Wendrak_In.inp" becomes Wendrak_In.inp in
    // that folder.
    const auto prepared =
        preparePlotScript("dir/Wendrak_In.inp", korvane::spice3::ControlScript(script), c.limit);

    ::unsetenv("TMPDIR");
    ASSERT_EQ(prepared.error, "");
    ASSERT_TRUE(prepared.session);
    const fs::path folder = prepared.session->folder;
    EXPECT_EQ(folder.parent_path(), temp.path());
    EXPECT_EQ(prepared.session->script, (folder / "Wendrak_In.inp").string());
    const std::string copy = readFile(prepared.session->script);
    EXPECT_NE(copy.find("\nload " + (folder / "plot.raw").string() + "\n"), std::string::npos)
        << copy;
    EXPECT_NE(copy.find("\nplot v(out) \n"), std::string::npos) << copy;
    Rawfile given((folder / "plot.raw").string());
    const auto plots = given.plots();
    ASSERT_EQ(plots.size(), 1U);
    EXPECT_EQ(plots[0].plotName, c.plotName);
    std::vector<std::string> names;
    std::vector<std::size_t> all;
    for (const auto& variable : plots[0].variables) {
        // The index is taken before the name is added, so it counts from 0. The other order would
        // start at 1 and ask for a column past the last.
        all.push_back(names.size());
        names.push_back(variable.name);
    }
    EXPECT_EQ(names, c.vectors);
    std::vector<double> values;
    // The data may come in several blocks, each with points * columns doubles, so they are
    // appended. Two points of four vectors give 8 values.
    given.read(plots[0], all, [&](const double* block, std::size_t points) {
        values.insert(values.end(), block, block + points * all.size());
    });
    EXPECT_EQ(values, c.values);
    const std::string notice = readFile(folder / "notice.txt");
    EXPECT_EQ(notice.empty(), c.notice.empty()) << notice;
    for (const std::string& part : c.notice) {
        EXPECT_NE(notice.find(part), std::string::npos) << notice;
    }
    // The prepared session leaves its folder in place for the terminal, so the test has to remove
    // it itself.
    EXPECT_TRUE(removeSession(folder));
    EXPECT_FALSE(fs::exists(folder));
}

// Two plots back to back in one file: the first with two points, (0, 1, 2, 3) and (1, 4, 5, 6),
// the second with one.
const std::string kTwoPlots = header("AC-less first", "2") + doubles({0, 1, 2, 3, 1, 4, 5, 6}) +
                              header("Second", "1") + doubles({9, 8, 7, 6});

// With limit 0 just columns 0 and 2 remain: time 0 and 1, V(Out) 2 and 5, interleaved as 0, 2, 1,
// 5, hence "2 of 4" in the notice. The cut-short case declares 3 points but stores 9 doubles; 9 /
// 4 gives 2 whole points, and the ninth value, the start of a third point, is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreparePlotTest,
    ::testing::Values(PrepareCase{"SmallPlotWhole",
                                  kTwoPlots,
                                  "",
                                  1 << 20,
                                  "AC-less first",
                                  {"time", "v(in)", "V(Out)", "i(v1)"},
                                  {0, 1, 2, 3, 1, 4, 5, 6},
                                  {}},
                      // Above the limit: the scale and what the plot line names, in any case.
                      PrepareCase{"LargePlotOnlyNamedVectors",
                                  kTwoPlots,
                                  "",
                                  0,
                                  "AC-less first",
                                  {"time", "V(Out)"},
                                  {0, 2, 1, 5},
                                  {"2 of 4", "Every vector: load \"", "sim$1.raw\" (", "setplot"}},
                      PrepareCase{"ChosenPlot",
                                  kTwoPlots,
                                  "* rawfile plot 2",
                                  1 << 20,
                                  "Second",
                                  {"time", "v(in)", "V(Out)", "i(v1)"},
                                  {9, 8, 7, 6},
                                  {}},
                      PrepareCase{"CutShort",
                                  header("Killed", "3") + doubles({0, 1, 2, 3, 1, 4, 5, 6, 2}),
                                  "",
                                  1 << 20,
                                  "Killed",
                                  {"time", "v(in)", "V(Out)", "i(v1)"},
                                  {0, 1, 2, 3, 1, 4, 5, 6},
                                  {"plot 1 holds 2 of 3 points"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A rawfile and the outcome expected when the script asks for its plot 2.
struct ScriptCase {
    const char* name;
    std::string rawfileName;  // in the test's folder
    std::string rawfile;
    bool session;
    // Looked for as a part of the message, so the path around it need not be spelled out.
    const char* error;
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class PreparePlotScriptTest : public ::testing::TestWithParam<ScriptCase> {};

// What the reader cannot serve goes to ngspice as written, unless ngspice would misread the
// path; a plot that is not there is an error of the script.
TEST_P(PreparePlotScriptTest, ServesOrHandsOnOrRefuses) {
    const ScriptCase& c = GetParam();
    TempFolder temp;
    writeBytes(temp.path() / c.rawfileName, c.rawfile);
    // Plot 2 is asked for in each case, so the two-plot file can serve it and a file with one plot
    // cannot.
    const std::string script = "t\n.control\nload \"" + (temp.path() / c.rawfileName).string() +
                               "\"\n* rawfile plot 2\nplot v(out)\n.endc\n";
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    const auto prepared = preparePlotScript("s.inp", korvane::spice3::ControlScript(script));
    ::unsetenv("TMPDIR");
    EXPECT_EQ(prepared.session.has_value(), c.session);
    EXPECT_NE(prepared.error.find(c.error), std::string::npos) << prepared.error;
    // The session folder lies in the same temporary folder as the rawfile and must go before the
    // entries are counted.
    if (prepared.session) {
        EXPECT_TRUE(removeSession(prepared.session->folder));
    }
    // Nothing left behind but the rawfile.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

// The two unreadable cases differ in the file name alone: the dollar turns handing the script on
// into a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreparePlotScriptTest,
    ::testing::Values(ScriptCase{"Served", "a.raw", kTwoPlots, true, ""},
                      ScriptCase{"UnreadableGoesAsWritten", "a.raw", "no rawfile\n", false, ""},
                      ScriptCase{"UnreadableWithDollarRefused", "a$b.raw", "no rawfile\n", false,
                                 "ngspice cannot load"},
                      // ngspice would show another plot than the one asked for.
                      ScriptCase{"MissingPlotRefused", "a.raw",
                                 header("Only", "1") + doubles({1, 2, 3, 4}), false,
                                 "there is no plot 2, only 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A temporary folder on a full disk (a small file system of the test's own, which only root
// may mount): the copy of the script, far larger than the disk, cannot be written, and the
// message says where and why. Nothing is left there.
TEST(PreparePlotScript, ACopyThatCannotBeWrittenSaysWhy) {
    TempFolder temp;
    // The rawfile lies outside the small disk, so reading it succeeds and only writing the copy
    // can fail.
    writeBytes(temp.path() / "a.raw", kTwoPlots);
    const fs::path small = temp.path() / "small";
    fs::create_directories(small);
    if (::mount("korvane-test", small.c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    // Declared after the temporary folder and so destroyed before it, on an early return too: the
    // disk is detached before the folder tree below it is deleted.
    struct Unmount {
        std::string dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{small.string()};
    // The title line alone is 64 << 10 = 65536 bytes, four times the 16k of the disk.
    const std::string script = std::string(64 << 10, 't') + "\n.control\nload \"" +
                               (temp.path() / "a.raw").string() + "\"\nplot v(out)\n.endc\n";

    ::setenv("TMPDIR", small.c_str(), 1);
    const auto prepared = preparePlotScript("s.inp", korvane::spice3::ControlScript(script));
    ::unsetenv("TMPDIR");

    EXPECT_FALSE(prepared.session);
    // The path is checked only up to the slash, since the folder created below it gets a name of
    // its own.
    EXPECT_TRUE(prepared.error.starts_with("spice3: cannot write into " + small.string() + "/"))
        << prepared.error;
    EXPECT_TRUE(prepared.error.ends_with(": No space left on device")) << prepared.error;
    EXPECT_TRUE(fs::is_empty(small));
}

// The session's removal takes a path from the command line: only a folder that a session
// handed over goes, whatever else is named.
TEST(RemoveSession, OnlyAFolderHandedOver) {
    // Name and marker are both required: the first folder has a fitting name but no marker file,
    // the second the marker but another name, and the third path does not exist. The first two
    // must survive the refusal.
    TempFolder temp;
    const fs::path unmarked = temp.path() / "spice3-abcdef";
    const fs::path other = temp.path() / "my-folder";
    fs::create_directories(unmarked);
    fs::create_directories(other);
    writeBytes(other / ".spice3-session", "");
    EXPECT_FALSE(removeSession(unmarked.string()));
    EXPECT_FALSE(removeSession(other.string()));
    EXPECT_FALSE(removeSession((temp.path() / "spice3-missing").string()));
    EXPECT_TRUE(fs::exists(unmarked));
    EXPECT_TRUE(fs::exists(other));

    ::setenv("TMPDIR", temp.path().c_str(), 1);
    auto folder = PrivateTempDir::create();
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(folder);
    // Hands the folder over to the caller. The path it returns is one that removeSession accepts,
    // unlike the lookalikes above.
    const std::string path = folder->release();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(removeSession(path));
    EXPECT_FALSE(fs::exists(path));
}

// Closing the terminal window hangs up on its processes: ngspice ends, and the session must
// still remove its folder. A stand-in ngspice waits to be hung up on.
TEST(TerminalSession, RemovesItsFolderWhenTheWindowIsClosed) {
    TempFolder temp;
    const fs::path started = temp.path() / "started";
    const fs::path fakeNgspice = temp.path() / "ngspice";
    spice3_test::writeFile(fakeNgspice,
                           "#!/bin/sh\n: > '" + started.string() + "'\nexec sleep 30\n",
                           fs::perms::owner_all);
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    auto created = PrivateTempDir::create();
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(created);
    const std::string folder = created->release();
    // The session is expected to print this text to its standard output, which is compared at the
    // end.
    writeBytes(fs::path(folder) / "notice.txt", "a notice\n");

    std::vector<std::string> arguments = {spice3_test::kAdapter.string(), "--terminal-session",
                                          folder, fakeNgspice.string(), folder + "/s.inp"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (temp.path() / "out.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int i = 0; i < 500 && !fs::exists(started); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(started));
    EXPECT_TRUE(fs::exists(folder));

    ::kill(-pid, SIGHUP);  // the whole process group, as a closed terminal does
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    ASSERT_TRUE(WIFEXITED(status)) << "the session died of the hang-up itself";
    // The shell's convention for an end by a signal: 128 + 1 = 129 for SIGHUP. The session must
    // exit by itself with it, after its cleanup.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(readFile(out), "a notice\n");
}

}  // namespace
