#include "plotview/plot_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "plotview/axis_ticks.h"

namespace korvane::plotview {

namespace {

constexpr int kLeftMargin = 64;
constexpr int kRightMargin = 14;
constexpr int kTopMargin = 24;
constexpr int kBottomMargin = 36;
constexpr int kPaneGap = 18;
constexpr Colour kGrid{222, 222, 222};
constexpr Colour kFrame{96, 96, 96};
constexpr Colour kText{0, 0, 0};
constexpr Colour kCursor{200, 0, 0};
constexpr Colour kSecondCursor{0, 0, 200};

}  // namespace

std::pair<double, double> paneRange(const PlotData& data, const PlotView& view, int pane) {
    const int width = view.width();
    if (const auto& fixed = view.yRange(pane)) {
        return *fixed;
    }
    auto [first, last] = view.pointsIn(0, width);
    // The samples just outside take part in the lines that leave the chart.
    first = first > 0 ? first - 1 : 0;
    last = std::min(last + 1, data.points());
    Extent all;
    for (std::size_t v = 0; v < data.vectors().size(); ++v) {
        all.add(data.extent(v, pane, first, last));
    }
    if (all.empty || !std::isfinite(all.low) || !std::isfinite(all.high)) {
        return {-1.0, 1.0};
    }
    if (all.high == all.low) {
        const double half = all.low == 0.0 ? 1.0 : std::fabs(all.low) * 0.1;
        return {all.low - half, all.high + half};
    }
    const double pad = (all.high - all.low) * 0.05;
    return {all.low - pad, all.high + pad};
}

namespace {

std::vector<std::vector<Point>> tracePoints(const PlotData& data, const PlotView& view,
                                            std::size_t vector, int pane, const Box& box,
                                            std::pair<double, double> yRange) {
    const auto [low, high] = yRange;
    const auto y = [&](double value) {
        return box.top + (high - value) / (high - low) * box.height;
    };
    std::vector<std::vector<Point>> parts(1);
    const auto add = [&](double x, double value) {
        if (std::isfinite(value)) {
            parts.back().push_back({box.left + x, y(value)});
        } else if (!parts.back().empty()) {
            parts.emplace_back();
        }
    };
    const int width = view.width();
    auto [first, last] = view.pointsIn(0, width);
    if (last - first > static_cast<std::size_t>(width)) {
        for (int column = 0; column < width; ++column) {
            const auto [from, to] = view.pointsIn(column, column + 1);
            if (from >= to) {
                continue;
            }
            const Extent extent = data.extent(vector, pane, from, to);
            if (!extent.empty) {
                add(column + 0.5, extent.low);
                add(column + 0.5, extent.high);
            }
        }
    } else {
        first = first > 0 ? first - 1 : 0;
        last = std::min(last + 1, data.points());
        for (std::size_t point = first; point < last; ++point) {
            add(view.pixelOf(data.scale()[point]), data.value(vector, pane, point));
        }
    }
    std::erase_if(parts, [](const auto& part) { return part.empty(); });
    return parts;
}

std::string scaleUnitText(const PlotData& data) {
    const std::string unit = unitOfType(data.scaleType());
    return unit.empty() ? data.scaleName() : data.scaleName() + " [" + unit + "]";
}

}  // namespace

Colour traceColour(std::size_t n) {
    static constexpr std::array<Colour, 8> kColours = {
        Colour{31, 119, 180}, Colour{214, 39, 40}, Colour{44, 160, 44},   Colour{148, 103, 189},
        Colour{255, 127, 14}, Colour{140, 86, 75}, Colour{227, 119, 194}, Colour{23, 190, 207}};
    return kColours[n % kColours.size()];
}

std::vector<Box> paneBoxes(int panes, int width, int height) {
    const double chartWidth = std::max(1, width - kLeftMargin - kRightMargin);
    const double total = std::max(panes, height - kTopMargin - kBottomMargin);
    const double paneHeight = std::max(1.0, (total - kPaneGap * (panes - 1)) / panes);
    std::vector<Box> boxes;
    for (int pane = 0; pane < panes; ++pane) {
        boxes.push_back({static_cast<double>(kLeftMargin),
                         kTopMargin + pane * (paneHeight + kPaneGap), chartWidth, paneHeight});
    }
    return boxes;
}

Scene buildScene(const PlotData& data, PlotView& view, int width, int height) {
    Scene scene;
    scene.width = width;
    scene.height = height;
    scene.panes = paneBoxes(data.panes(), width, height);
    view.setWidth(static_cast<int>(scene.panes.front().width));
    const int chartWidth = view.width();

    // The legend: the names in their colours along the top.
    double legendX = kLeftMargin;
    for (std::size_t v = 0; v < data.vectors().size(); ++v) {
        const std::string& name = data.vectors()[v].name;
        scene.lines.push_back({{legendX, 12}, {legendX + 16, 12}, traceColour(v), false});
        scene.texts.push_back({{legendX + 20, 16}, name, traceColour(v), Anchor::Start});
        legendX += 36 + 7.0 * static_cast<double>(name.size());
    }

    const auto [axisFrom, axisTo] = view.axisRange();
    const std::vector<Tick> xTicks =
        data.logarithmicScale()
            ? logTicks(view.fromAxis(axisFrom), view.fromAxis(axisTo), std::max(2, chartWidth / 90))
            : linearTicks(axisFrom, axisTo, std::max(2, chartWidth / 90));
    for (int pane = 0; pane < data.panes(); ++pane) {
        const Box& box = scene.panes[static_cast<std::size_t>(pane)];
        const double right = box.left + box.width;
        const double bottom = box.top + box.height;
        const auto yRange = paneRange(data, view, pane);
        for (const Tick& tick : xTicks) {
            const double x = box.left + view.pixelOf(tick.value);
            scene.lines.push_back({{x, box.top}, {x, bottom}, kGrid, false});
            if (pane == data.panes() - 1 && !tick.label.empty()) {
                scene.texts.push_back({{x, bottom + 14}, tick.label, kText, Anchor::Middle});
            }
        }
        const auto yTicks = linearTicks(yRange.first, yRange.second,
                                        std::max(2, static_cast<int>(box.height / 40)));
        for (const Tick& tick : yTicks) {
            const double y = box.top + (yRange.second - tick.value) /
                                           (yRange.second - yRange.first) * box.height;
            scene.lines.push_back({{box.left, y}, {right, y}, kGrid, false});
            scene.texts.push_back({{box.left - 4, y + 4}, tick.label, kText, Anchor::End});
        }
        const std::string unit = data.paneUnit(pane);
        if (!unit.empty()) {
            scene.texts.push_back({{box.left - 4, box.top - 4}, unit, kText, Anchor::End});
        }
        scene.lines.push_back({{box.left, box.top}, {right, box.top}, kFrame, false});
        scene.lines.push_back({{right, box.top}, {right, bottom}, kFrame, false});
        scene.lines.push_back({{right, bottom}, {box.left, bottom}, kFrame, false});
        scene.lines.push_back({{box.left, bottom}, {box.left, box.top}, kFrame, false});
        for (std::size_t v = 0; v < data.vectors().size(); ++v) {
            scene.traces.push_back({data.vectors()[v].name, traceColour(v), pane,
                                    tracePoints(data, view, v, pane, box, yRange)});
        }
        for (const auto& [cursor, colour] :
             {std::pair{view.cursor(), kCursor}, std::pair{view.secondCursor(), kSecondCursor}}) {
            if (cursor) {
                const double x = box.left + view.pixelOf(data.scale()[*cursor]);
                if (x >= box.left && x <= right) {
                    scene.lines.push_back({{x, box.top}, {x, bottom}, colour, true});
                }
            }
        }
    }
    const Box& last = scene.panes.back();
    scene.texts.push_back({{last.left + last.width, static_cast<double>(height) - 4},
                           scaleUnitText(data),
                           kText,
                           Anchor::End});
    return scene;
}

namespace {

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
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", c.red, c.green, c.blue);
    return text.data();
}

std::string number(double value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.2f", value);
    return text.data();
}

}  // namespace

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
               colourText(line.colour) + "\"" + (line.dashed ? " stroke-dasharray=\"4 3\"" : "") +
               "/>\n";
    }
    for (const SceneText& text : scene.texts) {
        const char* anchor = text.anchor == Anchor::Start    ? "start"
                             : text.anchor == Anchor::Middle ? "middle"
                                                             : "end";
        svg += "<text x=\"" + number(text.at.x) + "\" y=\"" + number(text.at.y) +
               "\" font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"" + anchor +
               "\" fill=\"" + colourText(text.colour) + "\">" + xmlEscaped(text.text) + "</text>\n";
    }
    for (const ScenePath& trace : scene.traces) {
        std::string d;
        for (const auto& part : trace.parts) {
            if (part.size() == 1) {
                // A sample alone between gaps: a path of one point draws nothing, so it gets
                // a stub as long as the pixel the screen sets for it and a little more,
                // which a smoothing renderer spreads over two.
                d += std::string(d.empty() ? "M" : " M") + number(part[0].x - 0.75) + " " +
                     number(part[0].y) + " h1.5";
                continue;
            }
            for (std::size_t i = 0; i < part.size(); ++i) {
                d += (i == 0 ? (d.empty() ? "M" : " M") : " L") + number(part[i].x) + " " +
                     number(part[i].y);
            }
        }
        svg += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colourText(trace.colour) +
               "\" stroke-width=\"1\" clip-path=\"url(#pane" + std::to_string(trace.pane) +
               ")\"><title>" + xmlEscaped(trace.title) + "</title></path>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace korvane::plotview
