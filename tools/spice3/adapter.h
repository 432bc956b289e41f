#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::spice3 {

// What the arguments ask for: a batch run passes everything on to ngspice; a lone deck opens
// ngspice interactively in a terminal window; a terminal session is what runs in that window
// for a plot script (see plot_run.h).
enum class Mode { Batch, Interactive, TerminalSession, Usage };

inline constexpr const char* kTerminalSessionOption = "--terminal-session";

Mode classify(const std::vector<std::string>& arguments);

// Either a program to exec (full path and argument vector) or a message and exit status
// (exit_codes.h).
struct Plan {
    std::string program;
    std::vector<std::string> argv;
    std::string message;
    int exitStatus = 0;
};

Plan plan(const std::vector<std::string>& arguments, std::string_view searchPath, bool hasDisplay);

// A terminal window (x-terminal-emulator, else xterm) running `command`, titled `title`
// when one is given (both terminals take -T).
Plan terminalPlan(const std::vector<std::string>& command, std::string_view searchPath,
                  bool hasDisplay, std::string_view title = {});

}  // namespace korvane::spice3
