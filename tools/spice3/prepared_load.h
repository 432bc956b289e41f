#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "control_script.h"
#include "rawfile/rawfile_reader.h"
#include "vector_names.h"

namespace korvane::spice3 {

enum class LoadOutcome {
    Served,     // the reader read the plot and `serve` did its part
    AsWritten,  // the reader cannot read the file: ngspice gets the script as written
    Failed,     // the script cannot run; the message says why
};

// Reads the plot a script's load request means (the file's first unless the script names
// another) and hands it to `serve`, which may throw rawfile::RawfileError too. A plot the file
// does not hold fails. A file the reader cannot read goes to ngspice as written, said on
// standard error, unless ngspice would misread its path, which fails. `message` gets the text
// of a failure, for standard error.
LoadOutcome prepareLoad(const std::string& scriptPath, const LoadRequest& request,
                        const std::function<void(rawfile::Rawfile&, const rawfile::Plot&)>& serve,
                        std::string& message);

// Writes the chosen vectors of the plot into `folder` as the rawfile ngspice loads, each under
// its ngspice name; returns the load line that names it. Throws rawfile::RawfileError.
std::string handToNgspice(rawfile::Rawfile& file, const rawfile::Plot& plot, const PlotNames& names,
                          const std::vector<std::size_t>& vectors, const std::string& folder);

}  // namespace korvane::spice3
