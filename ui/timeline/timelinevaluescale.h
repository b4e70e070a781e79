// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

// The value axis of one plot: a range and a tick step of round numbers that hold the usual
// values. A value far beyond the others (Roll D at 120 where it is 10 otherwise) is left outside
// the range, so the others keep their room; the plot draws it at the edge with its true value.
class TimelineValueScale
{
public:
    // `values` in box units, in any order; `step` the box's step, `span` its range's width; at
    // most `ticks` ticks, as the plot's height has room for their labels.
    void fit(QList<double> values, double step, double span, int ticks);

    double low() const { return lowest; }
    double high() const { return highest; }
    double tickStep() const { return interval; }
    bool isAbove(double value) const { return value > highest; }
    bool isBelow(double value) const { return value < lowest; }
    double clamped(double value) const;

private:
    double lowest = 0, highest = 1, interval = 0.5;
};
