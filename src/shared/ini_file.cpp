#include "shared/ini_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/path_rules.h"
#include "shared/text_rules.h"

namespace korvane {

SettingsWriteError::SettingsWriteError(const std::string& filePath)
    : std::runtime_error("nach " + filePath + " kann nicht geschrieben werden"),
      filePath_(filePath) {}

namespace ini_text {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineBreak = "\r\n";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Offsets into the content: the line's text is [begin, end), its line break [end, next).
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

// Lines end at LF, with an optional CR before it; a lone CR belongs to the line's text.
std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = content.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (pos < content.size()) {
        const auto lineFeed = content.find('\n', pos);
        if (lineFeed == std::string_view::npos) {
            lines.push_back({pos, content.size(), content.size()});
            break;
        }
        const bool crBefore = lineFeed > pos && content[lineFeed - 1] == '\r';
        lines.push_back({pos, crBefore ? lineFeed - 1 : lineFeed, lineFeed + 1});
        pos = lineFeed + 1;
    }
    return lines;
}

enum class LineKind { Blank, Comment, Section, Key };

// `name` is the section name or the key, `value` the trimmed value still in its quotes.
struct ParsedLine {
    LineKind kind;
    std::string_view name;
    std::string_view value;
};

ParsedLine parseLine(std::string_view text) {
    const std::string_view line = trimmed(text);
    if (line.empty()) {
        return {LineKind::Blank, {}, {}};
    }
    if (line.front() == ';') {
        return {LineKind::Comment, {}, {}};
    }
    if (line.front() == '[') {
        const auto close = line.rfind(']');
        if (close != 0 && close != std::string_view::npos) {
            return {LineKind::Section, trimmed(line.substr(1, close - 1)), {}};
        }
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return {LineKind::Key, line, {}};
    }
    return {LineKind::Key, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))};
}

// The parsed file: every line with its offsets.
struct Document {
    std::string_view content;
    std::vector<Line> lines;
    std::vector<ParsedLine> parsed;

    explicit Document(std::string_view text) : content(text), lines(splitLines(text)) {
        parsed.reserve(lines.size());
        for (const Line& line : lines) {
            parsed.push_back(parseLine(content.substr(line.begin, line.end - line.begin)));
        }
    }

    // Line indices of the first section called `name`: its header and one past its last line.
    std::optional<std::pair<std::size_t, std::size_t>> findSection(std::string_view name) const {
        const std::string_view wanted = trimmed(name);
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            if (parsed[i].kind == LineKind::Section && equalsIgnoringCase(parsed[i].name, wanted)) {
                std::size_t end = i + 1;
                while (end < parsed.size() && parsed[end].kind != LineKind::Section) {
                    ++end;
                }
                return std::pair{i, end};
            }
        }
        return std::nullopt;
    }

    std::optional<std::size_t> findKey(std::size_t from, std::size_t to,
                                       std::string_view key) const {
        const std::string_view wanted = trimmed(key);
        for (std::size_t i = from; i < to; ++i) {
            if (parsed[i].kind == LineKind::Key && equalsIgnoringCase(parsed[i].name, wanted)) {
                return i;
            }
        }
        return std::nullopt;
    }
};

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text after "=" that reads back as exactly `value`.
std::string storedForm(std::string_view value) {
    const bool losesBlanks = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    if (losesBlanks || unquoted(value).size() != value.size()) {
        return "\"" + std::string(value) + "\"";
    }
    return std::string(value);
}

}  // namespace

std::vector<IniEntry> sectionEntries(std::string_view content, std::string_view section) {
    const Document document(content);
    const auto range = document.findSection(section);
    if (!range) {
        return {};
    }
    std::vector<IniEntry> entries;
    std::unordered_set<std::string> seen;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const ParsedLine& line = document.parsed[i];
        // A key nobody can ask for (the line starts with "=") is not listed.
        if (line.kind == LineKind::Key && !line.name.empty() &&
            seen.insert(lowerAscii(line.name)).second) {
            entries.push_back({std::string(line.name), std::string(unquoted(line.value))});
        }
    }
    return entries;
}

std::string value(std::string_view content, std::string_view section, std::string_view key) {
    const Document document(content);
    const auto range = document.findSection(section);
    if (!range || trimmed(key).empty()) {
        return {};
    }
    const auto found = document.findKey(range->first + 1, range->second, key);
    if (!found) {
        return {};
    }
    return std::string(unquoted(document.parsed[*found].value));
}

std::string withValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value) {
    if (!isStorable(section) || !isStorableKey(key) || !isStorable(value)) {
        return std::string(content);
    }
    const Document document(content);
    const std::string stored = storedForm(value);
    std::string result;

    const auto range = document.findSection(section);
    if (!range) {
        result = content;
        // A file holding no more than the byte-order mark needs no break before the section.
        const bool hasLines = !document.lines.empty();
        if (hasLines && !content.ends_with('\n')) {
            result += kLineBreak;
        }
        result.append("[").append(trimmed(section)).append("]").append(kLineBreak);
        result.append(trimmed(key)).append("=").append(stored).append(kLineBreak);
        return result;
    }

    if (const auto found = document.findKey(range->first + 1, range->second, key)) {
        const Line& line = document.lines[*found];
        result.append(content.substr(0, line.begin));
        result.append(document.parsed[*found].name).append("=").append(stored).append(kLineBreak);
        result.append(content.substr(line.next));
        return result;
    }

    // Blank lines and comments at the end of a section usually lead into the next one.
    std::size_t anchor = range->first;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const LineKind kind = document.parsed[i].kind;
        if (kind != LineKind::Blank && kind != LineKind::Comment) {
            anchor = i;
        }
    }
    const Line& line = document.lines[anchor];
    result.append(content.substr(0, line.next));
    if (line.next == line.end) {
        result += kLineBreak;
    }
    result.append(trimmed(key)).append("=").append(stored).append(kLineBreak);
    result.append(content.substr(line.next));
    return result;
}

bool isStorable(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool isStorableKey(std::string_view key) {
    const std::string_view name = trimmed(key);
    return isStorable(key) && !name.empty() && name.find('=') == std::string_view::npos &&
           name.front() != ';' && name.front() != '[';
}

}  // namespace ini_text

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    // Closing reports errors a delayed write may only show here.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::optional<std::string> readAll(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// O_NONBLOCK keeps a FIFO in place of the file from blocking the open.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

std::string readFileText(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), kReadFlags));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    return readAll(file.get()).value_or(std::string());
}

// The file a symbolic link finally points at (it need not exist yet), so that writing
// replaces that file and keeps the link.
std::optional<std::string> linkTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.front() != '/') {
            target.insert(0, directoryPart(path, PathStyle::Posix));
        }
        path = std::move(target);
    }
    return std::nullopt;
}

std::string temporaryName(const std::string& fileName) {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> counter = 0;
    std::uint64_t bits =
        static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (++counter << 40);
    // splitmix64 finish, so that neighbouring seeds give unrelated names
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ULL;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBULL;
    bits ^= bits >> 31;
    std::string name = fileName + ".";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[bits % kLetters.size()];
        bits /= kLetters.size();
    }
    return name;
}

// Creates a fresh file next to the target; mode 0666 lets the umask decide as for any new file.
int createTemporary(int directory, const std::string& fileName, std::string& createdName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        createdName = temporaryName(fileName);
        const int fd =
            ::openat(directory, createdName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Read-modify-write of `path` (not a link) under a lock on its folder, replacing the file by
// rename so that readers see either the old or the new content; false on any failure, the
// old file then unchanged.
template <typename Edit>
bool replaceFileText(const std::string& path, const Edit& edit) {
    const std::string fileName = fileNamePart(path, PathStyle::Posix);
    std::string folder = directoryPart(path, PathStyle::Posix);
    if (folder.empty()) {
        folder = ".";
    }
    if (fileName.empty()) {
        return false;
    }
    // The file itself is replaced on every write, so the lock lives on its folder.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen()) {
        return false;
    }
    int locked = 0;
    do {
        locked = ::flock(directory.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        return false;
    }

    std::string oldText;
    std::optional<struct stat> oldStatus;
    {
        FileDescriptor old(::openat(directory.get(), fileName.c_str(), kReadFlags));
        if (old.isOpen()) {
            struct stat status {};
            // A file without write permission for its owner is write-protected, even for root.
            if (::fstat(old.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
                (status.st_mode & S_IWUSR) == 0) {
                return false;
            }
            auto text = readAll(old.get());
            if (!text) {
                return false;
            }
            oldText = std::move(*text);
            oldStatus = status;
        } else if (errno != ENOENT) {
            return false;
        }
    }
    const std::string newText = edit(oldText);

    std::string temporary;
    FileDescriptor file(createTemporary(directory.get(), fileName, temporary));
    if (!file.isOpen()) {
        return false;
    }
    bool done = false;
    if (oldStatus) {
        const bool sameOwner = oldStatus->st_uid == ::geteuid() && oldStatus->st_gid == ::getegid();
        if (!sameOwner && ::fchown(file.get(), oldStatus->st_uid, oldStatus->st_gid) != 0) {
            // Only root may keep the owner; anyone else becomes the owner of the new file.
        }
        done = ::fchmod(file.get(), oldStatus->st_mode & 07777) == 0;
    } else {
        done = true;
    }
    done = done && writeAll(file.get(), newText) && ::fsync(file.get()) == 0;
    done = file.close() && done;
    done = done &&
           ::renameat(directory.get(), temporary.c_str(), directory.get(), fileName.c_str()) == 0;
    if (!done) {
        ::unlinkat(directory.get(), temporary.c_str(), 0);
        return false;
    }
    // The new content is in place; making the rename itself durable is best effort.
    ::fsync(directory.get());
    return true;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::vector<IniEntry> IniFile::readSection(std::string_view section) const {
    return ini_text::sectionEntries(readFileText(path_), section);
}

std::string IniFile::readString(std::string_view section, std::string_view key) const {
    return ini_text::value(readFileText(path_), section, key);
}

void IniFile::writeString(std::string_view section, std::string_view key,
                          std::string_view value) const {
    if (!ini_text::isStorable(section) || !ini_text::isStorableKey(key) ||
        !ini_text::isStorable(value)) {
        throw SettingsWriteError(path_);
    }
    const std::optional<std::string> target = linkTarget(path_);
    const auto edit = [&](std::string_view old) {
        return ini_text::withValue(old, section, key, value);
    };
    if (!target || !replaceFileText(*target, edit)) {
        throw SettingsWriteError(path_);
    }
}

}  // namespace korvane
