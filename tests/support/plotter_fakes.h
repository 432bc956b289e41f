#pragma once

// A plotter form whose surroundings are the recording stand-ins (no real dialog, program start,
// spreadsheet or help viewer can be driven from a test without blocking), with a settings file
// in the program folder that names the adapter there.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plotter/main_form.h"
#include "shared/ini_file.h"
#include "support/recording_fakes.h"

namespace korvane::testing {

struct PlotterFakes {
    explicit PlotterFakes(const std::filesystem::path& folder) : programDir(folder.string() + "/") {
        IniFile(programDir + "korvane.ini").writeString("SpicePfad", "Pfad", programDir + "spice3");
    }

    // What the plotter started from the program folder with these arguments is given.
    plotter::PlotterContext context(std::vector<std::string> arguments) {
        return {programDir + "wendrak",
                std::move(arguments),
                starter,
                dialogs,
                application,
                automation,
                help,
                [this] { return separator; },
                workingDirectory};
    }

    std::string programDir;
    RecordingStarter starter;
    RecordingDialogs dialogs;
    RecordingApplication application;
    RecordingAutomation automation;
    RecordingHelp help;
    // The user's decimal separator that the plotter is told at each export.
    std::string separator = ".";
    // Where the plotter is started; the test's own folder when empty.
    std::string workingDirectory;
};

}  // namespace korvane::testing
