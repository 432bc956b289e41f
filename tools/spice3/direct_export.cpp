#include "direct_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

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

    // No fsync: a reader sees the whole file or none by the rename alone, and an export lost
    // to a crash is made again by pressing the button; waiting for the disk would cost more
    // than all the rest.
    void commit() {
        flush();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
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

// Blocks of values from the reading thread to the writing one; at most a few wait, so that
// memory stays bounded whatever the file's size.
class BlockQueue {
  public:
    void push(std::vector<double> block) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return blocks_.size() < kWaiting || stop_; });
        if (!stop_) {
            blocks_.push_back(std::move(block));
            changed_.notify_all();
        }
    }
    // False once the reader is done and every block taken.
    bool pop(std::vector<double>& block) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !blocks_.empty() || closed_; });
        if (blocks_.empty()) {
            return false;
        }
        block = std::move(blocks_.front());
        blocks_.pop_front();
        changed_.notify_all();
        return true;
    }
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    // The writer gave up: the reader stops at its next block.
    void stop() {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        stopFlag_ = true;
        changed_.notify_all();
    }
    const std::atomic<bool>* stopFlag() const { return &stopFlag_; }

  private:
    static constexpr std::size_t kWaiting = 4;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<double>> blocks_;
    bool closed_ = false;
    bool stop_ = false;
    std::atomic<bool> stopFlag_ = false;
};

void appendNumber(std::string& out, double value, char decimalSeparator) {
    // The shortest form of a double takes at most 24 characters.
    const std::size_t start = out.size();
    out.resize(start + 32);
    char* const begin = out.data() + start;
    char* const end = std::to_chars(begin, out.data() + out.size(), value).ptr;
    out.resize(static_cast<std::size_t>(end - out.data()));
    if (decimalSeparator != '.') {
        std::replace(begin, end, '.', decimalSeparator);
    }
}

// Rows of `rowWidth` values: the scale's real part, then every other value, tab-separated.
void appendRows(std::string& out, const double* begin, const double* end, std::size_t rowWidth,
                std::size_t scaleWidth, char decimalSeparator) {
    for (const double* row = begin; row < end; row += rowWidth) {
        appendNumber(out, row[0], decimalSeparator);
        for (std::size_t i = scaleWidth; i < rowWidth; ++i) {
            out += '\t';
            appendNumber(out, row[i], decimalSeparator);
        }
        out += '\n';
    }
}

}  // namespace

std::string numberText(double value, char decimalSeparator) {
    std::string text;
    appendNumber(text, value, decimalSeparator);
    return text;
}

void writeDirectExport(rawfile::Rawfile& file, const rawfile::Plot& plot, const PlotNames& names,
                       const std::vector<std::size_t>& vectors, char decimalSeparator,
                       const std::string& target) {
    ReplacingFile out(target);
    std::string& text = out.buffer();
    text += names.label(0);
    for (const std::size_t v : vectors) {
        for (std::size_t part = 0; part < plot.valueWidth(); ++part) {
            text += '\t';
            text += names.label(v);
        }
    }
    text += '\n';
    std::vector<std::size_t> read{0};
    read.insert(read.end(), vectors.begin(), vectors.end());
    const std::size_t rowWidth = read.size() * plot.valueWidth();
    const std::size_t width = plot.valueWidth();
    // The file is read on a thread of its own while the numbers are written: both take about
    // as long.
    BlockQueue queue;
    std::exception_ptr readFailure;
    std::thread reader([&] {
        try {
            file.read(
                plot, read,
                [&](const double* values, std::size_t points) {
                    queue.push(std::vector<double>(values, values + points * rowWidth));
                },
                queue.stopFlag());
        } catch (...) {
            readFailure = std::current_exception();
        }
        queue.close();
    });
    try {
        // Printing the numbers takes longest: a second thread prints half of each block.
        std::string secondHalf;
        for (std::vector<double> block; queue.pop(block);) {
            const std::size_t middle = block.size() / rowWidth / 2 * rowWidth;
            auto helper = std::async(std::launch::async, [&] {
                secondHalf.clear();
                appendRows(secondHalf, block.data() + middle, block.data() + block.size(), rowWidth,
                           width, decimalSeparator);
            });
            appendRows(text, block.data(), block.data() + middle, rowWidth, width,
                       decimalSeparator);
            helper.get();
            text += secondHalf;
            out.flushIfFull();
        }
    } catch (...) {
        queue.stop();
        reader.join();
        throw;
    }
    reader.join();
    if (readFailure) {
        std::rethrow_exception(readFailure);
    }
    out.commit();
}

}  // namespace korvane::spice3
