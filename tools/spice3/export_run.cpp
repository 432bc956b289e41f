#include "export_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "adapter.h"
#include "control_script.h"
#include "wrdata_table.h"
#include "direct_export.h"
#include "plot_data.h"
#include "private_temp_dir.h"
#include "shared/atomic_file.h"

extern char** environ;

namespace korvane::spice3 {

namespace {

namespace fs = std::filesystem;

struct Ending {
    int status = 0;
    bool normal = false;  // ngspice ran and returned; otherwise it could not start or was killed
};

Ending runNgspice(const std::string& ngspice, const std::string& script) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input at end of file: should the script lack its `quit`, ngspice ends all the same.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string program = "ngspice";
    std::string scriptArgument = script;
    char* argv[] = {program.data(), scriptArgument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, ngspice.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::cerr << "spice3: cannot start " << ngspice << ": " << std::strerror(error) << '\n';
        return {error == ENOENT ? kExitNotFound : kExitCannotStart, false};
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::cerr << "spice3: lost ngspice: " << std::strerror(errno) << '\n';
            return {kExitExportFailed, false};
        }
    }
    if (WIFSIGNALED(status)) {
        std::cerr << "spice3: ngspice ended by signal " << WTERMSIG(status)
                  << ", nothing exported\n";
        return {128 + WTERMSIG(status), false};
    }
    return {WEXITSTATUS(status), true};
}

bool writeText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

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
bool exportDirectly(const std::string& script, const LoadRequest& load, rawfile::Rawfile& file,
                    const rawfile::Plot& plot, const PlotNames& names, int& result) {
    const std::optional<std::vector<PlainExport>> exports = plainExports(script, load.line);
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

int runExportScript(const std::string& scriptPath, const std::string& script,
                    const std::string& ngspice) {
    std::optional<PrivateTempDir> temp = PrivateTempDir::create();
    if (!temp) {
        std::cerr << "spice3: cannot make a temporary folder: " << std::strerror(errno) << '\n';
        return kExitExportFailed;
    }
    RewrittenScript rewritten = rewriteExportScript(script, temp->path());
    const LoadScan load = findLoad(script);
    const std::string& error = rewritten.error.empty() ? load.error : rewritten.error;
    if (!error.empty()) {
        std::cerr << "spice3: " << scriptPath << ", " << error << '\n';
        return kExitExportFailed;
    }
    std::optional<PlotNames> names;
    if (load.request) {
        // The reader finds the plot the plotter lists and hands ngspice only what it needs.
        const LoadRequest& request = *load.request;
        try {
            rawfile::Rawfile file(request.path);
            const rawfile::Plot plot = file.plot(request.plot);
            const PlotNames& plotNames = names.emplace(plot);
            int result = 0;
            if (exportDirectly(script, request, file, plot, plotNames, result)) {
                return result;
            }
            const std::string data = temp->path() + "/plot.raw";
            writePlotRawfile(file, plot, plotNames,
                             vectorsNamedIn(plot, commandText(script, request.line)), data);
            rewritten = rewriteExportScript(withLine(script, request.line, "load " + data,
                                                     [&plotNames](std::string_view line) {
                                                         return plotNames.forNgspice(line);
                                                     }),
                                            temp->path());
        } catch (const rawfile::MissingPlotError& failure) {
            std::cerr << "spice3: " << scriptPath << ": " << failure.what() << '\n';
            return kExitExportFailed;
        } catch (const rawfile::RawfileError& failure) {
            if (!ngspiceTakesLiterally(request.path)) {
                std::cerr << "spice3: " << failure.what() << "\nspice3: " << scriptPath << ", "
                          << misreadLoadText(request) << '\n';
                return kExitExportFailed;
            }
            std::cerr << "spice3: " << failure.what() << "; ngspice gets the script as written\n";
        }
    }
    // Same name as the user's script, so ngspice's messages name it.
    const std::string copy = temp->path() + "/" + fs::path(scriptPath).filename().string();
    if (!writeText(copy, rewritten.text)) {
        std::cerr << "spice3: cannot write " << copy << ": " << std::strerror(errno) << '\n';
        return kExitExportFailed;
    }
    removeEarlierExports(rewritten.exports);
    // Data from a killed ngspice may be cut short: no export then. A non-zero status alone is
    // no such sign: ngspice ends with 1 at end of input, without `quit`.
    const Ending ending = runNgspice(ngspice, copy);
    if (!ending.normal) {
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
        if (!replaceFileContent(job.target, conversion.text)) {
            fail(job.target, "cannot write the file");
        }
    }
    return result;
}

}  // namespace korvane::spice3
