// Measurements between two cursors against what ngspice's own `meas` prints for the same
// rawfile, on real runs of small circuits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "plotview/measurement_table.h"
#include "plotview/measurements.h"
#include "plotview/plot_data.h"
#include "plotview/plot_view.h"
#include "rawfile/rawfile_reader.h"
#include "support/ngspice_run.h"
#include "support/temp_folder.h"
#include "support/text_parts.h"

namespace {

namespace fs = std::filesystem;
using korvane::plotview::almostEqualUlps;
using korvane::plotview::firstCrossing;
using korvane::plotview::MeasurementRow;
using korvane::plotview::MeasurementTable;
using korvane::plotview::measurementTable;
using korvane::plotview::measurementTsv;
using korvane::plotview::measureSpan;
using korvane::plotview::PlotData;
using korvane::plotview::PlotView;
using korvane::plotview::Samples;
using korvane::plotview::SpanFigures;
using korvane::plotview::valueAt;
using korvane::testing::readFile;
using korvane::testing::readFirstPlot;
using korvane::testing::split;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

constexpr std::optional<double> kNone;

// ---------------------------------------------------------------------------------------------
// Against ngspice's `meas` on real rawfiles

// ngspice with its integrals and RMS printed with every digit.
int runMeasuring(const std::vector<std::string>& arguments, const fs::path& log) {
    return korvane::testing::runNgspice(arguments, log, {"NGSPICE_MEAS_PRECISION=17"});
}

// The `name = value` lines ngspice prints for its measurements, and what follows the value
// ("from= … to= …"); a failed measurement prints none.
struct Printed {
    double value = 0;
    std::map<std::string, double> extra;
};

std::map<std::string, Printed> printedMeasurements(const std::string& log) {
    std::map<std::string, Printed> found;
    static const std::regex line(R"(^(\w+)\s+=\s+(\S+)(.*)$)");
    static const std::regex extra(R"((\w+)=\s+(\S+))");
    for (const std::string& text : split(log, '\n')) {
        std::smatch m;
        if (std::regex_match(text, m, line)) {
            Printed p{std::strtod(m[2].str().c_str(), nullptr), {}};
            const std::string rest = m[3].str();
            for (auto it = std::sregex_iterator(rest.begin(), rest.end(), extra);
                 it != std::sregex_iterator(); ++it) {
                p.extra[(*it)[1].str()] = std::strtod((*it)[2].str().c_str(), nullptr);
            }
            found[m[1].str()] = p;
        }
    }
    return found;
}

std::string exact(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

struct Window {
    const char* from;  // as written in the deck, read by strtod as well
    const char* to;
};

struct DeckCase {
    const char* name;
    const char* circuit;  // elements and the analysis line
    const char* analysis;
    const char* vector;
    std::vector<Window> windows;
    bool crossings;  // rise and fall are compared
    bool integrals;  // RMS and INTEG are compared (ngspice does not integrate a falling sweep)
};

void PrintTo(const DeckCase& c, std::ostream* os) {
    *os << c.name;
}

// How far ngspice's printed figure may be from ours: 1e-9 of it, 1e-15 near zero; a figure it
// prints with only 7 significant digits ("%e") within those digits.
void expectClose(const char* what, const std::map<std::string, Printed>& printed,
                 const std::string& name, const std::optional<double>& ours, bool sevenDigits) {
    SCOPED_TRACE(std::string(what) + " (" + name + ")");
    const auto it = printed.find(name);
    ASSERT_NE(it, printed.end()) << "ngspice printed no " << name;
    ASSERT_TRUE(ours) << "ngspice: " << it->second.value;
    const double tolerance =
        sevenDigits ? 6e-7 * std::abs(*ours) + 1e-300 : std::max(1e-9 * std::abs(*ours), 1e-15);
    EXPECT_NEAR(it->second.value, *ours, tolerance);
}

// A figure that ngspice printed as the measurement of (trace − ours): zero within 1e-9 of
// ours, or 1e-15 near zero.
void expectResidual(const char* what, const std::map<std::string, Printed>& printed,
                    const std::string& name, double ours) {
    SCOPED_TRACE(std::string(what) + " (" + name + ")");
    const auto it = printed.find(name);
    ASSERT_NE(it, printed.end()) << "ngspice printed no " << name;
    EXPECT_LE(std::abs(it->second.value), std::max(1e-9 * std::abs(ours), 1e-15))
        << "ours " << exact(ours);
}

class MeasureAgainstNgspice : public ::testing::TestWithParam<DeckCase> {};

TEST_P(MeasureAgainstNgspice, FiguresAgreeWithItsMeas) {
    const DeckCase& c = GetParam();
    const TempFolder temp;
    const fs::path raw = temp.path() / "run.raw";
    writeFile(temp.path() / "run.cir",
              std::string(c.name) + "\n" + c.circuit + "\n.options filetype=binary\n.end\n");
    ASSERT_EQ(runMeasuring({"-b", "-r", raw.string(), (temp.path() / "run.cir").string()},
                           temp.path() / "run.log"),
              0)
        << readFile(temp.path() / "run.log");

    // The plot as the window reads it.
    const PlotData data = readFirstPlot(raw, {c.vector});
    ASSERT_GT(data.points(), 10u);
    const std::string scaleName = data.scaleName();

    // Each window once plainly, its ends as ngspice reads them echoed by INTEG at every digit.
    const auto windowText = [](const Window& w) {
        return std::string(" FROM=") + w.from + " TO=" + w.to;
    };
    const std::string load = "measure\n.control\nload " + raw.string() + "\n";
    std::string plain = load;
    for (std::size_t k = 0; k < c.windows.size(); ++k) {
        const std::string w = windowText(c.windows[k]);
        const std::string n = "w" + std::to_string(k) + "_";
        const std::string meas = std::string("meas ") + c.analysis + " " + n;
        plain += meas + "min MIN " + c.vector + w + "\n";
        plain += meas + "max MAX " + c.vector + w + "\n";
        plain += meas + "pp PP " + c.vector + w + "\n";
        plain += meas + "avg AVG " + c.vector + w + "\n";
        if (c.integrals) {
            plain += meas + "rms RMS " + c.vector + w + "\n";
            plain += meas + "integ INTEG " + c.vector + w + "\n";
        }
    }
    writeFile(temp.path() / "plain.cir", plain + ".endc\n.end\n");
    runMeasuring({"-b", (temp.path() / "plain.cir").string()}, temp.path() / "plain.log");
    const auto plainPrinted = printedMeasurements(readFile(temp.path() / "plain.log"));

    struct Ours {
        double from, to;
        bool fromOutside, toOutside;
        MeasurementRow row;
    };
    std::vector<Ours> ours;
    for (std::size_t k = 0; k < c.windows.size(); ++k) {
        double from = std::strtod(c.windows[k].from, nullptr);
        double to = std::strtod(c.windows[k].to, nullptr);
        // The ends as ngspice read them from the deck, which INTEG prints at every digit.
        const auto integ = plainPrinted.find("w" + std::to_string(k) + "_integ");
        if (c.integrals && integ != plainPrinted.end()) {
            from = integ->second.extra.at("from");
            to = integ->second.extra.at("to");
        }
        PlotView view(data);
        view.setCursorX(from);
        view.setSecondCursorX(to);
        const MeasurementTable table = measurementTable(data, view);
        ASSERT_EQ(table.rows.size(), 1u);
        // ngspice reads no value at a cursor past the samples.
        const auto outside = [&](const char* text) {
            const double x = std::strtod(text, nullptr);
            return x < data.scaleExtent().low || x > data.scaleExtent().high;
        };
        ours.push_back({*view.cursorX(), *view.secondCursorX(), outside(c.windows[k].from),
                        outside(c.windows[k].to), table.rows[0]});
    }

    // Then what ngspice measures of the trace less our figure, which it prints at full
    // precision where it prints the figure itself with 7 digits: minimum, maximum, average,
    // the trace at the cursors and the crossing times.
    std::string residual = load;
    std::size_t crossingsCompared = 0;
    std::vector<std::vector<std::string>> crossingChecks(c.windows.size());
    for (std::size_t k = 0; k < c.windows.size(); ++k) {
        const SpanFigures& f = ours[k].row.span;
        const std::string w = windowText(c.windows[k]);
        const std::string n = "w" + std::to_string(k) + "_";
        const std::string meas = std::string("meas ") + c.analysis + " " + n;
        const auto less = [&](const std::string& vector, const std::string& of, double value) {
            residual += "let " + vector + " = " + of + " - (" + exact(value) + ")\n";
        };
        if (f.minimum && f.maximum && f.average) {
            less(n + "lmin", c.vector, *f.minimum);
            less(n + "lmax", c.vector, *f.maximum);
            less(n + "lavg", c.vector, *f.average);
            residual += meas + "rmin MIN " + n + "lmin" + w + "\n";
            residual += meas + "rmax MAX " + n + "lmax" + w + "\n";
            residual += meas + "ravg AVG " + n + "lavg" + w + "\n";
        }
        less(n + "la", c.vector, ours[k].row.atA ? ours[k].row.atA->value : 0.0);
        less(n + "lb", c.vector, ours[k].row.atB ? ours[k].row.atB->value : 0.0);
        residual += meas + "ra FIND " + n + "la AT=" + c.windows[k].from + "\n";
        residual += meas + "rb FIND " + n + "lb AT=" + c.windows[k].to + "\n";
        if (!c.crossings || !f.minimum) {
            continue;
        }
        const double low = *f.minimum;
        const double high = *f.maximum;
        const double half = 0.5 * (low + high);
        const double l10 = low + 0.1 * (high - low);
        const double l90 = low + 0.9 * (high - low);
        // ngspice counts a crossing between the first two samples from FROM on as it should
        // not; such a crossing is left out.
        const auto& xs = data.scale();
        std::size_t first = 0;
        while (first < xs.size() && xs[first] < ours[k].from) {
            ++first;
        }
        const auto clear = [&](const std::optional<double>& t) {
            return t && first + 1 < xs.size() && *t > xs[first + 1];
        };
        const auto when = [&](const char* tag, const char* edge, double level,
                              const std::optional<double>& at) {
            if (!clear(at)) {
                return;
            }
            less(n + "l" + tag, scaleName, *at);
            const std::string condition =
                std::string(" WHEN ") + c.vector + "=" + exact(level) + " " + edge + "=1" + w;
            residual += meas + tag + condition + "\n";
            residual += meas + "r" + tag + " FIND " + n + "l" + tag + condition + "\n";
            crossingChecks[k].push_back(tag);
            ++crossingsCompared;
        };
        when("rise50", "RISE", half, f.rise50);
        when("fall50", "FALL", half, f.fall50);
        const std::string td = std::string(" TD=") + c.windows[k].from;
        const auto edge = [&](const char* tag, const char* dir, double start, double end,
                              const std::optional<double>& time) {
            const Samples samples{data.scale(), data.vectors()[0].real};
            const bool rising = std::string(dir) == "RISE";
            const auto begins = firstCrossing(samples, start, rising, ours[k].from, ours[k].to);
            // ngspice looks for the end from TD on, not from the start: where the window opens
            // half way up an edge it ends on that edge, before the start, and a negative time
            // is no rise time. Ours ends on the edge that starts in the window.
            const auto endFromA = firstCrossing(samples, end, rising, ours[k].from, ours[k].to);
            if (!time || !clear(begins) || !clear(endFromA) || *endFromA < *begins) {
                return;
            }
            residual += meas + tag + " TRIG " + c.vector + " VAL=" + exact(start) + " " + dir +
                        "=1" + td + " TARG " + c.vector + " VAL=" + exact(end) + " " + dir + "=1" +
                        td + "\n";
            crossingChecks[k].push_back(tag);
            ++crossingsCompared;
        };
        edge("tr", "RISE", l10, l90, f.riseTime);
        edge("tf", "FALL", l90, l10, f.fallTime);
    }
    writeFile(temp.path() / "residual.cir", residual + ".endc\n.end\n");
    runMeasuring({"-b", (temp.path() / "residual.cir").string()}, temp.path() / "residual.log");
    const auto printed = printedMeasurements(readFile(temp.path() / "residual.log"));

    for (std::size_t k = 0; k < c.windows.size(); ++k) {
        SCOPED_TRACE(std::string("window ") + c.windows[k].from + " to " + c.windows[k].to);
        const SpanFigures& f = ours[k].row.span;
        const std::string n = "w" + std::to_string(k) + "_";
        expectClose("minimum", plainPrinted, n + "min", f.minimum, true);
        expectClose("maximum", plainPrinted, n + "max", f.maximum, true);
        expectClose("peak to peak", plainPrinted, n + "pp", f.peakToPeak, true);
        expectClose("average", plainPrinted, n + "avg", f.average, true);
        if (c.integrals) {
            expectClose("RMS", plainPrinted, n + "rms", f.rms, false);
            expectClose("integral", plainPrinted, n + "integ", f.integral, false);
        }
        expectResidual("minimum", printed, n + "rmin", f.minimum.value_or(0));
        expectResidual("maximum", printed, n + "rmax", f.maximum.value_or(0));
        expectResidual("average", printed, n + "ravg", f.average.value_or(0));
        for (const auto& [tag, at, outside] :
             {std::tuple{"ra", ours[k].row.atA, ours[k].fromOutside},
              std::tuple{"rb", ours[k].row.atB, ours[k].toOutside}}) {
            if (outside) {
                EXPECT_EQ(printed.count(n + tag), 0u) << tag << " outside the samples";
            } else {
                ASSERT_TRUE(at) << tag;
                expectResidual(tag, printed, n + tag, at->value);
            }
        }
        for (const std::string& tag : crossingChecks[k]) {
            if (tag == "tr" || tag == "tf") {
                expectClose(tag.c_str(), printed, n + tag, tag == "tr" ? f.riseTime : f.fallTime,
                            true);
            } else {
                const auto& at = tag == "rise50" ? f.rise50 : f.fall50;
                expectClose(tag.c_str(), printed, n + tag, at, true);
                expectResidual(tag.c_str(), printed, n + "r" + tag, *at);
            }
        }
    }
    if (c.crossings) {
        EXPECT_GE(crossingsCompared, c.windows.size()) << "too few crossings compared";
    }
}

// Windows on samples and between them, and ending at the last sample.
const std::vector<Window> kTransientWindows{{"1e-3", "3e-3"},     {"0.37e-3", "2.91e-3"},
                                            {"1.234e-3", "5e-3"}, {"0.05e-3", "4.5e-3"},
                                            {"2.5e-3", "2.9e-3"}, {"0", "5e-3"}};

INSTANTIATE_TEST_SUITE_P(
    Decks, MeasureAgainstNgspice,
    ::testing::Values(
        DeckCase{"SineThroughRc", "V1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 100n\n.tran 10u 5m",
                 "tran", "v(out)", kTransientWindows, true, true},
        DeckCase{"PulsesThroughRc",
                 "V1 in 0 PULSE(0 1 0.1m 20u 20u 0.4m 1m)\nR1 in out 1k\nC1 out 0 47n\n"
                 ".tran 5u 5m",
                 "tran", "v(out)", kTransientWindows, true, true},
        DeckCase{"HalfWaveRectifier",
                 "V1 in 0 SIN(0 5 1k)\nD1 in out dmod\nR1 out 0 1k\nC1 out 0 1u\n"
                 ".model dmod D\n.tran 10u 5m",
                 "tran", "v(out)", kTransientWindows, true, true},
        DeckCase{"RisingDcSweep",
                 "V1 in 0 0\nR1 in a 1k\nD1 a 0 dmod\n.model dmod D\n.dc V1 -1 5 0.05",
                 "dc",
                 "v(a)",
                 {{"0.37", "2.91"}, {"-1", "5"}, {"1.234", "4.321"}, {"0", "3"}},
                 false,
                 true},
        DeckCase{"FallingDcSweep",
                 "V1 in 0 0\nR1 in a 1k\nD1 a 0 dmod\n.model dmod D\n.dc V1 5 -1 -0.05",
                 "dc",
                 "v(a)",
                 {{"0.37", "2.91"}, {"-1", "5"}, {"1.234", "4.321"}},
                 false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
