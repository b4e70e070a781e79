// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timelinevaluescale.h"

#include <QChartView>
#include <QImage>
#include <QList>

class TimelineModel;
class TimelineTimeScale;
class QLineSeries;
class QValueAxis;

// One parameter's values across the timeline's points, in box units. A value holds from its
// point to the next, so the line is drawn in steps, the last ending at the board's value now.
// Writes to flash are thin ticks on the time axis, one tick with their count where they crowd;
// notes are written above their points; a value far beyond the others is drawn at the edge with
// its true value, so the others keep their room. The time axis is the timeline's scale (sessions
// in true time, the pauses between them short), over the span the timeline shows.
//
// The mouse: hover tells a point or the value held; a click chooses a point and a double click
// writes its note; a drag zooms to the span dragged over; Ctrl+wheel zooms and Shift+wheel
// pans. The keys: Left and Right step
// through the points, Page Up and Page Down through the sessions, Home and End, Enter chooses,
// + and - zoom, Shift+Left and Shift+Right pan.
class TimelinePlot : public QChartView
{
    Q_OBJECT

public:
    TimelinePlot(const TimelineModel &model, const TimelineTimeScale &scale, int position,
                 QWidget *parent = nullptr);

    // Reads the model's points again.
    void refresh();
    // The part of the time scale shown (the same for every plot).
    void showSpan(double from, double to);
    void markChosen(int row);

    int pointCount() const { return int(xs.size()); }
    int writeCount() const { return writes; }
    int outsideCount() const { return outsides; }
    // A point as hover and focus tell it: its time, value, how it came and its note.
    QString pointText(int row) const;
    // The value held at `x`, from its point until the next.
    QString heldText(double x) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void pointClicked(int row);
    // What the mouse or the keyboard points at now, in words.
    void pointed(const QString &text);
    void spanWanted(double from, double to);
    // A double click on a point: its note to write.
    void noteWanted(int row);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void fitLook();
    void fitPlotArea();
    void fitValues();
    void drawTitle(QPainter *painter) const;
    void fillLine();
    void describe();
    void focusPoint(int row);
    void zoomAround(double x, double factor);
    double pixelOf(double x) const;
    double xAtPixel(double pixel) const;
    double pixelOfValue(double value) const;
    int rowAtPixel(double pixel, double within) const;
    int rowAtOrBefore(double x) const;
    void drawTimeAxis(QPainter *painter) const;
    void drawWrites(QPainter *painter) const;
    QFont writeFont() const;
    qreal writeLane() const;
    void drawNotes(QPainter *painter) const;
    void drawMarks(QPainter *painter) const;

    const TimelineModel &model;
    const TimelineTimeScale &scale;
    int position;
    QString name;
    QLineSeries *line;
    QValueAxis *timeAxis;
    QValueAxis *valueAxis;
    TimelineValueScale values;
    // Each point's place on the time scale and its true value, oldest first.
    QList<double> xs, ys;
    double from = 0, to = 1;
    QImage outsideMark, noteMark, nowMark, chosenMark, clippedMark;
    int chosenRow = -1;
    int focusedRow = -1;
    int writes = 0;
    int outsides = 0;
    // A drag to zoom, in pixels; no drag when the start is negative.
    double dragFrom = -1, dragTo = -1;
};
