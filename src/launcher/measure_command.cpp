/*
 * Runs a circuit deck without a window and prints its measurements, for use from a command line.
 * measuredDeck picks the deck out of the arguments, and its text goes to measureDeck, which starts
 * the simulator, waits for it, copies the table the run left to the output and turns the results
 * into an exit status. Standard output is diverted only while the simulator runs, so the table is
 * the one thing measureDeck itself sends to `out`.
 */
#include "launcher/measure_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/run_external.h"
#include "shared/deck_measurements.h"
#include "shared/executable_path.h"
#include "shared/file_checks.h"
#include "shared/file_text.h"
#include "shared/path_rules.h"
#include "shared/program_options.h"
#include "shared/simulator.h"

namespace korvane::launcher {
namespace {

#ifdef _WIN32
int duplicate(int fd) {
    return _dup(fd);
}
int duplicateTo(int fd, int target) {
    return _dup2(fd, target);
}
void closeDescriptor(int fd) {
    _close(fd);
}
#else
int duplicate(int fd) {
    return ::dup(fd);
}
int duplicateTo(int fd, int target) {
    return ::dup2(fd, target);
}
void closeDescriptor(int fd) {
    ::close(fd);
}
#endif

// While it lives, what is written to standard output goes to standard error, also in the
// programs started meanwhile: ngspice's banner must not mix with the table.
class OutputToErrors {
  public:
    // The descriptor is saved before anything else; the flush then sends text still buffered to
    // the old output, before descriptor 1 changes. If the duplicate fails, saved_ is negative and
    // nothing is redirected.
    OutputToErrors() : saved_(duplicate(1)) {
        static_cast<void>(std::fflush(stdout));
        if (saved_ >= 0) {
            duplicateTo(2, 1);
        }
    }
    OutputToErrors(const OutputToErrors&) = delete;
    OutputToErrors& operator=(const OutputToErrors&) = delete;
    // Flushes first, so that text buffered meanwhile still reaches standard error, then puts the
    // saved descriptor back and closes the copy.
    ~OutputToErrors() {
        static_cast<void>(std::fflush(stdout));
        if (saved_ >= 0) {
            duplicateTo(saved_, 1);
            closeDescriptor(saved_);
        }
    }

  private:
    int saved_;
};

}  // namespace

// Without "--" the search runs to the end of the arguments. {"--measure", "a.cir"} leaves
// {"a.cir"} as rest; in {"--", "--measure"} the option counts as an operand and the result is
// nullopt.
std::optional<std::string> measuredDeck(const std::vector<std::string>& arguments) {
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    const auto option = std::find(arguments.begin(), end, kMeasureOption);
    if (option == end) {
        return std::nullopt;
    }
    std::vector<std::string> rest(arguments.begin(), option);
    rest.insert(rest.end(), option + 1, arguments.end());
    return pathOfOperands(operandsWithoutToolkitOptions(rest));
}

int measureDeck(const std::string& deck, const std::string& simulator, std::ostream& out,
                std::ostream& errors) {
    if (deck.empty()) {
        errors << "korvane: --measure needs the DECK to run (korvane --help lists the options)\n";
        return kMeasureUsage;
    }
    const std::string inputFile = absolutePath(deck, workingDirectory());
    if (!isExistingFile(inputFile)) {
        errors << "korvane: file " << inputFile << " not found\n";
        return kMeasureRunFailed;
    }
    const std::string results = directoryPart(inputFile) + baseName(inputFile);
    auto watch = std::make_shared<RunWatch>();
    std::optional<ProgramEnding> ending;
    int started = 0;
    {
        // Must end before the table is written: if `out` is standard output, the table would
        // otherwise land on standard error.
        const OutputToErrors chatter;
        started = RunExternal(simulator, batchParams(inputFile, results), directoryPart(inputFile),
                              watch);
        if (started > kShellLastFailure) {
            ending = watch->waitForEnding();
        }
    }
    if (started <= kShellLastFailure) {
        errors << "korvane: cannot start " << simulator << "\n";
        return kMeasureRunFailed;
    }
    // An absent ending, an abnormal one and a nonzero code all count as failure; only a normal
    // exit has a status to show.
    if (!ending || !ending->exited || ending->code != 0) {
        errors << "korvane: the run of " << inputFile << " failed"
               << (ending && ending->exited ? " (status " + std::to_string(ending->code) + ")"
                                            : std::string())
               << "; see " << results << ".log\n";
        return kMeasureRunFailed;
    }
    const std::string table = readFileText(measurementTablePath(results + ".out"));
    out << table << std::flush;
    const std::vector<MeasurementResult> measured = readMeasurementTable(table);
    // A result without a value makes the status 3, even when others succeeded; with no results at
    // all it is 0.
    const bool anyFailed = std::any_of(measured.begin(), measured.end(),
                                       [](const MeasurementResult& r) { return !r.value; });
    return anyFailed ? kMeasurementFailed : kMeasuredAll;
}

}  // namespace korvane::launcher
