/*
 * Builds the simulator's argument list for a batch run: deck "a" with results base "r" gives a,
 * -b, -r, r.out, -o, r.log, with each path passed through asArgument.
 */
#include "shared/simulator.h"

namespace korvane {

std::vector<std::string> batchLogParams(std::string_view resultsBase, PathStyle style) {
    return {"-o", asArgument(std::string(resultsBase) + ".log", style)};
}

std::vector<std::string> batchParams(std::string_view inputFile, std::string_view resultsBase,
                                     PathStyle style) {
    std::vector<std::string> params{asArgument(inputFile, style), "-b", "-r",
                                    asArgument(std::string(resultsBase) + ".out", style)};
    for (std::string& log : batchLogParams(resultsBase, style)) {
        params.push_back(std::move(log));
    }
    return params;
}

}  // namespace korvane
