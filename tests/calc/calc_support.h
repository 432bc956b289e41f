#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/proc_info.h"
#include "support/rawfile_runs.h"
#include "support/temp_folder.h"

extern char** environ;

// What the tests of the spreadsheet server share: LibreOffice itself runs, headless, with a
// profile of each test's own, and is ended with the test.
namespace korvane::testing::calc {

namespace fs = std::filesystem;

inline const fs::path kProgramDir = KORVANE_PROGRAM_DIR;
inline const fs::path kServer = kProgramDir / "automation" / "Excel.Application";
inline const fs::path kInspector = KORVANE_CALC_INSPECTOR;

struct Captured {
    int status = -1;  // exit status, 128 + the signal's number as a shell says it; -1: not started
    std::string output;
};

// Runs a program to its end, keeping what it writes on standard output.
inline Captured capture(const std::string& program, const std::vector<std::string>& arguments) {
    Captured result;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<std::string> strings{program};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : strings) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (error == 0) {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0) {
                result.output.append(chunk, static_cast<size_t>(got));
            }
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                        : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                              : -1;
    }
    close(pipeEnds[0]);
    return result;
}

// Empty when LibreOffice and its Python bridge are installed; else what is missing.
inline std::string libreOfficeMissing() {
    if (capture("/usr/bin/python3", {"-c", "import uno"}).status != 0) {
        return "LibreOffice's Python bridge is not installed (Debian: python3-uno)";
    }
    if (capture("sh", {"-c", "command -v soffice"}).status != 0) {
        return "LibreOffice is not installed (Debian: libreoffice-calc)";
    }
    return {};
}

inline void setEnvironment(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

inline std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// The LibreOffice processes whose command line holds `marker`.
inline std::vector<pid_t> officeProcessesWith(const std::string& marker) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0 || pid == getpid()) {
            continue;
        }
        const std::string commandLine = readProcFile(pid, "cmdline");
        if (commandLine.find("soffice") != std::string::npos &&
            commandLine.find(marker) != std::string::npos) {
            found.push_back(pid);
        }
    }
    closedir(proc);
    return found;
}

// While it lives, servers started by this process give LibreOffice a profile in a temporary
// folder of its own and start it without a window; every LibreOffice process of that profile
// is killed at the end, so nothing outlives the test.
class CalcProfile {
  public:
    CalcProfile()
        : root_("korvane-calc-"),
          savedCache_(environmentValue("XDG_CACHE_HOME")),
          savedHeadless_(environmentValue("KORVANE_CALC_HEADLESS")) {
        ::setenv("XDG_CACHE_HOME", (root() / "cache").c_str(), 1);
        ::setenv("KORVANE_CALC_HEADLESS", "1", 1);
    }
    CalcProfile(const CalcProfile&) = delete;
    CalcProfile& operator=(const CalcProfile&) = delete;
    ~CalcProfile() {
        killOffice();
        setEnvironment("XDG_CACHE_HOME", savedCache_);
        setEnvironment("KORVANE_CALC_HEADLESS", savedHeadless_);
    }

    const fs::path& root() const { return root_.path(); }

    // The processes of this profile's LibreOffice: their command line names the profile.
    std::vector<pid_t> officeProcesses() const {
        return officeProcessesWith((root() / "cache").string());
    }

    // Waits, bounded, until no process of this profile is left; false when some still are.
    bool officeEnded(std::chrono::seconds bound = std::chrono::seconds(20)) const {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!officeProcesses().empty()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    void killOffice() const {
        for (const pid_t pid : officeProcesses()) {
            ::kill(pid, SIGKILL);
        }
        officeEnded();
    }

  private:
    TempFolder root_;
    std::optional<std::string> savedCache_;
    std::optional<std::string> savedHeadless_;
};

// A program folder with the built spreadsheet server and workbook, and optionally the
// simulator adapter.
inline void makeProgramFolder(const fs::path& folder, bool withAdapter) {
    fs::create_directories(folder / "automation");
    fs::copy_file(kServer, folder / "automation" / "Excel.Application");
    fs::copy_file(kProgramDir / "Quillet.XLS", folder / "Quillet.XLS");
    if (withAdapter) {
        fs::copy_file(kProgramDir / "spice3", folder / "spice3");
    }
}

struct Cell {
    std::string text;
    double value = 0;
};

struct Chart {
    std::string name;
    std::string diagram;
    int series = 0;
    std::string title;
    bool logarithmic = false;          // its x axis
    std::vector<std::string> sources;  // the sheets its data comes from
    long left = -1;                    // where it stands, in 1/100 mm
    long width = 0;
    // Where the x axis crosses the y axis and where its labels stand, as the names of
    // ChartAxisPosition and ChartAxisLabelPosition; the same for the y axis.
    std::string xCrossing, xLabels, yCrossing, yLabels;
    double xMin = 0, xMax = 0;
    bool xAuto = true;                                // an end of the x axis chosen by the chart
    std::string xFormat, yFormat;                     // format codes of the labels, or "source"
    std::string xTitle, yTitle, secondYTitle;         // empty where there is none
    std::vector<std::pair<std::string, int>> onAxes;  // each series' label and axis (1: second y)
};

// A cell of the first row whose text is wrapped, with its column's width and the row's height.
struct WrappedCell {
    int column = 0;
    long width = 0;
    long rowHeight = 0;
};

// The first sheet of an open workbook and its charts, as the running LibreOffice shows them.
struct Workbook {
    int status = -1;                            // the inspector's: 0 when it found the workbook
    std::map<std::pair<int, int>, Cell> cells;  // by row and column, non-empty ones only
    std::vector<Chart> charts;
    bool visible = false;
    bool modified = true;
    long right = -1;                  // the right edge of the columns with a head, in 1/100 mm
    std::vector<std::string> sheets;  // the names of all the workbook's sheets
    std::vector<std::vector<double>> data;  // the rows below the names, with --data; NaN: empty
    long viewLeft = -1;  // the left edge of the first column the window shows, in 1/100 mm
    std::vector<WrappedCell> wrapped;

    const Cell* cell(int row, int column) const {
        const auto found = cells.find({row, column});
        return found == cells.end() ? nullptr : &found->second;
    }
    std::string text(int row, int column) const {
        const Cell* found = cell(row, column);
        return found == nullptr ? std::string() : found->text;
    }
    int rows() const { return cells.empty() ? 0 : cells.rbegin()->first.first + 1; }
};

inline std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
        fields.push_back(field);
    }
    return fields;
}

// The URLs of the documents open in the LibreOffice that listens on `pipe`; nothing when
// none answers there.
inline std::optional<std::vector<std::string>> documentsAt(const std::string& pipe) {
    const Captured run =
        capture("/usr/bin/python3", {kInspector.string(), kServer.string(), "--documents", pipe});
    if (run.status != 0) {
        return std::nullopt;
    }
    std::vector<std::string> urls;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> fields = splitTabs(line);
        if (fields.size() == 2 && fields[0] == "document") {
            urls.push_back(fields[1]);
        }
    }
    return urls;
}

// The workbook's first sheet cell by cell; with `mode` "--data" only its first row so, and the
// rows below it as numbers, read whole, which is much faster on a sheet of many rows; with
// `sheet` the sheet of that name in place of the first.
inline Workbook inspectWorkbook(const std::string& name, const std::string& mode = {},
                                const std::string& sheet = {}) {
    std::vector<std::string> arguments{kInspector.string(), kServer.string(), name};
    if (!mode.empty()) {
        arguments.push_back(mode);
    }
    if (!sheet.empty()) {
        arguments.push_back(sheet);
    }
    const Captured run = capture("/usr/bin/python3", arguments);
    Workbook workbook;
    workbook.status = run.status;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields = splitTabs(line);
        if (fields.size() == 5 && fields[0] == "cell") {
            workbook.cells[{std::stoi(fields[1]), std::stoi(fields[2])}] =
                Cell{fields[3], std::stod(fields[4])};
        } else if (fields.size() == 4 && fields[0] == "chart") {
            Chart chart;
            chart.name = fields[1];
            chart.diagram = fields[2];
            chart.series = std::stoi(fields[3]);
            workbook.charts.push_back(std::move(chart));
        } else if (fields.size() >= 2 && fields[0] == "title" && !workbook.charts.empty()) {
            workbook.charts.back().title = fields.size() > 2 ? fields[2] : std::string();
        } else if (fields.size() == 3 && fields[0] == "axis" && !workbook.charts.empty()) {
            workbook.charts.back().logarithmic = fields[2] == "1";
        } else if (fields.size() >= 2 && fields[0] == "source" && !workbook.charts.empty()) {
            workbook.charts.back().sources.assign(fields.begin() + 2, fields.end());
        } else if (fields.size() == 8 && fields[0] == "xaxis" && !workbook.charts.empty()) {
            Chart& chart = workbook.charts.back();
            chart.xCrossing = fields[2];
            chart.xLabels = fields[3];
            chart.xMin = std::stod(fields[4]);
            chart.xMax = std::stod(fields[5]);
            chart.xAuto = fields[6] == "1";
            chart.xFormat = fields[7];
        } else if (fields.size() == 5 && fields[0] == "yaxis" && !workbook.charts.empty()) {
            Chart& chart = workbook.charts.back();
            chart.yCrossing = fields[2];
            chart.yLabels = fields[3];
            chart.yFormat = fields[4];
        } else if (fields.size() >= 2 && fields[0] == "titles" && !workbook.charts.empty()) {
            fields.resize(5);
            Chart& chart = workbook.charts.back();
            chart.xTitle = fields[2];
            chart.yTitle = fields[3];
            chart.secondYTitle = fields[4];
        } else if (fields.size() == 4 && fields[0] == "series" && !workbook.charts.empty()) {
            workbook.charts.back().onAxes.emplace_back(fields[2], std::stoi(fields[3]));
        } else if (fields.size() == 5 && fields[0] == "place") {
            for (Chart& chart : workbook.charts) {
                if (chart.name == fields[1]) {
                    chart.left = std::stol(fields[2]);
                    chart.width = std::stol(fields[4]);
                }
            }
        } else if (fields.size() == 2 && fields[0] == "view") {
            workbook.viewLeft = std::stol(fields[1]);
        } else if (fields.size() == 5 && fields[0] == "wrapped") {
            workbook.wrapped.push_back(
                {std::stoi(fields[2]), std::stol(fields[3]), std::stol(fields[4])});
        } else if (fields.size() == 2 && fields[0] == "right") {
            workbook.right = std::stol(fields[1]);
        } else if (fields.size() == 2 && fields[0] == "sheet") {
            workbook.sheets.push_back(fields[1]);
        } else if (fields.size() == 2 && fields[0] == "visible") {
            workbook.visible = fields[1] == "1";
        } else if (fields.size() == 2 && fields[0] == "modified") {
            workbook.modified = fields[1] == "1";
        } else if (!fields.empty() && fields[0] == "data") {
            std::vector<double> row;
            for (size_t i = 1; i < fields.size(); ++i) {
                row.push_back(fields[i] == "''" ? std::nan("") : std::stod(fields[i]));
            }
            workbook.data.push_back(std::move(row));
        }
    }
    return workbook;
}

// The width of cells a maximised window shows on a screen 1366 pixels wide, in 1/100 mm.
inline constexpr long kShownWidth = 32000;

// Whether a window opened on the sheet shows the chart whole: it begins at or right of the
// first column shown and ends within the width shown.
inline bool chartInView(const Workbook& book, const Chart& chart) {
    return book.viewLeft >= 0 && chart.left >= book.viewLeft &&
           chart.left + chart.width <= book.viewLeft + kShownWidth;
}

}  // namespace korvane::testing::calc
