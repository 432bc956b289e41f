/*
 * Turns what a window shows of a plot into tab-separated text and back, and lays a view read from
 * such text over a plot. viewOf() gathers the state, viewText() writes it, readViewText() parses
 * it and applyView() puts it on a PlotView whose traces already exist. Vectors and traces go by
 * name and form instead of by index, so a view can be laid over data that orders its vectors
 * differently or lacks some of them.
 */
#include "plotview/saved_view.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <set>

#include "shared/number_reader.h"

namespace korvane::plotview {

namespace {

// These words are part of the file format: shownNamed() has to accept each of them, or
// readViewText() refuses the whole text.
const char* shownName(Shown shown) {
    switch (shown) {
        case Shown::Decibel:
            return "dB";
        case Shown::Degree:
            return "degree";
        case Shown::Value:
            break;
    }
    return "value";
}

std::optional<Shown> shownNamed(std::string_view name) {
    if (name == "value") {
        return Shown::Value;
    }
    if (name == "dB") {
        return Shown::Decibel;
    }
    if (name == "degree") {
        return Shown::Degree;
    }
    return std::nullopt;
}

std::string exact(double value) {
    return shortestNumberText(value);
}

// The window's own form, so that a field a person edited reads as the cursor fields do.
std::optional<double> number(std::string_view text) {
    return readNumber(text, NumberDialect::Engineering);
}

// Empty fields are kept, so "a", tab, tab, "b" gives three, and an empty line gives one empty
// field: the result always has an f[0]. The pieces point into the caller's text and must not
// outlive it.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // On the last field `tab` is npos; the count is then larger than what remains, and
        // substr() cuts it at the line's end.
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return out;
        }
        start = tab + 1;
    }
}

// A name on a line of its own: tabs and line ends would end it.
std::string field(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return out;
}

// The first trace of that name and form that is not removed. The form counts as well, since one
// vector can be drawn both in dB and in degrees.
std::optional<std::size_t> traceOf(const ChartLayout& layout, const SavedTrace& wanted) {
    for (std::size_t t = 0; t < layout.traces().size(); ++t) {
        const Trace& trace = layout.traces()[t];
        if (!trace.removed && trace.name == wanted.name && trace.shown == wanted.shown) {
            return t;
        }
    }
    return std::nullopt;
}

}  // namespace

SavedView viewOf(const PlotData& data, const PlotView& view,
                 const std::vector<std::string>& expressions) {
    SavedView saved;
    for (std::size_t v = 0; v < data.readVectors(); ++v) {
        if (data.vectors()[v].traced) {
            saved.vectors.push_back(data.vectors()[v].name);
        } else if (v != view.xVector()) {
            // An empty optional equals no index, so without an x vector each untraced vector read
            // is saved here. The x vector is left out because it is saved as `xName`.
            saved.helpers.push_back(data.vectors()[v].name);
        }
    }
    saved.expressions = expressions;
    const ChartLayout& layout = view.layout();
    for (const Pane& pane : layout.panes()) {
        SavedPane out{pane.weight, {}};
        for (const std::size_t t : pane.traces) {
            const Trace& trace = layout.traces()[t];
            out.traces.push_back({trace.name, trace.shown});
            // A hidden trace stays in its pane's list too, so that it keeps its place there; if it
            // were only under `hidden`, applyView() would remove it.
            if (trace.hidden) {
                saved.hidden.push_back({trace.name, trace.shown});
            }
        }
        saved.panes.push_back(std::move(out));
    }
    if (view.xVector()) {
        saved.xName = data.vectors()[*view.xVector()].name;
    }
    // A view showing everything saves no range, so it does not pin other data to this data's ends.
    // The ends pass through fromAxis() here and back through toAxis() in applyView().
    if (!view.showingAll()) {
        const auto [from, to] = view.axisRange();
        saved.range = std::pair{view.fromAxis(from), view.fromAxis(to)};
    }
    saved.cursorA = view.cursorX();
    saved.cursorB = view.secondCursorX();
    return saved;
}

std::string viewText(const SavedView& view) {
    // This has to be the first line: readViewText() refuses a text that starts otherwise.
    std::string text = "view\t1\n";
    for (const std::string& name : view.vectors) {
        text += "vector\t" + field(name) + '\n';
    }
    for (const std::string& name : view.helpers) {
        text += "helper\t" + field(name) + '\n';
    }
    for (const std::string& expression : view.expressions) {
        text += "expression\t" + field(expression) + '\n';
    }
    for (const SavedPane& pane : view.panes) {
        text += "pane\t" + exact(pane.weight);
        for (const SavedTrace& trace : pane.traces) {
            text += '\t' + field(trace.name) + '\t' + shownName(trace.shown);
        }
        text += '\n';
    }
    for (const SavedTrace& trace : view.hidden) {
        text += "hidden\t" + field(trace.name) + '\t' + shownName(trace.shown) + '\n';
    }
    if (view.xName) {
        text += "x\t" + field(*view.xName) + '\n';
    }
    if (view.range) {
        text += "range\t" + exact(view.range->first) + '\t' + exact(view.range->second) + '\n';
    }
    if (view.cursorA) {
        text += "cursor\tA\t" + exact(*view.cursorA) + '\n';
    }
    if (view.cursorB) {
        text += "cursor\tB\t" + exact(*view.cursorB) + '\n';
    }
    return text;
}

// None when the first line is not the header, or when a line of a known kind bears an unreadable
// number or form. A known kind with the wrong count of fields is passed over like an unknown one.
// Where x, range or a cursor is repeated, the last one holds.
std::optional<SavedView> readViewText(std::string_view text) {
    SavedView view;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Text with CRLF line ends reads too; otherwise the header's second field would be "1\r"
        // and not match.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::vector<std::string_view> f = fields(line);
        if (first) {
            if (f.size() != 2 || f[0] != "view" || f[1] != "1") {
                return std::nullopt;
            }
            first = false;
            continue;
        }
        const std::string_view kind = f[0];
        if (kind == "vector" && f.size() == 2) {
            view.vectors.emplace_back(f[1]);
        } else if (kind == "helper" && f.size() == 2) {
            view.helpers.emplace_back(f[1]);
        } else if (kind == "expression" && f.size() == 2) {
            view.expressions.emplace_back(f[1]);
        } else if (kind == "pane" && f.size() % 2 == 0) {
            const auto weight = number(f[1]);
            // Written as a negation so that NaN is refused along with zero and negative weights.
            if (!weight || !(*weight > 0)) {
                return std::nullopt;
            }
            SavedPane pane{*weight, {}};
            // Name and form come in pairs after the kind and the weight: two traces make 2 + 2 * 2
            // = 6 fields, hence the even count asked for above.
            for (std::size_t i = 2; i + 1 < f.size(); i += 2) {
                const auto shown = shownNamed(f[i + 1]);
                if (!shown) {
                    return std::nullopt;
                }
                pane.traces.push_back({std::string(f[i]), *shown});
            }
            view.panes.push_back(std::move(pane));
        } else if (kind == "hidden" && f.size() == 3) {
            const auto shown = shownNamed(f[2]);
            if (!shown) {
                return std::nullopt;
            }
            view.hidden.push_back({std::string(f[1]), *shown});
        } else if (kind == "x" && f.size() == 2) {
            view.xName = std::string(f[1]);
        } else if (kind == "range" && f.size() == 3) {
            const auto from = number(f[1]);
            const auto to = number(f[2]);
            if (!from || !to) {
                return std::nullopt;
            }
            view.range = std::pair{*from, *to};
        } else if (kind == "cursor" && f.size() == 3 && (f[1] == "A" || f[1] == "B")) {
            const auto x = number(f[2]);
            if (!x) {
                return std::nullopt;
            }
            (f[1] == "A" ? view.cursorA : view.cursorB) = *x;
        }
        // Other lines are of a later version: passed over.
    }
    // Still set only when the text was empty, without even a header.
    if (first) {
        return std::nullopt;
    }
    return view;
}

// Applies what it can and returns the names it did not find, sorted and each once. The helpers and
// `xName` are not applied here.
std::vector<std::string> applyView(const SavedView& saved, const PlotData& data, PlotView& view) {
    std::set<std::string> missing;
    for (const std::string& name : saved.vectors) {
        if (!data.vectorNamed(name)) {
            missing.insert(name);
        }
    }
    for (const std::string& expression : saved.expressions) {
        if (!data.vectorNamed(expression)) {
            missing.insert(expression);
        }
    }
    ChartLayout& layout = view.layout();
    if (!saved.panes.empty()) {
        // Indexed by trace, so it relies on moveTrace() leaving the traces' own indexes as they
        // are.
        std::vector<bool> placed(layout.traces().size(), false);
        for (const SavedPane& pane : saved.panes) {
            std::optional<std::size_t> into;
            for (const SavedTrace& wanted : pane.traces) {
                const auto trace = traceOf(layout, wanted);
                if (!trace) {
                    // Also reached when the vector exists but is not drawn in the saved form, such
                    // as dB.
                    missing.insert(wanted.name);
                    continue;
                }
                // The pane's first trace found goes one past the last pane, to open a new one;
                // those after it join it there. `into` is read back after each move, so it holds
                // even if the panes' indexes shift.
                layout.moveTrace(*trace, into ? *into : layout.panes().size());
                into = layout.paneOf(*trace);
                placed[*trace] = true;
            }
            // Empty when none of the pane's traces was found: no pane is made and its weight is
            // dropped.
            if (into) {
                layout.panes()[*into].weight = pane.weight;
            }
        }
        // What the view had removed stays removed.
        for (std::size_t t = 0; t < placed.size(); ++t) {
            if (!placed[t] && !layout.traces()[t].removed) {
                layout.removeTrace(t);
            }
        }
    }
    for (const SavedTrace& wanted : saved.hidden) {
        // Runs after the panes are laid out, so a trace removed there is not found and is skipped.
        if (const auto trace = traceOf(layout, wanted)) {
            layout.setHidden(*trace, true);
        }
    }
    if (saved.range) {
        view.showRange(view.toAxis(saved.range->first), view.toAxis(saved.range->second));
    }
    if (saved.cursorA) {
        view.setCursorX(*saved.cursorA);
    }
    if (saved.cursorB) {
        view.setSecondCursorX(*saved.cursorB);
    }
    return {missing.begin(), missing.end()};
}

std::string viewFileName(const std::string& rawfile, std::size_t plot) {
    // FNV-1a over the path and the plot: a name that needs no quoting on any system.
    std::uint64_t hash = 14695981039346656037ULL;
    // The line end keeps path and number apart: "run1" with plot 2 and "run" with plot 12 would
    // otherwise both give "run12".
    const std::string key = rawfile + '\n' + std::to_string(plot);
    for (const char c : key) {
        // Through unsigned char, so bytes above 127 hash alike whether or not the platform's char
        // is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.view", static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace korvane::plotview
