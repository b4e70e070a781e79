#pragma once

#include "replyparser.h"

#include <QDeadlineTimer>
#include <QObject>

#include <optional>

class SerialLink;
class TrafficLog;

// A conversation with the controller for a command-line program: each call runs the event loop
// until the controller has answered or the deadline has passed.
class ControllerSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReadRetryMs = 1000;

    ControllerSession(const QString &portName, TrafficLog *trafficLog, QObject *parent = nullptr);
    ~ControllerSession() override;

    bool open();
    QString errorString() const { return error; }

    // Asks for the parameters every second until a valid report arrives.
    std::optional<Protocol::WireValues> readParameters(QDeadlineTimer deadline);
    void send(const QByteArray &bytes);
    // The three-step handshake; true only once the final acknowledgement has arrived.
    bool calibrate(QDeadlineTimer deadline);

private:
    // Waits for the next chunk; an empty list when the deadline passed first.
    QStringList nextReply(QDeadlineTimer deadline);

    SerialLink *link;
    bool deviceLost = false;
    bool replyWaiting = false;
    QString error;
};
