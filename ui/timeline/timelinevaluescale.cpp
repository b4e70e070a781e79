// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelinevaluescale.h"

#include <algorithm>
#include <cmath>

namespace {

// The round number (1, 2 or 5 times a power of ten) nearest above `rough`.
double roundStep(double rough)
{
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough * 0.999)
            return factor * power;
    }
    return 10 * power;
}

} // namespace

void TimelineValueScale::fit(QList<double> values, double step, double span, int ticks)
{
    std::sort(values.begin(), values.end());
    qsizetype from = 0, to = values.size() - 1;
    // At most a tenth of the values (one of three or more) are left out, at the top or the
    // bottom, and only when they lie farther from the rest than three times the rest's spread.
    const double least = std::max(span / 20, step * 5);
    const qsizetype mayLeaveOut = values.size() / 10 + (values.size() >= 3 ? 1 : 0);
    for (qsizetype out = 1; out <= mayLeaveOut && to - out > from; ++out) {
        const double rest = std::max(values.at(to - out) - values.at(from), least);
        if (values.at(to - out + 1) - values.at(to - out) > 3 * rest) {
            to -= out;
            break;
        }
    }
    for (qsizetype out = 1; out <= mayLeaveOut && from + out < to; ++out) {
        const double rest = std::max(values.at(to) - values.at(from + out), least);
        if (values.at(from + out) - values.at(from + out - 1) > 3 * rest) {
            from += out;
            break;
        }
    }
    double low = values.isEmpty() ? 0 : values.at(from);
    double high = values.isEmpty() ? 1 : values.at(to);
    // A span at all when every value is the same.
    if (high - low < step * 4) {
        const double middle = (high + low) / 2;
        low = middle - step * 2;
        high = middle + step * 2;
    }
    // Room above and below, on round numbers, with no more ticks than their labels have room for.
    interval = std::max(roundStep((high - low) / 4), step);
    for (;;) {
        const double pad = (high - low) / 25;
        lowest = std::floor((low - pad) / interval) * interval;
        highest = std::ceil((high + pad) / interval) * interval;
        if ((highest - lowest) / interval < std::max(ticks, 2) + 0.5)
            break;
        interval = roundStep(interval * 1.01);
    }
}

double TimelineValueScale::clamped(double value) const
{
    return std::clamp(value, lowest, highest);
}
