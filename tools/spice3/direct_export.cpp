#include "direct_export.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

#include "shared/number_reader.h"
#include "shared/replacing_file.h"

namespace korvane::spice3 {

namespace {

// The export as a replacing file: no fsync, since a reader sees the whole file or none by the
// rename alone, and an export lost to a crash is made again by pressing the button; waiting
// for the disk would cost more than all the rest.
class ExportFile {
  public:
    explicit ExportFile(const std::string& target) try : file_(target, Durability::Renamed) {
    } catch (const ReplaceError& error) {
        fail(error);
    }
    std::string& buffer() { return file_.buffer(); }
    void flushIfFull() {
        try {
            file_.flushIfFull();
        } catch (const ReplaceError& error) {
            fail(error);
        }
    }
    void commit() {
        try {
            file_.commit();
        } catch (const ReplaceError& error) {
            fail(error);
        }
    }

  private:
    [[noreturn]] static void fail(const ReplaceError& error) {
        throw ExportError(exportWriteFailure(error.what()));
    }

    ReplacingFile file_;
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
    const std::size_t start = out.size();
    appendShortestNumber(out, value);
    if (decimalSeparator != '.') {
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.',
                     decimalSeparator);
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

// A link that leads nowhere says so itself; anything else is the system's reason for a file.
std::string exportWriteFailure(const std::string& reason) {
    return reason.find("leads nowhere") != std::string::npos ? reason
                                                             : "cannot write the file: " + reason;
}

std::string numberText(double value, char decimalSeparator) {
    std::string text;
    appendNumber(text, value, decimalSeparator);
    return text;
}

void writeDirectExport(rawfile::Rawfile& file, const rawfile::Plot& plot, const PlotNames& names,
                       const std::vector<std::size_t>& vectors, char decimalSeparator,
                       const std::string& target) {
    ExportFile out(target);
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
