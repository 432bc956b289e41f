#pragma once

#include <stdlib.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace korvane::testing {

namespace fs = std::filesystem;

enum class RawForm { Binary, Ascii };

#ifndef _WIN32

// Runs the simulator adapter in batch mode on `deck`, writing the rawfile `raw` and the
// listing beside it; ngspice writes binary unless SPICE_ASCIIRAWFILE is set. Returns the exit
// status, -1 when it could not be started or did not exit normally.
inline int runBatch(const fs::path& deck, const fs::path& raw, RawForm form) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("SPICE_ASCIIRAWFILE=", 0) != 0) {
            environment.emplace_back(*entry);
        }
    }
    if (form == RawForm::Ascii) {
        environment.emplace_back("SPICE_ASCIIRAWFILE=1");
    }
    std::vector<std::string> arguments{
        KORVANE_PROGRAM_DIR "spice3", deck.string(), "-b", "-r", raw.string(), "-o",
        raw.string() + ".log"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
#endif

// The header of a rawfile as the test reads it, line by line, independently of the scanner.
struct WrittenHeader {
    int variables = -1;
    int points = -1;
    std::vector<std::string> names;
    std::string endLine;               // "Binary:" or "Values:"
    std::size_t size = 0;              // bytes up to and including the end line
    std::vector<std::size_t> rowEnds;  // offset after each variable line
};

inline WrittenHeader readWrittenHeader(const fs::path& path) {
    WrittenHeader header;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool inList = false;
    while (std::getline(in, line)) {
        header.size += line.size() + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!inList) {
            if (line.rfind("No. Variables:", 0) == 0) {
                header.variables = std::stoi(line.substr(14));
            } else if (line.rfind("No. Points:", 0) == 0) {
                header.points = std::stoi(line.substr(11));
            } else if (line == "Variables:") {
                inList = true;
            }
            continue;
        }
        if (line == "Binary:" || line == "Values:") {
            header.endLine = line;
            break;
        }
        // "\tINDEX\tNAME\tTYPE..."
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        header.names.push_back(fields.size() > 2 ? fields[2] : "");
        header.rowEnds.push_back(header.size);
    }
    return header;
}

}  // namespace korvane::testing
