#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "control_script.h"
#include "ngspice_rawfile.h"

namespace korvane::spice3 {

// What the terminal window runs for a plot script whose rawfile the adapter read itself:
// ngspice on `script` in `folder`, a folder of ours that goes when ngspice ends.
struct PlotSession {
    std::string folder;
    std::string script;
};

struct PreparedPlot {
    std::optional<PlotSession> session;  // none: ngspice gets the script as written
    std::string error;                   // why the script cannot run at all
};

// For a script that loads a rawfile: the plot it means (the file's first unless the script
// names another) goes to ngspice as a standard binary rawfile in a private folder, the whole
// plot when it is small, else the scale and the vectors the script names, with a notice for
// the terminal saying so. The script's copy there loads it.
PreparedPlot preparePlotScript(const std::string& scriptPath, const ControlScript& script,
                               std::uint64_t wholePlotLimit = kWholePlotLimit);

// Runs in the terminal window: shows the notice, runs ngspice on the script, waits for it,
// then removes the session's folder. Returns ngspice's exit status.
int runTerminalSession(const std::string& folder, const std::string& ngspice,
                       const std::string& script);

}  // namespace korvane::spice3
