/*
 * Gives the plot readers their common message prefix and their check of requested variable
 * indices.
 */
#include "rawfile/plot_body.h"

#include "rawfile/rawfile_error.h"

namespace korvane::rawfile {

std::string where(const ByteFile& file, const Plot& plot) {
    // Indices count from 0 but messages from 1, so index 1 reads "plot 2".
    return file.path() + ": plot " + std::to_string(plot.index + 1) + ": ";
}

void checkVariables(const ByteFile& file, const Plot& plot,
                    const std::vector<std::size_t>& variables) {
    for (const std::size_t variable : variables) {
        // With 3 variables, 0 to 2 pass and 3 throws; an empty list passes.
        if (variable >= plot.variables.size()) {
            throw RawfileError(where(file, plot) + "there is no variable " +
                               std::to_string(variable));
        }
    }
}

}  // namespace korvane::rawfile
