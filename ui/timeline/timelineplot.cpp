// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelineplot.h"

#include "timelinemodel.h"
#include "valuetext.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QEvent>
#include <QImage>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace Protocol;

namespace {

// The colour the points table writes such values in.
const QColor OutsideColour(0xd0, 0x30, 0x30);
const QColor WrittenColour(0x2a, 0x9d, 0x4a);
const QColor NoteColour(0xe0, 0x9a, 0x10);

// Turns the whole number sent into box units: with a scale of 100, 1234 becomes 12.34.
double boxValue(const Parameter &parameter, qint32 wire)
{
    // At its true value, whatever the box could show.
    return double(wire) / parameter.scale;
}

// Triangles mark writes, squares values outside the range and stars notes. Rings mark both the
// board's present value and the chosen point, told apart by size and colour.
enum class MarkShape
{
    Triangle,
    Square,
    Star,
    Ring
};

// The marks are drawn over the chart, not as Qt Charts' scatter series: those make an item of
// each point, far too slow for hundreds of marks in each of fifteen plots.
QImage markerImage(MarkShape shape, qreal size, const QColor &fill, const QColor &edge)
{
    // Rounded up to whole pixels and never below 4, so a tiny font still gives a shape with room
    // inside its edge: 9.6 becomes 10.
    const int side = std::max(4, int(std::ceil(size)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    // Drawn one pixel in from each side, or the outline would be cut off at the image's edge.
    const QRectF box = QRectF(0, 0, side, side).adjusted(1, 1, -1, -1);
    switch (shape) {
    case MarkShape::Triangle:
        painter.drawPolygon(
            QPolygonF{QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft()});
        break;
    case MarkShape::Square:
        painter.drawRect(box);
        break;
    case MarkShape::Star: {
        QPolygonF star;
        // Ten corners 36 degrees apart, from the top round, alternate between the full radius and
        // 0.4 of it, which gives five points.
        for (int spike = 0; spike < 10; ++spike) {
            const double angle = M_PI / 5 * spike - M_PI / 2;
            const double radius = (spike % 2 ? 0.4 : 1.0) * box.width() / 2;
            star << box.center() + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        }
        painter.drawPolygon(star);
        break;
    }
    case MarkShape::Ring:
        // A ring has only its line to be seen by, so the line grows with it: 2 pixels at size 16,
        // never under 1.5.
        painter.setPen(QPen(edge, std::max(1.5, size / 8)));
        painter.drawEllipse(box);
        break;
    }
    return image;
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
    timeAxis = new QDateTimeAxis(chart);
    valueAxis = new QValueAxis(chart);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    // A series can be attached only to axes its chart already has, so this follows both addAxis()
    // calls.
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(timeAxis);
        series->attachAxis(valueAxis);
    }
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setAccessibleName(chart->title());
    // Comes last because it works on the view's chart, the line and both axes.
    fitLook();
}

QSize TimelinePlot::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 30, metrics.height() * 13};
}

QSize TimelinePlot::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * 38, metrics.height() * 16};
}

// Restyles on a change of palette or font, since the colours, sizes and mark images are all
// derived from them.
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
    // Has to come first: applying a theme replaces brushes, pens and fonts, and would undo the
    // settings below.
    plot->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    plot->setBackgroundBrush(colours.base());
    plot->setTitleBrush(colours.text());
    QFont titleFont = font();
    titleFont.setBold(true);
    plot->setTitleFont(titleFont);
    const int margin = QFontMetrics(font()).height() / 4;
    // Room for the title, the axis' labels and a plot between, at any font size.
    setMinimumSize(minimumSizeHint());
    plot->setMargins(QMargins(margin, margin, margin, margin));
    for (QAbstractAxis *axis :
         {static_cast<QAbstractAxis *>(timeAxis), static_cast<QAbstractAxis *>(valueAxis)}) {
        axis->setLabelsFont(font());
        axis->setLabelsBrush(colours.text());
        axis->setLinePenColor(colours.color(QPalette::Mid));
        axis->setGridLineColor(colours.color(QPalette::Midlight));
    }
    QPen linePen(colours.color(QPalette::Highlight));
    // A 12 point font gives a width of 2. A font sized in pixels reports -1 points, and the
    // minimum of 1.5 then applies.
    linePen.setWidthF(std::max(1.5, font().pointSizeF() / 6));
    line->setPen(linePen);
    // As large as the text beside them, at any font size and scale.
    const qreal marker = QFontMetricsF(font()).height() * 0.6;
    // The marks are painted once here and only copied in drawForeground(), which keeps each
    // repaint cheap.
    writtenMark = markerImage(MarkShape::Triangle, marker, WrittenColour, WrittenColour.darker());
    outsideMark = markerImage(MarkShape::Square, marker, OutsideColour, OutsideColour.darker());
    noteMark = markerImage(MarkShape::Star, marker * 1.2, NoteColour, NoteColour.darker());
    nowMark =
        markerImage(MarkShape::Ring, marker * 1.3, Qt::transparent, colours.color(QPalette::Text));
    // The largest of the marks, so that it encircles whatever else lies on the chosen point.
    chosenMark = markerImage(MarkShape::Ring, marker * 1.8, Qt::transparent,
                             colours.color(QPalette::Highlight));
    // A graphics view paints in its viewport, so that is the widget to update.
    viewport()->update();
}

void TimelinePlot::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    // Clipped to the plot area: a mark is where its value is, or not drawn.
    painter->save();
    // Widened by one mark to the left, right and top, so a mark on the border isn't cut in half.
    // The bottom stays, as the triangles stand on it.
    painter->setClipRect(chart()->plotArea().adjusted(-writtenMark.width(), -writtenMark.height(),
                                                      writtenMark.width(), 0));
    // Centres an image on its point: one of 10 by 10 pixels starts 5 to the left and 5 above.
    const auto draw = [this, painter](const QList<QPointF> &points, const QImage &image) {
        for (const QPointF &point : points) {
            const QPointF at = chart()->mapToPosition(point, line);
            painter->drawImage(at - QPointF(image.width(), image.height()) / 2, image);
        }
    };
    // Writes on the time axis, each with a faint line up through the value written.
    const QRectF area = chart()->plotArea();
    QColor faint = WrittenColour;
    faint.setAlpha(110);
    painter->setPen(QPen(faint, 1, Qt::DashLine));
    for (const QPointF &point : std::as_const(writtenPoints)) {
        const qreal x = chart()->mapToPosition(point, line).x();
        painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        // Stands with its base on the time axis instead of at the value, so writes line up in a
        // row.
        painter->drawImage(
            QPointF(x - writtenMark.width() / 2.0, area.bottom() - writtenMark.height()),
            writtenMark);
    }
    // Later marks cover earlier ones, so a star lies over a square where one point has both, and
    // the ring of the chosen point comes last.
    draw(outsidePoints, outsideMark);
    draw(notedPoints, noteMark);
    draw(nowPoints, nowMark);
    // The chosen row can be older than the points now in the line, so it is checked against their
    // count before use.
    if (chosenRow >= 0 && chosenRow < line->count())
        draw({line->at(chosenRow)}, chosenMark);
    painter->restore();
}

void TimelinePlot::mousePressEvent(QMouseEvent *event)
{
    // Presses on the title, labels or margins choose nothing.
    if (event->button() == Qt::LeftButton && chart()->plotArea().contains(event->position())) {
        const int row = rowNear(chart()->mapToValue(event->position(), line));
        // Only reports the row, which is -1 when there are no points; the mark follows when
        // markChosen() is called.
        if (row >= 0)
            emit pointClicked(row);
    }
    QChartView::mousePressEvent(event);
}

// Rebuilds the line, the mark lists, both axes and the description from the model. The span comes
// from outside, so that plots given the same one line up in time.
void TimelinePlot::refresh(const QDateTime &from, const QDateTime &to)
{
    const Parameter &parameter = parameterTable()[position];
    QList<QPointF> all;
    writtenPoints.clear();
    outsidePoints.clear();
    notedPoints.clear();
    nowPoints.clear();
    all.reserve(model.rowCount());
    // Started the wrong way round so that the values narrow the range: in a box of 0 to 100,
    // values of 20 and 30 give 20 to 30. If all lie beyond the box the nearer limit stays in view:
    // a lone 120 gives 100 to 120.
    double lowest = parameter.boxMaximum, highest = parameter.boxMinimum;
    for (int row = 0; row < model.rowCount(); ++row) {
        const HistoryEntry &point = model.pointAt(row);
        const qint32 wire = point.values[position];
        // A date axis counts in milliseconds since the epoch.
        const QPointF at(double(point.time.toMSecsSinceEpoch()), boxValue(parameter, wire));
        // One point for each row and in the same order, so an index into the line is a model row.
        // rowNear() and the chosen mark depend on this.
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
    // With no points the swapped start values would still stand, so the box's own range is shown.
    if (all.isEmpty())
        lowest = parameter.boxMinimum, highest = parameter.boxMaximum;
    // Room above and below the values, and a span at all when they are all the same.
    const double pad = std::max((highest - lowest) * 0.1, parameter.boxStep() * 2);
    valueAxis->setRange(lowest - pad, highest + pad);
    valueAxis->setTickCount(3);
    valueAxis->setLabelFormat(parameter.isDecimal() ? QStringLiteral("%.2f")
                                                    : QStringLiteral("%.0f"));
    // Swaps all the points at once, where adding them singly would have the chart update for each.
    line->replace(all);
    writes = int(writtenPoints.size());
    outsides = int(outsidePoints.size());
    viewport()->update();
    fitTimeAxis(from, to);
    // A chosen row survives the refresh if the model still has it; otherwise the mark is dropped.
    markChosen(chosenRow < model.rowCount() ? chosenRow : -1);
    // Runs last because its text uses the counts and the line set above.
    describe();
}

void TimelinePlot::fitTimeAxis(const QDateTime &from, const QDateTime &to)
{
    // A span of one moment would draw nothing; a little on either side.
    const qint64 span = from.msecsTo(to);
    // A twentieth of the span, but at least a minute: 10 hours get 30 minutes on each side, a span
    // of zero gets 1 minute.
    const qint64 pad = std::max<qint64>(span / 20, 60 * 1000);
    timeAxis->setRange(from.addMSecs(-pad).toLocalTime(), to.addMSecs(pad).toLocalTime());
    timeAxis->setTickCount(3);
    const QLocale locale;
    // Within a day the labels would repeat the same date, so they show times; from 24 hours on
    // they show dates.
    if (span < 24LL * 60 * 60 * 1000)
        timeAxis->setFormat(locale.timeFormat(QLocale::ShortFormat));
    else
        timeAxis->setFormat(locale.dateFormat(QLocale::ShortFormat));
}

void TimelinePlot::markChosen(int row)
{
    chosenRow = row;
    viewport()->update();
}

int TimelinePlot::rowNear(const QPointF &value) const
{
    // The nearest point in time.
    int nearest = -1;
    double distance = 0;
    // Only the time is compared, so a click anywhere above or below a point finds it. With points
    // at 10:00 and 10:10, a click at 10:04 gives the first.
    for (int row = 0; row < line->count(); ++row) {
        const double apart = std::abs(line->at(row).x() - value.x());
        // The first row is taken whatever its distance. A tie keeps the earlier row, and an empty
        // line leaves -1.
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
    // There are more rows than entries just when the board's present values are shown: 5 entries
    // then make 6 points.
    QString text = model.rowCount() > entries
                       ? tr("%n points: %1 history entries and the value the board holds now",
                            nullptr, pointCount())
                             .arg(entries)
                       : tr("%n points, each a history entry", nullptr, pointCount());
    text += u' ' + tr("%n written to flash.", nullptr, writes);
    // Mentioned only when there are some, while the number of writes is given even at zero.
    if (outsides > 0)
        text += u' ' + tr("%n outside the box's range.", nullptr, outsides);
    // The marks are only painted and a screen reader can't find them, so their counts are put in
    // words.
    setAccessibleDescription(text);
    setToolTip(chart()->title() + u'\n' + text);
}
