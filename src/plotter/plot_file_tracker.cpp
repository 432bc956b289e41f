/*
 * Takes a plot file from the choice of simulator and file to its first listing, then keeps the
 * books for walks through its plots. Each start-up call returns a step the caller acts on, and the
 * state passed in by reference carries the paths from one call to the next. start leads through
 * afterSimulator to openPlotFile, either at once or after simulatorChosen and plotFileChosen have
 * supplied what was lacking. After that, walkStarting, plotFound and walkEnded bracket each walk,
 * and grownSinceWalk compares the file with the stamp taken at its beginning.
 */
#include "plotter/plot_file_tracker.h"

#include <exception>
#include <utility>

#include "rawfile/growing_rawfile.h"
#include "rawfile/rawfile_reader.h"
#include "shared/path_rules.h"

namespace korvane::plotter {

std::string UserSettings::read(std::string_view section, std::string_view key) {
    return readSetting(scratch_, folders_.settingsDir, section, key);
}

void UserSettings::write(std::string_view section, std::string_view key, std::string_view value) {
    writeSetting(folders_, section, key, value);
}

PlotFileTracker::PlotFileTracker(PlotFileState& state, PlotterSettings& settings,
                                 PlotFileOpener& opener)
    : state_(state), settings_(settings), opener_(opener) {}

StartOutcome PlotFileTracker::start() {
    // The old stamp and plots go, but PlotFile stays: afterSimulator opens it without asking if it
    // still exists.
    walked_ = {};
    state_.Plots.clear();
    state_.SpicePath = settings_.read(kSimulatorSection, kSimulatorKey);
    if (state_.SpicePath.empty()) {
        return {StartStep::AskSimulator, {}, {}};
    }
    return afterSimulator();
}

StartOutcome PlotFileTracker::simulatorChosen(const std::optional<std::string>& path) {
    state_.SpicePath = path.value_or(std::string());
    settings_.write(kSimulatorSection, kSimulatorKey, state_.SpicePath);
    return afterSimulator();
}

StartOutcome PlotFileTracker::afterSimulator() {
    if (!state_.PlotFile.empty() && isExistingFile(state_.PlotFile)) {
        return openPlotFile();
    }
    // The remembered path is only a proposal and may be stale or empty; plotFileChosen checks that
    // the pick exists.
    state_.PlotFile = settings_.read(kLastPlotFileSection, kFileKey);
    state_.PlotDir = directoryPart(state_.PlotFile);
    return {StartStep::AskPlotFile, {}, {}};
}

StartOutcome PlotFileTracker::plotFileChosen(const std::string& path) {
    state_.PlotFile = path;
    if (!isExistingFile(state_.PlotFile)) {
        return {StartStep::FileNotFound, {}, {}};
    }
    state_.PlotFileShort = fileNamePart(state_.PlotFile);
    return openPlotFile();
}

StartOutcome PlotFileTracker::openPlotFile() {
    std::unique_ptr<ByteSource> file = opener_.openShared(state_.PlotFile);
    if (!file) {
        return {StartStep::CannotOpen, {}, {}};
    }
    // Empty means at most one byte: the position after reading one is at or past the end.
    char bytes[2];
    // A failed first read skips the second, so a read error ends as Empty just as a file of zero
    // or one byte does.
    const long first = file->read(bytes, 1);
    const long second = first == 1 ? file->read(bytes + 1, 1) : 0;
    file.reset();
    if (first < 0 || second < 0 || second == 0) {
        return {StartStep::Empty, {}, {}};
    }
    // A file someone holds open for writing is read only as a rawfile a simulator is writing.
    file = opener_.openExclusive(state_.PlotFile);
    // The shared handle was released above, so it is not open during the exclusive attempt. If
    // that attempt fails, the shared open is tried again only for a file that passes
    // readableWhileWritten.
    if (!file && rawfile::readableWhileWritten(state_.PlotFile)) {
        file = opener_.openShared(state_.PlotFile);
    }
    if (!file) {
        return {StartStep::CannotOpen, {}, {}};
    }
    const HeaderScan scan = scanHeader(*file);
    file.reset();
    StartOutcome listed{StartStep::Listed, {}, {}};
    if (scan.succeeded) {
        listed.listing = {scan.names, scan.declaredVariables};
    } else if (std::optional<PlotListing> other = otherSimulatorsListing()) {
        listed.listing = std::move(*other);
    } else {
        return {StartStep::BadHeader, scan.reason, {}};
    }
    // Plot 1 is listed as found here, whatever the walk finds later.
    state_.Plots.setFirstListing(listed.listing);
    settings_.write(kLastPlotFileSection, kFileKey, state_.PlotFile);
    return listed;
}

// Headers in UTF-16, plots without a title, ...: the reader lists the first plot.
std::optional<PlotListing> PlotFileTracker::otherSimulatorsListing() const {
    // An exception from the reader counts as no listing, so the caller reports BadHeader with the
    // scan's own reason.
    try {
        rawfile::Rawfile file(state_.PlotFile);
        const rawfile::Plot first = file.plot(0);
        // A plot without one complete point has nothing to plot: the scan's refusal stands.
        if (first.completePoints == 0) {
            return std::nullopt;
        }
        // The names may be cut at kMaxVariables, while the count is that of all the variables.
        return PlotListing{listedNames(first), static_cast<int>(first.variables.size())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void PlotFileTracker::askForAnotherFile() {
    // With PlotFile empty, afterSimulator cannot reopen the refused file and goes on to
    // AskPlotFile.
    state_.PlotFile.clear();
}

void PlotFileTracker::abandon() {
    // Must run before askForAnotherFile, which would leave an empty path to store.
    settings_.write(kLastPlotFileSection, kFileKey, state_.PlotFile);
}

const std::string& PlotFileTracker::walkStarting() {
    // The stamp is taken before the walk reads anything, so data appended during the walk still
    // makes grownSinceWalk true.
    walked_ = fileStamp(state_.PlotFile);
    state_.Plots.walkStarted();
    return state_.PlotFile;
}

PlotList::Change PlotFileTracker::plotFound(const rawfile::Plot& plot) {
    return state_.Plots.found(plot);
}

bool PlotFileTracker::walkEnded(const std::string& problem) {
    state_.Plots.walkEnded(problem);
    return state_.Plots.growing();
}

bool PlotFileTracker::grownSinceWalk() const {
    const FileStamp now = fileStamp(state_.PlotFile);
    // A negative size means there is no usable stamp, which does not count as growth.
    return now.size >= 0 && now != walked_;
}

}  // namespace korvane::plotter
