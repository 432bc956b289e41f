#pragma once

#include <string>

#include "control_script.h"

namespace korvane::spice3 {

// Runs an export script (see control_script.h) with `ngspice`: the script, rewritten, and the
// data go to a private temporary folder; export files from an earlier run are removed; ngspice
// runs without a terminal, its input at end of file, and is waited for; then each export file
// is written beside its place and renamed into it, so that it appears whole. Returns ngspice's
// exit status, or kExitExportFailed (exit_codes.h) after a message on standard error when an
// export could not be written.
int runExportScript(const std::string& scriptPath, const ControlScript& script,
                    const std::string& ngspice);

}  // namespace korvane::spice3
