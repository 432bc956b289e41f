// A trace's spectrum on hand-made traces whose spectrum is known: tones at a bin, constants,
// the windows' gain and leakage, the even resampling and the span taken. Against ngspice's own
// `linearize` and `fft`: spectrum_ngspice_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

#include "plotview/spectrum.h"

namespace {

using korvane::plotview::linearized;
using korvane::plotview::Samples;
using korvane::plotview::Spectrum;
using korvane::plotview::spectrumOf;
using korvane::plotview::SpectrumWindow;
using korvane::plotview::windowName;

constexpr SpectrumWindow kWindows[] = {SpectrumWindow::Rectangular, SpectrumWindow::Hann,
                                       SpectrumWindow::Hamming, SpectrumWindow::BlackmanHarris};

// A trace on an even step from 0.
struct Trace {
    std::vector<double> x;
    std::vector<double> y;
    Samples samples() const { return {x, y}; }
};

// `points` samples `step` apart of offset + amplitude·sin(2π·cycles·n/points): a tone of
// `cycles` periods over points·step, which falls on bin `cycles` when it is whole.
Trace tone(std::size_t points, double step, double cycles, double amplitude, double offset = 0) {
    Trace t;
    for (std::size_t n = 0; n < points; ++n) {
        const double phase =
            2 * std::numbers::pi * cycles * static_cast<double>(n) / static_cast<double>(points);
        t.x.push_back(static_cast<double>(n) * step);
        t.y.push_back(offset + amplitude * std::sin(phase));
    }
    return t;
}

double magnitude(const Spectrum& s, std::size_t k) {
    return std::hypot(s.real[k], s.imaginary[k]);
}

double decibels(double value) {
    return 20 * std::log10(value);
}

// ---------------------------------------------------------------------------------------------
// The transform, on every kind of length it takes

struct LengthCase {
    const char* name;
    std::size_t points;
};

class ToneAtABin : public ::testing::TestWithParam<LengthCase> {};

// Powers of two, other even and odd lengths, and lengths with a large prime factor, which are
// transformed another way.
INSTANTIATE_TEST_SUITE_P(Lengths, ToneAtABin,
                         ::testing::Values(LengthCase{"PowerOfTwo", 1024},
                                           LengthCase{"EvenMixedRadix", 1000},
                                           LengthCase{"Odd", 999}, LengthCase{"Prime", 1009},
                                           LengthCase{"TwiceAPrime", 2018},
                                           LengthCase{"OddWithLargePrime", 3 * 7919}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ToneAtABin, ReadsItsAmplitudeAtItsFrequencyAndNothingElsewhere) {
    const std::size_t n = GetParam().points;
    const double step = 1e-6;
    const std::size_t bin = 13;
    const Trace t = tone(n, step, bin, 0.7);
    const Spectrum s = spectrumOf(t.samples(), 0, t.x.back(), SpectrumWindow::Rectangular);

    ASSERT_EQ(s.points, n);
    EXPECT_DOUBLE_EQ(s.step, step);
    // 0 up to half the sampling rate: bin N/2 only when N is even.
    ASSERT_EQ(s.frequency.size(), n / 2 + 1);
    ASSERT_EQ(s.real.size(), s.frequency.size());
    ASSERT_EQ(s.imaginary.size(), s.frequency.size());
    const double resolution = 1 / (static_cast<double>(n) * step);
    for (std::size_t k = 0; k < s.frequency.size(); k += 7) {
        EXPECT_NEAR(s.frequency[k], static_cast<double>(k) * resolution, 1e-9 * resolution);
    }
    // A sine is −j·A at its bin; every other bin holds nothing.
    EXPECT_NEAR(s.real[bin], 0, 1e-9);
    EXPECT_NEAR(s.imaginary[bin], -0.7, 1e-9);
    for (std::size_t k = 0; k < s.frequency.size(); ++k) {
        if (k != bin) {
            ASSERT_LT(magnitude(s, k), 1e-9) << "bin " << k;
        }
    }
}

TEST(Spectrum, AToneOfAmplitudeOneReadsZeroDecibelsAndACosineIsReal) {
    Trace t = tone(256, 1e-3, 10, 1);
    for (std::size_t n = 0; n < t.y.size(); ++n) {
        t.y[n] = std::cos(2 * std::numbers::pi * 10 * static_cast<double>(n) / 256);
    }
    const Spectrum s = spectrumOf(t.samples(), 0, t.x.back(), SpectrumWindow::Rectangular);
    ASSERT_EQ(s.frequency.size(), 129u);
    EXPECT_NEAR(decibels(magnitude(s, 10)), 0, 1e-9);
    EXPECT_NEAR(s.real[10], 1, 1e-12);
    EXPECT_NEAR(s.imaginary[10], 0, 1e-12);
    EXPECT_NEAR(s.frequency[10], 10 / (256 * 1e-3), 1e-9);
}

// ---------------------------------------------------------------------------------------------
// The windows

// The window's cosine terms, a0 − a1·cos θ + a2·cos 2θ − a3·cos 3θ.
struct Terms {
    double a0, a1, a2, a3;
};

Terms termsOf(SpectrumWindow w) {
    switch (w) {
        case SpectrumWindow::Rectangular:
            return {1, 0, 0, 0};
        case SpectrumWindow::Hann:
            return {0.5, 0.5, 0, 0};
        case SpectrumWindow::Hamming:
            return {0.54, 0.46, 0, 0};
        case SpectrumWindow::BlackmanHarris:
            return {0.35875, 0.48829, 0.14128, 0.01168};
    }
    return {1, 0, 0, 0};
}

// A constant c reads 2c at 0 Hz, as in the simulator's `fft`, times the window's mean weight.
// The window runs from θ = 0 at the first sample to 2π at the last, both ends alike, so its
// cosines sum to 1 over the N samples, not to 0: the mean of the window divided by a0 is
// 1 + (−a1 + a2 − a3)/(a0·N). A window repeating with period N would read 2c exactly.
TEST(Spectrum, AConstantReadsTwiceItselfTimesTheMeanOfTheSymmetricWindow) {
    for (const std::size_t n : {64u, 101u, 1000u}) {
        const Trace t = tone(n, 1e-3, 0, 0, 0.25);
        for (const SpectrumWindow w : kWindows) {
            SCOPED_TRACE(std::string(windowName(w)) + ", N " + std::to_string(n));
            const Spectrum s = spectrumOf(t.samples(), 0, t.x.back(), w);
            const Terms a = termsOf(w);
            const double mean = 1 + (-a.a1 + a.a2 - a.a3) / (a.a0 * static_cast<double>(n));
            ASSERT_FALSE(s.real.empty());
            EXPECT_NEAR(s.real[0], 2 * 0.25 * mean, 1e-12);
            EXPECT_EQ(s.imaginary[0], 0);
        }
    }
}

// Each window is divided by its a0, so a tone at a bin reads its amplitude through any of them
// (within the small loss of the symmetric window), not half of it or less.
TEST(Spectrum, EveryWindowReadsAToneAtABinAtItsAmplitude) {
    const Trace t = tone(4096, 1e-6, 300, 2.0);
    for (const SpectrumWindow w : kWindows) {
        SCOPED_TRACE(windowName(w));
        const Spectrum s = spectrumOf(t.samples(), 0, t.x.back(), w);
        EXPECT_NEAR(decibels(magnitude(s, 300) / 2.0), 0, 0.01);
    }
}

// A tone half way between bins leaks over the whole spectrum through the rectangular window;
// the others hold it down, each as far as its own side lobes fall.
TEST(Spectrum, WindowsHoldDownTheLeakageOfAToneBetweenBinsEachToItsOwnDepth) {
    struct Case {
        SpectrumWindow window;
        double above;  // the highest bin 20 bins or more from the tone, in dB of the tone
        double below;
    };
    const Case cases[] = {
        {SpectrumWindow::Rectangular, -40, -30},
        {SpectrumWindow::Hann, -95, -80},
        {SpectrumWindow::Hamming, -58, -46},
        {SpectrumWindow::BlackmanHarris, -130, -110},
    };
    const Trace t = tone(4096, 1e-6, 200.5, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(windowName(c.window));
        const Spectrum s = spectrumOf(t.samples(), 0, t.x.back(), c.window);
        double highest = 0;
        for (std::size_t k = 0; k < s.frequency.size(); ++k) {
            if (k + 20 <= 200 || k >= 221) {
                highest = std::max(highest, magnitude(s, k));
            }
        }
        EXPECT_GT(decibels(highest), c.above);
        EXPECT_LT(decibels(highest), c.below);
    }
}

TEST(Spectrum, WindowsHaveTheirNames) {
    EXPECT_EQ(windowName(SpectrumWindow::Rectangular), "rectangular");
    EXPECT_EQ(windowName(SpectrumWindow::Hann), "Hann");
    EXPECT_EQ(windowName(SpectrumWindow::Hamming), "Hamming");
    EXPECT_EQ(windowName(SpectrumWindow::BlackmanHarris), "Blackman-Harris");
}

// ---------------------------------------------------------------------------------------------
// The even resampling

TEST(Linearized, PutsTheTraceOnAnEvenStepBetweenUnevenSamples) {
    const Trace t{{0, 1, 3, 4, 7}, {0, 2, 6, 5, -1}};
    struct Case {
        double from, to;
        std::size_t points;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // On every sample and between them.
        {0, 6, 7, {0, 2, 4, 6, 5, 3, 1}},
        {0, 7, 8, {0, 2, 4, 6, 5, 3, 1, -1}},
        // Half way along segments.
        {0.5, 6.5, 4, {1, 5, 4, 0}},
        // Outside the samples the trace keeps its end values.
        {-2, 9, 12, {0, 0, 0, 2, 4, 6, 5, 3, 1, -1, -1, -1}},
        // A single point: the trace at `from`.
        {2, 5, 1, {4}},
        {2, 5, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " to " + std::to_string(c.to));
        const std::vector<double> got = linearized(t.samples(), c.from, c.to, c.points);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.expected[i], 1e-12) << "point " << i;
        }
    }
    EXPECT_TRUE(linearized({}, 0, 1, 5).empty());
}

// The spectrum of unevenly stored samples is that of the trace resampled on the even step.
TEST(Linearized, TheSpectrumTakesTheTraceOnItsEvenStep) {
    // A tone of 4 periods over 64 even steps, stored at every even x and at points between.
    const Trace even = tone(65, 1.0 / 64, 4, 1.0);
    Trace uneven;
    for (std::size_t n = 0; n < even.x.size(); ++n) {
        uneven.x.push_back(even.x[n]);
        uneven.y.push_back(even.y[n]);
        if (n % 3 == 1 && n + 1 < even.x.size()) {
            uneven.x.push_back(even.x[n] + 0.25 / 64);
            uneven.y.push_back(0.75 * even.y[n] + 0.25 * even.y[n + 1]);
        }
    }
    const Spectrum a = spectrumOf(even.samples(), 0, 1, SpectrumWindow::Hann);
    const Spectrum b = spectrumOf(uneven.samples(), 0, 1, SpectrumWindow::Hann, 65);
    ASSERT_EQ(a.points, 65u);
    ASSERT_EQ(b.points, 65u);
    ASSERT_EQ(a.real.size(), b.real.size());
    for (std::size_t k = 0; k < a.real.size(); ++k) {
        EXPECT_NEAR(a.real[k], b.real[k], 1e-12);
        EXPECT_NEAR(a.imaginary[k], b.imaginary[k], 1e-12);
    }
}

// ---------------------------------------------------------------------------------------------
// The span taken

TEST(SpectrumSpan, IsClippedToTheSamplesAndCountsTheSamplesWithin) {
    const Trace t = tone(11, 1e-3, 2, 1.0);  // x 0 … 10 ms
    struct Case {
        const char* name;
        double from, to;
        std::size_t points;  // asked for
        std::size_t expectedPoints;
        double expectedStep;
    };
    const Case cases[] = {
        {"all of it", 0, 10e-3, 0, 11, 1e-3},
        {"past both ends", -5, 100, 0, 11, 1e-3},
        {"ends swapped", 10e-3, 0, 0, 11, 1e-3},
        {"between samples", 2.5e-3, 7.5e-3, 0, 5, 1.25e-3},
        {"on samples", 2e-3, 6e-3, 0, 5, 1e-3},
        {"points asked for", 2.5e-3, 7.5e-3, 101, 101, 5e-5},
        {"clipped, points asked for", -1, 4e-3, 9, 9, 5e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Spectrum s = spectrumOf(t.samples(), c.from, c.to, SpectrumWindow::Hann, c.points);
        EXPECT_EQ(s.points, c.expectedPoints);
        EXPECT_NEAR(s.step, c.expectedStep, 1e-15);
        EXPECT_EQ(s.frequency.size(), c.expectedPoints / 2 + 1);
        ASSERT_GE(s.frequency.size(), 2u);
        EXPECT_NEAR(s.frequency[1], 1 / (static_cast<double>(c.expectedPoints) * c.expectedStep),
                    1e-9);
    }
    // The span past both ends gives the spectrum of the whole trace.
    const Spectrum whole = spectrumOf(t.samples(), 0, 10e-3, SpectrumWindow::Hann);
    const Spectrum past = spectrumOf(t.samples(), -5, 100, SpectrumWindow::Hann);
    EXPECT_EQ(whole.real, past.real);
    EXPECT_EQ(whole.imaginary, past.imaginary);
}

TEST(SpectrumSpan, FewerThanTwoPointsGiveNoSpectrum) {
    const Trace t = tone(11, 1e-3, 2, 1.0);
    struct Case {
        const char* name;
        Samples samples;
        double from, to;
        std::size_t points;
    };
    const std::vector<double> one{1e-3};
    const Case cases[] = {
        {"no samples", {}, 0, 1, 0},
        {"one sample", {one, one}, 0, 1, 0},
        {"one sample within", t.samples(), 2.5e-3, 3.5e-3, 0},
        {"none within", t.samples(), 2.2e-3, 2.8e-3, 0},
        {"one point asked for", t.samples(), 0, 10e-3, 1},
        {"an empty span", t.samples(), 4e-3, 4e-3, 16},
        {"past the end", t.samples(), 20e-3, 30e-3, 16},
        {"before the start", t.samples(), -30e-3, -20e-3, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Spectrum s =
            spectrumOf(c.samples, c.from, c.to, SpectrumWindow::Rectangular, c.points);
        EXPECT_EQ(s.points, 0u);
        EXPECT_TRUE(s.frequency.empty());
        EXPECT_TRUE(s.real.empty());
        EXPECT_TRUE(s.imaginary.empty());
    }
}

}  // namespace
