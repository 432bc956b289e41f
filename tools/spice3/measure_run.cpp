/*
 * Runs an ngspice batch simulation as a child process, then has a second ngspice measure the
 * rawfile it wrote. runWithMeasurements drives this: it takes the file names from the command
 * line, reads the deck, and goes on to measure only after the simulation exits with status 0.
 * measureRawfile fills a temporary folder with the rawfile (linked or cut down), a script and the
 * output, and parses that output into one result per measurement. Trouble while measuring becomes
 * a reason in those results, so once the simulation has run, the caller gets its status whatever
 * the measuring did.
 */
#include "measure_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <regex>
#include <stdexcept>

#include "exit_codes.h"
#include "measure_script.h"
#include "ngspice_rawfile.h"
#include "private_temp_dir.h"
#include "rawfile/rawfile_reader.h"
#include "shared/deck_measurements.h"
#include "shared/file_text.h"
#include "shared/replacing_file.h"
#include "shared/search_path.h"

// POSIX leaves it to the program to declare this; passing it on gives the child this process's
// environment.
extern char** environ;

namespace korvane::spice3 {
namespace {

namespace fs = std::filesystem;

struct ChildEnd {
    // The exit status, 128 plus the signal number (signal 9 gives 137), or one of the kExit codes
    // when the child could not be started or waited for.
    int status = 0;
    // True for an exit with a nonzero status too, so a caller that needs success must check both
    // fields.
    bool normal = false;
};

// Runs `argv` (argv[0] the program's full path) and waits for it; with `output`, its standard
// output and error both go to that file and its input is empty.
ChildEnd runChild(const std::vector<std::string>& argv, const std::string* output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without `output` no actions are added, and the child keeps this process's own input, output
    // and error.
    if (output != nullptr) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // The actions run in the order added, so descriptor 1 must be open on the file by now.
        // Sharing one open file also shares its offset, so the two streams do not overwrite each
        // other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // posix_spawn wants writable char pointers, so they point into this copy, which must not
    // change until the call returns.
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, words[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::cerr << "spice3: cannot start " << words[0] << ": " << std::strerror(error) << '\n';
        return {error == ENOENT ? kExitNotFound : kExitCannotStart, false};
    }
    int status = 0;
    // A signal handled here can interrupt the wait with EINTR while the child is still running, so
    // only other errors give up.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::cerr << "spice3: lost " << words[0] << ": " << std::strerror(errno) << '\n';
            return {kExitExportFailed, false};
        }
    }
    if (WIFSIGNALED(status)) {
        return {128 + WTERMSIG(status), false};
    }
    return {WEXITSTATUS(status), true};
}

// The text and, after it, the same with ngspice's forms of a vector's value (vdb(out), vm(out),
// ip(v1)) written as the vector they take (v(out), i(v1)).
std::string withPlainVectors(const std::string& text) {
    // "vdb(out)" becomes "v(out)" and "IP(v1)" becomes "I(v1)"; the word boundary keeps the tail
    // of a longer name from matching.
    static const std::regex kForm(R"(\b([vi])(db|m|p|r|i)\()", std::regex::icase);
    return text + "\n" + std::regex_replace(text, kForm, "$1(");
}

// The names follow the order of `vectors`, whose indices must all lie within the plot's variables,
// as they are not checked.
RawfilePlot seenPlot(const rawfile::Plot& plot, const std::vector<std::size_t>& vectors) {
    RawfilePlot seen{plot.plotName, {}};
    for (const std::size_t v : vectors) {
        seen.vectors.push_back(plot.variables[v].name);
    }
    return seen;
}

std::vector<std::size_t> allVectors(const rawfile::Plot& plot) {
    std::vector<std::size_t> vectors(plot.variables.size());
    for (std::size_t v = 0; v < vectors.size(); ++v) {
        vectors[v] = v;
    }
    return vectors;
}

// The user's rawfile through a link with a plain name, whatever the file's own. ngspice loads
// the whole of it, so a file larger than `wholeFileLimit` goes to it as small files in
// `folder` instead: of the plots measured, the scale and the vectors the measurements name.
std::vector<LoadedRawfile> filesToMeasure(const DeckMeasurements& deck, const std::string& rawfile,
                                          const std::string& folder, std::uint64_t wholeFileLimit) {
    rawfile::Rawfile file(rawfile);
    const std::vector<rawfile::Plot> plots = file.plots();
    std::vector<LoadedRawfile> files;
    std::vector<RawfilePlot> whole;
    std::uint64_t bytes = 0;
    for (const rawfile::Plot& plot : plots) {
        whole.push_back(seenPlot(plot, allVectors(plot)));
        bytes += standardBytes(plot);
    }
    // The sizes of all plots are added up, and a sum equal to the limit still goes in whole.
    if (bytes <= wholeFileLimit) {
        const std::string link = folder + "/run.raw";
        std::error_code error;
        // The target is made absolute because a relative one would be resolved from the link's
        // folder, not from the working directory.
        fs::create_symlink(fs::absolute(rawfile, error), link, error);
        if (error) {
            throw std::runtime_error("cannot link to " + rawfile + " in " + folder);
        }
        files.push_back({link, std::move(whole)});
        return files;
    }
    const std::vector<std::optional<std::size_t>> chosen = measuredPlots(deck, whole);
    for (std::size_t p = 0; p < plots.size(); ++p) {
        std::string named;
        for (std::size_t m = 0; m < chosen.size(); ++m) {
            // An empty choice equals no index, so a measurement without a plot adds nothing here.
            if (chosen[m] == p) {
                named += withPlainVectors(deck.measurements[m].arguments) + "\n";
            }
        }
        // Each measurement that chose this plot adds at least its line breaks, so empty text means
        // that none did.
        if (named.empty()) {
            continue;
        }
        const std::vector<std::size_t> vectors = vectorsNamedIn(plots[p], named);
        const std::string path = folder + "/plot" + std::to_string(p + 1) + ".raw";
        writeNgspiceRawfile(file, plots[p], PlotNames(plots[p]), vectors, path);
        // Lists just the vectors written, so that the script is built from what ngspice will
        // really load.
        files.push_back({path, {seenPlot(plots[p], vectors)}});
    }
    return files;
}

// Every measurement failed for one reason.
std::vector<MeasurementResult> allFailed(const DeckMeasurements& deck, const std::string& reason) {
    std::vector<MeasurementResult> results;
    for (const DeckMeasurement& measurement : deck.measurements) {
        results.push_back({measurement.name, std::nullopt, measurement.analysis, reason});
    }
    return results;
}

}  // namespace

// The results keep the deck's order. A failure before ngspice starts gives the same reason to all
// of them and leaves `listing` untouched.
std::vector<MeasurementResult> measureRawfile(const std::string& ngspice,
                                              const DeckMeasurements& deck,
                                              const std::string& rawfile, std::string* listing,
                                              std::uint64_t wholeFileLimit) {
    // Has to stay in scope until the output is read, since the link, script and output all lie in
    // it.
    std::optional<PrivateTempDir> folder = PrivateTempDir::create();
    if (!folder) {
        return allFailed(
            deck, "no temporary folder for the measurements: " + std::string(std::strerror(errno)));
    }
    std::vector<LoadedRawfile> files;
    try {
        files = filesToMeasure(deck, rawfile, folder->path(), wholeFileLimit);
    } catch (const std::exception& error) {
        return allFailed(deck, error.what());
    }
    const std::string script = folder->path() + "/measure.cir";
    const std::string output = folder->path() + "/output.txt";
    const MeasureScript measureScriptText = measureScript(deck, files);
    // A returned value is the failure, so true means the script was not written.
    if (tryReplaceWhole(script, measureScriptText.text)) {
        return allFailed(deck, "cannot write the measurement script in " + folder->path());
    }
    // Line by line, so that ngspice's errors stand beside the measurement they belong to.
    std::vector<std::string> argv;
    const std::string lineBuffered = findProgram("stdbuf", searchPath());
    // Output to a file is normally buffered in blocks while errors are written at once, so without
    // stdbuf an error could land under the wrong mark. When stdbuf is not found, ngspice runs
    // directly.
    if (!lineBuffered.empty()) {
        argv = {lineBuffered, "-oL", ngspice};
    } else {
        argv = {ngspice};
    }
    argv.insert(argv.end(), {"-b", script});
    const ChildEnd end = runChild(argv, &output);
    MeasureOutput read = readMeasureOutput(deck, measureScriptText, readFileText(output));
    if (!end.normal) {
        for (MeasurementResult& result : read.results) {
            // Matches the start of the text readMeasureOutput gives to measurements never reached,
            // so the two must change together. More specific reasons, such as a missing plot, are
            // kept.
            if (!result.value && result.failure.starts_with("not measured")) {
                result.failure =
                    "ngspice ended while measuring (status " + std::to_string(end.status) + ")";
            }
        }
    }
    if (listing != nullptr) {
        *listing = std::move(read.listing);
    }
    // A member is not moved from implicitly on return, so without std::move the results would be
    // copied.
    return std::move(read.results);
}

namespace {

// An empty `log` means the listing goes to standard output.
void appendToListing(const std::string& log, const std::string& text) {
    if (log.empty()) {
        std::cout << text << std::flush;
        return;
    }
    // The simulation's own listing is already in this file, so it is opened for appending and
    // never truncated.
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    bool written = fd >= 0;
    std::string_view rest = text;
    while (written && !rest.empty()) {
        const ssize_t count = ::write(fd, rest.data(), rest.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A write may take only part of the text, and the loop then goes on with the rest. A count
        // of 0 ends it as a failure, or it could spin forever.
        written = count > 0;
        if (written) {
            rest.remove_prefix(static_cast<std::size_t>(count));
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        std::cerr << "spice3: cannot add the measurements to " << log << ": "
                  << std::strerror(errno) << '\n';
    }
}

}  // namespace

// For "-b -r out.raw a.cir" the rawfile is out.raw and the deck a.cir. The first deck word wins,
// but a repeated -r or -o replaces the earlier value.
BatchFiles batchFiles(const std::vector<std::string>& arguments) {
    BatchFiles files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A trailing -r or -o has no value to take and is ignored, since the branch below skips
        // words that begin with a dash.
        if ((argument == "-r" || argument == "-o") && i + 1 < arguments.size()) {
            (argument == "-r" ? files.rawfile : files.log) = arguments[++i];
        } else if (files.deck.empty() && !argument.empty() && argument[0] != '-') {
            files.deck = argument;
        }
    }
    return files;
}

void removeMeasurementTable(const BatchFiles& files) {
    if (!files.rawfile.empty()) {
        // The result is dropped because having no earlier table is an ordinary case.
        static_cast<void>(::unlink(measurementTablePath(files.rawfile).c_str()));
    }
}

std::optional<int> runWithMeasurements(const std::string& ngspice,
                                       const std::vector<std::string>& arguments,
                                       std::uint64_t wholeFileLimit) {
    const BatchFiles files = batchFiles(arguments);
    if (files.rawfile.empty() || files.deck.empty()) {
        return std::nullopt;
    }
    // Comes before the deck is looked at, so a deck that no longer has measurements loses its old
    // table too.
    removeMeasurementTable(files);
    const std::string deckText = readFileText(files.deck);
    if (!mentionsMeasurements(deckText)) {
        return std::nullopt;
    }
    const DeckMeasurements deck = readDeckMeasurements(deckText);
    if (deck.measurements.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> argv{ngspice};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ChildEnd run = runChild(argv, nullptr);
    // Returns a status, not an empty value, so that the caller does not run the simulation a
    // second time.
    if (!run.normal || run.status != 0) {
        return run.status;
    }
    std::string listing;
    const std::vector<MeasurementResult> results =
        measureRawfile(ngspice, deck, files.rawfile, &listing, wholeFileLimit);
    // The simulation has been waited for, so this text lands after its listing.
    appendToListing(files.log,
                    "\n  Measurements of the rawfile " + files.rawfile + "\n\n" + listing);
    const std::string table = measurementTablePath(files.rawfile);
    if (const std::optional<std::string> failure =
            tryReplaceWhole(table, measurementTable(results))) {
        std::cerr << "spice3: cannot write " << table << ": " << *failure << '\n';
    }
    // Always 0 here, as other statuses returned above; a failed measurement or an unwritten table
    // does not change it.
    return run.status;
}

}  // namespace korvane::spice3
