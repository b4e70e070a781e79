// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelineplot.h"

#include "timelinemodel.h"
#include "timelinetimescale.h"
#include "valuetext.h"

#include <QChart>
#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Protocol;

namespace {

// The colour the points table writes such values in.
const QColor OutsideColour(0xd0, 0x30, 0x30);
const QColor WrittenColour(0x2a, 0x9d, 0x4a);
const QColor NoteColour(0xe0, 0x9a, 0x10);

// The plot's description names no more notes or far values than this.
constexpr int NotesTold = 5;

// A wire value of 150 at a scale of 100 gives 1.5; the cast comes before the division so the
// fraction is kept.
double boxValue(const Parameter &parameter, qint32 wire)
{
    // At its true value, whatever the box could show.
    return double(wire) / parameter.scale;
}

// Each state has a shape of its own, so marks can be told apart without their colours: square
// outside the box's range, star for a note, ring for the value now, diamond for the chosen point,
// arrow for a value beyond the plot's edge.
enum class MarkShape
{
    Square,
    Star,
    Ring,
    Diamond,
    Arrow
};

// The marks are drawn over the chart, not as Qt Charts' scatter series: those make an item of
// each point, far too slow for hundreds of marks in each of fifteen plots.
QImage markerImage(MarkShape shape, qreal size, qreal pixelRatio, const QColor &fill,
                   const QColor &edge)
{
    // At least 4, so that the inset below still leaves a box to draw in.
    const int side = std::max(4, int(std::ceil(size)));
    // The image has the screen's real pixels but is painted in logical ones. A side of 9 at a
    // ratio of 2 makes an 18-pixel image, and the painter still works from 0 to 9 once the ratio
    // is set, which must therefore come before the painter.
    QImage image(QSize(side, side) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    // Inset by one so the outline is not cut off at the image's border.
    const QRectF box = QRectF(0, 0, side, side).adjusted(1, 1, -1, -1);
    switch (shape) {
    case MarkShape::Square:
        painter.drawRect(box);
        break;
    case MarkShape::Star: {
        QPolygonF star;
        // Ten corners, a tenth of a turn apart, outer and inner by turns; starting at minus a
        // quarter turn puts the first spike at the top.
        for (int spike = 0; spike < 10; ++spike) {
            const double angle = M_PI / 5 * spike - M_PI / 2;
            const double radius = (spike % 2 ? 0.4 : 1.0) * box.width() / 2;
            star << box.center() + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        }
        painter.drawPolygon(star);
        break;
    }
    case MarkShape::Ring:
        painter.setPen(QPen(edge, std::max(1.5, size / 8)));
        painter.drawEllipse(box);
        break;
    case MarkShape::Diamond:
        painter.drawPolygon(QPolygonF{
            QPointF(box.center().x(), box.top()), QPointF(box.right(), box.center().y()),
            QPointF(box.center().x(), box.bottom()), QPointF(box.left(), box.center().y())});
        break;
    case MarkShape::Arrow:
        // Pointing up; drawn turned for a value below the range.
        painter.drawPolygon(
            QPolygonF{QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft()});
        break;
    }
    return image;
}

// width() and height() count real pixels, so they are divided by the ratio first: an 18-pixel
// image at a ratio of 2 is 9 wide, and its corner goes 4.5 left of and above the point.
QPointF centred(const QPointF &at, const QImage &image)
{
    return at - QPointF(image.width(), image.height()) / image.devicePixelRatio() / 2;
}

// Text on a plate of the plot's own background, readable over lines and marks.
void drawPlate(QPainter *painter, const QRectF &box, const QString &text, const QPalette &colours)
{
    QColor plate = colours.color(QPalette::Base);
    plate.setAlpha(210);
    painter->fillRect(box, plate);
    painter->setPen(colours.color(QPalette::Text));
    painter->drawText(box, Qt::AlignCenter, text);
}

} // namespace

// The plot keeps references to the model and the scale, so both must outlive it. refresh() copies
// the model's points into xs and ys, one item per row; fitValues() then chooses the value range,
// and fillLine() turns the steps in sight into the series. Marks, notes, Writes and the time axis
// are painted over the chart in drawForeground(). The plot does not change its own span: it emits
// spanWanted() and waits for showSpan(), which is what lets several plots move together.
TimelinePlot::TimelinePlot(const TimelineModel &model, const TimelineTimeScale &scale, int position,
                           QWidget *parent)
    // The chart given here, never set later: a chart view's own first chart stays behind when
    // another is set (Qt Charts only lets it go), and it would outlive the view.
    : QChartView(new QChart, parent)
    , model(model)
    , scale(scale)
    , position(position)
    , name(ValueText::name(parameterTable()[position]))
{
    QChart *plot = chart();
    plot->legend()->hide();
    plot->setBackgroundRoundness(0);
    // Every point drawn as it moves is too slow for a thousand of them.
    plot->setAnimationOptions(QChart::NoAnimation);
    line = new QLineSeries(plot);
    plot->addSeries(line);
    timeAxis = new QValueAxis(plot);
    valueAxis = new QValueAxis(plot);
    plot->addAxis(timeAxis, Qt::AlignBottom);
    plot->addAxis(valueAxis, Qt::AlignLeft);
    // An axis can be attached only once the series and the axis both belong to the chart, so this
    // follows the calls that add them.
    line->attachAxis(timeAxis);
    line->attachAxis(valueAxis);
    // The time axis' ticks and labels are drawn here, on the timeline's scale.
    timeAxis->setVisible(false);
    // Ticks fall on multiples of the interval counted from 0, not on even divisions of the range;
    // fitValues() sets that interval.
    valueAxis->setTickType(QValueAxis::TicksDynamic);
    valueAxis->setTickAnchor(0);
    setRenderHint(QPainter::Antialiasing);
    setAccessibleName(name);
    setFocusPolicy(Qt::StrongFocus);
    // Moves arrive with no button held too, which mouseMoveEvent() needs to tell the point under
    // the pointer.
    setMouseTracking(true);
    setDragMode(QGraphicsView::NoDrag);
    // Note… and the pictures, as the timeline gives them.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Last, because it styles the line and the value axis made above, and goes on to fit the plot
    // area and the values.
    fitLook();
}

// In digits, as the axes' labels are: a font whose average character is a wide Chinese one
// makes no wider plots.
QSize TimelinePlot::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(u'0') * 34, metrics.height() * 12};
}

QSize TimelinePlot::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(u'0') * 44, metrics.height() * 15};
}

// The mark images, the margins and the smallest size are all worked out from the palette and the
// font, so a change of either makes them anew.
void TimelinePlot::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        fitLook();
    QChartView::changeEvent(event);
}

// The base class resizes the chart first; the fixed plot area is then laid out in the new size.
void TimelinePlot::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    fitPlotArea();
}

void TimelinePlot::fitPlotArea()
{
    // The same plot area in every plot of a size, whatever its labels: their times line up.
    const QFontMetricsF metrics(font());
    const qreal margin = metrics.height() / 4;
    const qreal left = metrics.horizontalAdvance(QStringLiteral("-8888.88")) + margin * 3;
    // The title, then a line for the notes' text.
    const qreal top = metrics.height() * 2.4;
    // Under the plot, the Writes' lane, then the times and dates.
    const qreal bottom = writeLane() + metrics.height() * 2.3;
    // Never less than 10 either way, however small the widget: the pixel conversions divide by the
    // plot area's width, and a height of zero would leave no room for values.
    const QRectF area(left, top, std::max(10.0, width() - left - margin * 2),
                      std::max(10.0, height() - top - bottom));
    chart()->setPlotArea(area);
    fitValues();
}

// Runs after any change to the points, the font or the plot area's height, as the range and its
// ticks depend on all three. It ends in fillLine(), since the line's values are clamped to the
// range just chosen.
void TimelinePlot::fitValues()
{
    const Parameter &parameter = parameterTable()[position];
    // One tick for each 1.6 text heights, so labels do not touch: a plot 160 high with text 20
    // high has room for 160 / 32 = 5.
    const int ticks = int(chart()->plotArea().height() / (QFontMetricsF(font()).height() * 1.6));
    values.fit(ys, parameter.boxStep(), parameter.boxMaximum - parameter.boxMinimum, ticks);
    // A hair wider, so the ticks at either end are not lost to rounding.
    const double hair = values.tickStep() * 1e-6;
    valueAxis->setRange(values.low() - hair, values.high() + hair);
    valueAxis->setTickInterval(values.tickStep());
    // A tick step of 0.5 gives the format "%.2f", a step of 5 gives "%.0f".
    const int decimals = values.tickStep() < 1 ? 2 : 0;
    valueAxis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
    fillLine();
}

void TimelinePlot::fitLook()
{
    // The desktop's light or dark look, and its font at any size.
    const QPalette colours = palette();
    const bool dark = colours.color(QPalette::Window).lightness() < 128;
    QChart *plot = chart();
    // Setting a theme overwrites the colours, pens and fonts of the chart, its axes and its
    // series, so it must come before all the styling below.
    plot->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    plot->setBackgroundBrush(colours.base());
    setMinimumSize(minimumSizeHint());
    valueAxis->setLabelsFont(font());
    valueAxis->setLabelsBrush(colours.text());
    valueAxis->setLinePenColor(colours.color(QPalette::Mid));
    valueAxis->setGridLineColor(colours.color(dark ? QPalette::Mid : QPalette::Midlight));
    QPen linePen(colours.color(QPalette::Highlight));
    linePen.setWidthF(std::max(1.5, font().pointSizeF() / 6));
    line->setPen(linePen);
    // As large as the text beside them, at any font size and scale.
    const qreal marker = QFontMetricsF(font()).height() * 0.6;
    // The marks are drawn at the screen's own pixel ratio, so that they are sharp on a dense
    // screen.
    const qreal ratio = devicePixelRatioF();
    outsideMark =
        markerImage(MarkShape::Square, marker, ratio, OutsideColour, OutsideColour.darker());
    noteMark = markerImage(MarkShape::Star, marker * 1.2, ratio, NoteColour, NoteColour.darker());
    nowMark = markerImage(MarkShape::Ring, marker * 1.3, ratio, Qt::transparent,
                          colours.color(QPalette::Text));
    // Filled and square-cornered, unlike the ring of the value now.
    chosenMark = markerImage(MarkShape::Diamond, marker * 1.5, ratio,
                             colours.color(QPalette::Highlight), colours.color(QPalette::Text));
    clippedMark = markerImage(MarkShape::Arrow, marker, ratio, colours.color(QPalette::Text),
                              colours.color(QPalette::Text));
    // The margins and the lane under the plot are measured in the new font, so the plot area is
    // laid out again, and the values and the line with it.
    fitPlotArea();
}

// To be called whenever the model's points or the scale have changed. Painting and hit testing
// walk xs and ys but ask the model for the same rows, so the two must agree. The binary searches
// also need xs in ascending order, which holds when the model's points are oldest first and the
// scale keeps their order.
void TimelinePlot::refresh()
{
    const Parameter &parameter = parameterTable()[position];
    xs.clear();
    ys.clear();
    writes = outsides = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const HistoryEntry &point = model.pointAt(row);
        const qint32 wire = point.values[position];
        xs.append(scale.xOf(point.time));
        ys.append(boxValue(parameter, wire));
        if (!ValueText::inBoxRange(parameter, wire))
            ++outsides;
        if (model.isWritten(row))
            ++writes;
    }
    // A row kept from a longer list would point past the end; the chosen and the focused point are
    // forgotten rather than moved to another.
    if (chosenRow >= int(xs.size()))
        chosenRow = -1;
    if (focusedRow >= int(xs.size()))
        focusedRow = -1;
    fitValues();
    describe();
}

// The one place where the span is set, whether the wish for it came from this plot or from
// elsewhere.
void TimelinePlot::showSpan(double spanFrom, double spanTo)
{
    from = spanFrom;
    // An empty or reversed span is widened to a thousandth: the pixel conversions and fillLine()
    // divide by to - from.
    to = std::max(spanTo, spanFrom + 1e-3);
    timeAxis->setRange(from, to);
    fillLine();
    describe();
}

void TimelinePlot::fillLine()
{
    // Only the steps in sight, and one either side; each step holds its value until the next
    // point. Points that share a column of pixels are one vertical stroke over their lowest and
    // highest value, so thousands of points draw as a few hundred strokes.
    QList<QPointF> steps;
    const auto first = std::lower_bound(xs.cbegin(), xs.cend(), from);
    const auto last = std::upper_bound(xs.cbegin(), xs.cend(), to);
    // One point before the span gives the value held as it begins, and one after it carries the
    // line to the right edge. With points at 0, 10, 20, 30 and 40 and a span from 12 to 28, the
    // points at 10, 20 and 30 are taken.
    const qsizetype begin = std::max<qsizetype>(0, first - xs.cbegin() - 1);
    const qsizetype end = std::min<qsizetype>(xs.size(), last - xs.cbegin() + 1);
    const double pixels = std::max(1.0, chart()->plotArea().width());
    const double perPixel = (to - from) / pixels;
    // An upper guess, by points or by pixels, whichever is smaller: zoomed out over thousands of
    // points, the pixels are the limit.
    steps.reserve(std::min<qsizetype>((end - begin) * 2, qsizetype(pixels) * 4 + 8));
    qsizetype at = begin;
    while (at < end) {
        // The pixel column counted from the left edge; the point just before the span has a
        // negative one.
        const double column = std::floor((xs.at(at) - from) / perPixel);
        const double x = xs.at(at);
        double y = values.clamped(ys.at(at));
        double lowest = y, highest = y;
        qsizetype next = at + 1;
        // Gathers the points of the same column. y ends as the newest of them, which is the value
        // held from here on, while lowest and highest give the stroke its length.
        for (; next < end && std::floor((xs.at(next) - from) / perPixel) == column; ++next) {
            y = values.clamped(ys.at(next));
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
        // The flat part of the step: the value before is held as far as this x, and the jump to
        // the new one is then straight up or down.
        if (!steps.isEmpty())
            steps.append({x, steps.last().y()});
        // For a column with the values 5, 9 and 2 the line comes in at the old value, runs from 2
        // to 9, and leaves at 2, all at the first point's x.
        if (next - at > 1)
            steps << QPointF(x, lowest) << QPointF(x, highest);
        steps.append({x, y});
        at = next;
    }
    // Replaces all points in one call, so the chart is told once and not for each point.
    line->replace(steps);
    viewport()->update();
}

// With the plot area 200 wide from pixel 50 and a span from 0 to 10, an x of 5 is at pixel 150. An
// x outside the span gives a pixel outside the area, so callers that paint check for that.
double TimelinePlot::pixelOf(double x) const
{
    const QRectF area = chart()->plotArea();
    return area.left() + (x - from) / (to - from) * area.width();
}

// The inverse of pixelOf(), and not clamped either: a drag that ends beyond the plot asks for a
// span reaching beyond the one shown.
double TimelinePlot::xAtPixel(double pixel) const
{
    const QRectF area = chart()->plotArea();
    return from + (pixel - area.left()) / area.width() * (to - from);
}

// Clamped, so a value beyond the range is placed on the edge, where drawMarks() puts its arrow.
// Pixels count downwards, hence the subtraction from the bottom.
double TimelinePlot::pixelOfValue(double value) const
{
    const QRectF area = chart()->plotArea();
    return area.bottom() -
           (values.clamped(value) - values.low()) / (values.high() - values.low()) * area.height();
}

// The row whose point is nearest, or -1 when none is within the given number of pixels. A caller
// that wants the nearest however far, as a click does, passes the widget's width.
int TimelinePlot::rowAtPixel(double pixel, double within) const
{
    if (xs.isEmpty())
        return -1;
    // The nearest point in time; of several at one place, the newest.
    const double x = xAtPixel(pixel);
    // As xs ascends, only the neighbours on either side of this place need to be measured; either
    // may be missing at the ends of the list.
    const qsizetype after = std::lower_bound(xs.cbegin(), xs.cend(), x) - xs.cbegin();
    int nearest = -1;
    double distance = within;
    for (qsizetype at : {after - 1, after}) {
        if (at < 0 || at >= xs.size())
            continue;
        const double apart = std::abs(pixelOf(xs.at(at)) - pixel);
        if (apart <= distance) {
            nearest = int(at);
            distance = apart;
        }
    }
    return nearest;
}

// Gives -1 before the first point. With points at 10, 20 and 20, an x of 20 gives row 2: the last
// of those at one place is the one whose value is held afterwards.
int TimelinePlot::rowAtOrBefore(double x) const
{
    return int(std::upper_bound(xs.cbegin(), xs.cend(), x) - xs.cbegin()) - 1;
}

// The same words serve the tooltip, the pointer and the keyboard focus. An unknown row gives an
// empty text rather than reaching into the model.
QString TimelinePlot::pointText(int row) const
{
    if (row < 0 || row >= xs.size())
        return {};
    const HistoryEntry &point = model.pointAt(row);
    const Parameter &parameter = parameterTable()[position];
    const QString how =
        model.isNow(row) ? tr("on the board now") : HistoryEntry::originText(point.origin);
    QString text = tr("%1 %2 at %3, %4")
                       .arg(name, ValueText::boxText(parameter, point.values[position]),
                            TimelineTimeScale::timeText(point.time), how);
    if (!point.note.isEmpty())
        text = tr("%1; note: %2").arg(text, point.note);
    return text;
}

// For a place between two points: the value of the point before, with the times between which it
// was held. Before the first point there is nothing to tell, and after the last there is no end to
// name.
QString TimelinePlot::heldText(double x) const
{
    const int row = rowAtOrBefore(x);
    if (row < 0)
        return {};
    const Parameter &parameter = parameterTable()[position];
    const QString value = ValueText::boxText(parameter, model.pointAt(row).values[position]);
    const QString since = TimelineTimeScale::timeText(model.pointAt(row).time);
    if (row + 1 >= xs.size())
        return tr("%1 %2 since %3").arg(name, value, since);
    return tr("%1 %2 from %3 until %4")
        .arg(name, value, since, TimelineTimeScale::timeText(model.pointAt(row + 1).time));
}

bool TimelinePlot::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QPointF at = help->pos();
        // Within one star's width of a point the tooltip tells that point; elsewhere in the plot
        // it tells the value held there, and outside the plot the plot's whole description. The
        // image's width is divided by its ratio because the pointer is in logical pixels.
        const int row = rowAtPixel(at.x(), noteMark.width() / noteMark.devicePixelRatio());
        QString text;
        if (row >= 0)
            text = pointText(row);
        else if (chart()->plotArea().contains(at))
            text = heldText(xAtPixel(at.x()));
        else
            text = name + u'\n' + accessibleDescription();
        QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QChartView::event(event);
}

void TimelinePlot::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // The area is stretched down by its own height, so a press on the Writes' lane or the time
    // labels counts as one on the plot. An area from 40 to 140 takes presses down to 240; the
    // title and the value labels stay outside.
    if (!chart()->plotArea().adjusted(0, 0, 0, chart()->plotArea().height()).contains(at)) {
        QChartView::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // A dragFrom of zero or more means that the left button went down in the plot; -1 means no
        // drag.
        dragFrom = dragTo = at.x();
    } else if (event->button() == Qt::RightButton) {
        // The point the menu's Note… is for.
        const int row = rowAtPixel(at.x(), width());
        if (row >= 0)
            emit pointClicked(row);
    }
    event->accept();
}

void TimelinePlot::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // The drag goes on outside the plot area too; only the text told below is limited to it.
    if (dragFrom >= 0) {
        dragTo = at.x();
        viewport()->update();
    }
    if (chart()->plotArea().contains(at)) {
        const int row = rowAtPixel(at.x(), noteMark.width() / noteMark.devicePixelRatio());
        emit pointed(row >= 0 ? pointText(row) : heldText(xAtPixel(at.x())));
    }
    event->accept();
}

void TimelinePlot::mouseReleaseEvent(QMouseEvent *event)
{
    // A release whose press did not begin a drag here, such as one over the title, is left to the
    // base class.
    if (event->button() != Qt::LeftButton || dragFrom < 0) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    const double start = std::min(dragFrom, dragTo), end = std::max(dragFrom, dragTo);
    // Ended before any signal goes out, so whatever answers it finds no drag under way and paints
    // no band.
    dragFrom = dragTo = -1;
    viewport()->update();
    // A drag zooms to where it went; a click chooses the point nearest.
    if (end - start >= QFontMetricsF(font()).averageCharWidth()) {
        emit spanWanted(xAtPixel(start), xAtPixel(end));
    } else {
        const int row = rowAtPixel(start, width());
        if (row >= 0) {
            // The arrow keys go on from the point clicked.
            focusedRow = row;
            emit pointClicked(row);
        }
    }
    event->accept();
}

void TimelinePlot::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row =
        event->button() == Qt::LeftButton
            ? rowAtPixel(event->position().x(), noteMark.width() / noteMark.devicePixelRatio())
            : -1;
    // Only a double click close to a point asks for its note; a plain click takes the nearest at
    // any distance.
    if (row < 0) {
        QChartView::mouseDoubleClickEvent(event);
        return;
    }
    // A double click is followed by one more release, which must not be taken for the end of a
    // drag or another click.
    dragFrom = dragTo = -1;
    emit pointClicked(row);
    emit noteWanted(row);
    event->accept();
}

void TimelinePlot::wheelEvent(QWheelEvent *event)
{
    const QPoint turn = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier && turn.y() != 0) {
        // One notch, 120, turned up keeps 0.8 of the span, and one turned down makes it 1.25 times
        // as wide. Finer turns zoom by a matching part, and the time under the pointer stays where
        // it is.
        zoomAround(xAtPixel(event->position().x()), std::pow(0.8, turn.y() / 120.0));
        event->accept();
    } else if (event->modifiers() & Qt::ShiftModifier || turn.x() != 0) {
        const int steps = turn.x() != 0 ? turn.x() : turn.y();
        // An eighth of the span for each notch, earlier when turned up: a span from 0 to 80
        // becomes one from -10 to 70.
        const double shift = -(to - from) * steps / 120.0 / 8;
        emit spanWanted(from + shift, to + shift);
        event->accept();
    } else {
        // The plain wheel scrolls through the plots.
        event->ignore();
    }
}

// Keeps x at the same share of the width. From 0 to 100 around 25 with a factor of 0.8 gives 5 to
// 85, where 25 is still a quarter of the way along. A factor below 1 zooms in.
void TimelinePlot::zoomAround(double x, double factor)
{
    emit spanWanted(x - (x - from) * factor, x + (to - x) * factor);
}

void TimelinePlot::focusInEvent(QFocusEvent *event)
{
    QChartView::focusInEvent(event);
    // With no point focused yet, the keyboard begins at the chosen one and its text is told at
    // once.
    if (focusedRow < 0)
        focusedRow = chosenRow;
    if (focusedRow >= 0)
        emit pointed(pointText(focusedRow));
    viewport()->update();
}

void TimelinePlot::keyPressEvent(QKeyEvent *event)
{
    if (xs.isEmpty()) {
        QChartView::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int last = int(xs.size()) - 1;
    // The keys act on the focused point, or else the chosen one, or else the first. The list is
    // not empty here, so this row exists.
    const int at = focusedRow >= 0 ? focusedRow : std::max(chosenRow, 0);
    const QList<double> starts = scale.sessionStarts();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int sign = event->key() == Qt::Key_Left ? -1 : 1;
        // With Shift the arrows move the span by a quarter of its width and leave the focused
        // point alone.
        if (shift)
            emit spanWanted(from + sign * (to - from) / 4, to + sign * (to - from) / 4);
        else
            focusPoint(std::clamp(at + sign, 0, last));
        break;
    }
    case Qt::Key_Home:
        focusPoint(0);
        break;
    case Qt::Key_End:
        focusPoint(last);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // The first point of the session before or after.
        const int session = scale.sessionOf(xs.at(at));
        const int wanted = std::clamp(session + (event->key() == Qt::Key_PageUp ? -1 : 1), 0,
                                      int(starts.size()) - 1);
        if (!starts.isEmpty()) {
            // A session's start is a place on the scale, so the first point at or after it is
            // looked up; the last point stands in if there is none.
            const auto found = std::lower_bound(xs.cbegin(), xs.cend(), starts.at(wanted));
            focusPoint(int(std::min<qsizetype>(found - xs.cbegin(), last)));
        }
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (at >= 0 && at <= last)
            emit pointClicked(at);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus: {
        // Zooms around the focused point while it is in sight, else around the middle, so zooming
        // never jumps to a point elsewhere.
        const double middle = at >= 0 && at <= last && xs.at(at) >= from && xs.at(at) <= to
                                  ? xs.at(at)
                                  : (from + to) / 2;
        // The two factors undo each other: plus and then minus around the same point gives the
        // same span again.
        zoomAround(middle, event->key() == Qt::Key_Minus ? 1.5 : 1 / 1.5);
        break;
    }
    default:
        // Other keys are left to the base class and are not accepted here.
        QChartView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TimelinePlot::focusPoint(int row)
{
    if (row < 0 || row >= xs.size())
        return;
    focusedRow = row;
    const double x = xs.at(row);
    // Kept in sight: the span moves with the point.
    if (x < from || x > to) {
        // The span keeps its width and is centred on the point; it changes only when showSpan() is
        // called in answer.
        const double half = (to - from) / 2;
        emit spanWanted(x - half, x + half);
    }
    emit pointed(pointText(row));
    viewport()->update();
}

// Sets the chosen row, with -1 for none. A plot with the focus keeps its own focused point, so a
// choice made elsewhere does not move the keyboard's place; the others follow the choice.
void TimelinePlot::markChosen(int row)
{
    chosenRow = row;
    if (row >= 0 && !hasFocus())
        focusedRow = row;
    viewport()->update();
}

// Paints over the finished chart, so what is drawn later here covers what came before: the marks
// lie over the Writes, the notes over the marks, and the band of a drag over everything.
void TimelinePlot::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    painter->save();
    painter->setFont(font());
    drawTitle(painter);
    drawTimeAxis(painter);
    const QRectF area = chart()->plotArea();
    // Set after the title and the time labels, which lie partly outside it. It reaches up to the
    // top for the upper line of notes, down over the Writes' lane, and to each side by a star's
    // width for marks at the edges.
    painter->setClipRect(
        area.adjusted(-noteMark.width(), -area.top(), noteMark.width(), writeLane()));
    drawWrites(painter);
    drawMarks(painter);
    drawNotes(painter);
    if (dragFrom >= 0 && std::abs(dragTo - dragFrom) > 1) {
        QColor band = palette().color(QPalette::Highlight);
        band.setAlpha(60);
        painter->fillRect(QRectF(QPointF(std::min(dragFrom, dragTo), area.top()),
                                 QPointF(std::max(dragFrom, dragTo), area.bottom())),
                          band);
    }
    // Takes the clip away, which would cut the focus frame around the whole plot.
    painter->restore();
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(1, 1, -2, -2));
    }
}

void TimelinePlot::drawTitle(QPainter *painter) const
{
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(palette().color(QPalette::Text));
    const QFontMetricsF metrics(bold);
    // Text drawn at a point stands on its baseline there, so the ascent is added to the small gap
    // at the top.
    painter->drawText(QPointF(metrics.height() / 4, metrics.height() / 8 + metrics.ascent()), name);
    painter->setFont(font());
}

void TimelinePlot::drawTimeAxis(QPainter *painter) const
{
    const QRectF area = chart()->plotArea();
    const QPalette colours = palette();
    const QFontMetricsF metrics(font());
    QColor grid = colours.color(QPalette::Text);
    grid.setAlpha(40);
    for (const TimelineTimeScale::Tick &tick : scale.ticks(from, to, area.width(), metrics)) {
        const double pixel = pixelOf(tick.x);
        // Half a pixel of tolerance keeps a tick that rounding put just past the edge.
        if (pixel < area.left() - 0.5 || pixel > area.right() + 0.5)
            continue;
        painter->setPen(QPen(grid, 1));
        painter->drawLine(QPointF(pixel, area.top()), QPointF(pixel, area.bottom()));
        painter->setPen(colours.color(QPalette::Text));
        const double width = metrics.horizontalAdvance(tick.time) + 2;
        // The label is centred on its tick but may stick out of the plot by one character at most.
        // With the plot starting at 50, characters 8 wide and a label of 40, a tick at 50 has its
        // label at 42 rather than 30.
        const double left = std::clamp(pixel - width / 2, area.left() - metrics.averageCharWidth(),
                                       area.right() + metrics.averageCharWidth() - width);
        // The labels begin below the Writes' lane, in the room fitPlotArea() leaves under it.
        const double labels = area.bottom() + writeLane();
        painter->drawText(QPointF(left, labels + metrics.ascent() + 2), tick.time);
        if (!tick.date.isEmpty())
            painter->drawText(QPointF(std::max(left, area.left() - metrics.averageCharWidth()),
                                      labels + metrics.height() + metrics.ascent() + 2),
                              tick.date);
    }
    // A break between sessions: a zigzag across the axis and a faint band over the plot.
    QColor band = colours.color(QPalette::Mid);
    band.setAlpha(50);
    const double half = metrics.averageCharWidth() / 2;
    // The band is one average character wide at any zoom, as it marks a cut in the scale and not a
    // length of time.
    for (double x : scale.breaks()) {
        const double pixel = pixelOf(x);
        if (pixel < area.left() || pixel > area.right())
            continue;
        painter->fillRect(QRectF(pixel - half, area.top(), half * 2, area.height()), band);
        painter->setPen(QPen(colours.color(QPalette::Text), 1));
        const double y = area.bottom();
        painter->drawPolyline(
            QPolygonF{QPointF(pixel - half * 1.5, y + half), QPointF(pixel - half / 2, y - half),
                      QPointF(pixel + half / 2, y + half), QPointF(pixel + half * 1.5, y - half)});
    }
}

QFont TimelinePlot::writeFont() const
{
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    return small;
}

// The layout, the time labels, the clip and the Writes themselves all take the lane's height from
// here, so they agree on where it ends.
qreal TimelinePlot::writeLane() const
{
    return QFontMetricsF(writeFont()).height() + 2;
}

void TimelinePlot::drawWrites(QPainter *painter) const
{
    // Thin ticks in a lane of their own under the time axis, so they never cover the line;
    // those closer than their count's width are one bracket over them with the count.
    const QRectF area = chart()->plotArea();
    const QFont small = writeFont();
    const QFontMetricsF metrics(small);
    painter->setFont(small);
    // Room for a count of three digits and a small gap.
    const double crowd = metrics.horizontalAdvance(QStringLiteral("888")) + 2;
    const QRectF lane(area.left(), area.bottom() + 1, area.width(), writeLane() - 1);
    struct Group
    {
        double left, right;
        int count;
    };
    QList<Group> groups;
    for (int row = 0; row < xs.size(); ++row) {
        if (!model.isWritten(row))
            continue;
        const double pixel = pixelOf(xs.at(row));
        // Writes out of sight are left out, so a bracket counts only those in the span shown.
        if (pixel < area.left() - 1 || pixel > area.right() + 1)
            continue;
        // Measured from the group's first tick and not its latest, so a long dense run becomes
        // several brackets and not one. With 26 for the crowd, ticks at 100 and 115 are one group
        // and one at 130 begins the next.
        if (!groups.isEmpty() && pixel - groups.last().left < crowd) {
            groups.last().right = pixel;
            ++groups.last().count;
        } else {
            groups.append({pixel, pixel, 1});
        }
    }
    const bool dark = palette().color(QPalette::Base).lightness() < 128;
    // The count is lighter than the ticks on a dark background and darker on a light one, to stay
    // readable as small text.
    const QColor text = dark ? WrittenColour.lighter(140) : WrittenColour.darker(130);
    for (const Group &group : std::as_const(groups)) {
        if (group.count == 1) {
            painter->fillRect(QRectF(group.left - 0.75, lane.top(), 1.5, lane.height()),
                              WrittenColour);
            continue;
        }
        const QString count = QLocale().toString(group.count);
        // A bracket can be narrower than its count; the text box is then widened evenly about the
        // bracket's middle.
        const double width = std::max(group.right - group.left, metrics.horizontalAdvance(count));
        const QRectF box((group.left + group.right - width) / 2, lane.top(), width, lane.height());
        painter->fillRect(QRectF(group.left - 0.75, lane.top(), group.right - group.left + 1.5, 2),
                          WrittenColour);
        painter->setPen(text);
        painter->drawText(box.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, count);
    }
    painter->setFont(font());
}

// Goes from the common to the special: range and edge marks for the points in sight, then the
// focused and the chosen point, and the value now on top. The positions come from ys, the texts
// from the model's wire values.
void TimelinePlot::drawMarks(QPainter *painter) const
{
    const Parameter &parameter = parameterTable()[position];
    const QRectF area = chart()->plotArea();
    const QFontMetricsF metrics(font());
    for (int row = 0; row < xs.size(); ++row) {
        const double pixel = pixelOf(xs.at(row));
        if (pixel < area.left() - 1 || pixel > area.right() + 1)
            continue;
        const double value = ys.at(row);
        const QPointF at(pixel, pixelOfValue(value));
        if (!ValueText::inBoxRange(parameter, model.pointAt(row).values[position]))
            painter->drawImage(centred(at, outsideMark), outsideMark);
        // Apart from the box's range above: a value may be allowed by its box and still lie too
        // far from the others for the plot's range, or the other way round.
        if (values.isAbove(value) || values.isBelow(value)) {
            // At the edge, pointing the way it lies, with its true value.
            const bool above = values.isAbove(value);
            painter->save();
            // Moved to the point before turning, so the arrow turns about it and the same upward
            // offset becomes a downward one for a value below.
            painter->translate(at);
            if (!above)
                painter->rotate(180);
            painter->drawImage(centred(QPointF(0, -clippedMark.height() / 2.0), clippedMark),
                               clippedMark);
            painter->restore();
            const QString text = ValueText::boxText(parameter, model.pointAt(row).values[position]);
            const double width = metrics.horizontalAdvance(text) + 4;
            // Under the line of notes along the top.
            const double y =
                above ? area.top() + metrics.height() + 2 : area.bottom() - metrics.height() - 1;
            // The value is written to the right of the arrow, moved left as far as needed to end
            // at the plot's right edge.
            drawPlate(painter,
                      QRectF(std::min(pixel + clippedMark.width(), area.right() - width), y, width,
                             metrics.height()),
                      text, palette());
        }
    }
    const auto lineAt = [&](int row, const QColor &colour, Qt::PenStyle style) {
        const double pixel = pixelOf(xs.at(row));
        painter->setPen(QPen(colour, 1, style));
        painter->drawLine(QPointF(pixel, area.top()), QPointF(pixel, area.bottom()));
    };
    // The dashed line shows the keyboard's place, so it appears only in the plot that has the
    // focus.
    if (focusedRow >= 0 && focusedRow < xs.size() && hasFocus())
        lineAt(focusedRow, palette().color(QPalette::Text), Qt::DashLine);
    if (chosenRow >= 0 && chosenRow < xs.size()) {
        lineAt(chosenRow, palette().color(QPalette::Highlight), Qt::SolidLine);
        const QPointF at(pixelOf(xs.at(chosenRow)), pixelOfValue(ys.at(chosenRow)));
        painter->drawImage(centred(at, chosenMark), chosenMark);
    }
    // Over the chosen mark: the value now stays in sight when it is the one chosen.
    if (model.rowCount() > 0 && model.isNow(int(xs.size()) - 1)) {
        const int row = int(xs.size()) - 1;
        const QPointF at(pixelOf(xs.at(row)), pixelOfValue(ys.at(row)));
        if (at.x() >= area.left() - 1 && at.x() <= area.right() + 1)
            painter->drawImage(centred(at, nowMark), nowMark);
    }
}

void TimelinePlot::drawNotes(QPainter *painter) const
{
    // A star on the point, and the note's text along the top, as far as the next note.
    const QRectF area = chart()->plotArea();
    const QFontMetricsF metrics(font());
    // Gathered first, because the room for one note's text depends on where the next one is.
    QList<int> noted;
    for (int row = 0; row < xs.size(); ++row) {
        const double pixel = pixelOf(xs.at(row));
        if (!model.pointAt(row).note.isEmpty() && pixel >= area.left() - 1 &&
            pixel <= area.right() + 1)
            noted.append(row);
    }
    // Two lines of text: above the plot, then along its top; a note whose text has no room in
    // either is told on hover and focus.
    const double lanes[2] = {area.top() - metrics.height() - 1, area.top() + 1};
    // Where the text last written in each line ends; far to the left means that the line is still
    // free.
    double laneEnds[2] = {-1e9, -1e9};
    for (int at = 0; at < noted.size(); ++at) {
        const int row = noted.at(at);
        const double pixel = pixelOf(xs.at(row));
        const QPointF point(pixel, pixelOfValue(ys.at(row)));
        painter->drawImage(centred(point, noteMark), noteMark);
        // The upper line when the point is past its last text, else the lower, else neither, and
        // the star alone is drawn.
        const int lane = pixel > laneEnds[0] ? 0 : pixel > laneEnds[1] ? 1 : -1;
        if (lane < 0)
            continue;
        // Only the lower line stops at the next note. Text in the upper one may run past it, as
        // the next note can then use the lower line.
        const double nextFree =
            at + 1 < noted.size() && lane == 1 ? pixelOf(xs.at(noted.at(at + 1))) : 1e9;
        // Near the right edge a note is written leftwards of its point, as far as its lane is
        // free.
        const double most = metrics.averageCharWidth() * 24;
        const double right = std::min(nextFree, area.right() + metrics.averageCharWidth());
        // With characters 8 wide the text may take 192. If the line ends at 608, a point at 560
        // has its room from 416 to 608, unless earlier text in the line reaches further.
        const double left = std::max(laneEnds[lane], std::min(pixel - 1, right - most));
        const double room = std::min(right - left, most);
        // Less than four characters would show little more than the ellipsis, so the star stands
        // alone.
        if (room < metrics.averageCharWidth() * 4)
            continue;
        const QString text = metrics.elidedText(model.pointAt(row).note, Qt::ElideRight, room - 4);
        const double width = metrics.horizontalAdvance(text) + 4;
        // Begins at the point, or further left so that the text ends by the right limit: 60 wide
        // with a limit of 608, a note for a point at 560 begins at 548.
        const QRectF box(std::max(left, std::min(pixel - 1, right - width)), lanes[lane], width,
                         metrics.height());
        // One character is kept free before the next text in this line.
        laneEnds[lane] = box.right() + metrics.averageCharWidth();
        QColor faint = NoteColour;
        faint.setAlpha(150);
        painter->setPen(QPen(faint, 1, Qt::DotLine));
        // A dotted line ties the text to its point, which may lie far below it or off to one side;
        // the plate is painted afterwards.
        painter->drawLine(QPointF(pixel, box.bottom()), point);
        drawPlate(painter, box, text, palette());
    }
}

// Tells in words what the marks show. It uses the counts from refresh() and the range from
// fitValues(), and names the span, so both refresh() and showSpan() end with it.
void TimelinePlot::describe()
{
    const int entries = model.entryCount();
    QStringList sentences;
    // One row more than there are entries means that the last is what the board holds now.
    if (model.rowCount() > entries)
        sentences << tr("%1: %2.").arg(
            tr("%n points", nullptr, pointCount()),
            tr("%n history entries and the value the board holds now", nullptr, entries));
    else
        sentences << tr("%n points, each a history entry.", nullptr, pointCount());
    sentences << tr("%n written to flash.", nullptr, writes);
    if (outsides > 0)
        sentences << tr("%n outside the box's range.", nullptr, outsides);
    const Parameter &parameter = parameterTable()[position];
    // Taken from the points of the whole timeline, not only the span shown. The sentence gives the
    // full number but lists only the first few values.
    QStringList farOff;
    for (int row = 0; row < xs.size(); ++row) {
        if (values.isAbove(ys.at(row)) || values.isBelow(ys.at(row)))
            farOff << ValueText::boxText(parameter, model.pointAt(row).values[position]);
    }
    if (!farOff.isEmpty())
        sentences << tr("%n far from the others, drawn at the edge with its value: %1.", nullptr,
                        int(farOff.size()))
                         .arg(farOff.mid(0, NotesTold).join(tr(", ")));
    // The notes of the span shown, as the plot writes them, the oldest first.
    QStringList notes;
    int noted = 0;
    for (int row = 0; row < xs.size(); ++row) {
        if (model.pointAt(row).note.isEmpty())
            continue;
        ++noted;
        // The number covers every note, the texts only those in sight: with 8 notes and 2 of them
        // in the span, it says 8 and reads out those 2.
        if (xs.at(row) >= from && xs.at(row) <= to && notes.size() < NotesTold)
            notes << model.pointAt(row).note;
    }
    if (noted > 0)
        sentences << (notes.isEmpty()
                          ? tr("%n with a note.", nullptr, noted)
                          : tr("%n with a note: %1.", nullptr, noted).arg(notes.join(tr("; "))));
    if (!xs.isEmpty())
        sentences << tr("Shown from %1 to %2.")
                         .arg(TimelineTimeScale::timeText(scale.timeAt(from)),
                              TimelineTimeScale::timeText(scale.timeAt(to)));
    // Sentences are joined as the language joins them.
    setAccessibleDescription(sentences.join(tr(" ", "between two sentences")));
}
