#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotview/plot_data.h"
#include "plotview/plot_view.h"

namespace korvane::plotter {

// What the plotter draws or writes without a window, as the command line asks for it.
struct RenderOptions {
    std::size_t plot = 1;  // from 1; the first of `together`
    // Plots of one kind drawn together, as the plotter's chooser lists them ("1-4"), from 1
    // and in order; empty for one plot.
    std::vector<std::size_t> together;
    std::vector<std::string> vectors;  // none: every vector of the plot
    std::vector<std::string> expressions;
    std::optional<std::string> x;  // none: the scale
    // A view saved by the plot window ("Save view…"): its vectors, expressions, x axis, range,
    // panes and cursors where the options above do not say otherwise.
    std::optional<std::string> view;
    std::optional<double> from;
    std::optional<double> to;
    // Where each output goes; "-" for standard output.
    std::optional<std::string> svg;
    std::optional<std::string> png;
    std::optional<std::string> csv;
    bool measure = false;
    int width = 820;
    int height = 600;
    // An option that only means something with an output was given.
    bool shaping = false;

    bool anyOutput() const { return svg || png || csv || measure; }
};

// The command line with the rendering options taken out.
struct ParsedCommandLine {
    RenderOptions options;
    // The arguments left in their order: the toolkit's options, --help, --version, the
    // RAWFILE, "--" and what follows it.
    std::vector<std::string> rest;
    // Why the command line is wrong (one line, no program name); empty when it is not.
    std::string error;
};

// Takes the rendering options (--plot N or a group such as 1-4, --vector NAME, --expression EXPR,
// --x NAME,
// --from X, --to X, --svg FILE, --png FILE, --size WXH, --csv FILE, --measure; a value in the
// next argument or after "="), up to a "--". Numbers in engineering form ("1.5m", "2e-3",
// "1.5 ms"); expressions are parsed here, so that one that cannot be is a usage error.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The rendering options as --help lists them.
extern const std::string_view kRenderOptionsHelp;

// Reads plot `options.plot` of `rawfile` and writes what `options` asks for: the picture the
// plot window shows at that size as SVG and PNG, the values over the x range as CSV, the
// measurement table between --from and --to (or the view's cursors) on `out`. Every file is
// written whole or not at all. What is left out or missing is said on `err`, a line each: the
// view's names the file lacks, a file holding fewer points than its header says, figures the
// span is too long for. Exit status 0; 1 with one line on `err` naming the file and what is
// wrong with it; 2 for a vector the command line names that the plot does not have.
// A PNG needs the toolkit started, as `main` starts it on the offscreen platform for --png.
int renderFromCommandLine(const RenderOptions& options, const std::string& rawfile,
                          std::ostream& out, std::ostream& err);

}  // namespace korvane::plotter
