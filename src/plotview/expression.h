#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plotview/plot_data.h"

namespace korvane::plotview {

// Where an expression went wrong: the character it stopped at (1 for the first) and why, the
// place in the message too ("unknown vector v(outt) at 5", "')' expected at 12").
struct ExpressionError {
    std::size_t position = 0;
    std::string message;
};

// A vector an expression reads, and where its name starts in the text (1 for the first).
struct ExpressionName {
    std::string name;
    std::size_t position = 0;
};

// An expression over a plot's vectors in the simulator's syntax, parsed: numbers with scale
// suffixes (1k, 2.2u, 3meg), + - * / ^, parentheses, unary minus, vectors by name (a name
// with a blank in double quotes), and the functions db, mag, ph, real, imag, abs, sqrt, exp,
// ln, log10, sin, cos, deriv, integ, mean, rms, min, max.
class Expression {
  public:
    struct Node;

    // The text parsed, or where and why it is wrong.
    static std::variant<Expression, ExpressionError> parse(std::string_view text);

    const std::string& text() const { return text_; }
    // The vectors it reads, each once, in the order of first use.
    const std::vector<ExpressionName>& names() const { return names_; }
    const Node& root() const { return *root_; }

  private:
    std::string text_;
    std::vector<ExpressionName> names_;
    std::shared_ptr<const Node> root_;
};

// Which of `names` (a plot's scale first, then its vectors) a vector name in an expression
// stands for, by the one rule of rawfile/vector_name.h: the same name, else one that differs
// only in case, else the other way of writing it ("out" and "v(out)", "v1#branch" and
// "i(v1)"); none when none.
std::optional<std::size_t> resolveVectorName(const std::string& name,
                                             const std::vector<std::string>& names);

// What an expression gives at each point of a plot, and its unit where the units of what it
// reads tell it ("V", "A", "W" for V·A, "Ω" for V/A, "" for V/V, "V/s" for deriv(v(out)),
// "A·s" for integ(i(v1)), "dB" for db(…), "°" for ph(…)); none where they do not.
struct ExpressionValues {
    std::vector<double> real;
    std::vector<double> imaginary;  // empty when the values are real
    std::string unit;
};

// The expression at every point of `data`; a vector it reads that `data` does not hold is an
// error that names it and its place. Division by zero, logarithms and roots of negative
// numbers give NaN, never an error. deriv, integ, mean and rms run along the scale and start
// over at each step of a sweep.
std::variant<ExpressionValues, ExpressionError> evaluate(const Expression& expression,
                                                         const PlotData& data);
// The same at the points from `first` on, to the bit: a pointwise expression works out those
// points alone, any other the whole plot.
std::variant<ExpressionValues, ExpressionError> evaluate(const Expression& expression,
                                                         const PlotData& data, std::size_t first);

// Its value at a point takes nothing but that point's values: no deriv, integ, mean or rms.
bool pointwise(const Expression& expression);

}  // namespace korvane::plotview
