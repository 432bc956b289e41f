// Adapts the launcher's simulator command line to ngspice.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "adapter.h"
#include "control_script.h"
#include "export_run.h"
#include "shared/atomic_file.h"
#include "shared/search_path.h"

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvane::spice3;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // An export script needs no terminal: ngspice runs here and the adapter finishes the job.
    if (classify(arguments) == Mode::Interactive) {
        const std::string script = korvane::readFileText(arguments[0]);
        if (isExportScript(script)) {
            const std::string ngspice = korvane::findProgram("ngspice", korvane::searchPath());
            if (ngspice.empty()) {
                std::cerr << "spice3: ngspice not found on PATH\n";
                return kExitNotFound;
            }
            return runExportScript(arguments[0], script, ngspice);
        }
    }
    const Plan decision =
        plan(arguments, korvane::searchPath(), isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"));
    if (decision.program.empty()) {
        std::cerr << decision.message << '\n';
        return decision.exitStatus;
    }
    std::vector<char*> execArgv;
    for (const std::string& argument : decision.argv) {
        execArgv.push_back(const_cast<char*>(argument.c_str()));
    }
    execArgv.push_back(nullptr);
    // Exec rather than spawn: the caller sees ngspice's own exit status.
    execv(decision.program.c_str(), execArgv.data());
    const int error = errno;
    std::cerr << "spice3: cannot start " << decision.program << ": " << std::strerror(error)
              << '\n';
    return error == ENOENT ? kExitNotFound : kExitCannotStart;
}
