#pragma once
// ngspice itself, run to its end, and the plots it writes read as the plot window reads them,
// for the tests that check our figures against the simulator's own.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_reading.h"
#include "rawfile/rawfile_reader.h"
#include "support/temp_folder.h"

extern char** environ;

namespace korvane::testing {

// Runs ngspice with these arguments, what it prints going to `log`, with the environment's
// variables and these ("NAME=value", standing over the environment's of that name); its exit
// status, -1 when it did not start or end normally.
inline int runNgspice(const std::vector<std::string>& arguments, const std::filesystem::path& log,
                      const std::vector<std::string>& variables = {}) {
    std::vector<std::string> strings{"ngspice"};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const bool given = std::any_of(variables.begin(), variables.end(), [&](const auto& v) {
            return text.starts_with(v.substr(0, v.find('=') + 1));
        });
        if (!given) {
            environment.push_back(text);
        }
    }
    std::vector<char*> envp;
    for (std::string& s : environment) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "ngspice", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes `text` as NAME.cir into the folder and has ngspice run it in batch mode into NAME.raw,
// what it prints going to NAME.log; its exit status.
inline int runDeckInto(const std::filesystem::path& folder, const std::string& name,
                       std::string_view text) {
    const std::filesystem::path deck = folder / (name + ".cir");
    writeFile(deck, text);
    return runNgspice({"-b", "-r", (folder / (name + ".raw")).string(), deck.string()},
                      folder / (name + ".log"));
}

// These vectors of plot `index` of a rawfile (every one when none are named), read as the
// plot window reads them; a name the plot lacks throws.
inline plotview::PlotData readPlotAt(const std::filesystem::path& raw, std::size_t index,
                                     const std::vector<std::string>& names = {}) {
    const rawfile::Plot plot = rawfile::Rawfile(raw.string()).plot(index);
    std::vector<plotview::PlotVector> vectors;
    std::vector<std::size_t> chosen{0};
    const auto choose = [&](std::size_t variable) {
        vectors.push_back({plot.variables[variable].name, plot.variables[variable].type, {}, {}});
        chosen.push_back(variable);
    };
    for (std::size_t k = 1; names.empty() && k < plot.variables.size(); ++k) {
        choose(k);
    }
    for (const std::string& name : names) {
        const std::size_t variable = plot.find(name);
        if (variable >= plot.variables.size()) {
            throw std::runtime_error(raw.string() + " holds no " + name);
        }
        choose(variable);
    }
    plotview::PlotData data(plot.variables[0].name, plot.variables[0].type, plot.complex,
                            std::move(vectors));
    std::atomic<std::uint64_t> read{0};
    plotview::readPlotData(raw.string(), plot, chosen, data, 1, read);
    return data;
}

inline plotview::PlotData readFirstPlot(const std::filesystem::path& raw,
                                        const std::vector<std::string>& names = {}) {
    return readPlotAt(raw, 0, names);
}

}  // namespace korvane::testing
