/*
 * Collects the parameters and measurements a deck declares, and carries measurement results to a
 * tab-separated table and back. Deck reading takes joined cards from cardTexts and peels them word
 * by word, tracking control blocks and subcircuits so that only cards at the deck's top level
 * count. The table functions share one row layout, name, value, analysis and failure, so a change
 * to the writer needs the same change in the reader. No state is kept between calls.
 */
#include "shared/deck_measurements.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "shared/deck_card_reader.h"
#include "shared/number_reader.h"
#include "shared/path_rules.h"
#include "shared/text_rules.h"

namespace korvane {
namespace {

// The first word of a text and the rest after it (blanks before the rest dropped).
std::pair<std::string_view, std::string_view> firstWord(std::string_view text) {
    text = trimmedWhiteSpace(text);
    std::size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
        ++end;
    }
    return {text.substr(0, end), trimmedWhiteSpace(text.substr(end))};
}

// ngspice names a loaded plot after the first of these patterns its Plotname contains.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kPlotPatterns{{
    {"transient", "tran"}, {"op", "op"},        {"function", "tf"},  {"d.c.", "dc"},
    {"dc", "dc"},          {"transfer", "dc"},  {"a.c.", "ac"},      {"ac", "ac"},
    {"pz", "pz"},          {"p.z.", "pz"},      {"pole-zero", "pz"}, {"disto", "disto"},
    {"dist", "dist"},      {"noise", "noise"},  {"sens", "sens"},    {"sensitivity", "sens"},
    {"sens2", "sens2"},    {"s.p.", "sp"},      {"sp", "sp"},        {"harm", "harm"},
    {"spect", "spect"},    {"periodic", "pss"},
}};

bool isMeasureCard(std::string_view card) {
    return card == ".meas" || card == ".measure";
}

}  // namespace

// Looks for "=" outside quotes and brackets, then walks back over blanks and the name before it.
// "a = 1 b={x=2}" gives a and b, since the inner "=" stands at depth 1. An "=" with no name right
// before it, like the second of "==", adds nothing.
std::vector<std::string> assignedNames(std::string_view text) {
    std::vector<std::string> names;
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? '\0' : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '{' || c == '(') {
            ++depth;
        } else if ((c == '}' || c == ')') && depth > 0) {
            // A closing bracket without a partner leaves the depth at 0, so names after it are
            // still found.
            --depth;
        } else if (c == '=' && depth == 0) {
            std::size_t end = i;
            while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
                --end;
            }
            std::size_t begin = end;
            // std::isalnum is undefined for negative values, which a plain char can hold for bytes
            // above 127; hence the cast.
            while (begin > 0 && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) != 0 ||
                                 text[begin - 1] == '_')) {
                --begin;
            }
            if (begin < end) {
                names.push_back(lowerAscii(text.substr(begin, end - begin)));
            }
        }
    }
    return names;
}

DeckMeasurements readDeckMeasurements(std::string_view deck) {
    DeckMeasurements result;
    bool inControl = false;
    int subcircuitDepth = 0;
    for (const CardText& line : cardTexts(deck, false)) {
        if (line.isTitle) {
            continue;
        }
        const auto [word, rest] = firstWord(line.text);
        const std::string card = lowerAscii(word);
        // This test comes first, so inside a control block even ".end" and ".subckt" have no
        // effect until ".endc".
        if (inControl) {
            inControl = card != ".endc";
            continue;
        }
        if (card == ".control") {
            inControl = true;
        } else if (card == ".subckt") {
            ++subcircuitDepth;
        } else if (card == ".ends") {
            // Below 0, a stray ".ends" would let the next ".subckt" bring the depth only back to
            // 0, and its inner cards would count as the deck's own.
            subcircuitDepth = std::max(0, subcircuitDepth - 1);
        } else if (card == ".end") {
            // Tested before the depth, so it ends the reading even within an unclosed subcircuit.
            break;
        } else if (subcircuitDepth > 0) {
            continue;
        } else if (card == ".param" || card == ".func") {
            result.parameterLines.push_back(line.text);
            if (card == ".param") {
                for (std::string& name : assignedNames(rest)) {
                    result.parameterNames.push_back(std::move(name));
                }
            }
        } else if (isMeasureCard(card)) {
            const auto [analysis, arguments] = firstWord(rest);
            const auto [name, afterName] = firstWord(arguments);
            std::string_view kind = firstWord(afterName).first;
            // "param='a+b'" arrives as one word and is cut to "param"; without "=", find gives
            // npos and the word stays whole.
            kind = kind.substr(0, kind.find('='));
            if (!analysis.empty() && !name.empty()) {
                result.measurements.push_back({lowerAscii(analysis), lowerAscii(name),
                                               lowerAscii(kind), std::string(arguments),
                                               static_cast<std::size_t>(line.line)});
            }
        }
    }
    return result;
}

std::string plotAnalysis(std::string_view plotName) {
    const std::string name = lowerAscii(plotName);
    // The order of the table decides when several patterns fit: "DC transfer function" gives "tf",
    // because "function" stands before "dc".
    for (const auto& [pattern, analysis] : kPlotPatterns) {
        if (name.find(pattern) != std::string::npos) {
            return std::string(analysis);
        }
    }
    return {};
}

// A plain text search that also covers ".measure". It can be true where readDeckMeasurements finds
// nothing, for instance when ".meas" stands only in a comment or a control block.
bool mentionsMeasurements(std::string_view deck) {
    const std::string text = lowerAscii(deck);
    return text.find(".meas") != std::string::npos;
}

namespace {

// A tab or line end inside a field would shift the columns or split the row, so each becomes a
// blank; reading the table does not bring it back.
std::string tableField(std::string_view text) {
    std::string field(text);
    std::replace_if(
        field.begin(), field.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
        ' ');
    return field;
}

// Empty parts are kept, and an empty line gives one empty part; the reader's count of fields
// relies on this.
std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = line.find(separator);
        parts.push_back(line.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        line.remove_prefix(at + 1);
    }
}

}  // namespace

std::string measurementTable(const std::vector<MeasurementResult>& results) {
    std::string table;
    for (const MeasurementResult& result : results) {
        table += tableField(result.name);
        table += '\t';
        // A missing value leaves its field empty, but the tabs around it are still written, so the
        // row keeps four fields.
        if (result.value) {
            table += shortestNumberText(*result.value);
        }
        table += '\t';
        table += tableField(result.analysis);
        table += '\t';
        table += tableField(result.failure);
        table += '\n';
    }
    return table;
}

std::vector<MeasurementResult> readMeasurementTable(std::string_view table) {
    std::vector<MeasurementResult> results;
    for (std::string_view line : split(table, '\n')) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::vector<std::string_view> fields = split(line, '\t');
        // This also drops the empty part that split gives after the table's last newline.
        if (fields.size() != 4 || fields[0].empty()) {
            continue;
        }
        MeasurementResult result{std::string(fields[0]), std::nullopt, std::string(fields[2]),
                                 std::string(fields[3])};
        if (!fields[1].empty()) {
            result.value = readNumber(fields[1], NumberDialect::Engineering);
        }
        results.push_back(std::move(result));
    }
    return results;
}

std::string measurementTablePath(std::string_view rawfile) {
    const std::string name = fileNamePart(rawfile);
    const std::size_t dot = name.rfind('.');
    // For "runs/amp.raw" the name has 7 characters and its dot is at 3, so 12 - 4 = 8 are kept:
    // "runs/amp.meas.tsv". A name whose only dot comes first, like ".raw", is kept whole.
    const std::size_t keep =
        rawfile.size() - (dot == std::string::npos || dot == 0 ? 0 : name.size() - dot);
    return std::string(rawfile.substr(0, keep)) + ".meas.tsv";
}

}  // namespace korvane
