#include "wrdata_table.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <vector>

#include "shared/script_words.h"
#include "shared/text_rules.h"

namespace korvane::spice3 {

namespace {

bool isNumber(std::string_view token) {
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size();
}

// The width wrdata pads names to: that of a number printed as "% .Ne", found from one such
// number of the data.
std::optional<size_t> fieldWidth(std::string_view number) {
    const size_t point = number.find('.');
    const size_t exponent = number.find_first_of("eE");
    if (point == std::string_view::npos || exponent == std::string_view::npos || exponent < point) {
        return std::nullopt;
    }
    // sign or blank, digit, point, fraction, "e", exponent sign, two digits
    return (exponent - point - 1) + 7;
}

// wrdata writes each name as " " and the name padded with blanks to the field width, the last
// one too, and a name may hold blanks (an expression such as "v(in) - v(out)"). This undoes
// that layout for the known number of columns; nothing when the line does not have it. Where
// a blank after a name as wide as a field could also lie inside a name, the shorter name wins.
class NameSplitter {
  public:
    NameSplitter(std::string_view line, size_t columns, size_t width)
        : line_(line),
          columns_(columns),
          width_(width),
          failed_((line.size() + 1) * (columns + 1), 0) {}

    std::optional<std::vector<std::string>> split() {
        if (splitFrom(0, 0)) {
            return names_;
        }
        return std::nullopt;
    }

  private:
    bool blanksUpTo(size_t begin, size_t end) const {
        return std::all_of(line_.begin() + static_cast<std::ptrdiff_t>(begin),
                           line_.begin() + static_cast<std::ptrdiff_t>(end), isSpaceOrTab);
    }

    bool splitFrom(size_t pos, size_t column) {
        if (column == columns_) {
            return pos == line_.size();
        }
        char& failed = failed_[pos * (columns_ + 1) + column];
        if (failed || pos + 1 >= line_.size() || line_[pos] != ' ' ||
            isSpaceOrTab(line_[pos + 1])) {
            failed = 1;
            return false;
        }
        for (size_t end = pos + 2; end <= line_.size(); ++end) {
            if (isSpaceOrTab(line_[end - 1])) {
                continue;
            }
            const size_t length = end - pos - 1;
            const size_t next = end + (length < width_ ? width_ - length : 0);
            if (next > line_.size() || !blanksUpTo(end, next)) {
                continue;
            }
            names_.emplace_back(line_.substr(pos + 1, length));
            if (splitFrom(next, column + 1)) {
                return true;
            }
            names_.pop_back();
        }
        failed = 1;
        return false;
    }

    std::string_view line_;
    size_t columns_;
    size_t width_;
    std::vector<char> failed_;  // (position, column) pairs known not to lead to a split
    std::vector<std::string> names_;
};

}  // namespace

Conversion convertWrdata(std::string_view data, char decimalSeparator,
                         const std::function<std::string(std::string_view)>& label) {
    Conversion result;
    const std::vector<std::string_view> lines = splitLines(data);
    std::optional<std::string_view> namesLine;
    std::vector<std::vector<std::string_view>> rows;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (splitWords(lines[i]).empty()) {
            continue;
        }
        if (!namesLine) {
            namesLine = lines[i];
            continue;
        }
        std::vector<std::string_view> fields = splitWords(lines[i]);
        if (!std::all_of(fields.begin(), fields.end(), isNumber)) {
            result.error =
                "line " + std::to_string(i + 1) + " of ngspice's data is no row of numbers";
            return result;
        }
        if (!rows.empty() && fields.size() != rows.front().size()) {
            result.error = "line " + std::to_string(i + 1) + " of ngspice's data has " +
                           std::to_string(fields.size()) + " columns instead of " +
                           std::to_string(rows.front().size());
            return result;
        }
        rows.push_back(std::move(fields));
    }
    if (rows.empty()) {
        result.error = "ngspice wrote no values";
        return result;
    }
    const size_t columns = rows.front().size();
    std::optional<std::vector<std::string>> names;
    if (const auto width = fieldWidth(rows.front().front())) {
        names = NameSplitter(*namesLine, columns, *width).split();
    }
    if (!names) {
        // Another layout: names without blanks still tell the columns apart.
        const std::vector<std::string_view> plain = splitWords(*namesLine);
        if (plain.size() == columns) {
            names.emplace(plain.begin(), plain.end());
        }
    }
    if (!names) {
        result.error = "the names line of ngspice's data does not fit its " +
                       std::to_string(columns) + " columns";
        return result;
    }

    auto appendLine = [&](const auto& fields, bool numbers) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                result.text += '\t';
            }
            const size_t start = result.text.size();
            result.text += fields[i];
            if (numbers) {
                std::replace(result.text.begin() + static_cast<std::ptrdiff_t>(start),
                             result.text.end(), '.', decimalSeparator);
            }
        }
        result.text += '\n';
    };
    if (label) {
        for (std::string& name : *names) {
            name = label(name);
        }
    }
    appendLine(*names, false);
    for (const auto& row : rows) {
        appendLine(row, true);
    }
    return result;
}

}  // namespace korvane::spice3
