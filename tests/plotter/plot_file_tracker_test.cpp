// The plot file's life without a window: real files on disk, the real settings file and the
// system's own opens. Only the walker's thread is left out: the walk runs here, through the
// same reader.
#include "plotter/plot_file_tracker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plotter/system_plot_file_opener.h"
#include "rawfile/rawfile_reader.h"
#include "shared/ini_file.h"
#include "support/fixture_bytes.h"
#include "support/other_simulator_rawfiles.h"
#include "support/rawfile_text.h"
#include "support/temp_folder.h"

namespace korvane::plotter {
namespace {

using korvane::testing::doubles;
using korvane::testing::rawfileText;
using korvane::testing::readFile;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;
using Names = std::vector<std::string>;

// A folder of settings of its own, with the simulator's path already stored.
struct Tracker {
    TempFolder folder;
    UserFolders folders;
    ScratchList scratch;
    UserSettings settings{scratch, folders};
    SystemPlotFileOpener opener;
    PlotFileState state;
    PlotFileTracker tracker{state, settings, opener};

    Tracker() {
        folders.settingsDir = folder.path().string() + "/";
        folders.scratchDir = folders.settingsDir;
        setSetting("SpicePfad", "Pfad", path("spice3"));
    }
    std::string path(const std::string& name) const { return folders.settingsDir + name; }
    std::string setting(const char* section, const char* key) const {
        return IniFile(path("korvane.ini")).readString(section, key);
    }
    void setSetting(const char* section, const char* key, const std::string& value) const {
        IniFile(path("korvane.ini")).writeString(section, key, value);
    }
    // Start-up on a file given on the command line.
    StartOutcome startOn(const std::string& file) {
        state.PlotFile = file;
        state.PlotFileShort = std::filesystem::path(file).filename().string();
        return tracker.start();
    }
    // A walk as PlotWalker runs it, here on this thread; true when the file is looked at for
    // growth afterwards.
    bool walk() {
        const std::string file = tracker.walkStarting();
        std::string problem;
        try {
            rawfile::Rawfile(file).walk([this](const rawfile::Plot& plot) {
                tracker.plotFound(plot);
                return true;
            });
        } catch (const std::exception& error) {
            problem = error.what();
        }
        return tracker.walkEnded(problem);
    }
};

std::string header(const std::string& count, const char* data) {
    return "Title: t\nDate: d\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\n"
           "No. Points: " +
           count + "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\n" + data + ":\n";
}

struct FileCase {
    const char* name;
    std::string bytes;
    // Held open for writing, as a simulator holds the rawfile it writes.
    bool heldOpen;
    StartStep step;
    std::string reason;
    Names names;
};

// What start-up makes of each file, and what it leaves behind: a listed file is remembered
// and plot 1 lists the names found; a refused one changes no setting.
TEST(PlotFileTrackerTest, StartUpOnFilesOnDisk) {
    const std::string running = header("0     ", "Binary");
    const FileCase cases[] = {
        {"empty file", "", false, StartStep::Empty, "", {}},
        {"one byte", "T", false, StartStep::Empty, "", {}},
        {"two bytes", "T\n", false, StartStep::BadHeader, "Unknown file format", {}},
        {"no points",
         "No. Variables: 1\nVariables:\n\t0\ttime\ttime\n",
         false,
         StartStep::BadHeader,
         "No data points",
         {}},
        {"count not a number",
         "No. Variables: many\nNo. Points: 3\nVariables:\n",
         false,
         StartStep::BadHeader,
         "",
         {}},
        // A run that has written its header and not one whole point yet: nothing to plot.
        {"header only, binary", running, false, StartStep::BadHeader, "No data points", {}},
        {"header only, ASCII",
         header("0     ", "Values"),
         false,
         StartStep::BadHeader,
         "No data points",
         {}},
        {"cut inside the first point",
         running + doubles({0.0}) + doubles({1.5}).substr(0, 5),
         false,
         StartStep::BadHeader,
         "No data points",
         {}},
        {"a rawfile", rawfileText(4, 4), false, StartStep::Listed, "", {"time", "v1", "v2", "v3"}},
        // Someone writes it, and it is no rawfile being written: it may be anything half done.
        {"a whole rawfile held open", rawfileText(3, 3), true, StartStep::CannotOpen, "", {}},
        {"header only, held open", running, true, StartStep::CannotOpen, "", {}},
        // A simulator writing it: read as far as it goes.
        {"points so far, held open",
         running + doubles({0.0, 1.0, 1e-3, 2.0}),
         true,
         StartStep::Listed,
         "",
         {"time", "v(a)"}},
        {"points so far, writer gone",
         running + doubles({0.0, 1.0}),
         false,
         StartStep::Listed,
         "",
         {"time", "v(a)"}},
        // Other simulators' files, which the header scan refuses and the reader lists.
        {"LTspice UTF-16 binary",
         korvane::testing::ltspiceTransientRawfile(),
         false,
         StartStep::Listed,
         "",
         {"time", "V(n001)", "I(L1)"}},
        {"Xyce plots joined without line ends",
         korvane::testing::xyceStepsRawfile(),
         false,
         StartStep::Listed,
         "",
         {"TIME", "V(1)"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tracker t;
        const std::string file = t.path("case.out");
        writeFile(file, c.bytes);
        std::unique_ptr<std::ofstream> writer;
        if (c.heldOpen) {
            writer = std::make_unique<std::ofstream>(file, std::ios::binary | std::ios::app);
        }
        const StartOutcome outcome = t.startOn(file);
        EXPECT_EQ(outcome.step, c.step);
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(outcome.listing.names, c.names);
        if (c.step == StartStep::Listed) {
            EXPECT_EQ(t.setting("LastPlotFile", "File"), file);
            EXPECT_EQ(t.state.Plots.listing(0).names, c.names);
        } else {
            EXPECT_EQ(t.setting("LastPlotFile", "File"), "");
        }
    }
}

TEST(PlotFileTrackerTest, DeclaredCountsBeyondTheListAreKept) {
    Tracker t;
    const std::string file = t.path("big.out");
    writeFile(file, rawfileText(1500, 1500));
    const StartOutcome outcome = t.startOn(file);
    ASSERT_EQ(outcome.step, StartStep::Listed);
    EXPECT_EQ(outcome.listing.declaredVariables, 1500);
    EXPECT_EQ(outcome.listing.names.size(), 1000u);
}

// A simulator's rawfile fed to start-up as it is written, byte by byte through the header and
// a point at a time after: nothing to plot until the first point is whole, then its names;
// held open for writing, the file is refused until then rather than read half made.
TEST(PlotFileTrackerTest, ARawfileBeingWrittenIsListedFromItsFirstWholePoint) {
    for (const bool heldOpen : {false, true}) {
        SCOPED_TRACE(heldOpen ? "held open" : "writer gone");
        TempFolder folder;
        const std::string start = header("0     ", "Binary");
        const std::string written = start + doubles({0.0, 1.0, 1e-3, 2.0, 2e-3, 3.0});
        const std::size_t firstPoint = start.size() + 16;
        std::size_t step = 1;
        for (std::size_t length = 0; length <= written.size(); length += step) {
            Tracker t;
            const std::string file = t.path("run.out");
            writeFile(file, written.substr(0, length));
            std::unique_ptr<std::ofstream> writer;
            if (heldOpen) {
                writer = std::make_unique<std::ofstream>(file, std::ios::binary | std::ios::app);
            }
            const StartOutcome outcome = t.startOn(file);
            const StartStep expected = length <= 1            ? StartStep::Empty
                                       : length >= firstPoint ? StartStep::Listed
                                       : heldOpen             ? StartStep::CannotOpen
                                                              : StartStep::BadHeader;
            EXPECT_EQ(outcome.step, expected) << "at " << length;
            if (expected == StartStep::Listed) {
                EXPECT_EQ(outcome.listing.names, (Names{"time", "v(a)"})) << "at " << length;
            }
            step = length >= start.size() ? 8 : 1;
        }
    }
}

// After the listing, the walk finds the plots; while the last count is not final the file is
// looked at for growth and walked again, and the walk again updates the plot it knows.
TEST(PlotFileTrackerTest, AGrowingFileIsWalkedAgainUntilItsCountIsFilledIn) {
    Tracker t;
    const std::string file = t.path("growing.out");
    const std::string start = header("0     ", "Binary");
    writeFile(file, start + doubles({0.0, 1.0, 1e-3, 2.0}) + doubles({2e-3}));
    std::ofstream writer(file, std::ios::binary | std::ios::app);
    ASSERT_EQ(t.startOn(file).step, StartStep::Listed);
    EXPECT_TRUE(t.walk());
    EXPECT_TRUE(t.state.Plots.complete());
    EXPECT_TRUE(t.state.Plots.growing());
    EXPECT_EQ(t.state.Plots.entryText(0), "1: Transient Analysis (2 variables, 2 points so far)");
    EXPECT_FALSE(t.tracker.grownSinceWalk());

    std::string more = doubles({1.0});  // the rest of the half point
    for (int i = 3; i < 12'000; ++i) {
        more += doubles({i * 1e-3, 1.0});
    }
    writer << more << std::flush;
    EXPECT_TRUE(t.tracker.grownSinceWalk());
    EXPECT_TRUE(t.walk());
    EXPECT_EQ(t.state.Plots.entryText(0),
              "1: Transient Analysis (2 variables, 12 k points so far)");

    // The run ends: the count is put in at the end, in place; the file keeps its size.
    writer.close();
    {
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(start.find("0     ")));
        out << "12000 ";
    }
    // The file system's clock may be coarser than the steps here: the change is dated apart.
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    EXPECT_TRUE(t.tracker.grownSinceWalk());
    EXPECT_FALSE(t.walk());
    EXPECT_FALSE(t.state.Plots.growing());
    EXPECT_EQ(t.state.Plots.entryText(0), "1: Transient Analysis (2 variables, 12000 points)");
    EXPECT_EQ(t.state.Plots.size(), 1u);
    // Plot 1 still lists what the start-up found.
    EXPECT_EQ(t.state.Plots.listing(0).names, (Names{"time", "v(a)"}));
}

// The questions start-up asks, and what each answer leaves in the settings.
TEST(PlotFileTrackerTest, TheSimulatorAndThePlotFileAreAskedForAndRemembered) {
    // No simulator stored: asked for, and stored even when the dialog was cancelled, so that
    // the next start asks again.
    Tracker cancelled;
    cancelled.setSetting("SpicePfad", "Pfad", "");
    const std::string rawfile = cancelled.path("amp.out");
    writeFile(rawfile, rawfileText(2, 2));
    EXPECT_EQ(cancelled.startOn(rawfile).step, StartStep::AskSimulator);
    EXPECT_EQ(cancelled.tracker.simulatorChosen(std::nullopt).step, StartStep::Listed);
    EXPECT_EQ(cancelled.state.SpicePath, "");
    EXPECT_NE(readFile(cancelled.path("korvane.ini")).find("Pfad=\r\n"), std::string::npos);
    EXPECT_EQ(cancelled.setting("LastPlotFile", "File"), rawfile);
    EXPECT_EQ(cancelled.tracker.start().step, StartStep::AskSimulator);

    Tracker picked;
    picked.setSetting("SpicePfad", "Pfad", "");
    ASSERT_EQ(picked.startOn("").step, StartStep::AskSimulator);
    EXPECT_EQ(picked.tracker.simulatorChosen(picked.path("bin/spice3")).step,
              StartStep::AskPlotFile);
    EXPECT_EQ(picked.setting("SpicePfad", "Pfad"), picked.path("bin/spice3"));
    EXPECT_EQ(picked.state.SpicePath, picked.path("bin/spice3"));

    // No file, or a name that is no file: the remembered one is offered, in its folder.
    Tracker offered;
    offered.setSetting("LastPlotFile", "File", offered.path("old/last.out"));
    EXPECT_EQ(offered.startOn(offered.path("missing dir/x.out")).step, StartStep::AskPlotFile);
    EXPECT_EQ(offered.state.PlotFile, offered.path("old/last.out"));
    EXPECT_EQ(offered.state.PlotDir, offered.path("old/"));
    // A pick that is no file ends start-up and changes nothing.
    const StartOutcome missing = offered.tracker.plotFileChosen(offered.path("nothing.out"));
    EXPECT_EQ(missing.step, StartStep::FileNotFound);
    EXPECT_EQ(offered.state.PlotFile, offered.path("nothing.out"));
    EXPECT_EQ(offered.setting("LastPlotFile", "File"), offered.path("old/last.out"));
    const std::string good = offered.path("good.out");
    writeFile(good, rawfileText(5, 5));
    EXPECT_EQ(offered.tracker.plotFileChosen(good).step, StartStep::Listed);
    EXPECT_EQ(offered.state.PlotFileShort, "good.out");
    EXPECT_EQ(offered.setting("LastPlotFile", "File"), good);

    // Nothing remembered: nothing offered.
    Tracker fresh;
    EXPECT_EQ(fresh.startOn("").step, StartStep::AskPlotFile);
    EXPECT_EQ(fresh.state.PlotFile, "");
    EXPECT_EQ(fresh.state.PlotDir, "");
}

// Retry forgets the file so that the next start asks for one, offering the remembered file;
// giving up remembers the file that failed.
TEST(PlotFileTrackerTest, RetryAsksAgainAndGivingUpRemembersTheFailedFile) {
    Tracker retried;
    const std::string good = retried.path("good.out");
    writeFile(good, rawfileText(5, 5));
    retried.setSetting("LastPlotFile", "File", good);
    const std::string bad = retried.path("bad.out");
    writeFile(bad, "T");
    EXPECT_EQ(retried.startOn(bad).step, StartStep::Empty);
    retried.tracker.askForAnotherFile();
    EXPECT_EQ(retried.tracker.start().step, StartStep::AskPlotFile);
    EXPECT_EQ(retried.state.PlotFile, good);
    EXPECT_EQ(retried.tracker.plotFileChosen(good).step, StartStep::Listed);
    EXPECT_EQ(retried.setting("LastPlotFile", "File"), good);

    Tracker abandoned;
    const std::string header = abandoned.path("bad.out");
    writeFile(header, "T\n");
    EXPECT_EQ(abandoned.startOn(header).step, StartStep::BadHeader);
    EXPECT_EQ(abandoned.setting("LastPlotFile", "File"), "");
    abandoned.tracker.abandon();
    EXPECT_EQ(abandoned.setting("LastPlotFile", "File"), header);
}

// A new start forgets the plots found in the file before.
TEST(PlotFileTrackerTest, ANewStartForgetsThePlotsFound) {
    Tracker t;
    const std::string first = t.path("first.out");
    writeFile(first, rawfileText(6, 6));
    ASSERT_EQ(t.startOn(first).step, StartStep::Listed);
    EXPECT_FALSE(t.walk());
    EXPECT_EQ(t.state.Plots.size(), 1u);
    const std::string second = t.path("second.out");
    writeFile(second, rawfileText(2, 2));
    t.tracker.askForAnotherFile();
    EXPECT_EQ(t.tracker.start().step, StartStep::AskPlotFile);
    EXPECT_TRUE(t.state.Plots.empty());
    EXPECT_EQ(t.tracker.plotFileChosen(second).step, StartStep::Listed);
    EXPECT_EQ(t.state.Plots.listing(0).names, (Names{"time", "v1"}));
}

}  // namespace
}  // namespace korvane::plotter
