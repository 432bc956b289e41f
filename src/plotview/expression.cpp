/*
 * Turns the text of an expression into a tree of nodes and works that tree out over the points of
 * a plot. The parser descends from sums to single operands, gathers the vector names it meets and
 * throws a Failure that Expression::parse turns into an error with a character position. The
 * evaluator then walks the finished tree from the leaves up; each node gives a Value with its
 * numbers and its unit, and an unknown vector ends the walk by an exception. evaluate() joins the
 * two: it picks the point to start from, spreads single values over the points and writes the unit
 * as text. A tree with a running function in it has to be worked out from the first point on,
 * which pointwise() finds out.
 */
#include "plotview/expression.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <numbers>
#include <optional>
#include <utility>

#include "plotview/axis_ticks.h"
#include "plotview/units.h"
#include "rawfile/vector_name.h"
#include "shared/number_reader.h"

namespace korvane::plotview {

// `kind` decides which of the other fields mean anything: `number` for Number, `name` for Vector,
// `op` for Binary, `function` and `name` for Call. The operands stand in the order written: one
// for Negate, two for Binary, and for Call as many as kFunctions asks.
struct Expression::Node {
    enum class Function {
        Db,
        Mag,
        Abs,
        Ph,
        Real,
        Imag,
        Sqrt,
        Exp,
        Ln,
        Log10,
        Sin,
        Cos,
        Cph,
        Gd,
        Deriv,
        Integ,
        Mean,
        Rms,
        Min,
        Max
    };
    enum class Kind { Number, Vector, Negate, Binary, Call };
    Kind kind = Kind::Number;
    std::size_t position = 0;  // of its first character, from 1
    // 1 for a leaf; Parser::made() raises it to one more than the deepest operand, so 1+2+3 has
    // depth 3.
    int depth = 1;
    double number = 0;
    std::string name;  // a vector's name, or a function's as written
    char op = 0;       // + - * / ^
    // Means nothing unless `kind` is Call, although it has a value in all nodes.
    Function function = Function::Db;
    std::vector<Node> operands;
};

namespace {

using Node = Expression::Node;
using Function = Node::Function;

// A row of the function table. The name has to be in lower case, since nameOrCall() lowers the
// word it read before comparing, and `arguments` is an exact count: call() refuses fewer as well
// as more.
struct FunctionName {
    std::string_view name;
    Function function;
    std::size_t arguments;
};

// "log" is the simulator's name for log10 as well.
constexpr std::array kFunctions{
    FunctionName{"db", Function::Db, 1},       FunctionName{"mag", Function::Mag, 1},
    FunctionName{"abs", Function::Abs, 1},     FunctionName{"ph", Function::Ph, 1},
    FunctionName{"real", Function::Real, 1},   FunctionName{"imag", Function::Imag, 1},
    FunctionName{"sqrt", Function::Sqrt, 1},   FunctionName{"exp", Function::Exp, 1},
    FunctionName{"ln", Function::Ln, 1},       FunctionName{"log10", Function::Log10, 1},
    FunctionName{"log", Function::Log10, 1},   FunctionName{"sin", Function::Sin, 1},
    FunctionName{"cos", Function::Cos, 1},     FunctionName{"deriv", Function::Deriv, 1},
    FunctionName{"integ", Function::Integ, 1}, FunctionName{"mean", Function::Mean, 1},
    FunctionName{"rms", Function::Rms, 1},     FunctionName{"min", Function::Min, 2},
    FunctionName{"max", Function::Max, 2},     FunctionName{"cph", Function::Cph, 1},
    FunctionName{"gd", Function::Gd, 1}};

// Nesting deeper than this is refused, so that neither parsing nor evaluating runs out of
// stack: parentheses, signs and powers within one another, and the depth of the tree (a long
// chain of sums is as deep as it is long).
constexpr int kMaxNesting = 200;
// The parser reads a chain of sums in a loop, so kMaxNesting does not notice it, but the tree
// grows one level per term and eval() and pointwise() recurse down it. A sum of 1000 plain numbers
// passes, one of 1001 is refused.
constexpr int kMaxTreeDepth = 1000;

// The degree of the polynomial deriv fits through neighbouring samples (the simulator's
// dpolydegree, whose default it is).
constexpr std::size_t kDerivDegree = 2;

// The answer at a point where the arithmetic has none, such as a division by zero. It marks that
// point alone and lets the rest of the expression be worked out.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The cast matters: bytes of UTF-8 characters are negative where char is signed, and std::tolower
// is undefined for negative values other than EOF.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Thrown within the parser and caught at its top: where (byte offset) and why.
struct Failure {
    // Kept in bytes while parsing; parse() converts it with Parser::position() once, when the
    // failure is reported.
    std::size_t offset;
    std::string what;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Characters that end a name: blanks, operators, parentheses, commas, quotes and the rest of
// the simulator's operator characters.
bool endsName(char c) {
    // What is not listed stays part of a name: '#' and '.' are not, so v1#branch is read as one
    // name. A name that holds a listed character has to be put in quotes or inside v(...).
    static constexpr std::string_view kSpecials = "()+-*/^,\"%<>=!&|~?";
    return isBlank(c) || kSpecials.find(c) != std::string_view::npos;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Recursive descent with one method per level of binding: expression() for sums, term() for
// products, unary() for signs and powers, primary() for a single operand. They share at_, the byte
// to be read next, and each leaves it just behind what it took. The text is held as a view, so it
// has to outlive the parser.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Text left over after a complete expression is an error, not ignored: "a b" stops at the b
    // with "unexpected 'b'".
    Node run() {
        Node root = expression();
        skipBlanks();
        if (at_ < text_.size()) {
            throw Failure{at_, unexpected()};
        }
        return root;
    }

    // Complete once run() has returned. Not const, so that parse() can move the list out.
    std::vector<ExpressionName>& names() { return names_; }
    // Counts characters, not bytes, by passing over UTF-8 continuation bytes (those of the form
    // 10xxxxxx). In "µ+x" the plus is at byte offset 2, as µ takes two bytes, and its position is
    // 2. An offset at the end of the text gives one past the last character.
    std::size_t position(std::size_t offset) const {
        std::size_t characters = 1;
        for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
            if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
                ++characters;
            }
        }
        return characters;
    }

  private:
    // Counts a level of nesting for as long as it lives.
    class Nested {
      public:
        // expression() and unary() each hold a level, so a pair of parentheses costs two: a number
        // within 99 pairs passes, within 100 it is refused. When this throws, the destructor does
        // not run and the count stays raised, which does no harm as the failure ends the parse.
        explicit Nested(Parser& parser) : parser_(parser) {
            if (++parser_.nesting_ > kMaxNesting) {
                throw Failure{parser_.at_, "too deeply nested"};
            }
        }
        ~Nested() { --parser_.nesting_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

      private:
        // A reference to the parser whose count it raised; the guard is a local of that parser's
        // methods, so the parser outlives it.
        Parser& parser_;
    };

    void skipBlanks() {
        while (at_ < text_.size() && isBlank(text_[at_])) {
            ++at_;
        }
    }

    // Looks without taking: the caller moves at_ past the character. Blanks are skipped even when
    // the answer is no, which nameOrCall() has to undo.
    bool atChar(char c) {
        skipBlanks();
        return at_ < text_.size() && text_[at_] == c;
    }

    // "unexpected 'x'" for the character (all its bytes) at the current place.
    std::string unexpected() const {
        // Needs at_ to be inside the text; both callers have checked that before they ask for the
        // message.
        std::size_t end = at_ + 1;
        while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) {
            ++end;
        }
        return "unexpected '" + std::string(text_.substr(at_, end - at_)) + "'";
    }

    // Nodes with operands pass through here once their operands are in place, so that the depth is
    // right before the node becomes an operand itself. Leaves skip it, as their depth of 1 is the
    // default.
    Node made(Node node, std::size_t offset) {
        for (const Node& operand : node.operands) {
            node.depth = std::max(node.depth, operand.depth + 1);
        }
        if (node.depth > kMaxTreeDepth) {
            throw Failure{offset, "too deeply nested"};
        }
        return node;
    }

    Node binary(char op, Node left, Node right, std::size_t offset) {
        Node node;
        node.kind = Node::Kind::Binary;
        node.op = op;
        // The node starts where its left operand does; the offset of the operator serves for the
        // failure in made() alone.
        node.position = left.position;
        node.operands.push_back(std::move(left));
        node.operands.push_back(std::move(right));
        return made(std::move(node), offset);
    }

    // Each round makes what was read so far the left operand of the next operator, so a-b-c is
    // (a-b)-c.
    Node expression() {
        const Nested nested(*this);
        Node left = term();
        while (atChar('+') || atChar('-')) {
            const std::size_t offset = at_;
            const char op = text_[at_++];
            left = binary(op, std::move(left), term(), offset);
        }
        return left;
    }

    // The operands come from unary(), so a sign may follow the operator directly: a*-b is
    // accepted.
    Node term() {
        Node left = unary();
        while (atChar('*') || atChar('/')) {
            const std::size_t offset = at_;
            const char op = text_[at_++];
            left = binary(op, std::move(left), unary(), offset);
        }
        return left;
    }

    // A sign binds less tightly than a power: -2^2 is -4, 2^-1 is 0.5.
    Node unary() {
        // Signs and powers call unary() again without going through expression(), so a long row
        // like ----x would not be counted if this level were missing.
        const Nested nested(*this);
        if (atChar('-') || atChar('+')) {
            const std::size_t offset = at_;
            const bool negate = text_[at_++] == '-';
            // The operand is read with all its powers before the sign applies to it, and it may
            // begin with a sign of its own: --2 gives 2.
            Node operand = unary();
            // A plus leaves no node behind; the tree and the position are those of the operand.
            if (!negate) {
                return operand;
            }
            Node node;
            node.kind = Node::Kind::Negate;
            node.position = position(offset);
            node.operands.push_back(std::move(operand));
            return made(std::move(node), offset);
        }
        Node base = primary();
        if (atChar('^')) {
            const std::size_t offset = at_++;
            // The exponent is read by unary(), which looks for a further '^' itself. Powers
            // therefore group from the right: 2^3^2 is 2^(3^2), 512 and not 64.
            return binary('^', std::move(base), unary(), offset);
        }
        return base;
    }

    Node primary() {
        skipBlanks();
        if (at_ >= text_.size()) {
            throw Failure{at_, "expression expected"};
        }
        const char c = text_[at_];
        if (c == '(') {
            ++at_;
            // Parentheses shape the tree but get no node, so "(a)" gives the node of a, with
            // position 2.
            Node inner = expression();
            expect(')');
            return inner;
        }
        if (isDigit(c) || c == '.') {
            return number();
        }
        if (c == '"') {
            return quotedName();
        }
        // '(' and '"' end a name too but were dealt with above. What is left cannot begin an
        // operand: "a+*b" fails here at the '*'.
        if (endsName(c)) {
            throw Failure{at_, unexpected()};
        }
        return nameOrCall();
    }

    // Blanks before the character are allowed. At the end of the text the failure points one past
    // the last character.
    void expect(char c) {
        if (!atChar(c)) {
            throw Failure{at_, std::string("'") + c + "' expected"};
        }
        ++at_;
    }

    // The simulator's numbers, as ngspice reads them in its commands ("1kohm", "2M" milli).
    Node number() {
        const std::size_t start = at_;
        const auto read = readLeadingNumber(text_.substr(start), NumberDialect::SpiceExpression);
        if (!read) {
            throw Failure{start, "number expected"};
        }
        // The reader tells how many bytes it used; parsing goes on right behind them, and the
        // caller decides whether what follows fits.
        at_ = start + read->length;
        const double value = read->value;
        Node node;
        node.kind = Node::Kind::Number;
        node.position = position(start);
        node.number = value;
        return node;
    }

    // All vector names come through here, quoted or not, so names_ lists them in the order of the
    // text, with the position where each was first met. Names are compared as spelled: V(out) and
    // v(out) are two entries, even if both lead to the same vector later.
    Node vectorNode(std::string name, std::size_t offset) {
        if (name.empty()) {
            throw Failure{offset, "name expected"};
        }
        Node node;
        node.kind = Node::Kind::Vector;
        node.position = position(offset);
        const bool known = std::any_of(names_.begin(), names_.end(),
                                       [&](const ExpressionName& n) { return n.name == name; });
        if (!known) {
            names_.push_back({name, node.position});
        }
        node.name = std::move(name);
        return node;
    }

    // Takes everything up to the next quote as it stands, blanks and operators included. There is
    // no escape, so a name with a quote in it cannot be written this way.
    Node quotedName() {
        const std::size_t start = at_++;
        const std::size_t close = text_.find('"', at_);
        if (close == std::string_view::npos) {
            // Reported at the end of the text, the place where the closing quote was still
            // awaited.
            throw Failure{text_.size(), "'\"' expected"};
        }
        std::string name(text_.substr(at_, close - at_));
        at_ = close + 1;
        // Checked here although vectorNode() does so too: this way the failure points behind the
        // opening quote, where the name belongs, and not at the quote.
        if (name.empty()) {
            throw Failure{start + 1, "name expected"};
        }
        return vectorNode(std::move(name), start);
    }

    // A word is a function only if a parenthesis follows, with or without blanks between; db or v
    // on its own is the name of a vector.
    Node nameOrCall() {
        const std::size_t start = at_;
        while (at_ < text_.size() && !endsName(text_[at_])) {
            ++at_;
        }
        const std::string_view word = text_.substr(start, at_ - start);
        const std::size_t afterWord = at_;
        if (!atChar('(')) {
            // Looking for the parenthesis may have skipped blanks; the name ends at its last
            // character, so the place is put back there.
            at_ = afterWord;
            return vectorNode(std::string(word), start);
        }
        const std::string key = lower(word);
        for (const FunctionName& f : kFunctions) {
            if (f.name == key) {
                return call(f, word, start);
            }
        }
        // Reached when the word is no function of the table. The word is passed on as written, so
        // the vector's name keeps its upper or lower case.
        if (key == "v" || key == "i") {
            return nodeName(word, start);
        }
        throw Failure{start, "unknown function " + std::string(word)};
    }

    // v(out), i(vdd): the name runs to the matching parenthesis, whatever it holds; v(a,b) is
    // v(a) - v(b).
    Node nodeName(std::string_view word, std::size_t start) {
        // at_ stands on the opening parenthesis, where atChar() left it.
        const std::size_t open = at_++;
        // Parentheses within the name are counted so that they do not end it: in v(x(1)) the first
        // ')' closes the inner pair and the second one the name.
        int level = 0;
        std::size_t comma = std::string_view::npos;
        std::size_t p = at_;
        for (; p < text_.size(); ++p) {
            if (text_[p] == '(') {
                ++level;
            } else if (text_[p] == ')') {
                if (level == 0) {
                    break;
                }
                --level;
            } else if (text_[p] == ',' && level == 0 && comma == std::string_view::npos) {
                // The first comma outside inner parentheses divides the two nodes. Later ones
                // belong to the second name, so v(a,b,c) reads v(a) and v(b,c).
                comma = p;
            }
        }
        if (p >= text_.size()) {
            throw Failure{text_.size(), "')' expected"};
        }
        const auto trimmed = [&](std::size_t from, std::size_t to) {
            while (from < to && isBlank(text_[from])) {
                ++from;
            }
            while (to > from && isBlank(text_[to - 1])) {
                --to;
            }
            return std::pair{from, to};
        };
        // Builds the name from the word and the trimmed inside, so "v( out )" and "v (out)" both
        // look for v(out). Nothing but blanks inside is an error.
        const auto named = [&](std::size_t from, std::size_t to) {
            const auto [first, last] = trimmed(from, to);
            if (first == last) {
                throw Failure{first, "name expected"};
            }
            return std::string(word) + "(" + std::string(text_.substr(first, last - first)) + ")";
        };
        at_ = p + 1;
        // Two nodes make sense for a voltage alone; i(a,b) stays a single name with the comma in
        // it.
        if (comma == std::string_view::npos || lower(word) != "v") {
            return vectorNode(named(open + 1, p), start);
        }
        Node left = vectorNode(named(open + 1, comma), start);
        // The second name has no v( of its own in the text, so its position is that of the node:
        // in "v(a,b)" the left vector is at 1 and the right one at 5.
        Node right = vectorNode(named(comma + 1, p), trimmed(comma + 1, p).first);
        return binary('-', std::move(left), std::move(right), start);
    }

    Node call(const FunctionName& f, std::string_view word, std::size_t start) {
        ++at_;  // the parenthesis
        Node node;
        node.kind = Node::Kind::Call;
        node.function = f.function;
        node.name = std::string(word);
        node.position = position(start);
        // Looked for before any argument is read, so that db() is reported as having too few
        // arguments and not as an unexpected ')'.
        if (!atChar(')')) {
            node.operands.push_back(expression());
            while (atChar(',')) {
                ++at_;
                node.operands.push_back(expression());
            }
        }
        expect(')');
        // Counted after the closing parenthesis, so a mistake inside an argument is reported
        // before a wrong number of them.
        if (node.operands.size() < f.arguments) {
            throw Failure{start, "too few arguments to " + node.name};
        }
        if (node.operands.size() > f.arguments) {
            throw Failure{start, "too many arguments to " + node.name};
        }
        return made(std::move(node), start);
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int nesting_ = 0;
    std::vector<ExpressionName> names_;
};

// ---------------------------------------------------------------------------------------------
// Units: powers of volt, ampere, second and hertz (kept apart from the second so that a
// derivative over frequency reads V/Hz; they cancel when both appear), or a unit of its own
// (dB, °), or none known.

struct Unit {
    // Powers is a product of the four base units, Named one that cannot be taken apart, such as
    // dB. Unknown spreads: a product or sum with an unknown side is unknown too, save for a plain
    // number's sake in common().
    enum class Kind { Unknown, Powers, Named };
    // With all powers 0 this default is a plain number without a unit, which is not the same as
    // Unknown.
    Kind kind = Kind::Powers;
    std::array<int, 4> powers{};  // V, A, s, Hz
    std::string name;

    static Unit unknown() { return {Kind::Unknown, {}, {}}; }
    static Unit named(std::string name) { return {Kind::Named, {}, std::move(name)}; }
    // Symbols have to match exactly; an empty or unlisted one gives Unknown, not a plain number.
    static Unit of(std::string_view symbol) {
        static constexpr std::array<std::string_view, 4> kSymbols{"V", "A", "s", "Hz"};
        for (std::size_t k = 0; k < kSymbols.size(); ++k) {
            if (symbol == kSymbols[k]) {
                Unit u;
                u.powers[k] = 1;
                return u;
            }
        }
        return unknown();
    }

    bool dimensionless() const { return kind == Kind::Powers && powers == std::array<int, 4>{}; }
    bool operator==(const Unit& other) const {
        // Unknown equals nothing, itself included: two units that are not known cannot be said to
        // agree.
        return kind != Kind::Unknown && kind == other.kind && powers == other.powers &&
               name == other.name;
    }
};

// `sign` is +1 for a product and -1 for a quotient, which adds or subtracts the powers: V over s
// gives V 1 and s -1.
Unit times(const Unit& a, const Unit& b, int sign) {
    if (a.kind == Unit::Kind::Powers && b.kind == Unit::Kind::Powers) {
        Unit u;
        for (std::size_t k = 0; k < u.powers.size(); ++k) {
            u.powers[k] = a.powers[k] + sign * b.powers[k];
        }
        return u;
    }
    // A plain number scales a named unit without changing it, as factor or divisor: 2*db(x) and
    // db(x)/2 are both in dB.
    if (a.kind == Unit::Kind::Named && b.dimensionless()) {
        return a;
    }
    // For a product alone: a number divided by dB is no longer in dB and ends up unknown.
    if (sign > 0 && b.kind == Unit::Kind::Named && a.dimensionless()) {
        return b;
    }
    // Equal named units cancel, so dB over dB is a plain number.
    if (sign < 0 && a.kind == Unit::Kind::Named && a == b) {
        return {};
    }
    return Unit::unknown();
}

// Takes exponents from 1 up; unitText() turns negative ones round and writes them below the line.
std::string power(std::string symbol, int n) {
    if (n == 1) {
        return symbol;
    }
    if (n == 2) {
        return symbol + "\u00b2";
    }
    if (n == 3) {
        return symbol + "\u00b3";
    }
    return symbol + "^" + std::to_string(n);
}

// An empty text stands for both an unknown unit and a plain number; a reader of the text cannot
// tell them apart.
std::string unitText(const Unit& unit) {
    if (unit.kind == Unit::Kind::Unknown) {
        return {};
    }
    if (unit.kind == Unit::Kind::Named) {
        return unit.name;
    }
    int v = unit.powers[0];
    int a = unit.powers[1];
    int s = unit.powers[2];
    int hz = unit.powers[3];
    // Hertz is one over second, so when both appear the hertz are folded into the seconds: V·s·Hz
    // has s = 1 - 1 = 0 and reads V. Hertz alone stay, as in V/Hz.
    if (s != 0 && hz != 0) {
        s -= hz;
        hz = 0;
    }
    std::vector<std::pair<std::string, int>> factors;
    // Volt and ampere merge when their powers match in full. V·A becomes W and V/A becomes Ω,
    // while A/V has v = -1 and reads 1/Ω. V²/A fits neither case and is written out.
    if (v != 0 && a == v) {
        factors.emplace_back("W", v);
        v = a = 0;
    } else if (v != 0 && a == -v) {
        factors.emplace_back("\u03a9", v);
        v = a = 0;
    }
    factors.emplace_back("V", v);
    factors.emplace_back("A", a);
    factors.emplace_back("s", s);
    factors.emplace_back("Hz", hz);
    std::string above;
    std::string below;
    std::size_t belowCount = 0;
    // Factors with power 0 go to neither side.
    for (const auto& [symbol, n] : factors) {
        if (n > 0) {
            above += (above.empty() ? "" : "\u00b7") + power(symbol, n);
        } else if (n < 0) {
            below += (below.empty() ? "" : "\u00b7") + power(symbol, -n);
            ++belowCount;
        }
    }
    if (below.empty()) {
        return above;
    }
    // Without anything above the line a 1 stands there, and parentheses are needed from two
    // factors below on: 1/s, but 1/(V·s).
    return (above.empty() ? "1" : above) + "/" + (belowCount > 1 ? "(" + below + ")" : below);
}

// ---------------------------------------------------------------------------------------------
// Values: one per point, or a single one that stands for every point.

struct Value {
    // Holds one number per point, or a single one; r(), i() and c() hide the difference from the
    // code that combines values.
    std::vector<double> re;
    std::vector<double> im;  // empty unless complex
    // Kept as a flag, since an empty `im` does not tell a real value from a complex one without
    // points.
    bool complex = false;
    // Not the same as having size 1: a vector of a plot with one point has a single number too.
    // common() relies on this flag to tell a number in the text from data.
    bool constant = true;  // reads no vector
    Unit unit;

    std::size_t size() const { return re.size(); }
    double r(std::size_t i) const { return re.size() == 1 ? re[0] : re[i]; }
    double i(std::size_t k) const { return complex ? (im.size() == 1 ? im[0] : im[k]) : 0.0; }
    std::complex<double> c(std::size_t k) const { return {r(k), i(k)}; }
};

using Complex = std::complex<double>;

// The plain formula, without the special treatment of infinities and NaN that a library's own
// operator may add.
Complex multiply(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Smith's division, which neither overflows nor loses digits where the parts differ widely;
// by zero it gives NaN.
Complex divide(Complex a, Complex b) {
    const double br = b.real();
    const double bi = b.imag();
    if (br == 0 && bi == 0) {
        return {kNaN, kNaN};
    }
    if (std::abs(br) >= std::abs(bi)) {
        const double r = bi / br;
        const double d = br + bi * r;
        return {(a.real() + a.imag() * r) / d, (a.imag() - a.real() * r) / d};
    }
    // Dividing by the larger part keeps the ratio r at or below 1 in size. (1+2i)/(3+4i) comes
    // here: r = 0.75, d = 4 + 3·0.75 = 6.25, which gives 2.75/6.25 = 0.44 and 0.5/6.25 = 0.08.
    const double r = br / bi;
    const double d = bi + br * r;
    return {(a.real() * r + a.imag()) / d, (a.imag() * r - a.real()) / d};
}

// std::pow would give an infinity for 0 to a negative power; NaN agrees with what '/' gives for
// 1/0.
double realPower(double a, double b) {
    if (a == 0 && b < 0) {
        return kNaN;
    }
    return std::pow(a, b);
}

// A base of 0 is settled first because its logarithm is not finite: 0 for an exponent with a
// positive real part, else NaN.
Complex complexPower(Complex a, Complex b) {
    if (a == Complex{}) {
        return b.real() > 0 ? Complex{} : Complex{kNaN, kNaN};
    }
    if (b.imag() == 0) {
        return std::pow(a, b.real());
    }
    // The general case by a^b = exp(b·ln a), with the principal value of the logarithm.
    return std::exp(multiply(b, std::log(a)));
}

// Walks the tree recursively and keeps no result between nodes. Columns are cut at first_ when
// they are looked up, so a pointwise function needs no knowledge of where the evaluation began,
// while running() indexes by the plot's own points and relies on first_ being 0.
class Evaluator {
  public:
    // The values at the points from `first` on; the running functions take all (first 0).
    Evaluator(const PlotData& data, std::size_t first)
        : data_(data), first_(std::min(first, data.points())), points_(data.points() - first_) {
        scaleUnit_ = Unit::of(unitOfType(data.scaleType()));
    }

    // Throws Unknown for a vector that is not in the plot, with `error` filled in before.
    Value eval(const Node& node) {
        switch (node.kind) {
            case Node::Kind::Number: {
                Value v;
                // One number, real and marked constant by default; it is spread over the points
                // when something needs that.
                v.re = {node.number};
                return v;
            }
            case Node::Kind::Vector:
                return lookUp(node);
            // The unit and the constant flag stay, so -2 is still a plain number when common()
            // looks at it.
            case Node::Kind::Negate: {
                Value v = eval(node.operands[0]);
                for (double& x : v.re) {
                    x = -x;
                }
                for (double& x : v.im) {
                    x = -x;
                }
                return v;
            }
            case Node::Kind::Binary: {
                // Left first, so that the first unknown vector in the text is the one named.
                const Value left = eval(node.operands[0]);
                return binary(node.op, left, eval(node.operands[1]));
            }
            case Node::Kind::Call:
                return call(node);
        }
        return {};
    }

    // Set right before Unknown is thrown and read by evaluate() when it catches that.
    std::optional<ExpressionError> error;

    // A value at every point.
    Value spread(Value v) const {
        // Callers need a number at each point here: running() reaches them by index, and
        // evaluate() hands the whole column out.
        if (v.size() == 1 && points_ != 1) {
            v.re.assign(points_, v.re[0]);
            if (v.complex) {
                v.im.assign(points_, v.im[0]);
            }
        }
        return v;
    }

  private:
    // Carries nothing itself: the position and the message are in `error`.
    struct Unknown {};

    // The scale, then the vector of this very name, then one whose name differs only in case,
    // then the same node under the other way of writing it: out and v(out), v1#branch and
    // i(v1).
    Value lookUp(const Node& node) {
        // Copies the samples from first_ on. A null `im` makes the value real, as for the scale.
        const auto column = [&](const Column& re, const Column* im, const std::string& type) {
            Value v;
            v.constant = false;
            const auto from = static_cast<std::ptrdiff_t>(first_);
            v.re.assign(re.begin() + from, re.end());
            if (im != nullptr) {
                v.complex = true;
                v.im.assign(im->begin() + from, im->end());
            }
            v.unit = Unit::of(unitOfType(type));
            return v;
        };
        // The scale takes index 0 and the vectors follow, which is why an index is lowered by one
        // before it goes into vectors().
        std::vector<std::string> names{data_.scaleName()};
        for (const PlotVector& vector : data_.vectors()) {
            names.push_back(vector.name);
        }
        if (const auto index = resolveVectorName(node.name, names)) {
            if (*index == 0) {
                return column(data_.scale(), nullptr, data_.scaleType());
            }
            const PlotVector& pv = data_.vectors()[*index - 1];
            return column(pv.real, data_.complex() ? &pv.imaginary : nullptr, pv.type);
        }
        error = ExpressionError{
            node.position, "unknown vector " + node.name + " at " + std::to_string(node.position)};
        throw Unknown{};
    }

    // The unit of a sum, a difference, a minimum or a maximum: the one both sides have; a
    // number alone takes the other side's.
    static Unit common(const Value& a, const Value& b) {
        // v(out)+1 is in V because the 1 is a constant without a unit. v(a)/v(b) has no unit
        // either but is data, so adding v(c) to it gives an unknown unit.
        if (a.constant && !b.constant && a.unit.dimensionless()) {
            return b.unit;
        }
        if (b.constant && !a.constant && b.unit.dimensionless()) {
            return a.unit;
        }
        return a.unit == b.unit ? a.unit : Unit::unknown();
    }

    template <typename Real, typename Cx>
    Value combine(const Value& a, const Value& b, const Real& real, const Cx& cx) const {
        // Uses `real` when both sides are real and `cx` as soon as one is complex; the real side
        // then counts as having an imaginary part of 0. The unit is left to the caller, as it
        // depends on the operation.
        Value out;
        // A single value stands for every point; a plot without points gives none.
        const std::size_t n = a.size() == 1 ? b.size() : a.size();
        out.constant = a.constant && b.constant;
        out.re.resize(n);
        if (a.complex || b.complex) {
            out.complex = true;
            out.im.resize(n);
            for (std::size_t k = 0; k < n; ++k) {
                const Complex c = cx(a.c(k), b.c(k));
                out.re[k] = c.real();
                out.im[k] = c.imag();
            }
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                out.re[k] = real(a.r(k), b.r(k));
            }
        }
        return out;
    }

    // Sums and differences need a unit in common, products and quotients work out a new one, and a
    // power multiplies the base's.
    Value binary(char op, const Value& a, const Value& b) const {
        Value out;
        switch (op) {
            case '+':
                out = combine(
                    a, b, [](double x, double y) { return x + y; },
                    [](Complex x, Complex y) { return x + y; });
                out.unit = common(a, b);
                break;
            case '-':
                out = combine(
                    a, b, [](double x, double y) { return x - y; },
                    [](Complex x, Complex y) { return x - y; });
                out.unit = common(a, b);
                break;
            case '*':
                out = combine(
                    a, b, [](double x, double y) { return x * y; }, multiply);
                out.unit = times(a.unit, b.unit, 1);
                break;
            case '/':
                // NaN where plain division would give an infinity, in line with what divide() does
                // for complex values.
                out = combine(
                    a, b, [](double x, double y) { return y == 0 ? kNaN : x / y; }, divide);
                out.unit = times(a.unit, b.unit, -1);
                break;
            // '^' ends up here: the parser makes no other operator than the four above and this
            // one.
            default:
                out = combine(a, b, realPower, complexPower);
                out.unit = powerUnit(a, b);
                break;
        }
        return out;
    }

    static Unit powerUnit(const Value& a, const Value& b) {
        // A plain number to any power is a plain number, even where the exponent varies from point
        // to point.
        if (a.unit.dimensionless()) {
            return a.unit;
        }
        // The result has one unit only if the exponent is the same whole number at all points:
        // v(a)^2 is in V², v(a)^0.5 is unknown. The bound of 100 keeps the conversion to int and
        // the products below small.
        const bool whole = b.constant && b.size() == 1 && !b.complex &&
                           b.re[0] == std::round(b.re[0]) && std::abs(b.re[0]) < 100;
        // A named unit survives the power 1 and no other.
        if (!whole || a.unit.kind != Unit::Kind::Powers) {
            return whole && b.re[0] == 1 ? a.unit : Unit::unknown();
        }
        Unit u;
        for (std::size_t k = 0; k < u.powers.size(); ++k) {
            u.powers[k] = a.unit.powers[k] * static_cast<int>(b.re[0]);
        }
        return u;
    }

    template <typename Each>
    static Value each(const Value& x, bool complexOut, const Each& f) {
        // `f` gets the index and returns a complex number, of which the imaginary part is dropped
        // for a real result. The constant flag is handed on; the unit stays a plain number until
        // the caller sets it.
        Value out;
        out.constant = x.constant;
        out.complex = complexOut;
        out.re.resize(x.size());
        if (complexOut) {
            out.im.resize(x.size());
        }
        for (std::size_t k = 0; k < x.size(); ++k) {
            const Complex c = f(k);
            out.re[k] = c.real();
            if (complexOut) {
                out.im[k] = c.imag();
            }
        }
        return out;
    }

    // A function of real values, or of complex ones where the argument is complex.
    template <typename Real, typename Cx>
    static Value elementary(const Value& x, const Real& real, const Cx& cx) {
        // The kind of the argument decides, not its value: sqrt of a real -1 is NaN, while the
        // same number in a complex vector has a complex root.
        if (x.complex) {
            return each(x, true, [&](std::size_t k) { return cx(x.c(k)); });
        }
        return each(x, false, [&](std::size_t k) { return Complex{real(x.r(k)), 0.0}; });
    }

    Value call(const Node& node) {
        // Handled apart because these take two operands; the functions below read the first one
        // alone.
        if (node.function == Function::Min || node.function == Function::Max) {
            const Value a = eval(node.operands[0]);
            const Value b = eval(node.operands[1]);
            const bool least = node.function == Function::Min;
            // Complex values are ordered by magnitude; a NaN on either side is the answer.
            const auto pick = [least](Complex x, Complex y) {
                const double mx = std::abs(x);
                const double my = std::abs(y);
                if (std::isnan(mx) || std::isnan(my)) {
                    return Complex{kNaN, kNaN};
                }
                // Equal magnitudes keep the first argument. min(3+4i, 2) compares 5 with 2 and
                // gives 2.
                return (least ? my < mx : my > mx) ? y : x;
            };
            Value out = combine(
                a, b,
                [least](double x, double y) {
                    // Tested first because std::min and std::max would give a NaN or the other
                    // number depending on which side it is on.
                    if (std::isnan(x) || std::isnan(y)) {
                        return kNaN;
                    }
                    return least ? std::min(x, y) : std::max(x, y);
                },
                pick);
            out.unit = common(a, b);
            return out;
        }
        Value x = eval(node.operands[0]);
        Value out;
        switch (node.function) {
            case Function::Db:
                out = each(x, false, [&](std::size_t k) {
                    // 20·log10 of the magnitude, for real values too: 0.1 and -0.1 both give -20.
                    return Complex{20.0 * std::log10(std::abs(x.c(k))), 0.0};
                });
                out.unit = Unit::named(std::string(kDecibel));
                return out;
            case Function::Mag:
            case Function::Abs:
                out = each(x, false, [&](std::size_t k) { return Complex{std::abs(x.c(k)), 0}; });
                out.unit = x.unit;
                return out;
            case Function::Ph:
                out = each(x, false, [&](std::size_t k) {
                    // Wrapped into -180 to 180 degrees at each point by itself; Cph is the one
                    // that follows the phase across that edge.
                    return Complex{std::atan2(x.i(k), x.r(k)) * (180.0 / std::numbers::pi), 0};
                });
                out.unit = Unit::named(std::string(kDegree));
                return out;
            case Function::Real:
                out = each(x, false, [&](std::size_t k) { return Complex{x.r(k), 0}; });
                out.unit = x.unit;
                return out;
            case Function::Imag:
                out = each(x, false, [&](std::size_t k) { return Complex{x.i(k), 0}; });
                out.unit = x.unit;
                return out;
            case Function::Sqrt: {
                out = elementary(
                    x, [](double v) { return std::sqrt(v); },
                    [](Complex v) { return std::sqrt(v); });
                // Known only if the powers can be halved: V² becomes V, V alone stays unknown, and
                // a plain number stays one as its powers are all 0.
                out.unit = Unit::unknown();
                if (x.unit.kind == Unit::Kind::Powers &&
                    std::all_of(x.unit.powers.begin(), x.unit.powers.end(),
                                [](int p) { return p % 2 == 0; })) {
                    out.unit = x.unit;
                    for (int& p : out.unit.powers) {
                        p /= 2;
                    }
                }
                return out;
            }
            case Function::Exp:
                out = elementary(
                    x, [](double v) { return std::exp(v); }, [](Complex v) { return std::exp(v); });
                break;
            case Function::Ln:
                out = elementary(
                    x, [](double v) { return v < 0 ? kNaN : std::log(v); },
                    [](Complex v) { return std::log(v); });
                break;
            case Function::Log10:
                out = elementary(
                    x, [](double v) { return v < 0 ? kNaN : std::log10(v); },
                    [](Complex v) { return std::log10(v); });
                break;
            case Function::Sin:
                out = elementary(
                    x, [](double v) { return std::sin(v); }, [](Complex v) { return std::sin(v); });
                break;
            case Function::Cos:
                out = elementary(
                    x, [](double v) { return std::cos(v); }, [](Complex v) { return std::cos(v); });
                break;
            default:
                // deriv, integ, mean, rms, cph and gd. These index their argument by point, so a
                // constant is spread first, and they return from here because running() sets units
                // of its own.
                return running(node.function, spread(std::move(x)));
        }
        out.unit = Unit{};  // a number, whatever went in
        return out;
    }

    // deriv, integ, mean and rms, along the scale, each step of a sweep on its own.
    Value running(Function function, Value x) const {
        Value out;
        // The result depends on the scale, so even integ(1) is data and not a number alone.
        out.constant = false;
        // A root of squares, a phase and a delay are real numbers whatever went in, so the
        // imaginary part is not even allocated.
        const bool complexOut = x.complex && function != Function::Rms &&
                                function != Function::Cph && function != Function::Gd;
        out.complex = complexOut;
        out.re.assign(points_, 0.0);
        if (complexOut) {
            out.im.assign(points_, 0.0);
        }
        const Column& t = data_.scale();
        for (std::size_t step = 0; step < data_.steps(); ++step) {
            const auto [first, last] = data_.stepPoints(step);
            // The range excludes `last`. Steps without points are skipped here because the helpers
            // read the sample at `first` unchecked.
            if (first >= last) {
                continue;
            }
            switch (function) {
                case Function::Deriv:
                    derivative(t, x.re, out.re, first, last);
                    // Real and imaginary part are treated on their own, which is right as the
                    // slope is linear; the integral below does the same.
                    if (complexOut) {
                        derivative(t, x.im, out.im, first, last);
                    }
                    break;
                case Function::Cph:
                    continuousPhase(x, out.re, first, last);
                    for (std::size_t k = first; k < last; ++k) {
                        out.re[k] *= 180.0 / std::numbers::pi;
                    }
                    break;
                case Function::Gd: {
                    // The slope is taken of the unwrapped phase, as a jump of a full turn would
                    // show up as a spike. The buffer covers all points since the helpers index by
                    // the plot's points and not by the step's.
                    std::vector<double> phase(points_, 0.0);
                    continuousPhase(x, phase, first, last);
                    derivative(t, phase, out.re, first, last);
                    for (std::size_t k = first; k < last; ++k) {
                        // Radians per hertz over -2π are seconds: a delay of 1 ms has a slope of
                        // -0.00628, which gives 0.001.
                        out.re[k] /= -2.0 * std::numbers::pi;
                    }
                    break;
                }
                case Function::Integ:
                case Function::Mean:
                    integral(t, x.re, out.re, first, last, function == Function::Mean);
                    if (complexOut) {
                        integral(t, x.im, out.im, first, last, function == Function::Mean);
                    }
                    break;
                default: {
                    // Rms: the squared magnitudes of this step, counted from 0, hence the `-
                    // first` in the indices.
                    std::vector<double> square(last - first);
                    for (std::size_t k = first; k < last; ++k) {
                        square[k - first] = x.r(k) * x.r(k) + x.i(k) * x.i(k);
                    }
                    double sum = 0;
                    out.re[first] = std::sqrt(square[0]);
                    for (std::size_t k = first + 1; k < last; ++k) {
                        // The trapezoid runs over the squares, the root comes after it: 3 and 4 at
                        // the scale values 0 and 1 give a sum of 12.5 and an rms of about 3.54 at
                        // the second point.
                        sum += (square[k - first] + square[k - 1 - first]) * (t[k] - t[k - 1]) / 2.;
                        // While the scale has not moved there is no span to divide by, and the
                        // point's own magnitude stands in.
                        const double span = t[k] - t[first];
                        out.re[k] =
                            span == 0 ? std::sqrt(square[k - first]) : std::sqrt(sum / span);
                    }
                    break;
                }
            }
        }
        switch (function) {
            case Function::Deriv:
                // V over a scale in s gives V/s. A scale of an unknown unit makes this one and
                // that of integ unknown.
                out.unit = times(x.unit, scaleUnit_, -1);
                break;
            case Function::Integ:
                out.unit = times(x.unit, scaleUnit_, 1);
                break;
            case Function::Cph:
                out.unit = Unit::named(std::string(kDegree));
                break;
            case Function::Gd:
                // A delay over a frequency scale; over any other, a slope of its own.
                out.unit =
                    scaleUnit_ == Unit::of("Hz") ? Unit::of("s") : times(Unit{}, scaleUnit_, -1);
                break;
            default:
                out.unit = x.unit;
                break;
        }
        return out;
    }

    // The phase in radians from `first` on, unwrapped along the scale as the simulator's cph
    // does: each step to the next by less than half a turn, counted from the first sample's.
    static void continuousPhase(const Value& x, std::vector<double>& out, std::size_t first,
                                std::size_t last) {
        constexpr double kTurn = 2.0 * std::numbers::pi;
        double previous = std::atan2(x.i(first), x.r(first));
        out[first] = previous;
        for (std::size_t k = first + 1; k < last; ++k) {
            const double phase = std::atan2(x.i(k), x.r(k));
            // `previous` is already unwrapped, so whole turns add up along the step. From 170° to
            // -170° the difference is -340°, floor(-340/360 + 0.5) is -1, and the phase becomes
            // -170° + 360° = 190°.
            previous = phase - kTurn * std::floor((phase - previous) / kTurn + 0.5);
            out[k] = previous;
        }
    }

    // The running trapezoid from `first` on (0 there), summed in the simulator's order so
    // that it agrees with its integ to the last digit; or that over the span so far, the
    // first point (and any at the same place) its own value.
    static void integral(const Column& t, const std::vector<double>& x, std::vector<double>& out,
                         std::size_t first, std::size_t last, bool mean) {
        double sum = 0;
        out[first] = mean ? x[first] : 0.0;
        for (std::size_t k = first + 1; k < last; ++k) {
            // Zeroes nothing between points: `sum` carries the whole area so far. Values 2 and 4
            // at 0 and 2 add (4+2)·2/2 = 6, and the mean there is 6/2 = 3.
            sum = sum + (x[k] + x[k - 1]) * (t[k] - t[k - 1]) / 2.;
            if (!mean) {
                out[k] = sum;
            } else {
                // On a scale that runs backwards both the area and the span are negative, so the
                // mean keeps its sign.
                const double span = t[k] - t[first];
                out[k] = span == 0 ? x[k] : sum / span;
            }
        }
    }

    // The slope of the polynomial through degree + 1 neighbouring samples, as the simulator
    // takes them: at the first samples that through the first ones, in the middle the one
    // centred on the sample, at the last samples that through the last ones. Evaluated in
    // Lagrange's form on differences of the scale, which keeps its digits far from 0 where
    // powers of the scale itself would not.
    static void derivative(const Column& t, const std::vector<double>& y, std::vector<double>& out,
                           std::size_t first, std::size_t last) {
        const std::size_t count = last - first;
        // A single sample has no slope. An empty range may not come in, since `first` is written
        // here.
        if (count < 2) {
            out[first] = kNaN;
            return;
        }
        // Two samples are too few for a parabola, so both get the slope of the straight line
        // through them.
        const std::size_t degree = std::min(kDerivDegree, count - 1);
        for (std::size_t j = 0; j < count; ++j) {
            // Index of the last sample in the window, held between `degree` and `count - 1` so
            // that the window stays inside the step. With 5 samples and degree 2, sample 0 uses 0
            // to 2, sample 2 uses 1 to 3, and sample 4 uses 2 to 4.
            const std::size_t end = std::clamp(j + degree / 2, degree, count - 1);
            const std::size_t from = first + end - degree;
            const double x = t[first + j];
            double slope = 0;
            for (std::size_t k = from; k <= from + degree; ++k) {
                // d/dx of the Lagrange basis polynomial of sample k.
                double basis = 0;
                // The product rule: one term per factor, in which that factor is replaced by its
                // derivative and the others are evaluated at x. With samples 0, 1, 4 at 0, 1, 2
                // the weights at the middle are -1/2, 0 and 1/2, and the slope is 2.
                for (std::size_t m = from; m <= from + degree; ++m) {
                    if (m == k) {
                        continue;
                    }
                    double term = 1.0 / (t[k] - t[m]);
                    for (std::size_t l = from; l <= from + degree; ++l) {
                        if (l != k && l != m) {
                            term *= (x - t[l]) / (t[k] - t[l]);
                        }
                    }
                    basis += term;
                }
                slope += y[k] * basis;
            }
            out[first + j] = slope;
        }
    }

    // Held by reference, so the plot has to outlive the evaluator and stay unchanged while it
    // works.
    const PlotData& data_;
    std::size_t first_;
    // Computed from first_ in the constructor, so it has to stay declared after it: members are
    // initialised in the order of declaration.
    std::size_t points_;
    // Worked out once, for running() to build the units of slopes, areas and delays.
    Unit scaleUnit_;

  public:
    using UnknownVector = Unknown;
};

}  // namespace

std::optional<std::size_t> resolveVectorName(const std::string& name,
                                             const std::vector<std::string>& names) {
    // The names are handed over as views into `names`, so no string is copied for the search.
    return rawfile::matchVectorName(name, names.size(),
                                    [&](std::size_t k) -> std::string_view { return names[k]; });
}

std::variant<Expression, ExpressionError> Expression::parse(std::string_view text) {
    // Outside the try block because the handler needs it to turn the byte offset into a position.
    Parser parser(text);
    try {
        Expression expression;
        // The tree is shared and const, so copies of an Expression, such as the one a computed
        // vector keeps, cost no second tree.
        expression.root_ = std::make_shared<const Node>(parser.run());
        expression.text_ = std::string(text);
        // Has to come after run(), which fills the list.
        expression.names_ = std::move(parser.names());
        return expression;
    } catch (const Failure& failure) {
        const std::size_t at = parser.position(failure.offset);
        return ExpressionError{at, failure.what + " at " + std::to_string(at)};
    } catch (const std::bad_alloc&) {
        return ExpressionError{1, "out of memory at 1"};
    }
}

bool pointwise(const Expression& expression) {
    // Named one by one, so that a function added later counts as running along the scale,
    // worked out over all, until it is known to take its own point alone.
    constexpr std::array kPointwise{Function::Db,   Function::Mag,   Function::Abs,  Function::Ph,
                                    Function::Real, Function::Imag,  Function::Sqrt, Function::Exp,
                                    Function::Ln,   Function::Log10, Function::Sin,  Function::Cos,
                                    Function::Min,  Function::Max};
    // A std::function, so that the lambda can call itself. A leaf has no operands and counts as
    // pointwise; one running call anywhere, as in v(a) + mean(v(b)), makes the whole expression
    // run along the scale.
    const std::function<bool(const Node&)> alone = [&alone, &kPointwise](const Node& node) {
        if (node.kind == Node::Kind::Call &&
            std::find(kPointwise.begin(), kPointwise.end(), node.function) == kPointwise.end()) {
            return false;
        }
        return std::all_of(node.operands.begin(), node.operands.end(), alone);
    };
    return alone(expression.root());
}

std::variant<ExpressionValues, ExpressionError> evaluate(const Expression& expression,
                                                         const PlotData& data) {
    return evaluate(expression, data, 0);
}

std::variant<ExpressionValues, ExpressionError> evaluate(const Expression& expression,
                                                         const PlotData& data, std::size_t first) {
    // A start past the end is the same as one at the end and gives no values.
    first = std::min(first, data.points());
    // A running function depends on the points before, so such an expression starts at 0 whatever
    // was asked for, and the surplus is cut off below.
    const std::size_t from = first > 0 && pointwise(expression) ? first : 0;
    Evaluator evaluator(data, from);
    try {
        Value value = evaluator.spread(evaluator.eval(expression.root()));
        ExpressionValues out;
        out.real = std::move(value.re);
        if (value.complex) {
            out.imaginary = std::move(value.im);
        }
        // Worked out from an earlier point: only those asked for.
        const auto dropped = static_cast<std::ptrdiff_t>(first - from);
        // With 1000 points and `first` 900, an expression with mean() in it gives 1000 values, of
        // which the first 900 go and 100 stay. A pointwise one started at 900 and has nothing to
        // drop.
        if (dropped > 0 && out.real.size() == data.points()) {
            out.real.erase(out.real.begin(), out.real.begin() + dropped);
            if (!out.imaginary.empty()) {
                out.imaginary.erase(out.imaginary.begin(), out.imaginary.begin() + dropped);
            }
        }
        // No points asked for, no values, even if the expression is a plain number.
        if (data.points() == first) {
            out.real.clear();
            out.imaginary.clear();
        }
        out.unit = unitText(value.unit);
        return out;
    } catch (const Evaluator::UnknownVector&) {
        // Filled in by lookUp() before it threw, so there is an error to return.
        return *evaluator.error;
    } catch (const std::bad_alloc&) {
        return ExpressionError{1, "out of memory at 1"};
    }
}

}  // namespace korvane::plotview
