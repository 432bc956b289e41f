// A trace's spectrum against ngspice's own `linearize` and `fft` on the same run: a 1 kHz sine
// with its third harmonic 20 dB down, through each window ngspice has of ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/spectrum.h"
#include "rawfile/rawfile_reader.h"
#include "support/ngspice_run.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using korvane::plotview::linearized;
using korvane::plotview::PlotData;
using korvane::plotview::Samples;
using korvane::plotview::Spectrum;
using korvane::plotview::spectrumOf;
using korvane::plotview::SpectrumWindow;
using korvane::plotview::windowName;
using korvane::testing::readFile;
using korvane::testing::readFirstPlot;
using korvane::testing::runNgspice;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

double decibels(double value) {
    return 20 * std::log10(value);
}

struct DeckCase {
    const char* name;
    const char* tran;  // the analysis line: ngspice's `linearize` takes its step
};

void PrintTo(const DeckCase& c, std::ostream* os) {
    *os << c.name;
}

// Our windows and how ngspice's `fft` is given them: by name where it has the window, else as
// the weights multiplied in by `let` (written as ngspice writes its own windows, divided by
// a0) and no window of its own.
struct WindowCase {
    SpectrumWindow window;
    const char* file;
    const char* setup;  // commands in the linearized plot, before `fft <vector>`
    const char* vector;
};

const WindowCase kWindows[] = {
    {SpectrumWindow::Rectangular, "rectangular", "set specwindow=rectangular\n", "v(a)"},
    {SpectrumWindow::Hann, "hann", "set specwindow=hann\n", "v(a)"},
    {SpectrumWindow::Hamming, "hamming", "set specwindow=hamming\n", "v(a)"},
    {SpectrumWindow::BlackmanHarris, "blackmanharris",
     "let th = 2*pi*vector(length(v(a)))/(length(v(a))-1)\n"
     "let bh = 1 - 0.48829/0.35875*cos(th) + 0.14128/0.35875*cos(2*th)"
     " - 0.01168/0.35875*cos(3*th)\n"
     "let va = v(a)*bh\n"
     "set specwindow=none\n",
     "va"},
};

class SpectrumAgainstNgspice : public ::testing::TestWithParam<DeckCase> {};

TEST_P(SpectrumAgainstNgspice, PeaksAndLevelsAgreeWithItsFft) {
    const DeckCase& c = GetParam();
    const TempFolder temp;
    const fs::path dir = temp.path();
    std::string control = ".control\nset filetype=binary\nrun\nwrite " +
                          (dir / "run.raw").string() + " v(a)\nlinearize v(a)\nwrite " +
                          (dir / "linearized.raw").string() + " v(a)\n";
    for (const WindowCase& w : kWindows) {
        control += std::string("setplot tran2\n") + w.setup + "fft " + w.vector + "\nwrite " +
                   (dir / (std::string(w.file) + ".raw")).string() + " " + w.vector + "\n";
    }
    // Two sine sources in series: 1 V at 1 kHz and 0.1 V (−20 dB) at 3 kHz.
    writeFile(dir / "spectrum.cir", std::string("spectrum\nV1 a b SIN(0 1 1k)\n") +
                                        "V2 b 0 SIN(0 0.1 3k)\nR1 a 0 1k\n" + c.tran + "\n" +
                                        control + "quit 0\n.endc\n.end\n");
    ASSERT_EQ(runNgspice({"-b", (dir / "spectrum.cir").string()}, dir / "spectrum.log"), 0)
        << readFile(dir / "spectrum.log");

    // The run as stored, on the simulator's own uneven steps.
    const PlotData run = readFirstPlot(dir / "run.raw", {"v(a)"});
        ASSERT_GT(run.points(), 1000u);
        const Samples samples{run.scale(), run.vectors()[0].real};
        const double from = run.scale().front();
        const double to = run.scale().back();

        // The same even points as `linearize`, at the same values.
    const PlotData even = readFirstPlot(dir / "linearized.raw", {"v(a)"});
            const std::size_t points = even.points();
            ASSERT_EQ(points, 4096u) << "a power of two, which ngspice transforms without padding";
            EXPECT_NEAR(even.scale().back(), to, 1e-12 * to);
            const std::vector<double> ours = linearized(samples, from, to, points);
            double worstLinearized = 0;
            for (std::size_t i = 0; i < points; ++i) {
                worstLinearized =
                    std::max(worstLinearized, std::abs(ours[i] - even.vectors()[0].real[i]));
            }
            // ngspice steps its x by adding the step 4095 times, some 1e-14 s off by the end: a few
            // 1e-11 V on these slopes.
            EXPECT_LT(worstLinearized, 1e-10);
            std::printf("linearized: within %.3g V of ngspice's\n", worstLinearized);

            for (const WindowCase& w : kWindows) {
                SCOPED_TRACE(windowName(w.window));
                const PlotData theirs =
                    readFirstPlot(dir / (std::string(w.file) + ".raw"), {w.vector});
                const Spectrum s = spectrumOf(samples, from, to, w.window, points);
                ASSERT_EQ(s.points, points);
                ASSERT_EQ(s.frequency.size(), theirs.points());
                const auto& re = theirs.vectors()[0].real;
                const auto& im = theirs.vectors()[0].imaginary;
                ASSERT_EQ(im.size(), re.size());

                // Our peaks: the highest bins below 2 kHz and from 2 to 4 kHz, one bin from the
                // tones.
                const auto peak = [&](double low, double high) {
                    std::size_t best = 0;
                    double level = -1;
                    for (std::size_t k = 0; k < s.frequency.size(); ++k) {
                        const double m = std::hypot(s.real[k], s.imaginary[k]);
                        if (s.frequency[k] >= low && s.frequency[k] < high && m > level) {
                            best = k;
                            level = m;
                        }
                    }
                    return best;
                };
                const double resolution = s.frequency[1];
                double worstPeak = 0;
                for (const auto& [tone, k] :
                     {std::pair{1e3, peak(0, 2e3)}, std::pair{3e3, peak(2e3, 4e3)}}) {
                    SCOPED_TRACE(tone);
                    EXPECT_LE(std::abs(s.frequency[k] - tone), resolution);
                    const double our = decibels(std::hypot(s.real[k], s.imaginary[k]));
                    const double their = decibels(std::hypot(re[k], im[k]));
                    EXPECT_NEAR(our, their, 0.1);
                    worstPeak = std::max(worstPeak, std::abs(our - their));
                }
                // And every bin, as a complex amplitude, against the fundamental's level.
                const std::size_t fundamental = peak(0, 2e3);
                const double reference = std::hypot(re[fundamental], im[fundamental]);
                double worstBin = 0;
                for (std::size_t k = 0; k < s.frequency.size(); ++k) {
                    worstBin =
                        std::max(worstBin, std::hypot(s.real[k] - re[k], s.imaginary[k] - im[k]));
                }
                EXPECT_LT(worstBin, 1e-9 * reference);
                std::printf(
                    "%s: peaks within %.3g dB of ngspice's, every bin within %.3g of the "
                    "fundamental\n",
                    std::string(windowName(w.window)).c_str(), worstPeak, worstBin / reference);
            }
}

INSTANTIATE_TEST_SUITE_P(Runs, SpectrumAgainstNgspice,
                         ::testing::Values(
                             // 4096 points over exactly 8 periods: the tones fall on bins 8 and 24.
                             DeckCase{"TonesOnBins", ".tran 1.953125u 7.998046875m"},
                             // 4096 points over 8.19 periods: the tones fall between bins and leak.
                             DeckCase{"TonesBetweenBins", ".tran 2u 8.19m"}),
                         [](const auto& info) {
            return std::string(info.param.name); });

}  // namespace
