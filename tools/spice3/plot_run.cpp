#include "plot_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "adapter.h"
#include "control_script.h"
#include "plot_data.h"
#include "private_temp_dir.h"
#include "shared/atomic_file.h"

extern char** environ;

namespace korvane::spice3 {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNotice = "notice.txt";

std::string mebibytes(std::uint64_t bytes) {
    return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

}  // namespace

PreparedPlot preparePlotScript(const std::string& scriptPath, const std::string& script,
                               std::uint64_t wholePlotLimit) {
    PreparedPlot prepared;
    const LoadScan load = findLoad(script);
    if (!load.error.empty()) {
        prepared.error = "spice3: " + scriptPath + ", " + load.error;
        return prepared;
    }
    if (!load.request) {
        return prepared;
    }
    const LoadRequest& request = *load.request;
    try {
        rawfile::Rawfile file(request.path);
        const rawfile::Plot plot = file.plot(request.plot);
        std::optional<PrivateTempDir> temp = PrivateTempDir::create();
        if (!temp) {
            prepared.error =
                std::string("spice3: cannot make a temporary folder: ") + std::strerror(errno);
            return prepared;
        }
        const PlotNames names(plot);
        std::string notice;
        std::vector<std::size_t> vectors = namedVectors(plot);
        if (standardBytes(plot) > wholePlotLimit) {
            vectors = vectorsNamedIn(plot, commandText(script, request.line));
            notice += "Loaded only the scale and the vectors the script names (" +
                      std::to_string(vectors.size()) + " of " +
                      std::to_string(plot.variables.size()) + ", all take " +
                      mebibytes(standardBytes(plot)) + "). Every vector: load \"" + request.path +
                      "\" (ngspice shows the file's last plot; setplot " + "chooses another)\n";
        }
        if (plot.cutShort()) {
            notice += request.path + ": plot " + std::to_string(plot.index + 1) + " " +
                      plot.pointsText() + "\n";
        }
        const std::string renamed = names.renamings(vectors);
        if (!renamed.empty()) {
            notice +=
                "Named for ngspice, which takes no blank and no second vector of one name "
                "in a name: " +
                renamed + "\n";
        }
        const std::string data = temp->path() + "/plot.raw";
        writePlotRawfile(file, plot, names, vectors, data);
        const std::string copy = temp->path() + "/" + fs::path(scriptPath).filename().string();
        const std::string forNgspice =
            withLine(script, request.line, "load " + data,
                     [&names](std::string_view line) { return names.forNgspice(line); });
        if (!replaceFileContent(copy, forNgspice) ||
            (!notice.empty() && !replaceFileContent(temp->path() + "/" + kNotice, notice))) {
            prepared.error = "spice3: cannot write into " + temp->path();
            return prepared;
        }
        prepared.session = PlotSession{temp->release(), copy};
    } catch (const rawfile::MissingPlotError& failure) {
        prepared.error = "spice3: " + scriptPath + ": " + failure.what();
    } catch (const rawfile::RawfileError& failure) {
        if (!ngspiceTakesLiterally(request.path)) {
            prepared.error = "spice3: " + std::string(failure.what()) + "\nspice3: " + scriptPath +
                             ", " + misreadLoadText(request);
            return prepared;
        }
        std::cerr << "spice3: " << failure.what() << "; ngspice gets the script as written\n";
    }
    return prepared;
}

int runTerminalSession(const std::string& folder, const std::string& ngspice,
                       const std::string& script) {
    const std::string notice = readFileText(folder + "/" + kNotice);
    std::cout << notice << std::flush;
    // Ctrl-C is for ngspice, and a closed window must still let the folder go: this process
    // waits through those signals, ngspice gets them as usual.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) {
        static_cast<void>(::signal(signal, SIG_IGN));
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::string program = "ngspice";
    std::string argument = script;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, ngspice.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    int result = 0;
    if (error != 0) {
        std::cerr << "spice3: cannot start " << ngspice << ": " << std::strerror(error) << '\n';
        result = error == ENOENT ? kExitNotFound : kExitCannotStart;
    } else {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (!removeSession(folder)) {
        std::cerr << "spice3: " << folder << " is no folder of a plot session; left as it is\n";
    }
    return result;
}

}  // namespace korvane::spice3
