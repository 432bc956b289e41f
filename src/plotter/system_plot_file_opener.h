#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/read_only_file.h"
#include "plotter/plot_file_tracker.h"

namespace korvane::plotter {

// The plot file opened by the system, read by the header scanner.
class ReadOnlyFileSource final : public ByteSource {
  public:
    explicit ReadOnlyFileSource(ReadOnlyFile file) : file_(std::move(file)) {}
    long read(char* buffer, std::size_t size) override { return file_.read(buffer, size); }

  private:
    ReadOnlyFile file_;
};

// The system's opens: the exclusive one fails while another program holds the file open for
// writing.
class SystemPlotFileOpener final : public PlotFileOpener {
  public:
    std::unique_ptr<ByteSource> openShared(const std::string& path) override {
        return source(ReadOnlyFile::openShared(path));
    }
    std::unique_ptr<ByteSource> openExclusive(const std::string& path) override {
        return source(ReadOnlyFile::openExclusive(path));
    }

  private:
    static std::unique_ptr<ByteSource> source(std::optional<ReadOnlyFile> file) {
        if (!file) {
            return nullptr;
        }
        return std::make_unique<ReadOnlyFileSource>(std::move(*file));
    }
};

}  // namespace korvane::plotter
