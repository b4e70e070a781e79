// SPDX-License-Identifier: GPL-3.0-or-later
#include "modaldialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

// Polls every 5 ms for an active message box, records what it shows, then lets the given answer
// act on it. A timer does this because a modal exec() holds up the test's code while its event
// loop still runs timers.
ModalDialogAnswerer::ModalDialogAnswerer(Answer answer, QObject *parent)
    : QObject(parent)
    , answer(std::move(answer))
{
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, &ModalDialogAnswerer::poll);
    timer.start();
}

void ModalDialogAnswerer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // Later ticks find the same box still open; lastBox keeps it from being recorded and answered
    // twice.
    if (!box || !box->isVisible() || box == lastBox)
        return;
    lastBox = box;
    SeenMessageBox record;
    record.title = box->windowTitle();
    record.text = box->text();
    record.informativeText = box->informativeText();
    record.icon = box->icon();
    for (QAbstractButton *button : box->buttons())
        record.buttonTexts.append(button->text());
    if (box->defaultButton())
        record.defaultButtonText = box->defaultButton()->text();
    record.closeButtonHint = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
    seen.append(record);
    // Answer from a fresh event so the box has finished showing itself.
    QTimer::singleShot(0, box, [this, box] { answer(box); });
}

ModalDialogAnswerer::Answer ModalDialogAnswerer::pressKey(Qt::Key key)
{
    return [key](QMessageBox *box) {
        // Keys go to the focused child, as from a real keyboard, or to the box when nothing in it
        // has focus.
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(target, key);
    };
}

ModalDialogAnswerer::Answer ModalDialogAnswerer::clickButton(const QString &text)
{
    return [text](QMessageBox *box) {
        // The text must match exactly, any mnemonic & included; without a match nothing is clicked
        // and the box stays open.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == text)
                button->click();
        }
    };
}

ModalDialogAnswerer::Answer ModalDialogAnswerer::closeWindow()
{
    return [](QMessageBox *box) { box->close(); };
}
