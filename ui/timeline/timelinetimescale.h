// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QFontMetricsF>
#include <QList>
#include <QString>

// Where each moment of a timeline lies along its plots. Points closer than a session's pause
// are laid out in true time; a longer pause between two sessions shrinks to a short break of
// the same width whatever its length, so an evening of tuning fills the plot however many days
// lie between it and the one before. Positions are in seconds of that layout.
class TimelineTimeScale
{
public:
    struct Tick
    {
        double x;
        QString time;
        // The date under the time, where the day is not the previous tick's.
        QString date;
    };

    // A pause longer than this starts a new session.
    static constexpr qint64 SessionPauseMs = 2LL * 60 * 60 * 1000;

    // From the points' times, oldest first.
    void setTimes(const QList<QDateTime> &times);

    double xOf(const QDateTime &time) const;
    QDateTime timeAt(double x) const;
    // Where the whole timeline lies, with a little room at either end.
    double firstX() const { return first; }
    double lastX() const { return last; }
    // The narrowest span a zoom shows, so that points a second apart stand apart.
    static constexpr double NarrowestSpan = 4;
    // The middle of each break between sessions, and where each session starts.
    QList<double> breaks() const;
    QList<double> sessionStarts() const;
    int sessionOf(double x) const;

    // Ticks for the span from `from` to `to`, `pixels` wide, labels that fit in `metrics`.
    QList<Tick> ticks(double from, double to, double pixels, const QFontMetricsF &metrics) const;

    // The moment as the plots and the table name it: date and time to the second.
    static QString timeText(const QDateTime &time);

private:
    struct Session
    {
        qint64 startMs, endMs;
        double x;
    };
    QList<Tick> ticksIn(const Session &session, double from, double to, double secondsPerPixel,
                        const QFontMetricsF &metrics) const;

    QList<Session> sessions;
    double breakWidth = 60;
    double first = -30, last = 30;
};
