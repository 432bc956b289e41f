#include "plotview/spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <utility>

#include <kissfft.hh>

namespace korvane::plotview {

namespace {

using Complex = std::complex<double>;

// A window's cosine terms: w(θ) = a0 − a1·cos θ + a2·cos 2θ − a3·cos 3θ, θ running from 0 to
// 2π over the span, so that both ends take the same weight.
struct CosineTerms {
    double a0, a1, a2, a3;
};

CosineTerms termsOf(SpectrumWindow window) {
    switch (window) {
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

// The window's weights over `points` samples, divided by a0: their mean is then close to 1,
// and a sine at a bin reads its amplitude through any window, as the simulator's windows do.
std::vector<double> windowWeights(SpectrumWindow window, std::size_t points) {
    const CosineTerms t = termsOf(window);
    std::vector<double> weights(points, 1.0);
    if (window == SpectrumWindow::Rectangular || points < 2) {
        return weights;
    }
    const double last = static_cast<double>(points - 1);
    for (std::size_t n = 0; n < points; ++n) {
        const double theta = 2 * std::numbers::pi * static_cast<double>(n) / last;
        weights[n] = (t.a0 - t.a1 * std::cos(theta) + t.a2 * std::cos(2 * theta) -
                      t.a3 * std::cos(3 * theta)) /
                     t.a0;
    }
    return weights;
}

std::size_t largestPrimeFactor(std::size_t n) {
    std::size_t largest = 1;
    for (std::size_t p = 2; p * p <= n; ++p) {
        while (n % p == 0) {
            largest = p;
            n /= p;
        }
    }
    return n > 1 ? n : largest;
}

// The mixed-radix transform takes time in proportion to n times its largest prime factor;
// beyond this factor a length is transformed as a convolution of a power of two instead.
constexpr std::size_t kLargestDirectFactor = 64;

// The forward DFT of `in` (X_k = Σ x_n·e^{−2πikn/N}) by Bluestein's chirp: the sum becomes a
// convolution with e^{iπm²/N}, done through transforms of a power of two at least 2N − 1 long.
std::vector<Complex> chirpTransform(const std::vector<Complex>& in) {
    const std::size_t n = in.size();
    std::size_t m = 1;
    while (m < 2 * n - 1) {
        m <<= 1;
    }
    // e^{−iπk²/N}, its angle taken from k² modulo 2N so that it stays exact for long runs.
    std::vector<Complex> chirp(n);
    for (std::size_t k = 0; k < n; ++k) {
        const auto square = static_cast<std::uint64_t>(k) * k % (2 * static_cast<std::uint64_t>(n));
        chirp[k] = std::polar(
            1.0, -std::numbers::pi * static_cast<double>(square) / static_cast<double>(n));
    }
    std::vector<Complex> a(m), b(m), fa(m), fb(m);
    for (std::size_t k = 0; k < n; ++k) {
        a[k] = in[k] * chirp[k];
    }
    b[0] = std::conj(chirp[0]);
    for (std::size_t k = 1; k < n; ++k) {
        b[k] = b[m - k] = std::conj(chirp[k]);
    }
    const kissfft<double> forward(m, false);
    forward.transform(a.data(), fa.data());
    forward.transform(b.data(), fb.data());
    for (std::size_t k = 0; k < m; ++k) {
        fa[k] *= fb[k];
    }
    const kissfft<double> inverse(m, true);
    inverse.transform(fa.data(), a.data());
    std::vector<Complex> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        out[k] = a[k] * chirp[k] / static_cast<double>(m);
    }
    return out;
}

// The DFT of the real `values` at bins 0 … N/2 (N even) or 0 … (N − 1)/2 (N odd).
std::vector<Complex> halfSpectrum(const std::vector<double>& values) {
    const std::size_t n = values.size();
    const std::size_t bins = n / 2 + 1;
    // An even length as a complex transform of half the length.
    if (n % 2 == 0 && largestPrimeFactor(n / 2) <= kLargestDirectFactor) {
        std::vector<Complex> packed(n / 2);
        kissfft<double>(n / 2, false).transform_real(values.data(), packed.data());
        std::vector<Complex> out(bins);
        out[0] = packed[0].real();
        out[n / 2] = packed[0].imag();
        std::copy(packed.begin() + 1, packed.end(), out.begin() + 1);
        return out;
    }
    const std::vector<Complex> in(values.begin(), values.end());
    std::vector<Complex> full;
    if (largestPrimeFactor(n) <= kLargestDirectFactor) {
        full.resize(n);
        kissfft<double>(n, false).transform(in.data(), full.data());
    } else {
        full = chirpTransform(in);
    }
    full.resize(bins);
    // A real trace's 0 Hz (and half-rate) bin is real; rounding leaves a trace of imaginary.
    full[0].imag(0);
    if (n % 2 == 0) {
        full[n / 2].imag(0);
    }
    return full;
}

}  // namespace

std::string_view windowName(SpectrumWindow window) {
    switch (window) {
        case SpectrumWindow::Rectangular:
            return "rectangular";
        case SpectrumWindow::Hann:
            return "Hann";
        case SpectrumWindow::Hamming:
            return "Hamming";
        case SpectrumWindow::BlackmanHarris:
            return "Blackman-Harris";
    }
    return "rectangular";
}

std::vector<double> linearized(Samples samples, double from, double to, std::size_t points) {
    const std::size_t count = std::min(samples.x.size(), samples.y.size());
    if (count == 0 || points == 0) {
        return {};
    }
    const auto& x = samples.x;
    const auto& y = samples.y;
    std::vector<double> out(points);
    const double step = points > 1 ? (to - from) / static_cast<double>(points - 1) : 0.0;
    std::size_t j = 0;  // the sample at or before the last x placed
    for (std::size_t i = 0; i < points; ++i) {
        const double at = i + 1 == points && points > 1 ? to : from + static_cast<double>(i) * step;
        // Outside the samples the trace keeps its end value.
        if (at <= x[0]) {
            out[i] = y[0];
            continue;
        }
        if (at >= x[count - 1]) {
            out[i] = y[count - 1];
            continue;
        }
        // The segment [x_j, x_j+1] with x_j < at <= x_j+1: a sample hit exactly is taken as is.
        while (x[j + 1] < at) {
            ++j;
        }
        if (at == x[j + 1]) {
            out[i] = y[j + 1];
        } else {
            out[i] = y[j] + (y[j + 1] - y[j]) * (at - x[j]) / (x[j + 1] - x[j]);
        }
    }
    return out;
}

Spectrum spectrumOf(Samples samples, double from, double to, SpectrumWindow window,
                    std::size_t points) {
    const std::size_t count = std::min(samples.x.size(), samples.y.size());
    if (count == 0) {
        return {};
    }
    if (from > to) {
        std::swap(from, to);
    }
    from = std::max(from, samples.x[0]);
    to = std::min(to, samples.x[count - 1]);
    if (!(to > from)) {
        return {};
    }
    if (points == 0) {
        const auto xs = samples.x.first(count);
        points = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), to) -
                                          std::lower_bound(xs.begin(), xs.end(), from));
    }
    if (points < 2) {
        return {};
    }

    std::vector<double> values = linearized(samples, from, to, points);
    const std::vector<double> weights = windowWeights(window, points);
    for (std::size_t n = 0; n < points; ++n) {
        values[n] *= weights[n];
    }
    const std::vector<Complex> bins = halfSpectrum(values);

    // Every bin, the first and the last as well, is taken twice over N: a sine of amplitude A
    // at a bin reads A, and a constant c reads 2c, as the simulator's `fft` gives them.
    Spectrum spectrum;
    spectrum.points = points;
    spectrum.step = (to - from) / static_cast<double>(points - 1);
    const double scale = 2.0 / static_cast<double>(points);
    const double resolution = 1.0 / (static_cast<double>(points) * spectrum.step);
    spectrum.frequency.reserve(bins.size());
    spectrum.real.reserve(bins.size());
    spectrum.imaginary.reserve(bins.size());
    for (std::size_t k = 0; k < bins.size(); ++k) {
        spectrum.frequency.push_back(static_cast<double>(k) * resolution);
        spectrum.real.push_back(bins[k].real() * scale);
        spectrum.imaginary.push_back(bins[k].imag() * scale);
    }
    return spectrum;
}

}  // namespace korvane::plotview
