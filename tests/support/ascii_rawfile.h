#pragma once

#include <complex>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::testing {

// The values of the first plot of an ASCII rawfile (SPICE_ASCIIRAWFILE=1): the reference for
// exported numbers.
struct AsciiRaw {
    std::map<std::string, size_t> index;
    std::vector<std::vector<std::complex<double>>> points;

    std::complex<double> at(size_t point, const std::string& name) const {
        return points.at(point).at(index.at(name));
    }
};

inline AsciiRaw readAsciiRaw(const std::filesystem::path& path) {
    AsciiRaw raw;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::istringstream in(text.str());
    std::string line;
    while (std::getline(in, line) && line != "Variables:") {
    }
    while (std::getline(in, line) && line != "Values:") {
        std::istringstream fields(line);
        std::string number;
        std::string name;
        std::getline(fields, number, '\t');  // the line starts with a tab
        std::getline(fields, number, '\t');
        std::getline(fields, name, '\t');
        raw.index[name] = raw.index.size();
    }
    std::string token;
    // The point's number, then one value per variable, up to the next plot's header.
    while (in >> token && token.find_first_not_of("0123456789") == std::string::npos) {
        std::vector<std::complex<double>> point;
        for (size_t i = 0; i < raw.index.size() && in >> token; ++i) {
            const size_t comma = token.find(',');
            point.emplace_back(
                std::stod(token.substr(0, comma)),
                comma == std::string::npos ? 0.0 : std::stod(token.substr(comma + 1)));
        }
        raw.points.push_back(std::move(point));
    }
    return raw;
}

}  // namespace korvane::testing
