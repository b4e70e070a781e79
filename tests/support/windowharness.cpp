// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowharness.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Drives a main window as a user and its timers would, and plays the controller on the
// pseudo-terminal that the window lists as its port. The pair is built before the window, which
// needs its path, and is destroyed after it. Most widgets and the retry timer are found by object
// name, so renaming one in the window breaks the lookup here.
WindowHarness::WindowHarness(const QString &devicePath)
    : pty(devicePath.isEmpty() ? std::make_unique<PseudoTerminalPair>() : nullptr)
    , mainWindow(std::make_unique<MainWindow>(
          QStringList{devicePath.isEmpty() ? pty->devicePath() : devicePath}))
{}

PseudoTerminalPair &WindowHarness::controller()
{
    if (!pty)
        qFatal("this window talks to a device of the test's choosing, not to the harness's "
               "pseudo-terminal");
    return *pty;
}

void WindowHarness::clickConnect()
{
    QTest::mouseClick(button("OpenpushButton"), Qt::LeftButton);
}

QString WindowHarness::tryConnect()
{
    QString failure;
    // The box runs its own event loop inside the click: this runs in its first turn. The timer
    // goes with the click, so it never meets a box a test opens later.
    QTimer closeFailureBox;
    closeFailureBox.setSingleShot(true);
    QObject::connect(&closeFailureBox, &QTimer::timeout, [&failure] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            failure = box->text() + u' ' + box->informativeText();
            box->reject();
        }
    });
    closeFailureBox.start(0);
    QTest::mouseClick(button("OpenpushButton"), Qt::LeftButton);
    return failure;
}

void WindowHarness::clickDisconnect()
{
    QTest::mouseClick(button("ClosepushButton"), Qt::LeftButton);
}

void WindowHarness::fireReadBack()
{
    emit mainWindow->controller().readBackDue();
}

void WindowHarness::readBack(const QByteArray &report)
{
    fireReadBack();
    // Reading the request also takes it off the line, so a later sentBytes() sees only newer
    // bytes.
    QCOMPARE(sentBytes(TestData::readRequestBytes.size()), TestData::readRequestBytes);
    controller().write(report);
    QTRY_VERIFY(!window().isReadPending());
}

void WindowHarness::expireReadRetry()
{
    ControllerSession *session = mainWindow->controller().session();
    auto *wait = session ? session->findChild<QTimer *>(QStringLiteral("retryTimer")) : nullptr;
    if (!wait || !wait->isActive())
        return;
    QSignalSpy expired(wait, &QTimer::timeout);
    // Restarting at 0 keeps the timer's own connections, so the session reacts as it would to the
    // real timeout.
    wait->start(0);
    // A report already on its way may end the read first, which stops the wait.
    QTRY_VERIFY(!expired.isEmpty() || !wait->isActive());
}

QByteArray WindowHarness::sentBytes(qsizetype expected, int timeoutMs)
{
    // With `expected` at 0 this returns at once with what has already arrived, and no events run.
    return controller().readAtLeast(expected, timeoutMs);
}

// Asking for one byte ends the wait at the first traffic, so only silence costs the full 100 ms.
QByteArray WindowHarness::bytesSentMeanwhile()
{
    // Writes leave on the next passes of the event loop; a tenth of a second is many passes.
    return controller().readAtLeast(1, 100);
}

QLabel *WindowHarness::statusLabel()
{
    return mainWindow->statusBar()->findChild<QLabel *>();
}

QPushButton *WindowHarness::button(const char *name)
{
    return mainWindow->findChild<QPushButton *>(QLatin1StringView(name));
}

QComboBox *WindowHarness::portList()
{
    return mainWindow->findChild<QComboBox *>(QStringLiteral("comboBox"));
}

QSpinBox *WindowHarness::spinBox(const char *name)
{
    return mainWindow->findChild<QSpinBox *>(QLatin1StringView(name));
}

QDoubleSpinBox *WindowHarness::decimalBox(const char *name)
{
    return mainWindow->findChild<QDoubleSpinBox *>(QLatin1StringView(name));
}
