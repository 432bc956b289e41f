#pragma once

#include <string>

namespace korvane::testing {

// The header of a rawfile as the simulator writes it, declaring `declared` variables and
// listing `listed` of them (v1, v2, ... after the scale "time"), then a little data.
inline std::string rawfileText(int declared, int listed, int points = 3) {
    std::string text =
        "Title: test circuit\nDate: Wed Dec 16 01:58:03  2026\n"
        "Plotname: Transient Analysis\nFlags: real\n";
    text += "No. Variables: " + std::to_string(declared) + "\n";
    text += "No. Points: " + std::to_string(points) + "\nVariables:\n";
    for (int i = 0; i < listed; ++i) {
        text += "\t" + std::to_string(i) + "\t" +
                (i == 0 ? std::string("time") : "v" + std::to_string(i)) + "\t" +
                (i == 0 ? "time" : "voltage") + "\n";
    }
    text += "Binary:\n";
    text += std::string(64, '\x01');
    return text;
}

}  // namespace korvane::testing
