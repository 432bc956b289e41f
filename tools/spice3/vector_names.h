#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rawfile/plot.h"
#include "shared/script_words.h"

namespace korvane::spice3 {

// The names of a plot's vectors three ways: as a script names them (shared/script_words.h),
// as an export's names line shows them, and as ngspice gets them in the rawfile the adapter
// hands it. ngspice cuts a name at its first blank and finds only the first of two vectors of
// one name, so such vectors get a name of one word that no other vector of the plot has:
// blanks become "_", and the k-th of one name gets "#k" inside its parentheses ("i(a5#2)"),
// where ngspice takes it as part of the name.
class PlotNames {
  public:
    explicit PlotNames(const rawfile::Plot& plot);

    // The variable a script word names: a word as the plotter writes it, or any label in
    // double quotes (ASCII case ignored); size() when none.
    std::size_t find(std::string_view word) const;

    const std::string& label(std::size_t variable) const { return words_[variable].label; }
    const std::string& ngspiceName(std::size_t variable) const { return ngspice_[variable]; }
    std::size_t size() const { return words_.size(); }

    // The line with each quoted word that names a vector replaced by its ngspice name.
    std::string forNgspice(std::string_view line) const;

    // The label of the vector ngspice knows by `name`; the name itself for any other.
    std::string labelOf(std::string_view ngspiceName) const;

    // "label as ngspiceName" for the chosen vectors whose ngspice name differs, comma-separated;
    // empty when none does.
    std::string renamings(const std::vector<std::size_t>& chosen) const;

  private:
    std::vector<VectorWord> words_;
    std::vector<std::string> ngspice_;
};

}  // namespace korvane::spice3
