#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "plotview/measurements.h"

namespace korvane::plotview {

// The window a spectrum is taken through.
enum class SpectrumWindow { Rectangular, Hann, Hamming, BlackmanHarris };
// Its name as the window lists it: "rectangular", "Hann", "Hamming", "Blackman-Harris".
std::string_view windowName(SpectrumWindow window);

// A trace's spectrum: the complex amplitude at each frequency from 0 to half the sampling
// rate, scaled as the simulator's `fft` scales it.
struct Spectrum {
    std::vector<double> frequency;  // in the inverse of the x unit: Hz for seconds
    std::vector<double> real;
    std::vector<double> imaginary;
    std::size_t points = 0;  // samples transformed
    double step = 0;         // their even step
    // The span holds too many samples of a plot read from its file to copy: no spectrum.
    bool spanTooLong = false;
};

// The trace at `points` evenly spaced x from `from` to `to` (step (to − from)/(points − 1)),
// each on the straight line between the two samples around it, as the simulator's `linearize`
// puts a transient on an even step.
std::vector<double> linearized(Samples samples, double from, double to, std::size_t points);

// The spectrum of the trace over [from, to]: linearized onto `points` samples (0: as many as
// there are stored samples within [from, to]), the window applied, transformed. Empty when
// fewer than two samples would be transformed.
Spectrum spectrumOf(Samples samples, double from, double to, SpectrumWindow window,
                    std::size_t points = 0);

}  // namespace korvane::plotview
