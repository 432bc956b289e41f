// Any bytes as a rawfile through the reader, data part included: it must not crash, must fail
// only with its own error, and what it hands on must agree with what it says about the plots.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "rawfile/rawfile_reader.h"

namespace {

using korvane::rawfile::DataForm;
using korvane::rawfile::Plot;
using korvane::rawfile::Rawfile;
using korvane::rawfile::RawfileError;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

// The reader reads files: each input goes to one of this process's own, gone at its end, in
// memory where there is such a file system.
const char* const kFolder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";

struct InputFile {
    std::string path =
        kFolder + std::string("/fuzz_rawfile_reader-") + std::to_string(::getpid()) + ".raw";
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { std::remove(path.c_str()); }
};

const std::string& inputPath() {
    static const InputFile file;
    return file.path;
}

void readEveryValue(Rawfile& file, const Plot& plot, std::uint64_t size) {
    check(plot.completePoints <= plot.declaredPoints || plot.declaredPoints == 0,
          "no more points than declared");
    check(plot.dataOffset <= size && plot.dataEnd <= size, "data inside the file");
    check(plot.headerOffset < plot.dataOffset, "the header before its data");
    check(!plot.variables.empty(), "a plot has variables");
    std::vector<std::size_t> chosen;
    for (std::size_t v = 0; v < plot.variables.size() && v < 64; ++v) {
        chosen.push_back(v);
    }
    const std::size_t width = chosen.size() * plot.valueWidth();
    std::vector<double> whole;
    file.read(plot, chosen, [&](const double* values, std::size_t count) {
        check(count > 0, "no empty blocks");
        whole.insert(whole.end(), values, values + count * width);
    });
    check(whole.size() == plot.completePoints * width, "every complete point handed on, no other");
    if (plot.form == DataForm::Binary && plot.completePoints > 1) {
        // Two ranges that meet hand on what one whole read does, bit for bit (NaNs too).
        std::vector<double> ranges;
        const auto collect = [&](const double* values, std::size_t count) {
            ranges.insert(ranges.end(), values, values + count * width);
        };
        const std::uint64_t split = plot.completePoints / 2;
        file.read(plot, chosen, 0, split, collect);
        file.read(plot, chosen, split, plot.completePoints, collect);
        check(ranges.size() == whole.size() &&
                  std::memcmp(ranges.data(), whole.data(), whole.size() * sizeof(double)) == 0,
              "two ranges read what one whole read does");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        Rawfile file(inputPath());
        std::size_t index = 0;
        file.walk([&](const Plot& plot) {
            check(plot.index == index++, "plots numbered in order");
            readEveryValue(file, plot, size);
            return true;
        });
        file.lastScaleValue();
    } catch (const RawfileError& error) {
        check(error.what()[0] != '\0', "a reason");
    }
    return 0;
}
