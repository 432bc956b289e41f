#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// A name beside `path` for the file that will replace it: `path`, a dot and six letters that
// no other writer picks at the same moment. The process and the time come from the system;
// a counter inside tells apart the names one process asks for at the same time. Letters of
// one case only, so that names stay apart where the file system ignores case.
std::string temporaryName(const std::string& path, std::uint64_t processId, std::uint64_t time);

}  // namespace korvane
