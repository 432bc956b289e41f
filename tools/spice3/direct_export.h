#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rawfile/rawfile_reader.h"
#include "vector_names.h"

namespace korvane::spice3 {

// A double as the shortest text that reads back as the same double, with `decimalSeparator`
// in place of the point.
std::string numberText(double value, char decimalSeparator);

// Writes the export of the chosen vectors of a plot to `target` without ngspice, in the layout
// wrdata's export has (see convertWrdata): a names line, then one row per point, fields
// separated by a tab, lines ended by LF; the scale first (its real part), then each vector,
// a complex one as two columns, real and imaginary part, both under its label. The file is
// written beside `target` and renamed into its place. Throws ExportError or RawfileError.
void writeDirectExport(rawfile::Rawfile& file, const rawfile::Plot& plot, const PlotNames& names,
                       const std::vector<std::size_t>& vectors, char decimalSeparator,
                       const std::string& target);

// What the adapter says when an export's target cannot be written, given the system's reason
// (a ReplaceError's text): the same on both routes, with or without ngspice.
std::string exportWriteFailure(const std::string& reason);

class ExportError : public std::runtime_error {
  public:
    explicit ExportError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace korvane::spice3
