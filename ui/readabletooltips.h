// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QFont;
class QHelpEvent;
class QWidget;

// Tooltips of a readable width. Qt shows a plain tooltip on one line however long it is (the
// advice under "No answer…" ran to some 720 px), so every long plain tooltip of the application,
// a widget's own or an item view's, is shown broken into lines; the texts themselves stay as
// they were set, for screen readers and What's This.
class ReadableToolTips : public QObject
{
    Q_OBJECT

public:
    // Watches the whole application; the object lives as long as the application.
    static void install();

    // About sixty characters of the tooltip font.
    static int readableWidth();
    // The text broken into lines no wider than `width`; lines it already has stay.
    static QString wrapped(const QString &text, const QFont &font, int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tip
    {
        QString text;
        // Where the tip holds; empty for the whole widget.
        QRect area;
    };

    explicit ReadableToolTips(QObject *parent);
    static Tip toolTipAt(QWidget *widget, const QHelpEvent &help);
};
