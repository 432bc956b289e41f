#pragma once

#include <stdexcept>
#include <string>

namespace korvane::rawfile {

// Why a rawfile cannot be read, in words for the user.
class RawfileError : public std::runtime_error {
  public:
    explicit RawfileError(const std::string& what) : std::runtime_error(what) {}
};

// The file reads well but holds fewer plots than the one asked for.
class MissingPlotError : public RawfileError {
  public:
    explicit MissingPlotError(const std::string& what) : RawfileError(what) {}
};

}  // namespace korvane::rawfile
