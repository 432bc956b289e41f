/*
 * Turns a plot script that loads a rawfile into a folder ngspice can run from, and later runs that
 * folder in the terminal. preparePlotScript passes prepareLoad a callback that picks the vectors,
 * writes the data, the rewritten script and a notice, then gives the folder up as a PlotSession.
 * runTerminalSession takes over from there: it prints the notice, waits for ngspice and removes
 * the folder. The two share only the folder's path and the notice's file name.
 */
#include "plot_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "adapter.h"
#include "control_script.h"
#include "ngspice_rawfile.h"
#include "ngspice_run.h"
#include "prepared_load.h"
#include "private_temp_dir.h"
#include "shared/file_text.h"
#include "shared/replacing_file.h"

namespace korvane::spice3 {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNotice = "notice.txt";

// Rounds up, so a size just over a limit never reads as the limit itself: 1048576 bytes give "1
// MiB", 1048577 give "2 MiB".
std::string mebibytes(std::uint64_t bytes) {
    return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

}  // namespace

PreparedPlot preparePlotScript(const std::string& scriptPath, const ControlScript& script,
                               std::uint64_t wholePlotLimit) {
    PreparedPlot prepared;
    if (!script.loadError().empty()) {
        prepared.error = "spice3: " + scriptPath + ", " + script.loadError();
        return prepared;
    }
    const std::optional<LoadRequest>& request = script.load();
    // Neither session nor error is set here: a script without a load runs as written.
    if (!request) {
        return prepared;
    }
    std::string message;
    const LoadOutcome outcome = prepareLoad(
        scriptPath, *request,
        [&](rawfile::Rawfile& file, const rawfile::Plot& plot) {
            // Owns the folder until release() below. An early return, or a RawfileError thrown
            // while writing, destroys it and takes the half-filled folder along.
            std::optional<PrivateTempDir> temp = PrivateTempDir::create();
            if (!temp) {
                message =
                    std::string("spice3: cannot make a temporary folder: ") + std::strerror(errno);
                return;
            }
            const PlotNames names(plot);
            std::string notice;
            std::vector<std::size_t> vectors = namedVectors(plot);
            // A plot of exactly the limit still goes whole; only a larger one is cut down to the
            // scale and the vectors found in the script's commands.
            if (standardBytes(plot) > wholePlotLimit) {
                vectors = vectorsNamedIn(plot, script.commandText());
                notice += "Loaded only the scale and the vectors the script names (" +
                          std::to_string(vectors.size()) + " of " +
                          std::to_string(plot.variables.size()) + ", all take " +
                          mebibytes(standardBytes(plot)) + "). Every vector: load \"" +
                          request->path + "\" (ngspice shows the file's last plot; setplot " +
                          "chooses another)\n";
            }
            if (plot.cutShort()) {
                notice += request->path + ": plot " + std::to_string(plot.index + 1) + " " +
                          plot.pointsText() + "\n";
            }
            const std::string renamed = names.renamings(vectors);
            if (!renamed.empty()) {
                notice +=
                    "Named for ngspice, which takes no blank and no second vector of one name "
                    "in a name: " +
                    renamed + "\n";
            }
            // The data must be written first, since the load line it returns goes into the
            // script's copy.
            const std::string load = handToNgspice(file, plot, names, vectors, temp->path());
            const std::string copy = temp->path() + "/" + fs::path(scriptPath).filename().string();
            // Quoted vector names in the script must change to the same names the rawfile was
            // written with, or ngspice would not find them.
            const std::string forNgspice = script.withLoad(
                load, [&names](std::string_view line) { return names.forNgspice(line); });
            std::optional<std::string> failure = tryReplaceWhole(copy, forNgspice);
            if (!failure && !notice.empty()) {
                failure = tryReplaceWhole(temp->path() + "/" + kNotice, notice);
            }
            if (failure) {
                message = "spice3: cannot write into " + temp->path() + ": " + *failure;
                return;
            }
            // Comes last, once every file is in place: after release() the destructor no longer
            // removes the folder.
            prepared.session = PlotSession{temp->release(), copy};
        },
        message);
    // Served without a session means the callback gave up and left its reason in `message`.
    // AsWritten sets neither field, as for a script without a load.
    if (outcome == LoadOutcome::Failed || (outcome == LoadOutcome::Served && !prepared.session)) {
        prepared.error = message;
    }
    return prepared;
}

int runTerminalSession(const std::string& folder, const std::string& ngspice,
                       const std::string& script) {
    const std::string notice = readFileText(folder + "/" + kNotice);
    // Flushed so that the notice stands above whatever ngspice prints to the same terminal.
    std::cout << notice << std::flush;
    const int result = runNgspice(ngspice, script, NgspiceInput::Terminal).status;
    // Only after runNgspice has returned, because ngspice reads the script and its data from this
    // folder.
    if (!removeSession(folder)) {
        std::cerr << "spice3: " << folder << " is no folder of a plot session; left as it is\n";
    }
    return result;
}

}  // namespace korvane::spice3
