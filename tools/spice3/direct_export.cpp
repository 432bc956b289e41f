#include "direct_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "shared/atomic_file.h"

namespace korvane::spice3 {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWriteBytes = std::size_t{1} << 20;

// A new file beside the target, filled in pieces and renamed into the target's place, so that
// a reader sees the old file, no file, or the whole new one.
class ReplacingFile {
  public:
    explicit ReplacingFile(const std::string& target) {
        const std::optional<std::string> resolved = linkTarget(target);
        if (!resolved) {
            throw ExportError("the file is a link that leads nowhere");
        }
        target_ = *resolved;
        fs::path parent = fs::path(target_).parent_path();
        if (parent.empty()) {
            parent = ".";
        }
        temporary_ = (parent / ("." + fs::path(target_).filename().string() + ".XXXXXX")).string();
        fd_ = ::mkstemp(temporary_.data());
        if (fd_ < 0) {
            temporary_.clear();
            fail();
        }
        // As any new file: what the umask allows of 0666 (mkstemp gives 0600).
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
        buffer_.reserve(kWriteBytes + 4096);
    }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!temporary_.empty()) {
            ::unlink(temporary_.c_str());
        }
    }

    std::string& buffer() { return buffer_; }

    void flushIfFull() {
        if (buffer_.size() >= kWriteBytes) {
            flush();
        }
    }

    void commit() {
        flush();
        const int fd = fd_;
        fd_ = -1;
        if (::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temporary_.c_str(), target_.c_str()) != 0) {
            fail();
        }
        temporary_.clear();
    }

  private:
    [[noreturn]] void fail() {
        throw ExportError(std::string("cannot write the file: ") + std::strerror(errno));
    }

    void flush() {
        std::string_view rest = buffer_;
        while (!rest.empty()) {
            const ssize_t written = ::write(fd_, rest.data(), rest.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                fail();
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        buffer_.clear();
    }

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    std::string buffer_;
};

void appendNumber(std::string& out, double value, char decimalSeparator) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    for (const char* c = text.data(); c != result.ptr; ++c) {
        out += *c == '.' ? decimalSeparator : *c;
    }
}

}  // namespace

std::string numberText(double value, char decimalSeparator) {
    std::string text;
    appendNumber(text, value, decimalSeparator);
    return text;
}

void writeDirectExport(rawfile::Rawfile& file, const rawfile::Plot& plot,
                       const std::vector<std::size_t>& vectors, char decimalSeparator,
                       const std::string& target) {
    ReplacingFile out(target);
    std::string& text = out.buffer();
    text += plot.variables.front().name;
    for (const std::size_t v : vectors) {
        for (std::size_t part = 0; part < plot.valueWidth(); ++part) {
            text += '\t';
            text += plot.variables[v].name;
        }
    }
    text += '\n';
    std::vector<std::size_t> read{0};
    read.insert(read.end(), vectors.begin(), vectors.end());
    const std::size_t width = plot.valueWidth();
    file.read(plot, read, [&](const double* values, std::size_t points) {
        for (std::size_t p = 0; p < points; ++p) {
            const double* row = values + p * read.size() * width;
            appendNumber(text, row[0], decimalSeparator);
            for (std::size_t i = width; i < read.size() * width; ++i) {
                text += '\t';
                appendNumber(text, row[i], decimalSeparator);
            }
            text += '\n';
            out.flushIfFull();
        }
    });
    out.commit();
}

}  // namespace korvane::spice3
