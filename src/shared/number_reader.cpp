#include "shared/number_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace korvane {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// ASCII only: the C library's test follows the locale.
bool isUnitLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && std::equal(word.begin(), word.end(), text.begin(),
                                                    [](char w, char t) { return w == lower(t); });
}

std::string_view withoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view withoutBlanksAround(std::string_view text) {
    text = withoutLeadingBlanks(text);
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Held far beyond any double's exponent without overflowing, so that from_chars sees a number
// out of range rather than a wrapped one.
constexpr long long kExponentBound = 1'000'000'000LL;

// Digits with at most one point, at least one digit: "12", "1.", ".5", "1.25". Its length, or
// none.
std::optional<std::size_t> decimalLength(std::string_view text) {
    std::size_t at = 0;
    std::size_t digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at, ++digits) {
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at, ++digits) {
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return at;
}

// A whole exponent after an "e": an optional sign and digits. Its value (bounded) and length.
std::optional<std::pair<long long, std::size_t>> wholeExponent(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || !isDigit(text[at])) {
        return std::nullopt;
    }
    long long exponent = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        exponent = std::min(exponent * 10 + (text[at] - '0'), kExponentBound);
    }
    return std::pair{negative ? -exponent : exponent, at};
}

enum class Beyond { Refused, Saturated };

// The power of ten of the first digit that is not zero: 2 for "123", -2 for "0.012".
long long leadingPower(std::string_view mantissa, long long exponent) {
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    long long power = static_cast<long long>(point) - 1;
    for (const char c : mantissa) {
        if (c == '.') {
            continue;
        }
        if (c != '0') {
            break;
        }
        --power;
    }
    return power + exponent;
}

// The double nearest to mantissa × 10^exponent, rounded once: moving the decimal exponent
// instead of multiplying by a power of ten, which would round a second time (0.3 * 1e-3 is
// not 0.3e-3).
std::optional<double> decimalValue(bool negative, std::string_view mantissa, long long exponent,
                                   Beyond beyond) {
    std::string text = negative ? "-" : "";
    text += mantissa;
    text += 'e';
    text += std::to_string(exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size()) {
        return value;
    }
    if (error != std::errc::result_out_of_range || beyond == Beyond::Refused) {
        return std::nullopt;
    }
    const double magnitude =
        leadingPower(mantissa, exponent) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

struct SpiceScale {
    std::string_view name;
    int exponent;  // of ten; "mil" has none and multiplies
};

// Longer names first: "meg" and "mil" before "m".
constexpr std::array<SpiceScale, 11> kSpiceScales{{
    {"meg", 6},
    {"mil", 0},
    {"t", 12},
    {"g", 9},
    {"k", 3},
    {"m", -3},
    {"u", -6},
    {"n", -9},
    {"p", -12},
    {"f", -15},
    {"a", -18},
}};
constexpr double kMil = 25.4e-6;  // a thousandth of an inch, in metres

const SpiceScale* spiceScale(std::string_view text, NumberDialect dialect) {
    for (const SpiceScale& scale : kSpiceScales) {
        if (scale.name == "a" && dialect != NumberDialect::SpiceExpression) {
            continue;  // ngspice's netlist reads "1a" as 1 with a unit
        }
        if (startsWithIgnoringCase(text, scale.name)) {
            return &scale;
        }
    }
    return nullptr;
}

std::size_t unitLetters(std::string_view text, std::size_t at) {
    while (at < text.size() && isUnitLetter(text[at])) {
        ++at;
    }
    return at;
}

std::optional<LeadingNumber> scaled(bool negative, std::string_view mantissa, long long exponent,
                                    const SpiceScale* scale, std::size_t length) {
    const bool mil = scale != nullptr && scale->name == "mil";
    const long long shift = scale != nullptr && !mil ? scale->exponent : 0;
    const auto value = decimalValue(negative, mantissa, exponent + shift, Beyond::Saturated);
    if (!value) {
        return std::nullopt;
    }
    return LeadingNumber{mil ? *value * kMil : *value, length};
}

std::optional<LeadingNumber> scanSpice(std::string_view text, NumberDialect dialect,
                                       bool negative) {
    const auto digits = decimalLength(text);
    if (!digits) {
        return std::nullopt;
    }
    const std::string_view mantissa = text.substr(0, *digits);
    std::size_t at = *digits;
    const bool hasE = at < text.size() && (text[at] == 'e' || text[at] == 'E');
    if (dialect == NumberDialect::SpiceExpression) {
        if (hasE) {
            // An exponent, then no scale: the letters after it are a unit ("1e3k" is 1000).
            std::string_view rest = text.substr(at + 1);
            const bool hasSign = !rest.empty() && (rest.front() == '+' || rest.front() == '-');
            const auto exponentDigits = decimalLength(rest.substr(hasSign ? 1 : 0));
            if (exponentDigits) {
                const std::size_t size = (hasSign ? 1 : 0) + *exponentDigits;
                rest = rest.substr(0, size);
                const std::size_t end = unitLetters(text, at + 1 + size);
                if (rest.find('.') == std::string_view::npos) {
                    const auto exponent = wholeExponent(rest);
                    return scaled(negative, mantissa, exponent->first, nullptr, end);
                }
                // A decimal exponent, as ngspice takes it: a power of ten of the base.
                if (rest.front() == '+') {
                    rest.remove_prefix(1);
                }
                double power = 0;
                std::from_chars(rest.data(), rest.data() + rest.size(), power);
                const auto base = decimalValue(negative, mantissa, 0, Beyond::Saturated);
                // Zero stays zero whatever the power, where the power alone would be infinite.
                const double value = *base == 0 ? *base : *base * std::pow(10.0, power);
                return LeadingNumber{value, end};
            }
            // An "e" with no exponent after it is a letter of the unit: "2e" is 2.
        }
        const SpiceScale* scale = spiceScale(text.substr(at), dialect);
        if (scale != nullptr) {
            at += scale->name.size();
        }
        return scaled(negative, mantissa, 0, scale, unitLetters(text, at));
    }
    long long exponent = 0;
    if (hasE) {
        if (const auto whole = wholeExponent(text.substr(at + 1))) {
            exponent = whole->first;
            at += 1 + whole->second;
        }
    }
    const SpiceScale* scale = spiceScale(text.substr(at), dialect);
    if (scale != nullptr) {
        at += scale->name.size();
    }
    return scaled(negative, mantissa, exponent, scale, unitLetters(text, at));
}

constexpr int kMicro = -2;
// The micro sign U+00B5 in UTF-8, and the Greek mu U+03BC that some keyboards type for it.
constexpr std::string_view kMicroSign = "\xC2\xB5";
constexpr std::string_view kGreekMu = "\xCE\xBC";
// From atto to exa, as powers of a thousand from -6.
constexpr std::array<std::string_view, 13> kEngineeringPrefixes = {"a", "f", "p", "n", "u", "m", "",
                                                                   "k", "M", "G", "T", "P", "E"};
constexpr int kLowestPrefix = -6;

// The power of a thousand of the prefix the text starts with, and the prefix's length.
std::pair<int, std::size_t> engineeringPrefix(std::string_view text) {
    if (startsWithIgnoringCase(text, "meg")) {
        return {2, 3};
    }
    for (const std::string_view micro : {kMicroSign, kGreekMu}) {
        if (text.starts_with(micro)) {
            return {kMicro, micro.size()};
        }
    }
    for (std::size_t k = 0; k < kEngineeringPrefixes.size(); ++k) {
        const std::string_view prefix = kEngineeringPrefixes[k];
        if (!prefix.empty() && text.starts_with(prefix)) {
            return {static_cast<int>(k) + kLowestPrefix, prefix.size()};
        }
    }
    return {0, 0};
}

struct EngineeringScan {
    LeadingNumber number;
    bool prefixed = false;  // then the unit follows the prefix at once: "1 k V" is no number
};

std::optional<EngineeringScan> scanEngineering(std::string_view text, bool negative) {
    const auto digits = decimalLength(text);
    if (!digits) {
        return std::nullopt;
    }
    const std::string_view mantissa = text.substr(0, *digits);
    std::size_t at = *digits;
    // An exponent only where digits follow the "e": "1E" alone is one exa.
    long long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        if (const auto whole = wholeExponent(text.substr(at + 1))) {
            exponent = whole->first;
            at += 1 + whole->second;
        }
    }
    const std::size_t blanks =
        text.substr(at).size() - withoutLeadingBlanks(text.substr(at)).size();
    const auto [group, prefixSize] = engineeringPrefix(text.substr(at + blanks));
    if (prefixSize > 0) {
        at += blanks + prefixSize;
    }
    const auto value = decimalValue(negative, mantissa, exponent + 3LL * group, Beyond::Refused);
    if (!value) {
        return std::nullopt;
    }
    return EngineeringScan{{*value, at}, prefixSize > 0};
}

// What may follow an engineering number: blanks, then a unit with no digits, blanks, points,
// commas or signs, so that "1.5 k 3" and "1,5" are not read as 1.5 and 1.
bool isUnit(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        return isDigit(c) || isBlank(c) || c == '.' || c == ',' || c == '+' || c == '-';
    });
}

// "inf", "infinity" and "nan" in any case, then blanks and a unit only.
std::optional<double> specialValue(std::string_view text, bool negative) {
    for (const std::string_view word : {"infinity", "inf", "nan"}) {
        if (startsWithIgnoringCase(text, word) &&
            (text.size() == word.size() || isBlank(text[word.size()]))) {
            if (!isUnit(withoutLeadingBlanks(text.substr(word.size())))) {
                return std::nullopt;
            }
            const double special = word == "nan" ? std::numeric_limits<double>::quiet_NaN()
                                                 : std::numeric_limits<double>::infinity();
            return negative ? -special : special;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<LeadingNumber> readLeadingNumber(std::string_view text, NumberDialect dialect) {
    if (dialect == NumberDialect::Engineering) {
        const auto scanned = scanEngineering(text, false);
        return scanned ? std::optional(scanned->number) : std::nullopt;
    }
    return scanSpice(text, dialect, false);
}

std::optional<double> readNumber(std::string_view text, NumberDialect dialect) {
    text = withoutBlanksAround(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (dialect == NumberDialect::Engineering) {
        if (const auto special = specialValue(text, negative)) {
            return special;
        }
        const auto scanned = scanEngineering(text, negative);
        if (!scanned) {
            return std::nullopt;
        }
        const std::string_view rest = text.substr(scanned->number.length);
        if (!isUnit(scanned->prefixed ? rest : withoutLeadingBlanks(rest))) {
            return std::nullopt;
        }
        return scanned->number.value;
    }
    const auto number = scanSpice(text, dialect, negative);
    if (!number || number->length != text.size()) {
        return std::nullopt;
    }
    return number->value;
}

void appendShortestNumber(std::string& out, double value) {
    // The shortest form of a double takes at most 24 characters.
    constexpr std::size_t kLongest = 32;
    const std::size_t start = out.size();
    out.resize(start + kLongest);
    char* const end = std::to_chars(out.data() + start, out.data() + out.size(), value).ptr;
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string shortestNumberText(double value) {
    std::string text;
    appendShortestNumber(text, value);
    return text;
}

}  // namespace korvane
