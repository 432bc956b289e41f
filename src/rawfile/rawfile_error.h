#pragma once

#include <stdexcept>
#include <string>

namespace korvane::rawfile {

// Why a rawfile cannot be read, in words for the user.
class RawfileError : public std::runtime_error {
  public:
    explicit RawfileError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace korvane::rawfile
