#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The controller's end of a raw pseudo-terminal; the other end is a serial port for the tool.
class PseudoTerminal : public QObject
{
    Q_OBJECT

public:
    explicit PseudoTerminal(QObject *parent = nullptr);
    ~PseudoTerminal() override;

    bool open();
    QString errorString() const { return error; }
    QString devicePath() const { return path; }
    void write(const QByteArray &bytes);

signals:
    void received(const QByteArray &bytes);

private:
    void readAvailable();

    int masterFd = -1;
    // Held open so the controller's end never sees a hang-up while no tool is attached.
    int slaveFd = -1;
    QSocketNotifier *notifier = nullptr;
    QString path;
    QString error;
};
