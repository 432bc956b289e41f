/*
 * Turns a plot and its view into a scene of lines, texts, boxes and curves in pixels, and writes
 * such a scene out as SVG. buildScene() lays the panes out, tells the view how wide the chart is,
 * and then for each pane takes a value range, draws grid, frame and legend, and reduces each
 * series to the points worth drawing. The width has to be set first, since the choice of samples
 * and their pixels both come from the view. hitTest() and svgDocument() work from the finished
 * scene alone, so both agree with what was laid out without asking the plot again.
 */
#include "plotview/plot_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include "plotview/axis_ticks.h"

namespace korvane::plotview {

namespace {

// Pixels around the panes. Tick labels end 4 to the left of a box, inside the left margin. The
// bottom margin holds two rows below the last box: the x tick labels 14 under it and the axis name
// 4 above the image's lower edge.
constexpr int kLeftMargin = 64;
constexpr int kRightMargin = 14;
constexpr int kTopMargin = 4;
constexpr int kBottomMargin = 36;
constexpr int kLegendHeight = 20;
constexpr int kPaneGap = 6;
// A pane's edge can be taken this many pixels above and below it.
constexpr double kEdgeReach = 4;
// Room the legend keeps for "+N more", and the width a legend entry takes for each letter.
constexpr double kMoreWidth = 76;
constexpr double kLetterWidth = 6.5;
constexpr double kMarkLength = 6;
constexpr Colour kGrid{222, 222, 222};
constexpr Colour kFrame{96, 96, 96};
constexpr Colour kText{0, 0, 0};
constexpr Colour kHidden{170, 170, 170};
constexpr Colour kCursor{200, 0, 0};
constexpr Colour kSecondCursor{0, 0, 200};

bool finite(double value) {
    return std::isfinite(value);
}

// Where a sample lies along x: on the scale, or at the value of the vector chosen as x, of which a
// complex plot gives the real part.
double xOf(const DrawnSeries& series, std::size_t point) {
    return series.xVector ? series.data->realAt(*series.xVector, point)
                          : series.data->scaleAt(point);
}

double valueOf(const DrawnSeries& series, std::size_t point) {
    return series.data->value(series.vector, series.shown, point);
}

// Adds the finite values of the samples of `series` that the view shows to `into`.
void addVisible(const DrawnSeries& series, const PlotView& view, Extent& into) {
    const PlotData& data = *series.data;
    const auto [stepFirst, stepLast] = data.stepPoints(series.step);
    // Against another vector x need not rise from sample to sample, so no index range matches the
    // visible part and each sample of the step is tested. A NaN x fails both comparisons and is
    // left out.
    if (!view.xIsScale()) {
        const auto [from, to] = view.axisRange();
        for (std::size_t point = stepFirst; point < stepLast; ++point) {
            const double x = view.toAxis(xOf(series, point));
            if (x >= from && x <= to) {
                into.add(valueOf(series, point));
            }
        }
        return;
    }
    // Along the scale the visible samples are one run of indexes, so the extent can be asked for
    // the run as a whole.
    auto [first, last] = view.pointsIn(data, series.step, 0, view.width());
    // The samples just outside take part in the lines that leave the chart.
    first = first > stepFirst ? first - 1 : stepFirst;
    // Zoomed in between two samples the run is empty, say first = last = 40. Widened it becomes 39
    // to 41, the two samples whose joining line crosses the chart, so the axis still fits that
    // line.
    last = std::min(last + 1, stepLast);
    if (first < last) {
        into.add(data.extent(series.vector, series.shown, first, last));
    }
}

}  // namespace

// The y range of a pane, low then high: the layout's fixed range as it stands, else the extent of
// what its series show in view, widened by 5 % of the span at both ends. Values from 0 to 10 give
// -0.5 to 10.5. Hidden series do not count, so hiding a trace can change the axis.
std::pair<double, double> paneRange(const PlotData& data, const PlotView& view, std::size_t pane) {
    const ChartLayout& layout = view.layout();
    if (pane < layout.panes().size()) {
        if (const auto& fixed = layout.panes()[pane].yRange) {
            return *fixed;
        }
    }
    Extent all;
    for (const DrawnSeries& series : seriesDrawn(data, view)) {
        if (series.pane == pane && !series.hidden) {
            addVisible(series, view, all);
        }
    }
    // Nothing finite in view, or no series at all: an arbitrary range, so that the pane still gets
    // an axis.
    if (all.empty) {
        return {-1.0, 1.0};
    }
    // Values that differ only in their last digits (a noise source's density, flat but for
    // rounding) are a flat line: an axis as narrow as they are could not label its ticks apart.
    const double middle = all.low / 2 + all.high / 2;
    // The middle is summed from halves because low + high could overflow. The comparison has to
    // include equality: a constant 0 has span 0 and limit 0.
    if (all.high - all.low <= std::fabs(middle) * 1e-12) {
        // A flat line at 5 gets the axis 4.5 to 5.5. At 0 a tenth of the value would leave no span
        // to divide by, so it gets -1 to 1.
        const double half = middle == 0.0 ? 1.0 : std::fabs(middle) * 0.1;
        return {middle - half, middle + half};
    }
    const double pad = (all.high - all.low) * 0.05;
    // Finite values so far apart that their span overflows still get a finite axis.
    if (!finite(pad) || !finite(all.low - pad) || !finite(all.high + pad)) {
        return {all.low, all.high};
    }
    return {all.low - pad, all.high + pad};
}

namespace {

// The parts of one step of a trace, and the marks of its infinite samples, in pixels.
class SeriesPoints {
  public:
    // Keeps a reference to the box, which therefore has to outlive this object and stay where it
    // is.
    SeriesPoints(const Box& box, std::pair<double, double> yRange)
        : box_(box), low_(yRange.first), high_(yRange.second) {}

    // Takes samples in drawing order, x in pixels from the box's left edge. A finite value extends
    // the open part, any other closes it. Pixels grow downwards, so the top of the range maps to
    // the top of the box: with range 0 to 10 and a box at 24 of height 100, the value 7.5 lands at
    // 24 + 2.5 / 10 * 100 = 49.
    void add(double x, double value) {
        if (finite(value)) {
            const Point point{box_.left + x,
                              box_.top + (high_ - value) / (high_ - low_) * box_.height};
            parts_.back().push_back(point);
            return;
        }
        // A new part is opened only after one that has points, so a long stretch of NaN adds one
        // empty part, not thousands.
        if (!parts_.back().empty()) {
            parts_.emplace_back();
        }
        // True for NaN alone: it leaves a gap but no mark. What gets past here is an infinity.
        if (value != value) {
            return;
        }
        mark(x, value > 0);
    }
    void mark(double x, bool top) {
        // Marks become plain scene lines, which no pane clips, so those of samples just outside
        // the chart have to be dropped here.
        if (x >= 0 && x <= box_.width) {
            const double edge = top ? box_.top : box_.bottom();
            // The mark points into the box: down from the top edge for plus infinity, up from the
            // bottom edge for minus infinity.
            marks_.push_back({{box_.left + x, edge},
                              {box_.left + x, edge + (top ? kMarkLength : -kMarkLength)}});
        }
    }
    // Moves the parts out, so it has to be the last step: add() relies on an open part, which is
    // gone afterwards. The marks stay readable.
    std::vector<std::vector<Point>> parts() {
        std::erase_if(parts_, [](const auto& part) { return part.empty(); });
        return std::move(parts_);
    }
    const std::vector<std::pair<Point, Point>>& marks() const { return marks_; }

  private:
    const Box& box_;
    double low_;
    double high_;
    // One empty part from the start, because add() looks at parts_.back() without checking.
    std::vector<std::vector<Point>> parts_{1};
    std::vector<std::pair<Point, Point>> marks_;
};

// Adds one step of a series drawn along the scale. With more samples in view than pixels, each
// column is reduced to its lowest and highest value, so a million samples on 800 pixels become at
// most 1600 curve points and no peak is lost. With fewer, the samples themselves are joined.
void addScaleSeries(const DrawnSeries& source, const PlotView& view, std::size_t step,
                    SeriesPoints& into) {
    const PlotData& data = *source.data;
    const int width = view.width();
    const auto [stepFirst, stepLast] = data.stepPoints(step);
    auto [first, last] = view.pointsIn(data, step, 0, width);
    if (last - first > static_cast<std::size_t>(width)) {
        for (int column = 0; column < width; ++column) {
            const auto [from, to] = view.pointsIn(data, step, column, column + 1);
            // A column without samples adds nothing, and the line runs straight on to the next
            // column that has some.
            if (from >= to) {
                continue;
            }
            const Extent extent = data.extent(source.vector, source.shown, from, to);
            if (!extent.empty) {
                // Both ends share the column's centre as x, which draws the column as a vertical
                // stroke. For a single value the two points coincide.
                into.add(column + 0.5, extent.low);
                into.add(column + 0.5, extent.high);
            }
            // Handled after the finite values, so the break falls between this column's stroke and
            // the next one's.
            if (extent.plusInfinity || extent.minusInfinity) {
                into.add(column + 0.5, std::nan(""));  // a gap where the column holds one
                if (extent.plusInfinity) {
                    into.mark(column + 0.5, true);
                }
                if (extent.minusInfinity) {
                    into.mark(column + 0.5, false);
                }
            }
        }
        return;
    }
    // One sample more on each side, within the step, lets the lines run on to the chart's edges.
    // Their pixels can lie outside the box, where the pane's clip path cuts them.
    first = first > stepFirst ? first - 1 : stepFirst;
    last = std::min(last + 1, stepLast);
    for (std::size_t point = first; point < last; ++point) {
        const double x = data.scaleAt(point);
        // A sample without a finite x has no place, so it only breaks the line. The 0 is never
        // used, as add() places nothing for a NaN.
        if (!finite(x)) {
            into.add(0, std::nan(""));
            continue;
        }
        into.add(view.pixelOf(x), valueOf(source, point));
    }
}

// Against another vector: the samples in file order, one for each pixel they move to.
void addFileOrderSeries(const DrawnSeries& source, const PlotView& view, std::size_t step,
                        SeriesPoints& into, const Box& box, std::pair<double, double> yRange) {
    const PlotData& data = *source.data;
    const auto [first, last] = data.stepPoints(step);
    // Pixels per unit of value. The products below leave out the box's offset because they are
    // only compared with one another.
    const double yScale = box.height / (yRange.second - yRange.first);
    // NaN equals nothing, itself included, so the first sample is always kept.
    double lastX = std::nan("");
    double lastY = std::nan("");
    for (std::size_t point = first; point < last; ++point) {
        const double x = xOf(source, point);
        const double value = valueOf(source, point);
        if (!finite(x)) {
            into.add(0, std::nan(""));
            // Forgets the last pixel, so that the first sample after the gap is kept even where it
            // returns to the same one.
            lastX = std::nan("");
            continue;
        }
        const double pixel = view.pixelOf(x);
        const double px = std::round(pixel);
        const double py = std::round(value * yScale);
        // Samples at x pixels 10.1 and 10.3 both round to 10, so at equal height the second is
        // skipped. An infinite value is never skipped, as it has to break the line, nor is the
        // step's last sample, so that the curve ends in its exact place.
        if (finite(value) && px == lastX && py == lastY && point + 1 < last) {
            continue;
        }
        // The unrounded pixel is drawn; rounding only decides what is skipped.
        into.add(pixel, value);
        lastX = finite(value) ? px : std::nan("");
        lastY = py;
    }
}

std::string axisText(const std::string& name, const std::string& type) {
    const std::string unit = unitOfType(type);
    return unit.empty() ? name : name + " [" + unit + "]";
}

// One entry of a pane's legend: a trace, or a trace in an earlier run.
struct LegendItem {
    std::string text;
    Colour colour;
    Dash dash;
    bool hidden;
    std::size_t trace;
    std::optional<std::size_t> overlay;
};

// The series of a trace: of each source its first step only, or every step.
std::vector<const DrawnSeries*> seriesOfTrace(const std::vector<DrawnSeries>& drawn,
                                              std::size_t trace, bool everyStep) {
    // The pointers lead into `drawn`, which has to stay unchanged while they are in use.
    std::vector<const DrawnSeries*> of;
    for (const DrawnSeries& series : drawn) {
        if (series.trace == trace && (everyStep || series.step == 0)) {
            of.push_back(&series);
        }
    }
    return of;
}

// Fills the strip above the pane's box from left to right, in the order of the layout's traces. At
// the first entry that does not fit it writes "+N more" and stops, even if a shorter entry further
// on would fit, so the order stays plain.
void addLegend(const std::vector<DrawnSeries>& drawn, const PlotView& view, std::size_t pane,
               const Box& box, Scene& scene) {
    const ChartLayout& layout = view.layout();
    const double top = box.top - kLegendHeight;
    const double right = box.left + box.width;
    double x = box.left;
    std::vector<LegendItem> items;
    for (const std::size_t trace : layout.panes()[pane].traces) {
        for (const DrawnSeries* series : seriesOfTrace(drawn, trace, false)) {
            std::string text = series->traceName;
            if (!series->overlay && series->steps > 1) {
                text += " (" + std::to_string(series->steps) + " steps)";
            }
            items.push_back({std::move(text), series->colour, series->dash, series->hidden, trace,
                             series->overlay});
        }
    }
    for (std::size_t n = 0; n < items.size(); ++n) {
        const LegendItem& item = items[n];
        // A 16 pixel line sample with its gap takes 20, the text an estimate from its length, and
        // 12 separate it from the next entry. "V(out)" takes 20 + 39 + 12 = 71.
        const double entryWidth = 20 + kLetterWidth * static_cast<double>(item.text.size()) + 12;
        const bool last = n + 1 == items.size();
        // Every entry but the last has to leave the room for "+N more" free. That room is
        // therefore still there when the last entry is the one that fails, and the box below is
        // narrower only in a very narrow pane.
        if (x + entryWidth > right - (last ? 0 : kMoreWidth)) {
            const Box more{x, top, std::min(kMoreWidth, right - x), kLegendHeight};
            scene.texts.push_back({{x, top + 14},
                                   "+" + std::to_string(items.size() - n) + " more",
                                   kText,
                                   Anchor::Start});
            std::vector<std::size_t> rest;
            for (std::size_t r = n; r < items.size(); ++r) {
                // N counts the entries of earlier runs too, but only the plot's own traces are
                // listed, so the list can be shorter than N.
                if (!items[r].overlay) {
                    rest.push_back(items[r].trace);
                }
            }
            scene.more.push_back({more, pane, std::move(rest)});
            return;
        }
        scene.lines.push_back({{x, top + 10}, {x + 16, top + 10}, item.colour, item.dash});
        scene.texts.push_back(
            {{x + 20, top + 14}, item.text, item.hidden ? kHidden : kText, Anchor::Start});
        // The box that takes clicks ends 6 pixels before the next entry begins.
        scene.legend.push_back({{x, top, entryWidth - 6, kLegendHeight}, item.trace, item.overlay});
        x += entryWidth;
    }
}

}  // namespace

// Stacks the panes from the top, each under its legend strip, and shares the height left over by
// weight. At 800 by 600 with two equal panes, 600 - 4 - 36 - 40 - 6 = 514 is free, 257 each: the
// boxes run from 24 to 281 and from 307 to 564, all 722 wide.
std::vector<Box> paneBoxes(const ChartLayout& layout, int width, int height) {
    const auto& panes = layout.panes();
    const auto count = static_cast<double>(panes.size());
    const double chartWidth = std::max(1, width - kLeftMargin - kRightMargin);
    // At least one pixel a pane. In an image too low for that, the boxes run past its lower edge
    // but keep a height that can be divided by.
    const double free = std::max(count, height - kTopMargin - kBottomMargin -
                                            count * kLegendHeight - (count - 1) * kPaneGap);
    double weights = 0;
    for (const Pane& pane : panes) {
        weights += pane.weight;
    }
    std::vector<Box> boxes;
    double top = kTopMargin;
    for (const Pane& pane : panes) {
        top += kLegendHeight;
        const double paneHeight = std::max(1.0, free * pane.weight / weights);
        boxes.push_back({static_cast<double>(kLeftMargin), top, chartWidth, paneHeight});
        top += paneHeight + kPaneGap;
    }
    return boxes;
}

// Finds what lies under a point; the first match wins. Edges have to come before panes, since the
// upper half of an edge's reach lies inside the pane above it.
Hit hitTest(const Scene& scene, Point point) {
    for (const SceneLegendEntry& entry : scene.legend) {
        if (entry.box.contains(point)) {
            return {Hit::Kind::LegendEntry, 0, entry.trace, entry.overlay};
        }
    }
    for (const SceneMore& more : scene.more) {
        if (more.box.contains(point)) {
            return {Hit::Kind::More, more.pane, 0, std::nullopt};
        }
    }
    // The last pane's lower edge is not offered, having no pane below it. Written as pane + 1, the
    // test also holds for a scene without panes, where size() - 1 would wrap around.
    for (std::size_t pane = 0; pane + 1 < scene.panes.size(); ++pane) {
        const Box& box = scene.panes[pane];
        if (point.x >= box.left && point.x < box.left + box.width &&
            point.y >= box.bottom() - kEdgeReach && point.y < box.bottom() + kEdgeReach) {
            return {Hit::Kind::PaneEdge, pane, 0, std::nullopt};
        }
    }
    for (std::size_t pane = 0; pane < scene.panes.size(); ++pane) {
        if (scene.panes[pane].contains(point)) {
            return {Hit::Kind::Pane, pane, 0, std::nullopt};
        }
    }
    return {};
}

// Needs a layout with at least one pane, and changes the view by setting its width. A line added
// later is drawn over an earlier one, so the grid comes before the frame and the cursors come last
// in each pane.
Scene buildScene(const PlotData& data, PlotView& view, int width, int height) {
    const ChartLayout& layout = view.layout();
    Scene scene;
    scene.width = width;
    scene.height = height;
    scene.panes = paneBoxes(layout, width, height);
    // Has to come before anything below that asks the view for pixels or for the samples of a
    // column.
    view.setWidth(static_cast<int>(scene.panes.front().width));
    const int chartWidth = view.width();

    const auto [axisFrom, axisTo] = view.axisRange();
    // About one tick for each 90 pixels, at least two: 722 pixels ask for 8. logTicks() takes
    // values of the scale, so the ends of the axis are converted back first.
    const std::vector<Tick> xTicks =
        view.logarithmic()
            ? logTicks(view.fromAxis(axisFrom), view.fromAxis(axisTo), std::max(2, chartWidth / 90))
            : linearTicks(axisFrom, axisTo, std::max(2, chartWidth / 90));
    const std::size_t panes = scene.panes.size();
    // Kept to the end of the function, as the legend and the curves use pointers into it.
    const std::vector<DrawnSeries> drawn = seriesDrawn(data, view);
    for (std::size_t pane = 0; pane < panes; ++pane) {
        const Box& box = scene.panes[pane];
        const double right = box.left + box.width;
        const double bottom = box.bottom();
        // Ticks and curves of the pane share this one range, which is what keeps them aligned.
        const auto yRange = paneRange(data, view, pane);
        scene.paneTitles.push_back(layout.paneTitle(pane));
        for (const Tick& tick : xTicks) {
            const double x = box.left + view.pixelOf(tick.value);
            scene.lines.push_back({{x, box.top}, {x, bottom}, kGrid});
            // The panes share one x axis, so only the lowest is labelled. A tick with an empty
            // label is a grid line alone.
            if (pane + 1 == panes && !tick.label.empty()) {
                scene.texts.push_back({{x, bottom + 14}, tick.label, kText, Anchor::Middle});
            }
        }
        for (const Tick& tick : paneTicks(yRange.first, yRange.second, box.height)) {
            const double y = box.top + (yRange.second - tick.value) /
                                           (yRange.second - yRange.first) * box.height;
            scene.lines.push_back({{box.left, y}, {right, y}, kGrid});
            scene.texts.push_back(
                {{box.left - 4, y + kTickLabelBaseline}, tick.label, kText, Anchor::End});
        }
        const std::string unit = layout.paneUnit(pane);
        if (!unit.empty()) {
            // Above the axis, beside the legend, clear of the top tick's label.
            scene.texts.push_back({{box.left - 4, box.top - 6}, unit, kText, Anchor::End});
        }
        scene.lines.push_back({{box.left, box.top}, {right, box.top}, kFrame});
        scene.lines.push_back({{right, box.top}, {right, bottom}, kFrame});
        scene.lines.push_back({{right, bottom}, {box.left, bottom}, kFrame});
        scene.lines.push_back({{box.left, bottom}, {box.left, box.top}, kFrame});
        addLegend(drawn, view, pane, box, scene);
        for (const std::size_t trace : layout.shownTraces(pane)) {
            std::vector<const DrawnSeries*> order = seriesOfTrace(drawn, trace, true);
            // Earlier runs first, so that the plot's own curves lie over them; steps in order.
            std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
                // The plot's own series rank 0, overlay 0 ranks 1, overlay 1 ranks 2. Sorted from
                // high to low they are drawn as overlay 1, overlay 0, own; the stable sort keeps
                // the steps within each.
                const auto rank = [](const DrawnSeries* s) {
                    return s->overlay ? *s->overlay + 1 : std::size_t{0};
                };
                return rank(a) > rank(b);
            });
            for (const DrawnSeries* one : order) {
                // A fresh one for each step, otherwise a line would run back from the end of one
                // step to the start of the next.
                SeriesPoints points(box, yRange);
                if (view.xIsScale()) {
                    addScaleSeries(*one, view, one->step, points);
                } else {
                    addFileOrderSeries(*one, view, one->step, points, box, yRange);
                }
                for (const auto& [start, end] : points.marks()) {
                    scene.lines.push_back({start, end, one->colour});
                }
                scene.traces.push_back({one->name, one->colour, one->dash, static_cast<int>(pane),
                                        trace, points.parts()});
            }
        }
        for (const auto& [cursor, colour] :
             {std::pair{view.cursorX(), kCursor}, std::pair{view.secondCursorX(), kSecondCursor}}) {
            if (cursor) {
                const double x = box.left + view.pixelOf(*cursor);
                // Lines are not clipped to the pane, so a cursor outside the visible range is left
                // out here.
                if (x >= box.left && x <= right) {
                    scene.lines.push_back({{x, box.top}, {x, bottom}, colour, Dash::Dashed});
                }
            }
        }
    }
    const Box& last = scene.panes.back();
    // Relies on the view having an x vector whenever its x is not the scale.
    const std::string xText = view.xIsScale() ? axisText(data.scaleName(), data.scaleType())
                                              : axisText(data.vectors()[*view.xVector()].name,
                                                         data.vectors()[*view.xVector()].type);
    scene.texts.push_back(
        {{last.left + last.width, static_cast<double>(height) - 4}, xText, kText, Anchor::End});
    return scene;
}

namespace {

// Makes a name fit to stand in XML text. It goes through the input once, so the ampersands it
// writes are not escaped again; other bytes pass unchanged, UTF-8 included.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string colourText(Colour c) {
    // Seven characters and the closing zero: 222, 222, 222 becomes #dedede.
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", c.red, c.green, c.blue);
    return text.data();
}

// The stroke-dasharray attribute of a dash, with its leading blank; empty for a solid line.
std::string dashAttribute(Dash dash) {
    switch (dash) {
        case Dash::Dashed:
            return " stroke-dasharray=\"4 3\"";
        case Dash::Dotted:
            return " stroke-dasharray=\"1 2\"";
        case Dash::DashDotted:
            return " stroke-dasharray=\"6 2 1 2\"";
        case Dash::Solid:
            break;
    }
    return {};
}

std::string number(double value) {
    std::array<char, 32> text{};
    // Hundredths of a pixel: 49.876 becomes 49.88.
    std::snprintf(text.data(), text.size(), "%.2f", value);
    return text.data();
}

std::string pathElement(const ScenePath& trace) {
    std::string d;
    for (const auto& part : trace.parts) {
        if (part.size() == 1) {
            // A sample alone between gaps: a path of one point draws nothing, so it gets a stub
            // as long as the pixel the screen sets for it and a little more, which a smoothing
            // renderer spreads over two.
            d += std::string(d.empty() ? "M" : " M") + number(part[0].x - 0.75) + " " +
                 number(part[0].y) + " h1.5";
            continue;
        }
        for (std::size_t i = 0; i < part.size(); ++i) {
            d += (i == 0 ? (d.empty() ? "M" : " M") : " L") + number(part[i].x) + " " +
                 number(part[i].y);
        }
    }
    // The clip path's name has to match the one svgDocument() defines for the pane. It cuts off
    // neighbouring samples beyond the sides and values beyond a fixed y range.
    return "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colourText(trace.colour) +
           "\" stroke-width=\"1\"" + dashAttribute(trace.dash) + " clip-path=\"url(#pane" +
           std::to_string(trace.pane) + ")\"><title>" + xmlEscaped(trace.title) +
           "</title></path>\n";
}

}  // namespace

// SVG paints in document order, so this order decides what covers what: background, lines, texts,
// then the curves, which therefore lie over the grid and the cursors.
std::string svgDocument(const Scene& scene) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(scene.width) +
           "\" height=\"" + std::to_string(scene.height) + "\" viewBox=\"0 0 " +
           std::to_string(scene.width) + " " + std::to_string(scene.height) + "\">\n";
    svg += "<defs>\n";
    for (std::size_t pane = 0; pane < scene.panes.size(); ++pane) {
        const Box& box = scene.panes[pane];
        svg += "<clipPath id=\"pane" + std::to_string(pane) + "\"><rect x=\"" + number(box.left) +
               "\" y=\"" + number(box.top) + "\" width=\"" + number(box.width) + "\" height=\"" +
               number(box.height) + "\"/></clipPath>\n";
    }
    svg += "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    for (const SceneLine& line : scene.lines) {
        svg += "<line x1=\"" + number(line.from.x) + "\" y1=\"" + number(line.from.y) + "\" x2=\"" +
               number(line.to.x) + "\" y2=\"" + number(line.to.y) + "\" stroke=\"" +
               colourText(line.colour) + "\"" + dashAttribute(line.dash) + "/>\n";
    }
    for (const SceneText& text : scene.texts) {
        const char* anchor = text.anchor == Anchor::Start    ? "start"
                             : text.anchor == Anchor::Middle ? "middle"
                                                             : "end";
        svg += "<text x=\"" + number(text.at.x) + "\" y=\"" + number(text.at.y) +
               "\" font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"" + anchor +
               "\" fill=\"" + colourText(text.colour) + "\">" + xmlEscaped(text.text) + "</text>\n";
    }
    for (std::size_t pane = 0; pane < scene.panes.size(); ++pane) {
        // One group for each pane, its title first, which viewers commonly show as a tooltip. A
        // pane without a title in the scene gets an empty one.
        svg += "<g><title>" +
               xmlEscaped(pane < scene.paneTitles.size() ? scene.paneTitles[pane] : "") +
               "</title>\n";
        for (const ScenePath& trace : scene.traces) {
            if (static_cast<std::size_t>(trace.pane) == pane) {
                svg += pathElement(trace);
            }
        }
        svg += "</g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace korvane::plotview
