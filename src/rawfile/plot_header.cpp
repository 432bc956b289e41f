/*
 * Turns the text at the head of a plot into a Plot and recognizes the start of such a header in
 * raw bytes. readPlotHeader skips filler, tells the encoding from the first bytes, then takes one
 * line after another from a CharStream and sorts them by key until Binary: or Values: ends the
 * header. Keys are matched on the stream's reduced chars, while values holding more than ASCII are
 * read again from the file. The data layout is settled last, because it depends on flags, command
 * and variables together.
 */
#include "rawfile/plot_header.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "rawfile/char_stream.h"
#include "rawfile/rawfile_error.h"
#include "shared/text_rules.h"

namespace korvane::rawfile {

namespace {

// Counted in chars, so a UTF-16 line may take twice as many bytes; it bounds what is buffered when
// data without line feeds is read as a header.
constexpr std::size_t kMaxLine = std::size_t{1} << 20;
constexpr std::size_t kMaxFiller = 4096;
constexpr std::uint64_t kMaxVariables = std::uint64_t{1} << 20;
constexpr int kMaxHeaderLines = 1000;  // besides the variable list
// Leaves room in 64 bits for the product of a point count and the bytes of a point.
constexpr std::uint64_t kMaxDataBytes = std::uint64_t{1} << 62;

bool isFiller(char c) {
    // The zero byte is here for UTF-16LE, where a line feed between plots is '\n' followed by
    // '\0'.
    return c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '\0';
}

std::string lowercase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpaceTabOrReturn(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpaceTabOrReturn(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A line for a message: printable ASCII only, and not too long.
std::string shown(std::string_view line) {
    std::string result;
    for (const char c : line.substr(0, 60)) {
        result += c >= 32 && c < 127 ? c : '?';
    }
    return line.size() > 60 ? result + "..." : result;
}

// The offsets are places in the file: decoded() reads the raw bytes between them again, and the
// end of the Binary: or Values: line is where the data begins.
struct Line {
    std::string text;  // without its LF and a CR before it
    std::uint64_t begin = 0;
    std::uint64_t end = 0;  // after the LF
};

// Nothing at the end of the file; a last line without LF counts as cut short.
std::optional<Line> nextLine(CharStream& in, const std::string& where) {
    Line line;
    line.begin = in.offset();
    std::size_t scanned = 0;
    for (;;) {
        // Chars already searched are not searched again: after 4096 without a line feed, the next
        // pass asks for 8192 and looks from the 4097th on. here() is taken after ensure(), which
        // may have moved the buffer.
        const std::size_t available = in.ensure(scanned + 4096);
        const char* start = in.here();
        const void* found = std::memchr(start + scanned, '\n', available - scanned);
        if (found != nullptr) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
            line.text.assign(start, length);
            in.advance(length + 1);
            break;
        }
        // No new chars came, so the file has ended. Even a complete "Binary:" is refused without
        // its line feed.
        if (available == scanned) {
            if (available == 0) {
                return std::nullopt;
            }
            throw RawfileError(where + "the file ends inside the header");
        }
        scanned = available;
        if (scanned > kMaxLine) {
            throw RawfileError(where + "a header line longer than 1 MiB");
        }
    }
    line.end = in.offset();
    if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
    }
    return line;
}

// The line's real characters where a UTF-16 header holds more than ASCII.
std::string decoded(ByteFile& file, const Line& line, bool utf16) {
    if (!utf16 || line.text.find('\x01') == std::string::npos) {
        return line.text;
    }
    // The range includes the line feed, so the line end has to be taken off again after decoding.
    std::string bytes(line.end - line.begin, '\0');
    bytes.resize(file.readAt(line.begin, bytes.data(), bytes.size()));
    std::string text = utf16ToUtf8(bytes);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::uint64_t parseCount(std::string_view value, const std::string& what) {
    value = trim(value);
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    // The whole text must be digits: "1e3" stops at the 'e' and "-1" does not parse as unsigned,
    // so both are refused.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
        count > kMaxDataBytes) {
        throw RawfileError(what + " \"" + shown(value) + "\" is no count");
    }
    return count;
}

// Takes a row such as "2, tab, v(out), tab, voltage" apart into its number, name and type. What it
// keeps is copied, so the line may be a temporary.
Variable parseVariable(std::string_view line, std::uint64_t expected, const std::string& where) {
    std::size_t pos = 0;
    // from_chars skips no blanks itself.
    while (pos < line.size() && isSpaceTabOrReturn(line[pos])) {
        ++pos;
    }
    std::uint64_t index = 0;
    const auto [end, error] = std::from_chars(line.data() + pos, line.data() + line.size(), index);
    // The number must match the row's position, which reveals a lost or repeated row before it can
    // shift the variables against their data columns.
    if (error != std::errc() || index != expected) {
        throw RawfileError(where + "variable line " + std::to_string(expected + 1) + " (\"" +
                           shown(line) + "\") does not begin with its number " +
                           std::to_string(expected));
    }
    std::string_view rest = line.substr(static_cast<std::size_t>(end - line.data()));
    Variable variable;
    std::string_view typeField;
    if (!rest.empty() && rest.front() == '\t') {
        // Tab-separated fields: a name may be empty (two tabs in a row).
        rest.remove_prefix(1);
        const std::size_t tab = rest.find('\t');
        variable.name = std::string(trim(rest.substr(0, tab)));
        // Without a second tab the type stays empty, and the row is refused below.
        typeField = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    } else {
        // With blanks as separators a name cannot be empty or hold a blank: " 2 v(out) voltage"
        // gives "v(out)" and "voltage".
        rest = trim(rest);
        const auto blank = std::find_if(rest.begin(), rest.end(), isSpaceTabOrReturn);
        variable.name = std::string(rest.begin(), blank);
        typeField = rest.substr(static_cast<std::size_t>(blank - rest.begin()));
    }
    typeField = trim(typeField);
    // Extra fields after the type (grid=3, dims=1) say nothing the reader needs.
    const auto typeEnd = std::find_if(typeField.begin(), typeField.end(), isSpaceTabOrReturn);
    variable.type = std::string(typeField.begin(), typeEnd);
    if (variable.type.empty()) {
        throw RawfileError(where + "variable line " + std::to_string(expected + 1) + " (\"" +
                           shown(line) + "\") lacks the type");
    }
    return variable;
}

bool hasFlag(const Plot& plot, std::string_view flag) {
    // Flags are stored in lowercase, so the flag asked for must be lowercase as well.
    return std::find(plot.flags.begin(), plot.flags.end(), flag) != plot.flags.end();
}

// LTspice stores real values other than the scale as 4-byte floats; its files show it by
// their UTF-16 header, their Command: line or flags no other writer uses.
bool writtenByLtspice(const Plot& plot, std::string_view command) {
    return plot.utf16 || lowercase(command).find("ltspice") != std::string::npos ||
           hasFlag(plot, "forward") || hasFlag(plot, "fastaccess") || hasFlag(plot, "double") ||
           hasFlag(plot, "stepped");
}

// Needs at least one variable, since it takes the first as the scale, and the complete header,
// since flags and command may come in any order.
void setLayout(Plot& plot, std::string_view command, const std::string& where) {
    const bool ltspice = writtenByLtspice(plot, command);
    plot.complex = hasFlag(plot, "complex");
    plot.valueBytes.assign(plot.variables.size(), plot.complex ? 16 : 8);
    if (ltspice && !plot.complex && !hasFlag(plot, "double")) {
        // The scale keeps its 8 bytes: three real variables take 8 + 4 + 4 = 16 bytes a point.
        std::fill(plot.valueBytes.begin() + 1, plot.valueBytes.end(), 4U);
    }
    plot.variableMajor = hasFlag(plot, "fastaccess");
    plot.absoluteScale = ltspice && lowercase(plot.variables.front().type) == "time";
    // Dividing the limit avoids an overflow in the test itself; at 16 bytes a point it allows 2^58
    // points. ASCII points have no fixed size, so they are not tested.
    if (plot.form == DataForm::Binary &&
        plot.declaredPoints > kMaxDataBytes / std::max<std::uint64_t>(plot.pointBytes(), 1)) {
        throw RawfileError(where + "No. Points " + std::to_string(plot.declaredPoints) +
                           " is more than any file can hold");
    }
}

// The keys a header may open with. Being strict about the first line keeps other text with a colon
// in it from passing as a rawfile.
constexpr std::array<std::string_view, 11> kFirstKeys = {
    "title",   "date",    "plotname", "flags",  "no. variables", "no. points",
    "command", "version", "offset",   "option", "options"};

}  // namespace

std::optional<Plot> readPlotHeader(ByteFile& file, std::uint64_t offset, std::size_t index) {
    const std::string where = file.path() + ": plot " + std::to_string(index + 1) + ": ";
    // The two extra bytes leave room to tell the encoding even after the longest filler allowed.
    std::array<char, kMaxFiller + 2> head{};
    const std::size_t got = file.readAt(offset, head.data(), head.size());
    auto first = static_cast<std::size_t>(
        std::find_if_not(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(got), isFiller) -
        head.begin());
    if (first == got) {
        // A short read means the file ended within the filler; a full buffer of filler is an error
        // instead of an endless search.
        if (got < head.size()) {
            return std::nullopt;
        }
        throw RawfileError(where + "no plot header where one should begin");
    }
    Plot plot;
    plot.index = index;
    // An ASCII char in UTF-16LE is followed by a zero byte, as in 'T', '\0'.
    plot.utf16 = first + 1 < got && head[first + 1] == '\0';
    // A byte-order mark, which some editors add, says the same as the zero bytes.
    if (first + 1 < got && head[first] == '\xFF' && head[first + 1] == '\xFE') {
        plot.utf16 = true;
        // The header offset then lies after the mark, and a later reading from that offset tells
        // UTF-16 by the zero byte alone.
        first += 2;
    }
    plot.headerOffset = offset + first;
    CharStream in(file, plot.headerOffset, plot.utf16);

    std::optional<std::uint64_t> variableCount;
    // Kept apart from the count because 0 is a valid value of No. Points, while a header without
    // that line is refused.
    bool declaredPoints = false;
    std::string command;
    // Blank lines count towards the limit too; the rows of the variable list do not.
    for (int lineCount = 0;; ++lineCount) {
        if (lineCount > kMaxHeaderLines) {
            throw RawfileError(where + "more than " + std::to_string(kMaxHeaderLines) +
                               " header lines without Binary: or Values:");
        }
        const std::optional<Line> line = nextLine(in, where);
        if (!line) {
            throw RawfileError(where + "the file ends inside the header");
        }
        if (trim(line->text).empty()) {
            continue;
        }
        const std::size_t colon = line->text.find(':');
        const std::string key = colon == std::string::npos
                                    ? std::string()
                                    : lowercase(trim(line->text.substr(0, colon)));
        // A line without a colon leaves the key empty and fails here, as does a key with a char
        // outside printable ASCII, so binary data is soon refused as a header.
        const bool plainKey =
            !key.empty() && key.size() <= 40 && std::all_of(key.begin(), key.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127;
            });
        if (!plainKey || (lineCount == 0 && std::find(kFirstKeys.begin(), kFirstKeys.end(), key) ==
                                                kFirstKeys.end())) {
            throw RawfileError(where + (lineCount == 0 ? "no rawfile header: " : "header line ") +
                               "\"" + shown(line->text) + "\"" +
                               (lineCount == 0 ? "" : " is no \"name: value\" line"));
        }
        // Decodes only when a branch asks for the value. The cut is at the first colon, so "Date:
        // 10:30:00" keeps its time.
        auto value = [&] {
            const std::string text = decoded(file, *line, plot.utf16);
            return std::string(trim(std::string_view(text).substr(text.find(':') + 1)));
        };
        if (key == "title") {
            plot.title = value();
        } else if (key == "date") {
            plot.date = value();
        } else if (key == "plotname") {
            plot.plotName = value();
        } else if (key == "command") {
            command = value();
        } else if (key == "flags") {
            const std::string words = lowercase(value());
            for (std::size_t pos = 0; pos < words.size();) {
                const std::size_t end = words.find_first_of(" \t", pos);
                // Two blanks in a row would otherwise give an empty flag.
                if (end != pos) {
                    plot.flags.push_back(words.substr(pos, end - pos));
                }
                // npos + 1 would wrap round to 0 and start the split over without end.
                pos = end == std::string::npos ? words.size() : end + 1;
            }
        } else if (key == "no. variables") {
            variableCount = parseCount(value(), where + "No. Variables");
            // Zero is refused because the layout needs a scale, and a point of no bytes could not
            // serve as a divisor.
            if (*variableCount == 0 || *variableCount > kMaxVariables) {
                throw RawfileError(where + "No. Variables " + std::to_string(*variableCount) +
                                   " is out of range");
            }
        } else if (key == "no. points") {
            plot.declaredPoints = parseCount(value(), where + "No. Points");
            declaredPoints = true;
        } else if (key == "variables") {
            if (!variableCount) {
                throw RawfileError(where + "the variable list comes before No. Variables");
            }
            for (std::uint64_t v = 0; v < *variableCount; ++v) {
                const std::optional<Line> row = nextLine(in, where);
                const std::string_view text = row ? trim(row->text) : std::string_view();
                const std::string marker = lowercase(text);
                // A data marker inside the list means fewer rows than declared; it is caught here
                // so that the message can say how many were found.
                if (!row || marker == "binary:" || marker == "values:") {
                    throw RawfileError(where + "the variable list ends after " + std::to_string(v) +
                                       " of " + std::to_string(*variableCount) + " variables");
                }
                plot.variables.push_back(parseVariable(decoded(file, *row, plot.utf16), v, where));
            }
        } else if (key == "binary" || key == "values") {
            if (plot.variables.empty()) {
                throw RawfileError(where + "the data begins before the variable list");
            }
            if (!declaredPoints) {
                throw RawfileError(where + "the header lacks No. Points");
            }
            plot.form = key == "binary" ? DataForm::Binary : DataForm::Ascii;
            // The offset is counted in whole units, so in UTF-16 it lies after both bytes of the
            // line feed.
            plot.dataOffset = line->end;
            setLayout(plot, command, where);
            return plot;
        }
        // Any other "name: value" line (Command:, Version:, Offset:, ...) says nothing the
        // reader needs.
    }
}

// Compares raw bytes without a stream, since the search for the end of an uncounted binary plot
// tries it at one point boundary after another.
bool plotHeaderAt(const char* bytes, std::size_t size) {
    size = std::min(size, kHeaderKeyBytes);
    const bool utf16 = size > 1 && bytes[1] == '\0';
    const std::size_t step = utf16 ? 2 : 1;
    for (const std::string_view key : {"title:", "date:", "plotname:"}) {
        // A key that does not fit in the bytes at hand is passed over, so nothing beyond them is
        // read; a shorter key may still match. In UTF-16 "plotname:" takes 18 bytes.
        if (key.size() * step > size) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i) {
            char c = bytes[i * step];
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            // In UTF-16 the high byte must be zero as well, or another character with the same low
            // byte would match.
            same = c == key[i] && (!utf16 || bytes[i * step + 1] == '\0');
        }
        if (same) {
            return true;
        }
    }
    return false;
}

}  // namespace korvane::rawfile
