// How long the launcher's status line takes to look at a growing rawfile, as whole processes:
//   probe_look FILE               one look from the start of the file (a whole walk)
//   probe_look --looks N FILE     that, then N more looks at the file as it stands
//   probe_look --grow BYTES FILE  FILE copied to FILE.growing BYTES at a time, a look after
//                                 each append (the copy is removed at the end)
//   probe_look --walk-twice FILE  a walk, then the last scale value found by walking again
//                                 (a look that reads the file from the start every time)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "launcher/transient_probe.h"
#include "rawfile/rawfile_reader.h"

namespace {

int usage() {
    std::cerr << "usage: probe_look [--looks N | --grow BYTES | --walk-twice] FILE\n";
    return 2;
}

void report(const korvane::launcher::RawfileSeen& seen) {
    std::cout << "points " << seen.points << ", time "
              << (seen.simulatedTime ? std::to_string(*seen.simulatedTime) : "none") << "\n";
}

}  // namespace

int main(int argc, char* argv[]) {
    using korvane::launcher::TransientProbe;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage();
    }
    const std::string file = args.back();
    if (args.size() == 1) {
        report(TransientProbe(file, TransientProbe::FileThereNow::BelongsToTheRun).look());
        return 0;
    }
    if (args.size() != 3 && !(args.size() == 2 && args[0] == "--walk-twice")) {
        return usage();
    }
    if (args[0] == "--walk-twice") {
        korvane::rawfile::Rawfile rawfile(file);
        std::uint64_t points = 0;
        rawfile.walk([&](const korvane::rawfile::Plot& plot) {
            points = plot.completePoints;
            return true;
        });
        const std::optional<double> last = rawfile.lastScaleValue();
        report({last, points});
        return 0;
    }
    const std::uint64_t count = std::strtoull(args[1].c_str(), nullptr, 10);
    if (args[0] == "--looks") {
        TransientProbe probe(file, TransientProbe::FileThereNow::BelongsToTheRun);
        korvane::launcher::RawfileSeen seen = probe.look();
        for (std::uint64_t i = 0; i < count; ++i) {
            seen = probe.look();
        }
        report(seen);
        return 0;
    }
    if (args[0] != "--grow" || count == 0) {
        return usage();
    }
    const std::string growing = file + ".growing";
    std::remove(growing.c_str());
    TransientProbe probe(growing, TransientProbe::FileThereNow::IsAnEarlierRun);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> chunk(static_cast<std::size_t>(count));
    korvane::launcher::RawfileSeen seen;
    std::uint64_t looks = 0;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        {
            std::ofstream out(growing, std::ios::binary | std::ios::app);
            out.write(chunk.data(), in.gcount());
        }
        seen = probe.look();
        ++looks;
    }
    std::remove(growing.c_str());
    std::cout << looks << " looks, ";
    report(seen);
    return 0;
}
