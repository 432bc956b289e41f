#include "plotview/axis_ticks.h"

#include <algorithm>
#include <cmath>

#include "shared/engineering_text.h"

namespace korvane::plotview {

std::vector<Tick> linearTicks(double low, double high, int wanted) {
    std::vector<Tick> ticks;
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high) || wanted < 1) {
        return ticks;
    }
    const double rough = (high - low) / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) {
            break;
        }
    }
    const double largest = std::max(std::fabs(low), std::fabs(high));
    const int digits =
        std::clamp(static_cast<int>(std::floor(std::log10(largest / step))) + 2, 1, 15);
    for (double n = std::ceil(low / step); n * step <= high + step * 1e-9; n += 1.0) {
        double value = n * step;
        if (std::fabs(value) < step * 1e-9) {
            value = 0.0;
        }
        ticks.push_back({value, engineeringText(value, digits)});
    }
    return ticks;
}

std::vector<Tick> logTicks(double low, double high, int wanted) {
    if (!(low > 0.0) || !(high > low)) {
        return {};
    }
    const double first = std::floor(std::log10(low));
    const double last = std::ceil(std::log10(high));
    if (std::pow(10.0, first + 1) > high && std::pow(10.0, first) < low) {
        return linearTicks(low, high, wanted);
    }
    std::vector<Tick> ticks;
    // With many decades, only every n-th carries a label.
    const int labelEvery = std::max(1, static_cast<int>(std::ceil((last - first) / wanted)));
    for (double decade = first; decade <= last; decade += 1.0) {
        const double base = std::pow(10.0, decade);
        for (int m = 1; m <= 9; ++m) {
            const double value = m * base;
            if (value < low * (1 - 1e-12) || value > high * (1 + 1e-12)) {
                continue;
            }
            const bool labelled =
                m == 1 && static_cast<long long>(decade - first) % labelEvery == 0;
            ticks.push_back({value, labelled ? engineeringText(value) : std::string()});
        }
    }
    return ticks;
}

}  // namespace korvane::plotview
