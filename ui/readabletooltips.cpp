// SPDX-License-Identifier: GPL-3.0-or-later
#include "readabletooltips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QTextLayout>
#include <QToolTip>

// Intercepts the tooltip events of the whole application and shows long plain texts broken into
// lines of about sixty average characters. install() puts one filter on the application object.
// For each tooltip event eventFilter() finds the text of the widget or view item under the cursor,
// wraps it and, if that changed it, shows the result and stops the event. Other events and texts
// take Qt's usual way.
ReadableToolTips::ReadableToolTips(QObject *parent)
    : QObject(parent)
{}

void ReadableToolTips::install()
{
    // The filter is a direct child of the application, so finding one means it is installed. A
    // second filter would only repeat the work.
    if (qApp->findChild<ReadableToolTips *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new ReadableToolTips(qApp));
}

int ReadableToolTips::readableWidth()
{
    return QFontMetrics(QToolTip::font()).averageCharWidth() * 60;
}

QString ReadableToolTips::wrapped(const QString &text, const QFont &font, int width)
{
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        if (paragraph.isEmpty()) {
            // An empty paragraph is kept as an empty line, so "a\n\nb" keeps its gap.
            lines.append(paragraph);
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so it must be set before
            // textLength() is read.
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // The space a line was broken at ends the line; it is not shown.
            while (part.endsWith(u' '))
                part.chop(1);
            lines.append(part);
        }
        layout.endLayout();
    }
    return lines.join(u'\n');
}

ReadableToolTips::Tip ReadableToolTips::toolTipAt(QWidget *widget, const QHelpEvent &help)
{
    // An item view's items have their own, asked for through the viewport that gets the event.
    if (auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
        view && view->viewport() == widget) {
        // Between items the index is invalid and its text empty, so the event is left to Qt.
        const QModelIndex index = view->indexAt(help.pos());
        return {index.data(Qt::ToolTipRole).toString(), view->visualRect(index)};
    }
    return {widget->toolTip(), QRect()};
}

bool ReadableToolTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    const auto *help = static_cast<QHelpEvent *>(event);
    const Tip tip = toolTipAt(widget, *help);
    // Rich text wraps by itself.
    if (tip.text.isEmpty() || Qt::mightBeRichText(tip.text))
        return QObject::eventFilter(watched, event);
    const QString shown = wrapped(tip.text, QToolTip::font(), readableWidth());
    // Equal texts mean that every line already fitted.
    if (shown == tip.text)
        return QObject::eventFilter(watched, event);
    QToolTip::showText(help->globalPos(), shown, widget, tip.area, widget->toolTipDuration());
    return true;
}
