// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>

#include <array>

// The controller's side of the conversation: keeps the fifteen parameters, answers read-back
// requests with a report and calibration steps with their acknowledgements.
class SimulatedController : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString stateFile;
        QString logFile;
        QByteArray lineEnd = "\r\n";
        int ackDelayMs = 1000;
        int ignoredReads = 0;
        bool silent = false;
        // Answer each read this much later, with the values as they were when asked.
        int lateMs = 0;
        // Like a board that an open of its port restarts: reload from flash, then ignore the
        // line for bootMs.
        bool resetOnOpen = false;
        int bootMs = 1000;
    };

    explicit SimulatedController(const Settings &settings, QObject *parent = nullptr);

    bool start(QString *error);
    void receive(const QByteArray &bytes);
    // The tool opened the device: a board that restarts on open does so now.
    void deviceOpened();
    QByteArray report() const;

signals:
    void reply(const QByteArray &bytes, int delayMs);

private:
    void handleLine(const QByteArray &line);
    void setParameter(const QList<QByteArray> &words);
    void answer(const QByteArray &bytes, int delayMs);
    void loadState();
    void saveState();
    void log(const QByteArray &text);

    Settings settings;
    Protocol::WireValues wireValues;
    // What VMW stored: a restart comes back with these.
    Protocol::WireValues flashValues;
    QElapsedTimer booting;
    QByteArray pendingInput;
    bool readRequested = false;
    int readsToIgnore = 0;
    QFile logFile;
    QElapsedTimer clock;
};
