/*
 * Turns a spice3 command line into a Plan and starts nothing itself. The mode is chosen first,
 * then ngspice is looked up on the given search path; a batch run gets it directly, while a lone
 * deck goes on through terminalPlan, which wraps the command in a terminal window. A failed step
 * returns a Plan with an empty program, a message and an exit status.
 */
#include "adapter.h"

#include <algorithm>

#include "exit_codes.h"
#include "shared/search_path.h"

namespace korvane::spice3 {

namespace {

constexpr const char* kUsage =
    "usage: spice3 DECK -b [-r RAWFILE] [-o LOGFILE] ...   batch run, arguments go to ngspice\n"
    "       spice3 DECK                                    ngspice on DECK in a terminal window\n"
    "       spice3 SCRIPT                                  a script with exwrite runs without one\n"
    "A script's `load \"RAWFILE\"` means the rawfile's first plot; a comment line\n"
    "`* rawfile plot N` in its control block chooses plot N (from 1) instead.";

Plan failure(std::string message, int exitStatus) {
    Plan result;
    result.message = std::move(message);
    result.exitStatus = exitStatus;
    return result;
}

}  // namespace

Mode classify(const std::vector<std::string>& arguments) {
    // Tested first, so -b at any position makes a batch run, whatever else is given.
    if (std::find(arguments.begin(), arguments.end(), "-b") != arguments.end()) {
        return Mode::Batch;
    }
    // The option counts only with exactly three arguments after it; alone it starts with a dash
    // and ends as Usage.
    if (arguments.size() == 4 && arguments[0] == kTerminalSessionOption) {
        return Mode::TerminalSession;
    }
    if (arguments.size() == 1 && !arguments[0].empty() && arguments[0][0] != '-') {
        return Mode::Interactive;
    }
    return Mode::Usage;
}

Plan plan(const std::vector<std::string>& arguments, std::string_view searchPath, bool hasDisplay) {
    const Mode mode = classify(arguments);
    // A terminal session is carried out, not planned (see plot_run.h).
    if (mode == Mode::Usage || mode == Mode::TerminalSession) {
        return failure(kUsage, kExitUsage);
    }
    const std::string ngspice = findProgram("ngspice", searchPath);
    if (ngspice.empty()) {
        return failure("spice3: ngspice not found on PATH", kExitNotFound);
    }
    if (mode == Mode::Batch) {
        Plan result;
        result.program = ngspice;
        // The argument vector starts with the bare name, while the full path goes into program; -b
        // stays among the arguments for ngspice.
        result.argv.push_back("ngspice");
        result.argv.insert(result.argv.end(), arguments.begin(), arguments.end());
        return result;
    }
    // The window is named after the deck, not after the terminal program.
    const std::string& deck = arguments[0];
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so "amp.cir" stays whole;
    // "/work/amp.cir" gives "amp.cir".
    return terminalPlan({ngspice, deck}, searchPath, hasDisplay,
                        std::string_view(deck).substr(deck.find_last_of('/') + 1));
}

Plan terminalPlan(const std::vector<std::string>& command, std::string_view searchPath,
                  bool hasDisplay, std::string_view title) {
    // The terminal keeps ngspice's prompt, and with it the plot windows, open.
    if (!hasDisplay) {
        return failure("spice3: no display (DISPLAY or WAYLAND_DISPLAY) for the terminal window",
                       kExitNoTerminal);
    }
    for (const char* terminal : {"x-terminal-emulator", "xterm"}) {
        std::string found = findProgram(terminal, searchPath);
        if (!found.empty()) {
            Plan result;
            result.program = std::move(found);
            result.argv = {terminal};
            if (!title.empty()) {
                result.argv.insert(result.argv.end(), {"-T", std::string(title)});
            }
            // Has to follow the title, because the terminal takes what comes after -e as the
            // command to run.
            result.argv.push_back("-e");
            result.argv.insert(result.argv.end(), command.begin(), command.end());
            return result;
        }
    }
    return failure("spice3: no terminal (x-terminal-emulator or xterm) found on PATH",
                   kExitNoTerminal);
}

}  // namespace korvane::spice3
