#include "export_run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "control_script.h"
#include "direct_export.h"
#include "exit_codes.h"
#include "ngspice_rawfile.h"
#include "ngspice_run.h"
#include "prepared_load.h"
#include "private_temp_dir.h"
#include "shared/file_text.h"
#include "shared/replacing_file.h"
#include "wrdata_table.h"

namespace korvane::spice3 {

namespace {

namespace fs = std::filesystem;

// A reader waiting for an export file (a spreadsheet started together with the simulator)
// must not take one from an earlier run for this run's: it goes before ngspice starts.
void removeEarlierExports(const std::vector<Export>& exports) {
    for (const Export& job : exports) {
        std::error_code error;
        if (fs::symlink_status(job.target, error).type() == fs::file_type::directory) {
            continue;  // never an earlier export; the write will say what is wrong
        }
        if (!fs::remove(job.target, error) && error) {
            std::cerr << "spice3: cannot remove the earlier " << job.target << ": "
                      << error.message() << '\n';
        }
    }
}

// The export without ngspice when every exwrite line names nothing but vectors of the plot;
// false (nothing done) otherwise.
bool exportDirectly(const ControlScript& script, const LoadRequest& load, rawfile::Rawfile& file,
                    const rawfile::Plot& plot, const PlotNames& names, int& result) {
    const std::optional<std::vector<PlainExport>> exports = script.plainExports();
    if (!exports) {
        return false;
    }
    std::vector<std::vector<std::size_t>> vectors;
    std::vector<Export> targets;
    for (const PlainExport& job : *exports) {
        vectors.emplace_back();
        for (const std::string& name : job.names) {
            const std::size_t v = names.find(name);
            if (v == names.size()) {
                return false;
            }
            vectors.back().push_back(v);
        }
        targets.push_back({job.target, {}, job.decimalSeparator});
    }
    removeEarlierExports(targets);
    if (plot.cutShort()) {
        std::cerr << "spice3: " << load.path << ": plot " << plot.index + 1 << " "
                  << plot.pointsText() << "; exported those\n";
    }
    result = 0;
    for (std::size_t i = 0; i < exports->size(); ++i) {
        const PlainExport& job = (*exports)[i];
        try {
            writeDirectExport(file, plot, names, vectors[i], job.decimalSeparator, job.target);
        } catch (const std::exception& error) {
            std::cerr << "spice3: exwrite " << job.target << ": " << error.what() << '\n';
            result = kExitExportFailed;
        }
    }
    return true;
}

}  // namespace

int runExportScript(const std::string& scriptPath, const ControlScript& script,
                    const std::string& ngspice) {
    std::optional<PrivateTempDir> temp = PrivateTempDir::create();
    if (!temp) {
        std::cerr << "spice3: cannot make a temporary folder: " << std::strerror(errno) << '\n';
        return kExitExportFailed;
    }
    const std::string& error =
        script.exportError().empty() ? script.loadError() : script.exportError();
    if (!error.empty()) {
        std::cerr << "spice3: " << scriptPath << ", " << error << '\n';
        return kExitExportFailed;
    }
    RewrittenScript rewritten = script.forNgspice(temp->path());
    std::optional<PlotNames> names;
    if (const std::optional<LoadRequest>& request = script.load()) {
        // The reader finds the plot the plotter lists and hands ngspice only what it needs.
        std::optional<int> direct;
        std::string message;
        const LoadOutcome outcome = prepareLoad(
            scriptPath, *request,
            [&](rawfile::Rawfile& file, const rawfile::Plot& plot) {
                const PlotNames& plotNames = names.emplace(plot);
                int result = 0;
                if (exportDirectly(script, *request, file, plot, plotNames, result)) {
                    direct = result;
                    return;
                }
                const std::string load =
                    handToNgspice(file, plot, plotNames, vectorsNamedIn(plot, script.commandText()),
                                  temp->path());
                rewritten = script.forNgspice(
                    temp->path(), load,
                    [&plotNames](std::string_view line) { return plotNames.forNgspice(line); });
            },
            message);
        if (outcome == LoadOutcome::Failed) {
            std::cerr << message << '\n';
            return kExitExportFailed;
        }
        if (direct) {
            return *direct;
        }
        if (outcome == LoadOutcome::AsWritten) {
            names.reset();
        }
    }
    // Same name as the user's script, so ngspice's messages name it.
    const std::string copy = temp->path() + "/" + fs::path(scriptPath).filename().string();
    if (const std::optional<std::string> failure = tryReplaceWhole(copy, rewritten.text)) {
        std::cerr << "spice3: cannot write " << copy << ": " << *failure << '\n';
        return kExitExportFailed;
    }
    removeEarlierExports(rewritten.exports);
    // Data from a killed ngspice may be cut short: no export then. A non-zero status alone is
    // no such sign: ngspice ends with 1 at end of input, without `quit`.
    const NgspiceEnd ending = runNgspice(ngspice, copy, NgspiceInput::None);
    if (!ending.normal) {
        if (ending.status > 128) {
            std::cerr << "spice3: ngspice ended by signal " << ending.status - 128
                      << ", nothing exported\n";
        }
        return ending.status;
    }
    int result = ending.status;
    auto fail = [&result](const std::string& target, const std::string& why) {
        std::cerr << "spice3: exwrite " << target << ": " << why << '\n';
        if (result == 0) {
            result = kExitExportFailed;
        }
    };
    for (const Export& job : rewritten.exports) {
        const std::string data = readFileText(job.dataFile);
        if (data.empty()) {
            fail(job.target, "ngspice wrote no data (see its messages above)");
            continue;
        }
        const Conversion conversion =
            names ? convertWrdata(data, job.decimalSeparator,
                                  [&names](std::string_view name) { return names->labelOf(name); })
                  : convertWrdata(data, job.decimalSeparator);
        if (!conversion.error.empty()) {
            fail(job.target, conversion.error);
            continue;
        }
        // Written beside the target and renamed into place: a reader never sees half a file.
        if (const std::optional<std::string> failure =
                tryReplaceWhole(job.target, conversion.text)) {
            fail(job.target, exportWriteFailure(*failure));
        }
    }
    return result;
}

}  // namespace korvane::spice3
