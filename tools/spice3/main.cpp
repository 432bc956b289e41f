// Adapts the launcher's simulator command line to ngspice.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "adapter.h"
#include "control_script.h"
#include "exit_codes.h"
#include "export_run.h"
#include "measure_run.h"
#include "plot_run.h"
#include "private_temp_dir.h"
#include "shared/executable_path.h"
#include "shared/file_text.h"
#include "shared/search_path.h"

namespace {

using namespace korvane::spice3;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool hasDisplay() {
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// Exec rather than spawn: the caller sees the program's own exit status.
int execute(const Plan& decision) {
    std::vector<char*> execArgv;
    for (const std::string& argument : decision.argv) {
        execArgv.push_back(const_cast<char*>(argument.c_str()));
    }
    execArgv.push_back(nullptr);
    execv(decision.program.c_str(), execArgv.data());
    const int error = errno;
    std::cerr << "spice3: cannot start " << decision.program << ": " << std::strerror(error)
              << '\n';
    return error == ENOENT ? kExitNotFound : kExitCannotStart;
}

// A plot script whose rawfile the adapter read: ngspice in the terminal window gets our copy,
// and the window's session removes it when ngspice ends.
int startPlotSession(const PlotSession& session) {
    const std::string ngspice = korvane::findProgram("ngspice", korvane::searchPath());
    int status = kExitNotFound;
    if (ngspice.empty()) {
        std::cerr << "spice3: ngspice not found on PATH\n";
    } else {
        // This program again, in the terminal window.
        const Plan decision = terminalPlan({korvane::executablePath(), kTerminalSessionOption,
                                            session.folder, ngspice, session.script},
                                           korvane::searchPath(), hasDisplay());
        if (decision.program.empty()) {
            std::cerr << decision.message << '\n';
            status = decision.exitStatus;
        } else {
            status = execute(decision);
        }
    }
    removeSession(session.folder);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const Mode mode = classify(arguments);
    if (mode == Mode::TerminalSession) {
        return runTerminalSession(arguments[1], arguments[2], arguments[3]);
    }
    if (mode == Mode::Interactive) {
        const ControlScript script(korvane::readFileText(arguments[0]));
        // An export script needs no terminal: ngspice runs here and the adapter finishes the job.
        if (script.isExportScript()) {
            const std::string ngspice = korvane::findProgram("ngspice", korvane::searchPath());
            if (ngspice.empty()) {
                std::cerr << "spice3: ngspice not found on PATH\n";
                return kExitNotFound;
            }
            return runExportScript(arguments[0], script, ngspice);
        }
        const PreparedPlot prepared = preparePlotScript(arguments[0], script);
        if (!prepared.error.empty()) {
            std::cerr << prepared.error << '\n';
            return kExitExportFailed;
        }
        if (prepared.session) {
            return startPlotSession(*prepared.session);
        }
    }
    const Plan decision = plan(arguments, korvane::searchPath(), hasDisplay());
    if (decision.program.empty()) {
        std::cerr << decision.message << '\n';
        return decision.exitStatus;
    }
    if (mode == Mode::Batch) {
        if (const std::optional<int> status = runWithMeasurements(decision.program, arguments)) {
            return *status;
        }
    }
    return execute(decision);
}
