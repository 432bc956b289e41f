// How long the programs' plain C++ parts take on large inputs: picking one setting out of a
// korvane.ini whose section holds many keys, and the plotter's plot script for 1000 ticked
// variables (the selection line alone, then the whole script written to disk).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plotter/plot_scripts.h"
#include "plotter/variable_table.h"
#include "rawfile/rawfile_reader.h"
#include "shared/settings.h"

namespace fs = std::filesystem;
using korvane::plotter::VariableTable;

namespace {

// A temporary folder that stands in for the program folder; removed with the object.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "korvane-core-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ready() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }
    // With the trailing separator the programs keep their folder in.
    std::string programDir() const { return path_.string() + "/"; }

  private:
    fs::path path_;
};

constexpr const char* kBigSection = "Bench";

// The settings file as the programs leave it (CR LF), with a section of `keys` keys between
// the ones they use, so that a read has to get past it.
bool writeSettingsFile(const std::string& programDir, int keys) {
    std::ofstream out(korvane::settingsFilePath(programDir), std::ios::binary | std::ios::trunc);
    out << "[SpicePfad]\r\nPfad=" << programDir << "spice3\r\n\r\n";
    out << "[LastFile]\r\nFile=/home/user/decks/rc_lowpass.cir\r\n\r\n";
    out << '[' << kBigSection << "]\r\n";
    for (int i = 0; i < keys; ++i) {
        out << "Key" << i << "=value number " << i << " of the benchmark section\r\n";
    }
    out << "\r\n[LastPlotFile]\r\nFile=/home/user/decks/rc_lowpass.out\r\n";
    out << "\r\n[Other]\r\nKey=value\r\n";
    return static_cast<bool>(out.flush());
}

// Reads the last key of the big section, so that every key of it is looked at.
void readLastKeyOfSection(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    ScratchFolder folder;
    if (!folder.ready() || !writeSettingsFile(folder.programDir(), keys)) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    const std::string programDir = folder.programDir();
    const std::string key = std::string("key").append(std::to_string(keys - 1));
    const std::string expected =
        std::string("value number ").append(std::to_string(keys - 1)) + " of the benchmark section";
    korvane::ScratchList scratch;
    for (auto _ : state) {
        std::string value = korvane::readSetting(scratch, programDir, kBigSection, key);
        benchmark::DoNotOptimize(value);
        if (value != expected) {
            state.SkipWithError("the setting read back wrong");
            break;
        }
    }
}

// Reads a setting the programs use, from a small section behind the big one.
void readSettingBehindSection(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    ScratchFolder folder;
    if (!folder.ready() || !writeSettingsFile(folder.programDir(), keys)) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    const std::string programDir = folder.programDir();
    korvane::ScratchList scratch;
    for (auto _ : state) {
        std::string value = korvane::readSetting(scratch, programDir, korvane::kLastPlotFileSection,
                                                 korvane::kFileKey);
        benchmark::DoNotOptimize(value);
        if (value.empty()) {
            state.SkipWithError("the setting read back empty");
            break;
        }
    }
}

// The scale in row 0, then `ticked` variables, all ticked.
VariableTable tickedTable(int ticked) {
    VariableTable table;
    table.push_back({"time", false});
    for (int i = 1; i <= ticked; ++i) {
        table.push_back({std::string("v(n").append(std::to_string(i)).append(")"), true});
    }
    return table;
}

void buildSelectionLine(benchmark::State& state) {
    const int ticked = static_cast<int>(state.range(0));
    const VariableTable table = tickedTable(ticked);
    const int rows = static_cast<int>(table.size());
    std::size_t length = 0;
    for (auto _ : state) {
        std::string line = korvane::plotter::selectionLine(korvane::plotter::kPlotPrefix, table,
                                                           rows, true, "xlimit 0 1m");
        benchmark::DoNotOptimize(line);
        length = line.size();
    }
    state.counters["line_bytes"] = static_cast<double>(length);
}

// What a press of "plot SPICE" does before the simulator starts: the script's lines filled
// in and the file replaced in the program folder.
void writePlotScript(benchmark::State& state) {
    const int ticked = static_cast<int>(state.range(0));
    ScratchFolder folder;
    if (!folder.ready()) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const VariableTable table = tickedTable(ticked);
    const int rows = static_cast<int>(table.size());
    const std::string scriptPath =
        (folder.path() / std::string(korvane::plotter::kPlotScriptName)).string();
    const std::string plotFile = (folder.path() / "rc_lowpass.out").string();
    for (auto _ : state) {
        const std::vector<std::string> lines = korvane::plotter::plotScript(
            korvane::plotter::loadLine(plotFile),
            korvane::plotter::selectionLine(korvane::plotter::kPlotPrefix, table, rows, true,
                                            "xlimit 0 1m"));
        try {
            korvane::plotter::writeScriptFile(scriptPath, lines);
        } catch (const korvane::plotter::ScriptWriteError&) {
            state.SkipWithError("cannot write the script");
            break;
        }
    }
}

// The walk over a binary plot of 200 MiB (4 variables, 6553600 points, its data a hole) with
// its point count (`counted`: the end is known from the header) and without one, as a run
// still writing or cut off leaves it (`uncounted`: the data is read through, looking for a
// following header at each point).
void walkBinaryPlot(benchmark::State& state) {
    const bool counted = state.range(0) != 0;
    ScratchFolder folder;
    if (!folder.ready()) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    constexpr std::uint64_t kPoints = 6553600;
    const std::string path = (folder.path() / "big.raw").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "Title: bench\nDate: d\nPlotname: Transient Analysis\nFlags: real\n"
               "No. Variables: 4\nNo. Points: "
            << (counted ? std::to_string(kPoints) : std::string("0      "))
            << "\nVariables:\n\t0\ttime\ttime\n\t1\tv(1)\tvoltage\n\t2\tv(2)\tvoltage\n"
               "\t3\tv(3)\tvoltage\nBinary:\n";
        const auto header = static_cast<off_t>(out.tellp());
        out.close();
        if (::truncate(path.c_str(), header + static_cast<off_t>(kPoints * 32)) != 0) {
            state.SkipWithError("cannot make the rawfile");
            return;
        }
    }
    for (auto _ : state) {
        korvane::rawfile::Rawfile file(path);
        const std::vector<korvane::rawfile::Plot> plots = file.plots();
        if (plots.size() != 1 || plots[0].completePoints != kPoints) {
            state.SkipWithError("the walk found something else");
            break;
        }
    }
}

}  // namespace

BENCHMARK(walkBinaryPlot)
    ->Name("rawfile/walk_binary_200MiB")
    ->ArgName("counted")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readLastKeyOfSection)
    ->Name("settings/read_last_key_of_section")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(readSettingBehindSection)
    ->Name("settings/read_key_behind_section")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
// 1000 ticked variables take a table of 1001 rows, the scale being row 0.
BENCHMARK(buildSelectionLine)
    ->Name("script/selection_line_ticked")
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(writePlotScript)
    ->Name("script/write_plot_script_ticked")
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
