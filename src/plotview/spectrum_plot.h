#pragma once

#include <string>

#include "plotview/rawfile_source.h"
#include "plotview/spectrum.h"

namespace korvane::plotview {

// The spectrum of a trace as a plot of its own, held in memory as a read of a file would hand
// it over: the frequency as its scale, the trace's complex amplitude under `name` and of
// `type`, dated `date`. Read by no file, it has no stamp and is never followed.
RawfileSource::Loaded spectrumPlot(const Spectrum& spectrum, const std::string& name,
                                   const std::string& type, const std::string& date);

}  // namespace korvane::plotview
