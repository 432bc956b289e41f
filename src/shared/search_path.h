#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The folders a bare program name is looked up in: PATH, or the system's default when it is
// unset, as execvp does.
std::string searchPath();

// Where a bare program name is looked for along a POSIX `:`-separated search path, in order:
// each entry joined with `name`, an empty entry standing for the current folder ("./name").
// The one walk of the path that every program search here shares.
std::vector<std::string> searchPathCandidates(std::string_view name, std::string_view path);

#ifndef _WIN32

// True for an existing regular file that this user may execute (a folder is no program).
bool isExecutableFile(const std::string& path);

// The first candidate along `path` that is an executable file; empty when none is.
std::string findProgram(std::string_view name, std::string_view path);
#endif

}  // namespace korvane
