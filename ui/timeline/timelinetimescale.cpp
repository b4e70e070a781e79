// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelinetimescale.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Puts ":ss" after the first "mm" of a format that has no seconds: "h:mm AP" becomes "h:mm:ss AP".
// A format that already has an "s", or has no "mm", comes back unchanged.
QString withSeconds(QString format)
{
    if (!format.contains(u's')) {
        const qsizetype minutes = format.indexOf(QStringLiteral("mm"));
        if (minutes >= 0)
            format.insert(minutes + 2, QStringLiteral(":ss"));
    }
    return format;
}

// The reverse of withSeconds: "HH:mm:ss" becomes "HH:mm". Seconds go together with the colon or
// point before them, so no separator is left hanging.
QString withoutSeconds(QString format)
{
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    return format.remove(seconds);
}

// Steps a time axis takes, in seconds: each a round number on a clock or a calendar.
constexpr std::array<qint64, 22> Steps{1,     2,     5,      10,     15,      30,     60,    120,
                                       300,   600,   900,    1800,   3600,    7200,   10800, 21600,
                                       43200, 86400, 172800, 604800, 1209600, 2592000};

} // namespace

// Groups the times into sessions, then lays these end to end with one break between neighbours.
// Points at 0, 600, 36000 and 36600 s give two sessions of 600 s each; the break is max(1200 / 20,
// 60) = 60, so the second session starts at x = 660 and the work ends at 1260. Every other method
// reads this layout, so it must be rebuilt whenever the points change.
void TimelineTimeScale::setTimes(const QList<QDateTime> &times)
{
    sessions.clear();
    for (const QDateTime &time : times) {
        const qint64 ms = time.toMSecsSinceEpoch();
        // The pause is counted from the session's last point, not its start, so a session may last
        // far longer than the pause. A gap of exactly SessionPauseMs still joins.
        if (sessions.isEmpty() || ms - sessions.last().endMs > SessionPauseMs)
            sessions.append({ms, ms, 0});
        else
            sessions.last().endMs = std::max(sessions.last().endMs, ms);
    }
    double worked = 0;
    for (const Session &session : std::as_const(sessions))
        worked += (session.endMs - session.startMs) / 1000.0;
    // A break as wide as a twentieth of the work, so it reads as a break and takes no room.
    breakWidth = std::max(worked / 20, 60.0);
    double x = 0;
    for (Session &session : sessions) {
        session.x = x;
        x += (session.endMs - session.startMs) / 1000.0 + breakWidth;
    }
    // The loop adds a break after the last session too, which is taken off here. Without sessions
    // the range is -30 to 30.
    const double end = sessions.isEmpty() ? 0 : x - breakWidth;
    const double room = std::max(end / 40, 30.0);
    first = -room;
    last = end + room;
}

// Searches from the newest session back to the first one that starts at or before the time. A time
// before all sessions is measured from the first one and gets a negative position.
double TimelineTimeScale::xOf(const QDateTime &time) const
{
    const qint64 ms = time.toMSecsSinceEpoch();
    for (int at = int(sessions.size()) - 1; at >= 0; --at) {
        const Session &session = sessions.at(at);
        if (ms >= session.startMs || at == 0) {
            const double inside = (ms - session.startMs) / 1000.0;
            // A moment in a break lies in it, never past the next session.
            const double span = (session.endMs - session.startMs) / 1000.0;
            // With sessions at 0 to 600 s and from 36000 s, and a break of 60, the time 18000 s
            // gives min(18000, 630) = 630, the middle of the break.
            return session.x + std::min(inside, span + breakWidth / 2);
        }
    }
    return 0;
}

// Inverts xOf inside a session. In a break it counts on in true time from the nearer session, so
// there the result need not lead back to the same x through xOf. The result is in UTC, and invalid
// when there are no sessions.
QDateTime TimelineTimeScale::timeAt(double x) const
{
    if (sessions.isEmpty())
        return {};
    const Session &session = sessions.at(std::max(0, sessionOf(x)));
    return QDateTime::fromMSecsSinceEpoch(session.startMs + qint64((x - session.x) * 1000),
                                          Qt::UTC);
}

// Each session owns half the break on either side of it, and the exact middle goes to the later
// one. Positions rise with the index, so the last match wins; -1 means there are no sessions.
int TimelineTimeScale::sessionOf(double x) const
{
    int found = -1;
    for (int at = 0; at < sessions.size(); ++at) {
        if (x >= sessions.at(at).x - breakWidth / 2 || at == 0)
            found = at;
    }
    return found;
}

QList<double> TimelineTimeScale::breaks() const
{
    QList<double> middles;
    // Starts at 1 because the first session has no break before it.
    for (int at = 1; at < sessions.size(); ++at)
        middles.append(sessions.at(at).x - breakWidth / 2);
    return middles;
}

QList<double> TimelineTimeScale::sessionStarts() const
{
    QList<double> starts;
    for (const Session &session : sessions)
        starts.append(session.x);
    return starts;
}

QString TimelineTimeScale::timeText(const QDateTime &time)
{
    const QLocale locale;
    const QDateTime local = time.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(local.time(), withSeconds(locale.timeFormat(QLocale::ShortFormat)));
}

// Works in three passes: regular ticks for each session in view, then a name for sessions left
// without one, then sorting and thinning out the dates.
QList<TimelineTimeScale::Tick> TimelineTimeScale::ticks(double from, double to, double pixels,
                                                        const QFontMetricsF &metrics) const
{
    QList<Tick> all;
    if (to <= from || pixels <= 0)
        return all;
    const double secondsPerPixel = (to - from) / pixels;
    for (const Session &session : sessions) {
        const double end = session.x + (session.endMs - session.startMs) / 1000.0;
        // A session's ticks run half a break beyond its ends.
        if (end + breakWidth / 2 < from || session.x - breakWidth / 2 > to)
            continue;
        all.append(ticksIn(session, std::max(from, session.x - breakWidth / 2),
                           std::min(to, end + breakWidth / 2), secondsPerPixel, metrics));
    }
    // A session too short for a tick of its own is named at its start, where its label fits.
    const QLocale locale;
    const double labelPixels = metrics.horizontalAdvance(locale.toString(
                                   QTime(23, 58), locale.timeFormat(QLocale::ShortFormat))) +
                               metrics.averageCharWidth() * 2;
    for (const Session &session : sessions) {
        const double end = session.x + (session.endMs - session.startMs) / 1000.0;
        const bool shown = session.x >= from && session.x <= to;
        // Uses the same half-break margins as the first pass, so a tick in the break beside a
        // session counts as its own.
        const bool ticked = std::any_of(all.cbegin(), all.cend(), [&](const Tick &tick) {
            return tick.x >= session.x - breakWidth / 2 && tick.x <= end + breakWidth / 2;
        });
        if (!shown || ticked)
            continue;
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(session.startMs).toLocalTime();
        // Names added earlier in this loop count too, so several short sessions close together
        // don't print over each other.
        const bool crowded = std::any_of(all.cbegin(), all.cend(), [&](const Tick &tick) {
            return std::abs(tick.x - session.x) / secondsPerPixel < labelPixels;
        });
        if (!crowded)
            all.append({session.x,
                        locale.toString(local.time(),
                                        withoutSeconds(locale.timeFormat(QLocale::ShortFormat))),
                        locale.toString(local.date(), QLocale::ShortFormat)});
    }
    // The names were appended after the regular ticks, and the date pass below compares
    // neighbours, so the order must be right first.
    std::sort(all.begin(), all.end(), [](const Tick &a, const Tick &b) { return a.x < b.x; });
    // The date where a day begins, and at the first tick shown.
    QString lastDate;
    for (Tick &tick : all) {
        if (tick.date == lastDate)
            tick.date.clear();
        else
            lastDate = tick.date;
    }
    return all;
}

QList<TimelineTimeScale::Tick> TimelineTimeScale::ticksIn(const Session &session, double from,
                                                          double to, double secondsPerPixel,
                                                          const QFontMetricsF &metrics) const
{
    const QLocale locale;
    const QString clock = locale.timeFormat(QLocale::ShortFormat);
    const double labelPixels =
        metrics.horizontalAdvance(locale.toString(QTime(23, 58, 58), withSeconds(clock))) +
        metrics.averageCharWidth() * 2;
    qint64 step = Steps.back();
    for (qint64 candidate : Steps) {
        // Takes the smallest step whose labels fit. At 6 seconds per pixel with labels 70 pixels
        // wide, 300 s gives 50 pixels and fails, and 600 s gives 100 and is taken. If none fits,
        // the largest step stands.
        if (candidate / secondsPerPixel >= labelPixels) {
            step = candidate;
            break;
        }
    }
    // Steps under a minute need seconds, or neighbouring ticks would read the same.
    const QString format = step < 60 ? withSeconds(clock) : withoutSeconds(clock);
    const qint64 fromMs = session.startMs + qint64((from - session.x) * 1000);
    const qint64 toMs = session.startMs + qint64((to - session.x) * 1000);
    // Round numbers on the local clock: a tick at each whole step since local midnight.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(fromMs).toLocalTime();
    const qint64 offsetMs = qint64(start.offsetFromUtc()) * 1000;
    const qint64 stepMs = step * 1000;
    // Rounds up to a whole step in local time, then goes back to UTC. From 10:07 UTC at an offset
    // of +5:30, local time is 15:37; an hourly step rounds it to 16:00, which is 10:30 UTC.
    // Rounding in UTC would put the ticks on local half hours.
    qint64 ms = (fromMs + offsetMs + stepMs - 1) / stepMs * stepMs - offsetMs;
    QList<Tick> found;
    for (; ms <= toMs; ms += stepMs) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
        const double x = session.x + (ms - session.startMs) / 1000.0;
        const QString date = locale.toString(local.date(), QLocale::ShortFormat);
        found.append({x, step >= 86400 ? date : locale.toString(local.time(), format), date});
    }
    // With steps of a day or more the label is already the date, so the second line stays empty
    // rather than repeating it.
    if (step >= 86400) {
        for (Tick &tick : found)
            tick.date.clear();
    }
    return found;
}
