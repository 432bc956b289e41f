/*
 * Turns a command line into pictures, a CSV file or a measurement table of a rawfile's plot,
 * without a window. It works in two steps: parseCommandLine sorts the arguments into
 * RenderOptions, leftovers and the first error, and renderFromCommandLine then runs render and
 * turns what it throws into a message and an exit status. Within render the order matters: the
 * recipe is checked against the plot's header before the points are loaded, the view is built and
 * ranged before anything is drawn from it, and all outputs are held in memory before the first is
 * written. DataError and UsageError carry the reason out of the helpers and decide between status
 * 1 and 2.
 */
#include "plotter/command_line_render.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <ostream>
#include <utility>
#include <variant>

#include "plotter/plot_list.h"
#include "plotter/scene_picture.h"
#include "plotview/expression.h"
#include "plotview/measurement_table.h"
#include "plotview/plot_data.h"
#include "plotview/plot_reading.h"
#include "plotview/plot_scene.h"
#include "plotview/plot_view.h"
#include "plotview/rawfile_source.h"
#include "plotview/saved_view.h"
#include "plotview/values_csv.h"
#include "plotview/view_file.h"
#include "plotview/view_recipe.h"
#include "rawfile/rawfile_reader.h"
#include "shared/engineering_text.h"
#include "shared/number_reader.h"
#include "shared/replacing_file.h"

namespace korvane::plotter {

// This text is kept by hand beside kOptions, takeValue and renderFromCommandLine: a changed
// option, limit or exit status has to be changed here too.
const std::string_view kRenderOptionsHelp =
    "Without a window, when any of --svg, --png, --csv or --measure is given:\n"
    "  --plot N           the N-th plot of RAWFILE (from 1; default 1), or plots of\n"
    "                     one kind drawn together as the plotter lists them (1-4)\n"
    "  --vector NAME      a vector drawn and written, again for more (default:\n"
    "                     every vector of the plot)\n"
    "  --expression EXPR  an expression drawn and written as well, as the window's\n"
    "                     Expression field takes it (\"db(v(out))\"); again for more\n"
    "  --x NAME           the vector on the x axis (default: the scale)\n"
    "  --view FILE        a view saved by the plot window (Save view...): its\n"
    "                     vectors, expressions, x axis, range, panes and cursors,\n"
    "                     where the other options do not say otherwise\n"
    "  --from X, --to X   the x range, --from below --to, in engineering form\n"
    "                     (\"1.5m\", \"2e-3\", \"1.5 ms\"); default: the whole plot\n"
    "  --svg FILE         the window's picture as SVG\n"
    "  --png FILE         the window's picture as PNG\n"
    "  --size WxH         the picture's size in pixels (default 820x600)\n"
    "  --csv FILE         the scale and the vectors over the range, comma-separated,\n"
    "                     each value exact; a complex vector as NAME re, NAME im\n"
    "  --measure          the measurement table between --from and --to (else the\n"
    "                     view's cursors), tab-separated, on standard output; what\n"
    "                     it leaves out is said on standard error\n"
    "FILE \"-\" is standard output. Exit status 1 when RAWFILE or its data cannot\n"
    "serve, with the reason on standard error; 2 for a wrong command line or a\n"
    "vector RAWFILE does not have.\n";

namespace {

// Nothing marks a bare switch, for which "--name=value" is an error; Value takes the text after
// "=" or the next argument.
enum class Takes { Nothing, Value };

// The name stands without its dashes, as parseCommandLine cuts it out. The value text is worded to
// follow "--name needs ".
struct OptionRule {
    std::string_view name;
    Takes takes;
    std::string_view value;  // what the value is, for the message when it is missing
};

// A new option that takes a value needs a row here and a branch in takeValue; with the row alone
// its value would be accepted and dropped. A new switch needs its own handling in
// parseCommandLine, where the Nothing case sets `measure` directly.
constexpr OptionRule kOptions[] = {
    {"plot", Takes::Value, "a plot number"},
    {"vector", Takes::Value, "a vector's name"},
    {"expression", Takes::Value, "an expression"},
    {"x", Takes::Value, "a vector's name"},
    {"view", Takes::Value, "a view file"},
    {"from", Takes::Value, "a number"},
    {"to", Takes::Value, "a number"},
    {"svg", Takes::Value, "a file"},
    {"png", Takes::Value, "a file"},
    {"csv", Takes::Value, "a file"},
    {"size", Takes::Value, "a size such as 820x600"},
    {"measure", Takes::Nothing, ""},
};

// Bounds each side of --size, so a picture has at most 16384 x 16384 = 268,435,456 pixels and both
// sides fit an int.
constexpr int kLargestSide = 16384;

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The whole text must be the number: "12" gives 12, while "12a", "+12", " 12" and an empty text
// give nothing. A minus sign is read, so callers check the lower bound themselves.
std::optional<long long> wholeNumber(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops without an error at the first character that is no digit, so the end has to
    // be compared as well; it also reports a number too large for long long.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Takes off spaces and tabs alone. The result points into the caller's text and must not outlive
// it; a text of blanks becomes empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The plots a --plot value names, from 1, in order: "3", or a group as the plotter's chooser
// lists it, "1-4" (or "1–4") and "1, 3, 5"; none when it names no plot or a plot twice.
std::optional<std::vector<std::size_t>> plotNumbers(std::string_view text) {
    // Each round takes one part up to the next comma: "1-2, 5" adds 1 and 2, then 5. A part
    // without a dash is a range from its number to itself. An empty part, as after the comma in
    // "1,", fails in wholeNumber.
    std::vector<std::size_t> plots;
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view part = trimmed(text.substr(0, comma));
        std::string_view last = part;
        // The plain hyphen is tried first. The en dash takes several bytes in the text, so its
        // length is kept to cut behind the whole character.
        std::size_t dash = part.find('-');
        std::size_t dashLength = 1;
        if (dash == std::string_view::npos) {
            dash = part.find("\u2013");
            dashLength = std::string_view("\u2013").size();
        }
        if (dash != std::string_view::npos) {
            last = trimmed(part.substr(dash + dashLength));
            part = trimmed(part.substr(0, dash));
        }
        const auto from = wholeNumber(part);
        const auto to = wholeNumber(last);
        // More plots than a file holds are a slip, not a group to make room for.
        constexpr long long kMostPlots = 1 << 16;
        // The limit counts all parts together and is tested before anything is added: "1-65536" is
        // the longest first range that passes, since 65535 is below 65536, and "1-65537" is
        // refused. A range that runs backwards, such as "4-1", is refused too.
        if (!from || !to || *from < 1 || *to < *from ||
            *to - *from >= kMostPlots - static_cast<long long>(plots.size())) {
            return std::nullopt;
        }
        for (long long plot = *from; plot <= *to; ++plot) {
            plots.push_back(static_cast<std::size_t>(plot));
        }
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    // Sorting puts equal numbers side by side, so "1-3, 2" becomes 1, 2, 2, 3 and is refused.
    // Later code needs the order as well: takeValue uses the first entry as the main plot and
    // checkGroup takes the last as the largest.
    std::sort(plots.begin(), plots.end());
    if (std::adjacent_find(plots.begin(), plots.end()) != plots.end()) {
        return std::nullopt;
    }
    return plots;
}

// Why the value does not serve the option; empty when it was taken into `options`.
std::string takeValue(RenderOptions& options, std::string_view name, const std::string& value) {
    if (name == "plot") {
        const auto plots = plotNumbers(value);
        if (!plots) {
            return "--plot needs a plot number from 1 or a group such as 1-4, not " +
                   inQuotes(value);
        }
        // "1-4" gives plot 1 with 1, 2, 3 and 4 together; "3" and "3-3" give plot 3 with
        // `together` empty, which everywhere else means a single plot. The option given again
        // replaces both fields, so no earlier group is left behind.
        options.plot = plots->front();
        options.together = plots->size() > 1 ? *plots : std::vector<std::size_t>{};
    } else if (name == "vector") {
        options.vectors.push_back(value);
    } else if (name == "expression") {
        // Parsed here just to report a syntax error as a command line error; the trimmed text is
        // kept and the parsed form dropped. Whether the vectors it names exist can't be told
        // before the file is open.
        const std::string text(trimmed(value));
        auto parsed = plotview::Expression::parse(text);
        if (const auto* error = std::get_if<plotview::ExpressionError>(&parsed)) {
            return "--expression " + inQuotes(text) + ": " + error->message;
        }
        options.expressions.push_back(text);
    } else if (name == "x") {
        options.x = value;
    } else if (name == "view") {
        options.view = value;
    } else if (name == "from" || name == "to") {
        // Infinity and NaN are turned away here, so that the comparisons of --from with --to in
        // parseCommandLine work on ordinary numbers.
        const std::optional<double> number = readEngineeringText(value);
        if (!number || !std::isfinite(*number)) {
            return "--" + std::string(name) + " needs a number such as 1.5m, not " +
                   inQuotes(value);
        }
        (name == "from" ? options.from : options.to) = *number;
    } else if (name == "svg") {
        options.svg = value;
    } else if (name == "png") {
        options.png = value;
    } else if (name == "csv") {
        options.csv = value;
    } else if (name == "size") {
        // "820x600" splits at index 3 into "820" and "600". Without an x, the width is read from
        // the whole text and the height stays empty, which the test below refuses. A second x ends
        // up in the height and fails as a number.
        const std::size_t by = value.find_first_of("xX");
        const auto width = wholeNumber(std::string_view(value).substr(0, by));
        const auto height = by == std::string::npos
                                ? std::nullopt
                                : wholeNumber(std::string_view(value).substr(by + 1));
        if (!width || !height || *width < 1 || *height < 1 || *width > kLargestSide ||
            *height > kLargestSide) {
            return "--size needs a size such as 820x600 (at most " + std::to_string(kLargestSide) +
                   " a side), not " + inQuotes(value);
        }
        options.width = static_cast<int>(*width);
        options.height = static_cast<int>(*height);
    }
    return {};
}

}  // namespace

// Never throws for a wrong argument: the reason goes to `error`, and the caller has to look at it
// before using the options. Arguments not known here go to `rest` in their order, for the caller
// to judge.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    RenderOptions& options = parsed.options;
    std::string firstShaping;
    // The values as typed, for the messages that name them.
    std::string fromText;
    std::string toText;
    std::string plotText;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The "--" itself goes along into `rest`, so whoever reads that still sees where the
        // options end.
        if (argument == "--") {
            parsed.rest.insert(parsed.rest.end(),
                               arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
            break;
        }
        const std::size_t equals = argument.find('=');
        // For "--svg=a.svg" the equals sign is at 5, so 3 characters from index 2 give "svg". An
        // argument without the two dashes gets an empty name and goes to `rest`, as do "--=x" and
        // the lone "-".
        const std::string_view name =
            argument.starts_with("--")
                ? std::string_view(argument).substr(
                      2, equals == std::string::npos ? std::string::npos : equals - 2)
                : std::string_view();
        const auto rule = std::find_if(std::begin(kOptions), std::end(kOptions),
                                       [name](const OptionRule& r) { return r.name == name; });
        if (name.empty() || rule == std::end(kOptions)) {
            // An unknown option keeps its place, and a value written after it follows as an
            // argument of its own in a later round.
            parsed.rest.push_back(argument);
            continue;
        }
        std::string error;
        if (rule->takes == Takes::Nothing) {
            if (equals != std::string::npos) {
                error = "--" + std::string(name) + " takes no value";
            }
            options.measure = true;
        } else {
            std::optional<std::string> value;
            // The next argument serves as the value unless it starts with two dashes, so "--from
            // -5m" and "--csv -" work while "--svg --png" is reported as a missing file. A value
            // that does start with two dashes has to be written with "=". `argument` and `name`
            // still refer to the option after the index moves on.
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
                value = arguments[++i];
            }
            // An empty value, as in "--svg=", counts as missing, so takeValue is given text with
            // at least one character.
            error = !value || value->empty()
                        ? "--" + std::string(name) + " needs " + std::string(rule->value)
                        : takeValue(options, name, *value);
            if (value && (name == "from" || name == "to" || name == "plot")) {
                (name == "from" ? fromText : name == "to" ? toText : plotText) = *value;
            }
        }
        // The remaining options only shape an output and mean nothing without one. The first of
        // them is remembered for the message that says so.
        if (name != "svg" && name != "png" && name != "csv" && name != "measure") {
            options.shaping = true;
            if (firstShaping.empty()) {
                firstShaping = "--" + std::string(name);
            }
        }
        // The first error stays; the loop goes on so that `rest` is complete even then.
        if (parsed.error.empty()) {
            parsed.error = error;
        }
    }
    if (!parsed.error.empty()) {
        return parsed;
    }
    // --measure has no file of its own and always counts as standard output, so "--measure --csv
    // -" adds up to 2 and is refused: the two texts would run into each other.
    const int toStandardOutput = (options.svg == "-" ? 1 : 0) + (options.png == "-" ? 1 : 0) +
                                 (options.csv == "-" ? 1 : 0) + (options.measure ? 1 : 0);
    if (toStandardOutput > 1) {
        parsed.error =
            "only one of --svg, --png, --csv and --measure can write to \"-\", "
            "standard output";
    } else if (options.shaping && !options.anyOutput()) {
        // Checked once all arguments are read, because the output option may come after the
        // shaping one.
        parsed.error = firstShaping + " needs --svg, --png, --csv or --measure";
    } else if (options.from && options.to && *options.from == *options.to) {
        parsed.error = "--from and --to give no range";
    } else if (options.from && options.to && *options.to < *options.from) {
        parsed.error = "--from " + fromText + " lies after --to " + toText;
    } else if (options.csv && !options.together.empty()) {
        parsed.error = "--csv writes the values of one plot, not of --plot " + plotText;
    }
    return parsed;
}

namespace {

// A file or its data that cannot serve; the message names the file.
struct DataError {
    std::string message;
};

// The command line names what the file does not have; the message names both.
struct UsageError {
    std::string message;
};

// A count with its digits in threes, "114,192": what standard error says reads the same in
// every locale, for the scripts and logs that keep it.
std::string countText(std::uint64_t count) {
    std::string digits = std::to_string(count);
    // Works from the right, so the positions still to come are not moved by the commas put in: for
    // "114192" the end goes from 6 to 3, one comma goes in at 3, and the loop stops without a
    // leading comma.
    for (std::size_t end = digits.size(); end > 3; end -= 3) {
        digits.insert(end - 3, ",");
    }
    return digits;
}

// "cut.raw holds 46,843 of 114,192 points", for a plot that has fewer points than its header
// says (a file cut short, a run that ended early); nothing for one that is whole.
std::vector<std::string> cutShortNote(const std::string& path, const rawfile::Plot& plot) {
    if (!plot.cutShort()) {
        return {};
    }
    // Plot 1 cut short is the file's last: the file's count is the plot's.
    const std::string which =
        plot.index == 0 ? path : path + ": plot " + std::to_string(plot.index + 1);
    // Asked first, because a declared count that is not final can't stand behind "of".
    if (plot.countNotFinal()) {
        return {which + " holds " + countText(plot.completePoints) +
                " points, its point count not final yet"};
    }
    return {which + " holds " + countText(plot.completePoints) + " of " +
            countText(plot.declaredPoints) + " points"};
}

// Plots asked for together must be a group the plotter's chooser offers: plots of one kind.
void checkGroup(const std::string& path, const std::vector<std::size_t>& together) {
    PlotList list;
    std::string problem;
    // The walk is allowed to fail part way: the plots found before the failure stay in the list,
    // and a group among them is still accepted.
    try {
        rawfile::Rawfile(path).walk([&list](const rawfile::Plot& plot) {
            list.found(plot);
            return true;
        });
    } catch (const std::exception& failure) {
        problem = failure.what();  // the plots before it may still serve
    }
    std::vector<std::size_t> asked;
    asked.reserve(together.size());
    // The command line counts plots from 1, the list from 0: "1-3" becomes 0, 1, 2. The order is
    // kept, which the comparison with the listed groups relies on.
    for (const std::size_t plot : together) {
        asked.push_back(plot - 1);
    }
    std::string offered;
    for (const std::vector<std::size_t>& group : list.groups()) {
        // The group has to match a listed one entirely; a part of one, such as 1-2 where the list
        // has 1-4, is refused with the listed groups named.
        if (group == asked) {
            return;
        }
        offered += (offered.empty() ? "" : ", ") + list.groupEntryText(group);
    }
    // A plot past the end of the list is told apart from plots of different kinds. If the walk
    // failed, its message is the better reason, since the plot may lie behind the place where
    // reading stopped.
    if (asked.back() >= list.size()) {
        throw DataError{!problem.empty()
                            ? problem
                            : path + ": there is no plot " + std::to_string(asked.back() + 1) +
                                  ", only " + std::to_string(list.size())};
    }
    // "plots 1–3 together: …" names them as the chooser would.
    const std::string entry = list.groupEntryText(asked);
    // Without " together" in the entry, find gives npos and the whole entry is kept.
    const std::string which = entry.substr(0, entry.find(" together"));
    throw DataError{path + ": " + which + " are not plots of one kind; it has " +
                    (offered.empty() ? std::string("no plots of one kind") : offered)};
}

// A view file as the plot window saves it.
plotview::SavedView viewFile(const std::string& file) {
    auto read = plotview::readViewFile(file);
    if (const auto* problem = std::get_if<plotview::ViewFileProblem>(&read)) {
        throw DataError{file + (*problem == plotview::ViewFileProblem::Unreadable
                                    ? ": it cannot be read"
                                    : ": no view saved by the plot window")};
    }
    return std::get<plotview::SavedView>(std::move(read));
}

// A recipe that does not serve the plot, as the command line tells it.
[[noreturn]] void fail(const std::string& where, const plotview::RecipeError& error) {
    // A wrong vector name is an error of the command line and ends in status 2; the other recipe
    // errors end in status 1.
    if (error.kind == plotview::RecipeError::Kind::NoSuchVector) {
        throw UsageError{where + error.message};
    }
    throw DataError{where + error.message};
}

// Returns normally only when everything asked for has been written; otherwise it throws. Results
// go to `out` and to files, remarks to `err`, so that standard output can be piped.
void render(const RenderOptions& options, const std::string& path, std::ostream& out,
            std::ostream& err) {
    const std::string where = path + ": ";
    plotview::ViewRecipe recipe{options.vectors, options.x, options.expressions, std::nullopt};
    if (options.view) {
        recipe.saved = viewFile(*options.view);
    }
    const std::optional<plotview::SavedView>& saved = recipe.saved;
    const std::string plotName = "plot " + std::to_string(options.plot);
    if (!options.together.empty()) {
        checkGroup(path, options.together);
    }
    rawfile::Plot plot;
    try {
        // Reads the plot's description first, so that a recipe that doesn't fit is refused before
        // the points are loaded. "--plot 3" is index 2.
        plot = rawfile::Rawfile(path).plot(options.plot - 1);
    } catch (const std::exception& failure) {
        throw DataError{failure.what()};
    }
    auto planned = plotview::readOfRecipe(recipe, plot, plotName);
    if (const auto* error = std::get_if<plotview::RecipeError>(&planned)) {
        fail(where, *error);
    }
    plotview::RecipeRead& read = std::get<plotview::RecipeRead>(planned);

    // Told before the file is read through: a plot too large to hold is read from its file,
    // and drawn then against its scale only, without expressions.
    if (read.needsMemory() && !plotview::fitsInMemory(plot, read.vectorsRead())) {
        throw DataError{where + plotName + " is too large to hold in memory and is read from " +
                        "its file: drawn against its scale only, without expressions"};
    }
    // load() needs both counters; nothing here reads them, and the loads of the other plots share
    // them.
    std::atomic<std::uint64_t> pointsRead{0};
    std::atomic<std::uint64_t> total{0};
    plotview::RawfileSource::Loaded loaded =
        plotview::RawfileSource(read.request(path, options.plot - 1), {})
            .load(pointsRead, total, nullptr);
    if (!loaded.problem.empty()) {
        throw DataError{loaded.problem};
    }
    plotview::PlotData& data = *loaded.data;
    if (data.points() == 0) {
        // The header's count is left out of the message while it is not final.
        throw DataError{
            where + plotName + " holds no points" +
            (!loaded.plot.countNotFinal()
                 ? " of the " + countText(loaded.plot.declaredPoints) + " its header says"
                 : std::string())};
    }
    // Said on standard error, a line each, once every output is made.
    std::vector<std::string> notes = cutShortNote(path, loaded.plot);

    // The other plots of a group, drawn with this one as the window draws them.
    std::vector<std::unique_ptr<plotview::PlotData>> together;
    // Set exactly when there is a group. The loop below uses it without asking, which holds
    // because an empty `together` gives the loop no rounds.
    std::optional<plotview::Beside> beside;
    if (!options.together.empty()) {
        beside = plotview::Beside{plotName, {}};
    }
    for (const std::size_t other : options.together) {
        if (other == options.plot) {
            continue;
        }
        // The request is built from the data of the first plot, which therefore has to be loaded
        // before the others.
        plotview::RawfileSource::Loaded each =
            plotview::RawfileSource(plotview::requestByName(path, other - 1, data), {})
                .load(pointsRead, total, nullptr);
        if (!each.problem.empty()) {
            throw DataError{each.problem};
        }
        for (std::string& note : cutShortNote(path, each.plot)) {
            notes.push_back(std::move(note));
        }
        // Another plot without points is left out of the drawing, whereas the main plot without
        // points ends the run.
        if (each.data && each.data->points() > 0) {
            // The overlay holds a bare pointer, and `together` owns the data. Moving the
            // unique_ptr doesn't move the data, so the pointer stays good; `together` is declared
            // before `view` and so outlives it.
            beside->overlays.push_back({each.data.get(), "plot " + std::to_string(other), false,
                                        plotview::OverlayLook::Plain});
            together.push_back(std::move(each.data));
        }
    }

    // The view as the window makes it, then what the user does there: the x axis chosen,
    // the expressions typed, the view applied, the range shown.
    plotview::PlotView view(data);
    if (const auto error = plotview::buildView(read, recipe, data, view, std::move(beside))) {
        fail(where, *error);
    }
    // What a view names and the file lacks is left out, and said.
    std::vector<std::string>& notInFile = read.leftOut;
    const plotview::Extent xs = view.ownXExtent();
    std::optional<std::pair<double, double>> range;
    if (saved) {
        // The options' range below stands over the view's.
        if (saved->range && !options.from && !options.to) {
            // A saved range may run either way, so its ends are put in order. std::minmax returns
            // references; assigning them to `range` copies the numbers at once.
            range = std::minmax(saved->range->first, saved->range->second);
        }
    }
    if (options.from || options.to) {
        // The axis may measure x in another way than the file, as a logarithmic one does, so the
        // options' numbers are converted before they meet the axis's own ends. An end not given
        // stays where the axis has it.
        const auto [axisLow, axisHigh] = view.axisRange();
        const double axisFrom = options.from ? view.toAxis(*options.from) : axisLow;
        const double axisTo = options.to ? view.toAxis(*options.to) : axisHigh;
        // The options' numbers are finite, as takeValue saw to, so one that is not finite here
        // comes from the conversion, as the logarithm of 0 or of a negative number does.
        if (!std::isfinite(axisFrom) || !std::isfinite(axisTo)) {
            throw DataError{where + plotName +
                            " has a logarithmic x axis: the range must lie above 0"};
        }
        // parseCommandLine has refused equal options already; this catches a single option that
        // falls on the other end of the axis, such as --from at its upper end.
        if (axisFrom == axisTo) {
            throw DataError{where + "the range given holds nothing of " + plotName};
        }
        view.showRange(axisFrom, axisTo);
        // The values themselves, not through the axis's measure, which may round them.
        if (options.from && !options.to) {
            // With one end given, the other comes from the view's own x extent. The ends are
            // ordered again because --from may lie past the data: 5 on an x that ends at 3 gives 3
            // to 5.
            range = std::minmax(*options.from, xs.high);
        } else if (options.to && !options.from) {
            range = std::minmax(xs.low, *options.to);
        } else {
            range = std::minmax(*options.from, *options.to);
        }
    }

    // Every output made before any is written: one that cannot be made writes none.
    std::vector<std::pair<std::string, std::string>> outputs;
    if (options.svg || options.png) {
        const plotview::Scene scene =
            plotview::buildScene(data, view, options.width, options.height);
        if (options.svg) {
            outputs.emplace_back(*options.svg, plotview::svgDocument(scene));
        }
        if (options.png) {
            std::optional<std::string> png = scenePng(scene);
            if (!png) {
                throw DataError{*options.png + ": the picture could not be made"};
            }
            outputs.emplace_back(*options.png, std::move(*png));
        }
    }
    if (options.csv) {
        // An empty `range` is passed on as it is when neither the options nor the saved view gave
        // one.
        outputs.emplace_back(*options.csv, plotview::csvOfRange(data, view, range));
    }
    if (options.measure) {
        // With a range given the table has ends to measure between even when the extent is empty.
        if (xs.empty && !range) {
            throw DataError{where + plotName + " has no x value to measure between"};
        }
        const auto [low, high] = range ? *range : std::make_pair(xs.low, xs.high);
        // The view's cursors stand where no range is given; a cursor it lacks stands at an end.
        const bool cursorsOfView =
            saved && (saved->cursorA || saved->cursorB) && !options.from && !options.to;
        // The cursors are set after the scene was built, so --measure doesn't change the picture.
        // With a view that saved cursor A alone and no --from or --to, A stays where it was and B
        // goes to the upper end; with either option both go to the ends of the range.
        if (!cursorsOfView || !saved->cursorA) {
            view.setCursorX(low);
        }
        if (!cursorsOfView || !saved->cursorB) {
            view.setSecondCursorX(high);
        }
        const plotview::MeasurementTable table = plotview::measurementTable(data, view);
        if (std::string leftOut = plotview::leftOutFigures(table); !leftOut.empty()) {
            notes.push_back(where + std::move(leftOut));
        }
        outputs.emplace_back("-", plotview::measurementTsv(table));
    }
    // A name can be left out more than once, so the list is sorted and told once per name. The
    // message reads *options.view, so the list must stay empty when no view was given.
    std::sort(notInFile.begin(), notInFile.end());
    notInFile.erase(std::unique(notInFile.begin(), notInFile.end()), notInFile.end());
    for (const std::string& name : notInFile) {
        err << "wendrak: " << *options.view << ": " << name << " of the view is not in " << path
            << ", left out" << std::endl;
    }
    for (const std::string& note : notes) {
        err << "wendrak: " << note << std::endl;
    }
    // Outputs are written in the order they were made: SVG, PNG, CSV, table. If a write fails, the
    // ones before it stay written and the ones after it are not tried.
    for (const auto& [target, content] : outputs) {
        if (target == "-") {
            out << content << std::flush;
            // Asked after the flush, because a write that fails may show only when the buffer is
            // emptied.
            if (!out) {
                throw DataError{"standard output: it cannot be written"};
            }
            continue;
        }
        // Whole or not at all: a full disk leaves the file that was there.
        if (const std::optional<std::string> failure = tryReplaceWhole(target, content)) {
            throw DataError{target + ": " + *failure};
        }
    }
}

}  // namespace

// Gives the process's exit status: 0 when everything was written, 1 when the file or its data
// can't serve, 2 when the command line names something the file lacks. The caller must have found
// parseCommandLine's `error` empty.
int renderFromCommandLine(const RenderOptions& options, const std::string& rawfile,
                          std::ostream& out, std::ostream& err) {
    try {
        render(options, rawfile, out, err);
    } catch (const DataError& failure) {
        err << "wendrak: " << failure.message << std::endl;
        return 1;
    } catch (const UsageError& failure) {
        err << "wendrak: " << failure.message << std::endl;
        return 2;
    } catch (const std::exception& failure) {
        // DataError and UsageError are plain structs, so this catches what the libraries throw,
        // running out of memory included. Such a message may not say which file was meant, so the
        // path is put before it.
        err << "wendrak: " << rawfile << ": " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace korvane::plotter
