#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::rawfile {

struct Variable {
    std::string name;  // may be empty
    std::string type;  // "time", "voltage", ...; extra fields such as grid=3 are dropped
};

enum class DataForm { Binary, Ascii };

// One plot (one analysis) of a rawfile, as its header declares it and as far as its data is
// actually there.
struct Plot {
    std::size_t index = 0;  // position in the file, from 0
    std::string title;      // empty when the plot has no Title: line
    std::string date;
    std::string plotName;
    std::vector<std::string> flags;  // the words of the Flags: line, lowercase
    bool complex = false;
    std::vector<Variable> variables;   // the scale first
    std::uint64_t declaredPoints = 0;  // No. Points; see countNotFinal()
    std::uint64_t completePoints = 0;  // points whose every value is in the file
    DataForm form = DataForm::Binary;
    bool utf16 = false;  // header (and ASCII data) in UTF-16LE
    // Binary layout: bytes of one value of each variable in the file (4: float, 8: double,
    // 16: complex), and whether the data runs variable by variable instead of point by point.
    std::vector<unsigned> valueBytes;
    bool variableMajor = false;
    // The writer marks nothing with the sign of a time scale (LTspice): use its absolute value.
    bool absoluteScale = false;
    std::uint64_t headerOffset = 0;  // where the plot's first header line begins
    std::uint64_t dataOffset = 0;    // first byte after the Binary:/Values: line
    std::uint64_t dataEnd = 0;       // first byte after the last complete point's data

    // Doubles per point a reader hands out for one variable: 2 for complex (re, im).
    std::size_t valueWidth() const { return complex ? 2 : 1; }
    // Bytes of one point of a binary plot (every variable once).
    std::uint64_t pointBytes() const;
    // A simulator writes the point count as 0 and fills it in once the plot has ended; a run
    // cut off leaves it so. Until then declaredPoints says nothing about the points to come.
    bool countNotFinal() const { return declaredPoints == 0; }
    // Fewer points than declared, or a count that is not final yet.
    bool cutShort() const {
        return completePoints < declaredPoints || (countNotFinal() && completePoints > 0);
    }
    // "holds 500 of 1000 points", "holds 500 points, its point count not final yet"
    std::string pointsText() const;
    // The index of the variable this name stands for (rawfile/vector_name.h: exact, then
    // case, then ngspice's other spelling); variables.size() when there is none.
    std::size_t find(std::string_view name) const;
};

}  // namespace korvane::rawfile
