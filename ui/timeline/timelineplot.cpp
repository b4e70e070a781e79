// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelineplot.h"

#include "timelinemodel.h"
#include "valuetext.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QEvent>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace Protocol;

namespace {

// The colour the points table writes such values in.
const QColor OutsideColour(0xd0, 0x30, 0x30);
const QColor WrittenColour(0x2a, 0x9d, 0x4a);
const QColor NoteColour(0xe0, 0x9a, 0x10);

double boxValue(const Parameter &parameter, qint32 wire)
{
    // At its true value, whatever the box could show.
    return double(wire) / parameter.scale;
}

QScatterSeries *markers(QChart *chart, QScatterSeries::MarkerShape shape, const QColor &colour)
{
    auto *series = new QScatterSeries(chart);
    series->setMarkerShape(shape);
    series->setColor(colour);
    series->setBorderColor(colour);
    chart->addSeries(series);
    return series;
}

} // namespace

TimelinePlot::TimelinePlot(const TimelineModel &model, int position, QWidget *parent)
    : QChartView(parent)
    , model(model)
    , position(position)
{
    auto *chart = new QChart;
    chart->setTitle(ValueText::name(parameterTable()[position]));
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    // Every point drawn as it moves is too slow for a thousand of them.
    chart->setAnimationOptions(QChart::NoAnimation);
    line = new QLineSeries(chart);
    chart->addSeries(line);
    written = markers(chart, QScatterSeries::MarkerShapeTriangle, WrittenColour);
    outside = markers(chart, QScatterSeries::MarkerShapeRectangle, OutsideColour);
    noted = markers(chart, QScatterSeries::MarkerShapeStar, NoteColour);
    now = markers(chart, QScatterSeries::MarkerShapeCircle, Qt::transparent);
    chosen = markers(chart, QScatterSeries::MarkerShapeCircle, Qt::transparent);
    timeAxis = new QDateTimeAxis(chart);
    valueAxis = new QValueAxis(chart);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(timeAxis);
        series->attachAxis(valueAxis);
    }
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setAccessibleName(chart->title());
    for (QXYSeries *series : {static_cast<QXYSeries *>(line), static_cast<QXYSeries *>(written),
                              static_cast<QXYSeries *>(outside), static_cast<QXYSeries *>(noted),
                              static_cast<QXYSeries *>(now)}) {
        connect(series, &QXYSeries::clicked, this, [this](const QPointF &point) {
            const int row = rowNear(point);
            if (row >= 0)
                emit pointClicked(row);
        });
    }
    fitLook();
}

QSize TimelinePlot::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 30, metrics.height() * 10};
}

QSize TimelinePlot::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 38, metrics.height() * 12};
}

void TimelinePlot::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        fitLook();
    QChartView::changeEvent(event);
}

void TimelinePlot::fitLook()
{
    // The desktop's light or dark look, and its font at any size.
    const QPalette colours = palette();
    const bool dark = colours.color(QPalette::Window).lightness() < 128;
    QChart *plot = chart();
    plot->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    plot->setBackgroundBrush(colours.base());
    plot->setTitleBrush(colours.text());
    QFont titleFont = font();
    titleFont.setBold(true);
    plot->setTitleFont(titleFont);
    const int margin = QFontMetrics(font()).height() / 4;
    plot->setMargins(QMargins(margin, margin, margin, margin));
    for (QAbstractAxis *axis :
         {static_cast<QAbstractAxis *>(timeAxis), static_cast<QAbstractAxis *>(valueAxis)}) {
        axis->setLabelsFont(font());
        axis->setLabelsBrush(colours.text());
        axis->setLinePenColor(colours.color(QPalette::Mid));
        axis->setGridLineColor(colours.color(QPalette::Midlight));
    }
    QPen linePen(colours.color(QPalette::Highlight));
    linePen.setWidthF(std::max(1.5, font().pointSizeF() / 6));
    line->setPen(linePen);
    const qreal marker = QFontMetricsF(font()).height() * 0.6;
    for (QScatterSeries *series : {written, outside, noted})
        series->setMarkerSize(marker);
    // Theme changes reset the markers' colours.
    written->setColor(WrittenColour);
    outside->setColor(OutsideColour);
    noted->setColor(NoteColour);
    for (QScatterSeries *ring : {now, chosen}) {
        ring->setColor(Qt::transparent);
        ring->setMarkerSize(marker * (ring == chosen ? 1.8 : 1.3));
    }
    now->setBorderColor(colours.color(QPalette::Text));
    chosen->setPen(QPen(colours.color(QPalette::Highlight), 2));
}

void TimelinePlot::refresh(const QDateTime &from, const QDateTime &to)
{
    const Parameter &parameter = parameterTable()[position];
    QList<QPointF> all, writtenPoints, outsidePoints, notedPoints, nowPoints;
    all.reserve(model.rowCount());
    double lowest = parameter.boxMaximum, highest = parameter.boxMinimum;
    for (int row = 0; row < model.rowCount(); ++row) {
        const HistoryEntry &point = model.pointAt(row);
        const qint32 wire = point.values[position];
        const QPointF at(double(point.time.toMSecsSinceEpoch()), boxValue(parameter, wire));
        all.append(at);
        lowest = std::min(lowest, at.y());
        highest = std::max(highest, at.y());
        if (!ValueText::inBoxRange(parameter, wire))
            outsidePoints.append(at);
        if (!point.note.isEmpty())
            notedPoints.append(at);
        if (model.isNow(row))
            nowPoints.append(at);
        if (model.isWritten(row))
            writtenPoints.append(at);
    }
    if (all.isEmpty())
        lowest = parameter.boxMinimum, highest = parameter.boxMaximum;
    // Room above and below the values, and a span at all when they are all the same.
    const double pad = std::max((highest - lowest) * 0.1, parameter.boxStep() * 2);
    valueAxis->setRange(lowest - pad, highest + pad);
    valueAxis->setTickCount(3);
    valueAxis->setLabelFormat(parameter.isDecimal() ? QStringLiteral("%.2f")
                                                    : QStringLiteral("%.0f"));
    // Writes sit on the time axis, under whatever was written.
    for (QPointF &mark : writtenPoints)
        mark.setY(lowest - pad);
    line->replace(all);
    written->replace(writtenPoints);
    outside->replace(outsidePoints);
    noted->replace(notedPoints);
    now->replace(nowPoints);
    writes = int(writtenPoints.size());
    outsides = int(outsidePoints.size());
    fitTimeAxis(from, to);
    markChosen(chosenRow < model.rowCount() ? chosenRow : -1);
    describe();
}

void TimelinePlot::fitTimeAxis(const QDateTime &from, const QDateTime &to)
{
    // A span of one moment would draw nothing; a little on either side.
    const qint64 span = from.msecsTo(to);
    const qint64 pad = std::max<qint64>(span / 20, 60 * 1000);
    timeAxis->setRange(from.addMSecs(-pad).toLocalTime(), to.addMSecs(pad).toLocalTime());
    timeAxis->setTickCount(3);
    const QLocale locale;
    if (span < 24LL * 60 * 60 * 1000)
        timeAxis->setFormat(locale.timeFormat(QLocale::ShortFormat));
    else
        timeAxis->setFormat(locale.dateFormat(QLocale::ShortFormat));
}

void TimelinePlot::markChosen(int row)
{
    chosenRow = row;
    if (row < 0 || row >= model.rowCount()) {
        chosen->clear();
        return;
    }
    chosen->replace(QList<QPointF>{line->at(row)});
}

int TimelinePlot::rowNear(const QPointF &value) const
{
    // The nearest point in time.
    int nearest = -1;
    double distance = 0;
    for (int row = 0; row < line->count(); ++row) {
        const double apart = std::abs(line->at(row).x() - value.x());
        if (nearest < 0 || apart < distance) {
            nearest = row;
            distance = apart;
        }
    }
    return nearest;
}

int TimelinePlot::pointCount() const
{
    return line->count();
}

int TimelinePlot::writeCount() const
{
    return writes;
}

int TimelinePlot::outsideCount() const
{
    return outsides;
}

void TimelinePlot::describe()
{
    const int entries = model.entryCount();
    QString text = model.rowCount() > entries
                       ? tr("%n points: %1 history entries and the value the board holds now",
                            nullptr, pointCount())
                             .arg(entries)
                       : tr("%n points, each a history entry", nullptr, pointCount());
    text += u' ' + tr("%n written to flash.", nullptr, writes);
    if (outsides > 0)
        text += u' ' + tr("%n outside the box's range.", nullptr, outsides);
    setAccessibleDescription(text);
    setToolTip(chart()->title() + u'\n' + text);
}
