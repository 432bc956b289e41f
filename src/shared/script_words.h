#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The words of the control scripts that the plotter writes and the simulator adapter reads
// beyond ngspice's own: the plot of a rawfile with several is chosen by a comment line in the
// control block, which ngspice skips,
//   * rawfile plot N   (N counted from 1 in file order)
// the rawfile is named by a load line, and exports are asked for by
//   exwrite FILE VECTOR...
//   set dez_sep=komma | punkt
inline constexpr std::string_view kPlotChoiceWords[] = {"rawfile", "plot"};
inline constexpr std::string_view kLoadCommand = "load";
inline constexpr std::string_view kExportCommand = "exwrite";
inline constexpr std::string_view kSeparatorVariable = "dez_sep";
inline constexpr std::string_view kCommaSeparator = "komma";
inline constexpr std::string_view kPointSeparator = "punkt";

// How a line's words are split at its blanks (space and tab) when a word begins with a
// double quote.
enum class QuotedWords {
    // The quote is a byte like any other: the word ends at the next blank.
    Split,
    // As ngspice's own reading: the word runs to the closing quote and on to the next blank,
    // or to the line's end when no quote closes it.
    Kept,
};

// The words of a line, in order, without the blanks between them.
std::vector<std::string_view> splitWords(std::string_view line,
                                         QuotedWords quoted = QuotedWords::Split);

// "* rawfile plot N": the comment that chooses plot N (from 1) of the loaded rawfile.
std::string plotChoiceLine(std::size_t plot);

// How the control scripts that the plotter writes and the simulator adapter reads name the
// vectors of a plot. A name goes in as it is unless the simulator would take it for two words
// or for another vector: a name with a blank, or the second and later of several vectors that
// share a name (ASCII case ignored, as the simulator does). Such a vector gets its label in
// double quotes, which the adapter resolves; the label of the k-th of one name is the name,
// "#" and k: "i(a5)", then "i(a5)#2".
struct VectorWord {
    std::string label;  // as an export's names line shows the vector
    std::string word;   // as a script names it
};

// The words for the variables of a plot, given their names in file order. A vector's word
// depends on the names before it only, so a list cut short keeps the words of its rows.
std::vector<VectorWord> vectorWords(const std::vector<std::string>& names);

// True when the name needs quotes in a script: it holds a blank or a control character.
bool nameNeedsQuotes(std::string_view name);

}  // namespace korvane
