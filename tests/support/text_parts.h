#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace korvane::testing {

// The parts of a text between separators ("a\tb" → "a", "b"); no empty last part.
inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

}  // namespace korvane::testing
