// How long the plotter takes to list a rawfile's variables, for headers of 4, 1000 and 1500
// variables with 1 KiB, 100 MiB and 1 GiB of data behind them. The data part is never read,
// so its size must not show in the figures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/read_only_file.h"
#include "plotter/header_scanner.h"

namespace fs = std::filesystem;
using korvane::ReadOnlyFile;
using korvane::plotter::ByteSource;
using korvane::plotter::HeaderScan;
using korvane::plotter::kMaxVariables;
using korvane::plotter::scanHeader;

namespace {

// Passes reads through to the file it owns and adds up the bytes delivered, so that the benchmark
// can report how much of a rawfile one scan took in.
class FileSource : public ByteSource {
  public:
    explicit FileSource(ReadOnlyFile file) : file_(std::move(file)) {}
    long read(char* buffer, std::size_t size) override {
        const long count = file_.read(buffer, size);
        // A failed read (negative) or the end of the file (0) adds nothing; cast to size_t, a
        // negative count would become a huge number. The caller still gets the count unchanged.
        handedOut_ += count > 0 ? static_cast<std::size_t>(count) : 0;
        return count;
    }
    std::size_t handedOut() const { return handedOut_; }

  private:
    ReadOnlyFile file_;
    std::size_t handedOut_ = 0;
};

// The header of a binary transient rawfile as ngspice writes it.
std::string rawHeader(int variables, long long points) {
    std::string text =
        "Title: benchmark circuit\nDate: Thu Jan  1 00:00:00  1970\n"
        "Plotname: Transient Analysis\nFlags: real\n";
    text.append("No. Variables: ").append(std::to_string(variables)).append("\n");
    char pointLine[64];
    // Pads the count on the right to eight columns: 32 points give "32" and six blanks. A longer
    // count widens the field and still fits the buffer.
    std::snprintf(pointLine, sizeof pointLine, "No. Points: %-8lld\n", points);
    text += pointLine;
    text += "Variables:\n\t0\ttime\ttime\n";
    // Starts at 1 because the time line above is variable 0: for 4 variables this adds v(n1) to
    // v(n3), so the header lists as many names as it announces.
    for (int i = 1; i < variables; ++i) {
        // Appended piece by piece: gcc 12 at -O3 warns falsely (-Wrestrict) on "..." + string.
        const std::string index = std::to_string(i);
        text.append("\t").append(index).append("\tv(n").append(index).append(")\tvoltage\n");
    }
    return text + "Binary:\n";
}

// A folder of rawfiles whose data parts are holes, so even 1 GiB costs no disk space.
class RawfileFolder {
  public:
    RawfileFolder() {
        std::string pattern = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X's, hence the writable string. On failure path_
        // stays empty, which is what ready() and the destructor test.
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~RawfileFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            // The overload with an error_code reports a failed removal there instead of throwing
            // out of the destructor.
            fs::remove_all(path_, ignored);
        }
    }
    // A copy would remove the same folder a second time, perhaps while the other object still uses
    // it.
    RawfileFolder(const RawfileFolder&) = delete;
    RawfileFolder& operator=(const RawfileFolder&) = delete;

    bool ready() const { return !path_.empty(); }

    // Empty on failure.
    std::string create(const std::string& name, int variables, long long dataBytes) const {
        const std::string path = (path_ / name).string();
        const std::string header =
            rawHeader(variables, std::max(1LL, dataBytes / (8LL * variables)));
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (descriptor < 0) {
            return {};
        }
        // A short write counts as failure, and the file is stretched only after the whole header
        // is in. ftruncate then sets the size to header plus data without writing the data.
        const bool written =
            ::write(descriptor, header.data(), header.size()) ==
                static_cast<ssize_t>(header.size()) &&
            ::ftruncate(descriptor, static_cast<off_t>(header.size() + dataBytes)) == 0;
        ::close(descriptor);
        return written ? path : std::string();
    }

  private:
    fs::path path_;
};

void scanFile(benchmark::State& state, const std::string& path, std::size_t expectedNames) {
    std::size_t handedOut = 0;
    for (auto _ : state) {
        // Opened anew in each iteration, so the scan starts at the first byte and the time
        // includes the opening.
        auto file = ReadOnlyFile::openShared(path);
        if (!file) {
            state.SkipWithError("cannot open the rawfile");
            break;
        }
        FileSource source(std::move(*file));
        HeaderScan scan = scanHeader(source);
        benchmark::DoNotOptimize(scan);
        if (!scan.succeeded || scan.names.size() != expectedNames) {
            state.SkipWithError("the scan went wrong");
            break;
        }
        // Overwritten rather than summed, so the counter shows the bytes of a single scan however
        // many iterations run.
        handedOut = source.handedOut();
    }
    state.counters["bytes_read"] = static_cast<double>(handedOut);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Lives until main returns: the registered benchmarks hold only paths and open the files when
    // they are run further down.
    RawfileFolder folder;
    if (!folder.ready()) {
        std::fprintf(stderr, "scan_benchmark: cannot create a temporary folder\n");
        return 1;
    }
    const std::pair<const char*, long long> dataSizes[] = {
        {"1KiB", 1LL << 10}, {"100MiB", 100LL << 20}, {"1GiB", 1LL << 30}};
    for (const int variables : {4, 1000, 1500}) {
        for (const auto& [sizeName, bytes] : dataSizes) {
            const std::string name =
                std::string("scan/").append(std::to_string(variables)).append("vars/") + sizeName;
            const std::string path = folder.create(
                std::to_string(variables) + "_" + sizeName + ".raw", variables, bytes);
            if (path.empty()) {
                std::fprintf(stderr, "scan_benchmark: cannot write %s\n", name.c_str());
                return 1;
            }
            // A scan is expected to stop at kMaxVariables names, so a header with more variables
            // must yield exactly that many.
            const std::size_t expectedNames =
                static_cast<std::size_t>(variables < kMaxVariables ? variables : kMaxVariables);
            // Only registers the case, under a name such as "scan/1000vars/100MiB"; path and
            // expectedNames are kept and passed to scanFile after its state.
            benchmark::RegisterBenchmark(name.c_str(), scanFile, path, expectedNames);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
