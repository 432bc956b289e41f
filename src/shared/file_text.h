#pragma once

#include <optional>
#include <string>

namespace korvane {

// The whole content of a regular file; empty when it is missing or cannot be read. Never
// blocks, also not on a FIFO in the file's place.
std::string readFileText(const std::string& path);

#ifndef _WIN32
// Opens a regular file read-only, never blocking, also not on a FIFO in its place: the
// descriptor, or -1 with errno set (EINVAL for anything but a regular file).
int openRegularFile(const std::string& path);
// Everything left to read from an open descriptor; nothing on a read error.
std::optional<std::string> readRest(int fd);
#endif

}  // namespace korvane
