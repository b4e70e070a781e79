// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// The controller's end of a raw pseudo-terminal; the other end is a serial port for the tool.
class PseudoTerminal : public QObject
{
    Q_OBJECT

public:
    explicit PseudoTerminal(QObject *parent = nullptr);
    ~PseudoTerminal() override;

    // With `watchOpens`, the device end is not held: a hang-up then means nobody has the device
    // open, and its end means somebody opened it.
    bool open(bool watchOpens = false);
    QString errorString() const { return error; }
    QString devicePath() const { return path; }
    void write(const QByteArray &bytes);

signals:
    void received(const QByteArray &bytes);
    // The tool opened the device (only when watching opens).
    void deviceOpened();

private:
    void readAvailable();
    void checkOpenState();

    int masterFd = -1;
    // Held open so the controller's end never sees a hang-up while no tool is attached.
    int slaveFd = -1;
    QSocketNotifier *notifier = nullptr;
    QTimer *openWatch = nullptr;
    bool deviceOpen = false;
    QString path;
    QString error;
};
