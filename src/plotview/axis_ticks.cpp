#include "plotview/axis_ticks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "shared/engineering_text.h"

namespace korvane::plotview {

namespace {

// Enough digits to tell values `step` apart up to the larger end of the range.
int digitsFor(double low, double high, double step) {
    const double largest = std::max(std::fabs(low), std::fabs(high));
    return std::clamp(static_cast<int>(std::floor(std::log10(largest / step))) + 2, 1, 15);
}

// Every multiple of `step` from `low` to `high`.
std::vector<Tick> multiplesOf(double step, double low, double high, int moreDigits = 0) {
    std::vector<Tick> ticks;
    const int digits = std::min(15, digitsFor(low, high, step) + moreDigits);
    for (double n = std::ceil(low / step); n * step <= high + step * 1e-9; n += 1.0) {
        double value = n * step;
        if (std::fabs(value) < step * 1e-9) {
            value = 0.0;
        }
        ticks.push_back({value, engineeringText(value, digits)});
    }
    return ticks;
}

long long multiplesBetween(double step, double low, double high) {
    return static_cast<long long>(std::floor(high / step + 1e-9) - std::ceil(low / step)) + 1;
}

// The value with the fewest significant digits in [low, high]: a multiple of the largest power
// of ten that has one there.
double roundestIn(double low, double high) {
    for (double power = std::pow(10.0, std::ceil(std::log10(high - low)));; power /= 10) {
        if (!(power > 0)) {
            return low;
        }
        const double value = std::ceil(low / power) * power;
        if (value <= high) {
            return std::fabs(value) < power * 1e-9 ? 0.0 : value;
        }
    }
}

}  // namespace

std::vector<Tick> linearTicks(double low, double high, int wanted) {
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high) || wanted < 1) {
        return {};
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
    return multiplesOf(step, low, high);
}

std::vector<Tick> paneTicks(double low, double high, double pixels) {
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high) || !(pixels > 0) ||
        !std::isfinite(high - low)) {
        return {};
    }
    const double perPixel = (high - low) / pixels;
    // The ticks whose labels stay within the axis' height.
    const double foot = low + kTickLabelBaseline * perPixel;
    const double head = high - (kTickLabelHeight - kTickLabelBaseline) * perPixel;
    if (!(head > foot)) {
        return {};
    }
    const double closest = kTickLabelHeight * perPixel;  // labels no nearer than this
    const long long wanted = std::max(3LL, static_cast<long long>(pixels / 40));

    // Round steps from the whole range down; the widest that gives the ticks wanted, else
    // the narrowest whose labels still keep apart. Quarters only where halves and fifths
    // give fewer than three.
    const auto roundTicks = [&](std::initializer_list<double> factors) -> std::vector<Tick> {
        std::optional<double> chosen;
        for (double power = std::pow(10.0, std::ceil(std::log10(high - low)));
             power * 10 >= closest; power /= 10) {
            for (const double factor : factors) {
                const double step = factor * power;
                if (step < closest) {
                    break;
                }
                const long long count = multiplesBetween(step, foot, head);
                if (count >= 3) {
                    chosen = step;
                    if (count >= wanted) {
                        break;
                    }
                }
            }
            if (chosen && multiplesBetween(*chosen, foot, head) >= wanted) {
                break;
            }
        }
        if (!chosen) {
            return {};
        }
        // A quarter's labels take one digit more than its step's.
        const bool quarters = std::find(factors.begin(), factors.end(), 2.5) != factors.end();
        return multiplesOf(*chosen, foot, head, quarters ? 1 : 0);
    };
    if (auto ticks = roundTicks({5.0, 2.0, 1.0}); !ticks.empty()) {
        return ticks;
    }
    if (auto ticks = roundTicks({5.0, 2.5}); !ticks.empty()) {
        return ticks;
    }

    // No round step gives three: the foot, the middle and the head of the labels' band, each
    // moved to the roundest value that keeps its label clear of the next.
    const double slack = ((head - foot) / 2 - closest) / 2;
    if (slack < 0) {
        const double middle = roundestIn(foot, head);
        return {{middle, engineeringText(middle, digitsFor(low, high, head - foot))}};
    }
    const double centre = (foot + head) / 2;
    const int digits = digitsFor(low, high, std::max(slack / 2, perPixel));
    const auto tick = [digits](double value) {
        return Tick{value, engineeringText(value, digits)};
    };
    return {tick(roundestIn(foot, foot + slack)),
            tick(roundestIn(centre - slack / 2, centre + slack / 2)),
            tick(roundestIn(head - slack, head))};
}

std::vector<Tick> logTicks(double low, double high, int wanted) {
    if (!(low > 0.0) || !(high > low)) {
        return {};
    }
    const double first = std::floor(std::log10(low));
    const double last = std::ceil(std::log10(high));
    // 2 to 8 goes to linearTicks(); 1 to 8 starts on a decade and stays logarithmic.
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
