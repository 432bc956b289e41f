/*
 * Scans the text part of a rawfile in two loops that share one LineReader. The first loop picks up
 * the declared counts until it meets "Variables:", and the second collects one name per row until
 * "Values:", "Binary:", the row limit or the end of the input. Because the reader keeps its buffer
 * and position between calls, the second loop starts on the line right after "Variables:".
 * Failures in either loop leave through failed(), so a failed scan carries a reason and the counts
 * read so far, but no names.
 */
#include "plotter/header_scanner.h"

#include <array>
#include <charconv>
#include <string_view>

#include "shared/text_rules.h"

namespace korvane::plotter {
namespace {

constexpr std::string_view kVariableCountPrefix = "No. Variables:";
constexpr std::string_view kPointCountPrefix = "No. Points:";

// Whole lines, taken from a small buffer so that little is read beyond the list's end.
class LineReader {
  public:
    explicit LineReader(ByteSource& source) : source_(source) {}

    enum class Status { Line, End, TooLong, Failed };

    // A line without its line feed; `complete` tells whether a line feed ended it.
    Status next(std::string& line, bool& complete) {
        line.clear();
        complete = false;
        for (;;) {
            // Bytes left over from the previous call are used up before the source is read again.
            if (position_ == filled_) {
                const long count = source_.read(buffer_.data(), buffer_.size());
                if (count < 0) {
                    return Status::Failed;
                }
                if (count == 0) {
                    // Text without a final line feed still comes back as a Line, with `complete`
                    // false; the next call then finds nothing and reports End.
                    return line.empty() ? Status::End : Status::Line;
                }
                position_ = 0;
                filled_ = static_cast<std::size_t>(count);
            }
            const std::string_view rest(buffer_.data() + position_, filled_ - position_);
            const auto lineFeed = rest.find('\n');
            const std::size_t taken = lineFeed == std::string_view::npos ? rest.size() : lineFeed;
            // Tested before appending, so `line` never outgrows the limit: 65536 characters pass,
            // one more is TooLong.
            if (line.size() + taken > kMaxLineLength) {
                return Status::TooLong;
            }
            line.append(rest.substr(0, taken));
            if (lineFeed != std::string_view::npos) {
                // The extra one steps over the line feed: with "ab\ncd" buffered, position goes
                // from 0 to 3 and the next line starts at "c".
                position_ += taken + 1;
                complete = true;
                return Status::Line;
            }
            position_ = filled_;
        }
    }

  private:
    ByteSource& source_;
    std::array<char, 4096> buffer_{};
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
};

// The count after a prefix: the whole decimal number, blanks before it allowed.
std::optional<int> countAfter(std::string_view trimmed, std::string_view prefix) {
    // `trimmed` must start with `prefix`, since substr throws when the text is shorter.
    std::string_view text = trimmed.substr(prefix.size());
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    // from_chars does not accept a plus sign, so one is removed here: "+12" gives 12, while "+-12"
    // fails the digit test below.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // from_chars would take a minus sign too; a count has none.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text such as "12a" and numbers too large for an int both count as no number.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

HeaderScan failed(HeaderScan scan, std::string reason) {
    scan.succeeded = false;
    scan.reason = std::move(reason);
    scan.names.clear();
    return scan;
}

// The name is the text between the first two tabs: "0\ttime\ts" gives "time". A row with fewer
// than two tabs gives an empty name but still takes its place, so later rows keep their numbers.
std::string variableName(std::string_view trimmed) {
    const auto firstTab = trimmed.find('\t');
    const std::string_view afterIndex =
        firstTab == std::string_view::npos ? trimmed : trimmed.substr(firstTab + 1);
    const auto nextTab = afterIndex.find('\t');
    return nextTab == std::string_view::npos ? std::string()
                                             : std::string(afterIndex.substr(0, nextTab));
}

}  // namespace

// A text of nothing but blanks comes back empty. Carriage returns go too, which lets
// "Variables:\r" match.
std::string trimControls(const std::string& line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && isBlankOrControl(line[begin])) {
        ++begin;
    }
    while (end > begin && isBlankOrControl(line[end - 1])) {
        --end;
    }
    return line.substr(begin, end - begin);
}

HeaderScan scanHeader(ByteSource& source) {
    HeaderScan scan;
    LineReader reader(source);
    std::string line;
    bool complete = false;

    for (int headerLines = 1;; ++headerLines) {
        if (headerLines > kMaxHeaderLines) {
            return failed(scan, kUnknownFileFormat);
        }
        if (reader.next(line, complete) != LineReader::Status::Line || !complete) {
            return failed(scan, kUnknownFileFormat);
        }
        const std::string trimmed = trimControls(line);
        // The prefix is looked for in the untrimmed line, so an indented count line is passed
        // over, whereas "Variables:" may be indented. If a count line is repeated, the last one
        // wins.
        if (line.starts_with(kVariableCountPrefix)) {
            const auto count = countAfter(trimmed, kVariableCountPrefix);
            if (!count) {
                return failed(scan, "");
            }
            scan.declaredVariables = *count;
        }
        if (line.starts_with(kPointCountPrefix)) {
            const auto count = countAfter(trimmed, kPointCountPrefix);
            if (!count) {
                return failed(scan, "");
            }
            scan.declaredPoints = *count;
        }
        if (trimmed == "Variables:") {
            break;
        }
    }
    // Zero is also the default, so a header without a point count ends here as well.
    if (scan.declaredPoints == 0) {
        return failed(scan, kNoDataPoints);
    }

    // The declared variable count plays no part here; the rows alone decide how many names there
    // are.
    while (scan.names.size() < static_cast<std::size_t>(kMaxVariables)) {
        const LineReader::Status status = reader.next(line, complete);
        if (status == LineReader::Status::Failed || status == LineReader::Status::TooLong) {
            return failed(scan, kUnknownFileFormat);
        }
        // A last line without its line feed is cut off by the end of the file: no row.
        if (status != LineReader::Status::Line || !complete) {
            break;
        }
        const std::string trimmed = trimControls(line);
        if (trimmed == "Values:" || trimmed == "Binary:") {
            break;
        }
        scan.names.push_back(variableName(trimmed));
    }
    scan.succeeded = true;
    return scan;
}

}  // namespace korvane::plotter
