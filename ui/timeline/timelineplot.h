// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChartView>
#include <QDateTime>
#include <QImage>
#include <QList>

class TimelineModel;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// One parameter's values across the timeline's points, in box units: a line through every
// point, with the Writes to flash marked on the time axis, values outside the box's range drawn
// where they are and marked, notes marked on their points, and the board's value now as the
// last point. Its accessible name is the parameter's; its description counts what it shows.
class TimelinePlot : public QChartView
{
    Q_OBJECT

public:
    TimelinePlot(const TimelineModel &model, int position, QWidget *parent = nullptr);

    // Draws the model's points again, over the time span given (the same for every plot).
    void refresh(const QDateTime &from, const QDateTime &to);
    void markChosen(int row);

    int pointCount() const;
    int writeCount() const;
    int outsideCount() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // The user clicked near a point: the model's row.
    void pointClicked(int row);

protected:
    void changeEvent(QEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void fitLook();
    void fitTimeAxis(const QDateTime &from, const QDateTime &to);
    void describe();
    int rowNear(const QPointF &value) const;

    const TimelineModel &model;
    int position;
    QLineSeries *line;
    // In values, as the line has them.
    QList<QPointF> writtenPoints, outsidePoints, notedPoints, nowPoints;
    QImage writtenMark, outsideMark, noteMark, nowMark, chosenMark;
    QDateTimeAxis *timeAxis;
    QValueAxis *valueAxis;
    int chosenRow = -1;
    int writes = 0;
    int outsides = 0;
};
