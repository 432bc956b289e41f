#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plotter/header_scanner.h"
#include "plotter/plot_list.h"
#include "rawfile/plot.h"
#include "shared/file_checks.h"
#include "shared/file_stamp.h"
#include "shared/settings.h"
#include "shared/user_folders.h"

namespace korvane::plotter {

// The plot file, the simulator that plots it, and the plots found in it so far.
struct PlotFileState {
    std::string PlotFile;
    std::string PlotFileShort;
    std::string PlotDir;
    std::string SpicePath;
    // The plots of the file found so far, in file order, and the one listed.
    PlotList Plots;
};

// The settings the tracker reads and writes.
class PlotterSettings {
  public:
    virtual ~PlotterSettings() = default;
    virtual std::string read(std::string_view section, std::string_view key) = 0;
    // Throws SettingsWriteError when the settings cannot be written.
    virtual void write(std::string_view section, std::string_view key, std::string_view value) = 0;
};

// The user's settings file; each read copies its section into `scratch` first.
class UserSettings final : public PlotterSettings {
  public:
    UserSettings(ScratchList& scratch, const UserFolders& folders)
        : scratch_(scratch), folders_(folders) {}
    std::string read(std::string_view section, std::string_view key) override;
    void write(std::string_view section, std::string_view key, std::string_view value) override;

  private:
    ScratchList& scratch_;
    const UserFolders& folders_;
};

// The system's opens of the plot file.
class PlotFileOpener {
  public:
    virtual ~PlotFileOpener() = default;
    // Opened while other programs may read and write it; nothing when it cannot be opened.
    virtual std::unique_ptr<ByteSource> openShared(const std::string& path) = 0;
    // Opened only while no other program holds it open for writing.
    virtual std::unique_ptr<ByteSource> openExclusive(const std::string& path) = 0;
};

// How far start-up has got; each step but the last waits for the form.
enum class StartStep {
    // No simulator is stored: the form asks for one and hands the answer to simulatorChosen.
    AskSimulator,
    // No plot file: the form offers the state's PlotFile in PlotDir and hands the pick to
    // plotFileChosen, or closes when the user cancels.
    AskPlotFile,
    // The picked name is no file; start-up ends there.
    FileNotFound,
    // The file cannot be plotted: the form offers another (askForAnotherFile, then start
    // again) or gives up (abandon).
    CannotOpen,
    Empty,
    BadHeader,
    // The first plot's variables are listed, the file is remembered; the walk may begin.
    Listed,
};

struct StartOutcome {
    StartStep step = StartStep::Listed;
    // BadHeader: why the header scan refused the file; may be empty.
    std::string reason;
    // Listed: the first plot's variables.
    PlotListing listing;
};

// The plot file's life, from the choice of the simulator and the file through the header
// scan to the walks through its plots and the walks again while a simulator still writes it.
// The user's answers come from the form, which shows each outcome; the walk itself runs where
// the form runs it and hands its results here.
class PlotFileTracker {
  public:
    PlotFileTracker(PlotFileState& state, PlotterSettings& settings, PlotFileOpener& opener);

    // Start-up from its beginning: the plots found before are forgotten.
    StartOutcome start();
    // The simulator the user picked; nothing when the dialog was cancelled, which stores an
    // empty path so that the next start asks again.
    StartOutcome simulatorChosen(const std::optional<std::string>& path);
    StartOutcome plotFileChosen(const std::string& path);
    // The next start asks for a plot file: the user wants another one ("new file", or Retry
    // for a file that cannot be plotted).
    void askForAnotherFile();
    // The user gave up on a file that cannot be plotted: it is remembered as the last one.
    void abandon();

    // A walk through the file begins; the path to walk.
    const std::string& walkStarting();
    PlotList::Change plotFound(const rawfile::Plot& plot);
    // The walk has ended, as PlotWalker tells it; true when a simulator still writes the file
    // (its last count not final), so that it is looked at for growth.
    bool walkEnded(const std::string& problem);
    // The file has changed since the walk began and may be walked again.
    bool grownSinceWalk() const;

  private:
    StartOutcome afterSimulator();
    StartOutcome openPlotFile();
    // Rawfiles of other simulators that the header scan refuses.
    std::optional<PlotListing> otherSimulatorsListing() const;

    PlotFileState& state_;
    PlotterSettings& settings_;
    PlotFileOpener& opener_;
    FileStamp walked_;
};

}  // namespace korvane::plotter
