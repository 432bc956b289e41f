/*
 * Opens the rawfile a script asks for, lets a callback work on the chosen plot, and sorts failures
 * into those that stop the script and those where ngspice may try the file itself. handToNgspice
 * is the writing step for such a callback.
 */
#include "prepared_load.h"

#include <iostream>

#include "ngspice_rawfile.h"

namespace korvane::spice3 {

LoadOutcome prepareLoad(const std::string& scriptPath, const LoadRequest& request,
                        const std::function<void(rawfile::Rawfile&, const rawfile::Plot&)>& serve,
                        std::string& message) {
    try {
        rawfile::Rawfile file(request.path);
        const rawfile::Plot plot = file.plot(request.plot);
        // Inside the try block, so a RawfileError from the callback is treated like one from
        // opening the file.
        serve(file, plot);
        return LoadOutcome::Served;
    } catch (const rawfile::MissingPlotError& failure) {
        message = "spice3: " + scriptPath + ": " + failure.what();
    } catch (const rawfile::RawfileError& failure) {
        // Falling back is possible only if ngspice would take the path literally; otherwise it
        // would look for a different file.
        if (ngspiceTakesLiterally(request.path)) {
            std::cerr << "spice3: " << failure.what() << "; ngspice gets the script as written\n";
            return LoadOutcome::AsWritten;
        }
        message = "spice3: " + std::string(failure.what()) + "\nspice3: " + scriptPath + ", " +
                  misreadLoadText(request);
    }
    return LoadOutcome::Failed;
}

std::string handToNgspice(rawfile::Rawfile& file, const rawfile::Plot& plot, const PlotNames& names,
                          const std::vector<std::size_t>& vectors, const std::string& folder) {
    const std::string data = folder + "/plot.raw";
    writeNgspiceRawfile(file, plot, names, vectors, data);
    // The path stands unquoted in the load line, so `folder` has to be a single plain word for
    // ngspice.
    return std::string(kLoadCommand) + " " + data;
}

}  // namespace korvane::spice3
