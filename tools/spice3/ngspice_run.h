#pragma once

#include <string>

namespace korvane::spice3 {

// How ngspice ended.
struct NgspiceEnd {
    int status = 0;       // its exit status, 128 + the signal, or ours when it did not start
    bool normal = false;  // it ran and returned; otherwise it could not start or was killed
};

enum class NgspiceInput {
    // Input at end of file: should the script lack its `quit`, ngspice ends all the same.
    None,
    // The terminal's: Ctrl-C is for ngspice, and a closed window must still let this process
    // finish after it. This process waits through those signals, ngspice gets them as usual.
    Terminal,
};

// Starts ngspice (its full path) on `script` and waits for it. A failure to start is said on
// standard error.
NgspiceEnd runNgspice(const std::string& ngspice, const std::string& script, NgspiceInput input);

}  // namespace korvane::spice3
