#include "plotview/measurements.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace korvane::plotview {

namespace {

std::optional<double> unlessNaN(double value) {
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

// The straight line through samples i and j at x.
double lineAt(Samples s, std::size_t i, std::size_t j, double x) {
    return s.y[i] + (x - s.x[i]) * (s.y[j] - s.y[i]) / (s.x[j] - s.x[i]);
}

// The samples within [from, to]: the first index and one past the last.
std::pair<std::size_t, std::size_t> within(Samples s, double from, double to) {
    const auto first = std::lower_bound(s.x.begin(), s.x.end(), from);
    const auto last = std::upper_bound(first, s.x.end(), to);
    return {static_cast<std::size_t>(first - s.x.begin()),
            static_cast<std::size_t>(last - s.x.begin())};
}

// The trace over [from, to] as the integral takes it: the samples within, and the trace at
// from and to where they fall between samples. Like the simulator, the first sample at or
// after `from` gives way to the interpolated start (it is not kept beside it), and a start at
// 0 is not interpolated. A view of the samples, with the two ends beside them.
class Clipped {
  public:
    Clipped(Samples s, double from, double to) : s_(s) {
        constexpr std::int64_t kUlps = 100;
        const std::size_t n = s.x.size();
        const auto first =
            static_cast<std::size_t>(std::lower_bound(s.x.begin(), s.x.end(), from) - s.x.begin());
        if (first == n || (first == 0 && s.x[0] > to)) {
            return;  // the span lies beyond the trace's end or before its start
        }
        const auto endAt = [&](std::size_t after) {
            tail_ = true;
            if (almostEqualUlps(s.x[after], to, kUlps)) {
                tailX_ = s.x[after];
                tailY_ = s.y[after];
            } else {
                tailX_ = to;
                tailY_ = lineAt(s, after - 1, after, to);
            }
        };
        if (s.x[first] > to) {
            // Between two samples: the line from `from` to `to`.
            if (from != to) {
                head_ = true;
                headX_ = from;
                headY_ = lineAt(s, first - 1, first, from);
            }
            endAt(first);
        } else {
            std::size_t start = first;
            if (from != 0.0 && first > 0 && !almostEqualUlps(s.x[first], from, kUlps)) {
                head_ = true;
                headX_ = from;
                headY_ = lineAt(s, first - 1, first, from);
                start = first + 1;
            }
            const auto last = static_cast<std::size_t>(
                std::upper_bound(s.x.begin() + static_cast<std::ptrdiff_t>(first), s.x.end(), to) -
                s.x.begin());
            inner_ = start;
            innerCount_ = last - start;
            if (last < n) {
                endAt(last);
            }
        }
        size_ = (head_ ? 1 : 0) + innerCount_ + (tail_ ? 1 : 0);
    }

    std::size_t size() const { return size_; }
    double x(std::size_t i) const {
        if (head_ && i == 0) {
            return headX_;
        }
        const std::size_t j = i - (head_ ? 1 : 0);
        return j < innerCount_ ? s_.x[inner_ + j] : tailX_;
    }
    double y(std::size_t i) const {
        if (head_ && i == 0) {
            return headY_;
        }
        const std::size_t j = i - (head_ ? 1 : 0);
        return j < innerCount_ ? s_.y[inner_ + j] : tailY_;
    }

  private:
    Samples s_;
    std::size_t size_ = 0;
    bool head_ = false;
    double headX_ = 0;
    double headY_ = 0;
    std::size_t inner_ = 0;
    std::size_t innerCount_ = 0;
    bool tail_ = false;
    double tailX_ = 0;
    double tailY_ = 0;
};

// The integral of the trace and of its square (for the RMS), by Simpson's 3/8 rule over
// three equal steps, the 1/3 rule over two, the trapezoid over one, taken in that order of
// preference from the start, as the simulator integrates. Past the end widths and values
// count as 0, so that the rules can look ahead.
struct Integrals {
    double ofValue = 0;
    double ofSquare = 0;
};

Integrals integrate(const Clipped& c) {
    const std::size_t n = c.size();
    if (n < 2) {
        return {};
    }
    const auto width = [&c, n](std::size_t i) { return i + 1 < n ? c.x(i + 1) - c.x(i) : 0.0; };
    const auto value = [&c, n](std::size_t i) { return i < n ? c.y(i) : 0.0; };
    constexpr std::int64_t kUlps = 100;
    Integrals threeEighths;
    Integrals oneThird;
    Integrals trapezoid;
    std::size_t i = 0;
    while (i + 1 < n) {
        const double w = width(i);
        const double w1 = width(i + 1);
        const bool nextEqual = almostEqualUlps(w, w1, kUlps);
        if (nextEqual && almostEqualUlps(w, width(i + 2), kUlps)) {
            const double y0 = value(i);
            const double y1 = value(i + 1);
            const double y2 = value(i + 2);
            const double y3 = value(i + 3);
            threeEighths.ofValue += 3 * w * (y0 + 3 * (y1 + y2) + y3) / 8.0;
            threeEighths.ofSquare += 3 * w * (y0 * y0 + 3 * (y1 * y1 + y2 * y2) + y3 * y3) / 8.0;
            i += 3;
        } else if (nextEqual) {
            const double y0 = value(i);
            const double y1 = value(i + 1);
            const double y2 = value(i + 2);
            oneThird.ofValue += w * (y0 + 4 * y1 + y2) / 3.0;
            oneThird.ofSquare += w * (y0 * y0 + 4 * (y1 * y1) + y2 * y2) / 3.0;
            i += 2;
        } else {
            const double y0 = value(i);
            const double y1 = value(i + 1);
            trapezoid.ofValue += w * (y0 + y1) / 2;
            trapezoid.ofSquare += w * (y0 * y0 + y1 * y1) / 2;
            ++i;
        }
    }
    return {threeEighths.ofValue + oneThird.ofValue + trapezoid.ofValue,
            threeEighths.ofSquare + oneThird.ofSquare + trapezoid.ofSquare};
}

// Every crossing of `level` within [from, to] in one direction: below turns to at or above
// (rising), above turns to at or below (falling), between the two samples around it.
std::vector<double> crossings(Samples s, double level, bool rising, double from, double to,
                              std::size_t wanted) {
    std::vector<double> found;
    const auto [first, last] = within(s, from, to);
    if (first >= last) {
        return found;
    }
    bool below = s.y[first] < level;
    for (std::size_t i = first + 1; i < last && found.size() < wanted; ++i) {
        const double y = s.y[i];
        if (below && y >= level) {
            below = false;
            if (rising) {
                found.push_back(s.x[i - 1] +
                                (level - s.y[i - 1]) * (s.x[i] - s.x[i - 1]) / (y - s.y[i - 1]));
            }
        } else if (!below && y <= level) {
            below = true;
            if (!rising) {
                found.push_back(s.x[i - 1] +
                                (level - s.y[i - 1]) * (s.x[i] - s.x[i - 1]) / (y - s.y[i - 1]));
            }
        }
    }
    return found;
}

// The time from the first crossing of `start` to the first crossing of `end` after it.
std::optional<double> edgeTime(Samples s, double start, double end, bool rising, double from,
                               double to) {
    const auto begins = firstCrossing(s, start, rising, from, to);
    if (!begins) {
        return std::nullopt;
    }
    // The edge may pass both levels between the same two samples: look for the end from the
    // sample before the start on. The line there meets `end` only after `start`.
    const auto after = std::lower_bound(s.x.begin(), s.x.end(), *begins);
    const double searchFrom = after == s.x.begin() ? *begins : std::max(from, *(after - 1));
    const auto ends = firstCrossing(s, end, rising, searchFrom, to);
    if (!ends) {
        return std::nullopt;
    }
    return *ends - *begins;
}

}  // namespace

bool almostEqualUlps(double a, double b, std::int64_t ulps) {
    if (a == b) {
        return true;
    }
    // Doubles as integers in the order of their values, negative ones mirrored below zero.
    const auto ordered = [](double value) {
        const auto bits = std::bit_cast<std::int64_t>(value);
        return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    const std::int64_t ia = ordered(a);
    const std::int64_t ib = ordered(b);
    // Far apart (or of opposite signs far from zero): the difference would overflow.
    if ((ia < 0) != (ib < 0) && (ia < -ulps || ib < -ulps || ia > ulps || ib > ulps)) {
        return false;
    }
    const std::int64_t difference = ia > ib ? ia - ib : ib - ia;
    return difference <= ulps;
}

std::optional<ValueAt> valueAt(Samples samples, double x) {
    const auto& xs = samples.x;
    if (xs.empty() || !(x >= xs.front() && x <= xs.back())) {
        return std::nullopt;
    }
    const auto at = std::lower_bound(xs.begin(), xs.end(), x);
    const auto i = static_cast<std::size_t>(at - xs.begin());
    if (*at == x) {
        return ValueAt{samples.y[i], false};
    }
    return ValueAt{lineAt(samples, i - 1, i, x), true};
}

std::optional<double> firstCrossing(Samples samples, double level, bool rising, double from,
                                    double to) {
    const std::vector<double> found = crossings(samples, level, rising, from, to, 1);
    return found.empty() ? std::nullopt : std::optional<double>(found.front());
}

SpanFigures measureSpan(Samples samples, double from, double to) {
    SpanFigures figures;
    if (!(from <= to)) {
        return figures;
    }
    const auto [first, last] = within(samples, from, to);
    if (first < last) {
        const auto [low, high] =
            std::minmax_element(samples.y.begin() + static_cast<std::ptrdiff_t>(first),
                                samples.y.begin() + static_cast<std::ptrdiff_t>(last));
        figures.minimum = *low;
        figures.maximum = *high;
        figures.peakToPeak = unlessNaN(*high - *low);
        // The trapezoid over the samples within, summed in order as the simulator sums it.
        double area = 0.0;
        double span = 0.0;
        for (std::size_t i = first + 1; i < last; ++i) {
            area += 0.5 * (samples.y[i] + samples.y[i - 1]) * (samples.x[i] - samples.x[i - 1]);
            span += samples.x[i] - samples.x[i - 1];
        }
        figures.average = unlessNaN(area / span);
    }
    const Clipped c(samples, from, to);
    if (c.size() > 0) {
        const Integrals integrals = integrate(c);
        figures.integral = unlessNaN(integrals.ofValue);
        const double duration = c.x(c.size() - 1) - c.x(0);
        figures.rms = unlessNaN(std::sqrt(integrals.ofSquare / duration));
    }
    if (figures.minimum && figures.maximum && *figures.minimum < *figures.maximum &&
        std::isfinite(*figures.peakToPeak)) {
        const double low = *figures.minimum;
        const double swing = *figures.peakToPeak;
        const double half = 0.5 * (low + *figures.maximum);
        figures.rise50 = firstCrossing(samples, half, true, from, to);
        figures.fall50 = firstCrossing(samples, half, false, from, to);
        const double tenth = low + 0.1 * swing;
        const double nineTenths = low + 0.9 * swing;
        figures.riseTime = edgeTime(samples, tenth, nineTenths, true, from, to);
        figures.fallTime = edgeTime(samples, nineTenths, tenth, false, from, to);
        const std::vector<double> rises =
            crossings(samples, half, true, from, to, std::numeric_limits<std::size_t>::max());
        if (rises.size() >= 2) {
            const double period =
                (rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
            figures.frequency = unlessNaN(1.0 / period);
        }
    }
    return figures;
}

}  // namespace korvane::plotview
