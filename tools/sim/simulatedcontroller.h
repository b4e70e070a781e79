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
    };

    explicit SimulatedController(const Settings &settings, QObject *parent = nullptr);

    bool start(QString *error);
    void receive(const QByteArray &bytes);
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
    QByteArray pendingInput;
    bool readRequested = false;
    int readsToIgnore = 0;
    QFile logFile;
    QElapsedTimer clock;
};
