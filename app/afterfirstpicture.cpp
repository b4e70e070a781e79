// SPDX-License-Identifier: GPL-3.0-or-later
#include "afterfirstpicture.h"

#include <QEvent>
#include <QWindow>

namespace {

// Queues a task once, from whichever comes first: the window's first expose event or a timer of
// FallbackMs. Both paths meet in runSoon, and a null window leaves only the timer.
constexpr int FallbackMs = 1000;

} // namespace

AfterFirstPicture::AfterFirstPicture(QWindow *window, std::function<void()> task, QObject *parent)
    : QObject(parent)
    , window(window)
    , task(std::move(task))
{
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, this, &AfterFirstPicture::runSoon);
    fallback.start(FallbackMs);
    if (window)
        window->installEventFilter(this);
}

bool AfterFirstPicture::eventFilter(QObject *watched, QEvent *event)
{
    // The window paints while it handles its first exposure; the task comes after that.
    if (watched == window && event->type() == QEvent::Expose && window->isExposed())
        runSoon();
    return QObject::eventFilter(watched, event);
}

void AfterFirstPicture::runSoon()
{
    if (!task)
        return;
    // The task stays set until the queued call runs, so both triggers end here; a second queued
    // call would find it empty and throw.
    fallback.stop();
    if (window)
        window->removeEventFilter(this);
    QMetaObject::invokeMethod(
        this,
        [this] {
            const std::function<void()> once = std::move(task);
            task = nullptr;
            once();
        },
        Qt::QueuedConnection);
}
