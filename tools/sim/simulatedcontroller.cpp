// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulatedcontroller.h"

#include "commandlines.h"
#include "conversation.h"

#include <QSaveFile>

using namespace Protocol;

namespace {

// Plays the board's end of a serial conversation from two sets of values: the working ones that
// set-parameter lines change, and the flash ones a restart returns to. Received bytes collect
// until a newline completes a line, handleLine picks the action by its first word, and what goes
// back leaves through the reply signal with a delay for the receiver to apply. start() comes
// before traffic, since it opens the log and loads the state file over the typical tuning.
struct TypicalValue
{
    const char *wireName;
    qint32 wireValue;
};

// Plausible tuning of a small camera gimbal, in wire units.
constexpr TypicalValue typicalTuning[] = {
    {"gyroPitchKp", 20000},    {"gyroPitchKi", 290},      {"gyroPitchKd", 12000},
    {"gyroRollKp", 18000},     {"gyroRollKi", 310},       {"gyroRollKd", 10000},
    {"maxPWMmotorPitch", 120}, {"maxPWMmotorRoll", 110},  {"minRCPitch", -45},
    {"maxRCPitch", 45},        {"minRCRoll", -30},        {"maxRCRoll", 30},
    {"angleOffsetRoll", -300}, {"angleOffsetPitch", 500}, {"accTimeConstant", 7},
};

// A parameter without a typical value starts at the lowest one the window offers.
WireValues defaultWireValues()
{
    WireValues values{};
    for (const Parameter &parameter : parameterTable())
        values[parameter.reportPosition] = parameter.wireMinimum();
    for (const TypicalValue &typical : typicalTuning) {
        // A name the parameter table doesn't know is skipped, leaving the minimum values from the
        // loop above in place.
        if (const Parameter *parameter = findParameter(QLatin1StringView(typical.wireName)))
            values[parameter->reportPosition] = typical.wireValue;
    }
    return values;
}

} // namespace

SimulatedController::SimulatedController(const Settings &settings, QObject *parent)
    : QObject(parent)
    , settings(settings)
    , wireValues(defaultWireValues())
    , flashValues(wireValues)
    , readsToIgnore(settings.ignoredReads)
{
    clock.start();
}

bool SimulatedController::start(QString *error)
{
    // The log opens before the state is loaded so that malformed state lines can be logged.
    // Failing to open it is the one error reported; a state file that can't be read just leaves
    // the defaults.
    if (!settings.logFile.isEmpty()) {
        logFile.setFileName(settings.logFile);
        if (!logFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = logFile.errorString();
            return false;
        }
    }
    loadState();
    return true;
}

QByteArray SimulatedController::report() const
{
    return reportLine(wireValues, settings.lineEnd);
}

void SimulatedController::deviceOpened()
{
    if (!settings.resetOnOpen)
        return;
    // Values set but not written to flash are lost here, along with a half-received line and a
    // half-made read request. readsToIgnore is kept, so a restart doesn't renew the ignored reads.
    wireValues = flashValues;
    pendingInput.clear();
    readRequested = false;
    booting.start();
    log("restarted by the port opening");
}

void SimulatedController::receive(const QByteArray &bytes)
{
    // The timer is invalid until the first restart, hence the check before hasExpired(). Bytes
    // arriving during the boot are dropped, not kept for later.
    if (booting.isValid() && !booting.hasExpired(settings.bootMs)) {
        log("ignored while booting");
        return;
    }
    pendingInput += bytes;
    qsizetype end;
    // One call may bring several lines or part of one: "a\nb" handles "a" and keeps "b" until its
    // newline comes. trimmed() also removes the "\r" of a CRLF ending.
    while ((end = pendingInput.indexOf('\n')) >= 0) {
        const QByteArray line = pendingInput.left(end).trimmed();
        pendingInput.remove(0, end + 1);
        if (!line.isEmpty())
            handleLine(line);
    }
}

void SimulatedController::handleLine(const QByteArray &line)
{
    log("RX " + line);
    const QList<QByteArray> words = line.simplified().split(' ');
    const QByteArray &command = words.first();
    // A read takes two consecutive lines, so the old flag is saved before this line overwrites it.
    // Any other command in between cancels the request; blank lines don't, as receive() drops
    // them.
    const bool followsReadRequest = readRequested;
    readRequested = command == commandWord(ReadRequestLine);

    if (command == commandWord(ReadRequestFollowUpLine) && followsReadRequest) {
        // With ignoredReads at 2, the first two complete requests go unanswered and the third gets
        // a report.
        if (readsToIgnore > 0) {
            --readsToIgnore;
            log("ignored read-back request");
            return;
        }
        answer(report(), settings.lateMs);
    } else if (command == "vmp") {
        setParameter(words);
    } else if (command == commandWord(WriteToFlashLine)) {
        saveState();
    } else if (const QByteArray ack = acknowledgementFor(command); !ack.isEmpty()) {
        answer(ack + settings.lineEnd, settings.ackDelayMs);
    } else if (!readRequested) {
        log("ignored unknown command");
    }
}

void SimulatedController::setParameter(const QList<QByteArray> &words)
{
    const Parameter *parameter =
        words.size() == 3 ? findParameter(QString::fromLatin1(words.at(1))) : nullptr;
    bool ok = false;
    // Text that isn't a whole number, or one too large for an int, leaves ok false and the old
    // value stands.
    const qint32 value = words.size() == 3 ? words.at(2).toInt(&ok) : 0;
    if (!parameter || !ok) {
        log("ignored malformed set-parameter line");
        return;
    }
    wireValues[parameter->reportPosition] = value;
}

void SimulatedController::answer(const QByteArray &bytes, int delayMs)
{
    if (settings.silent)
        return;
    emit reply(bytes, delayMs);
}

void SimulatedController::loadState()
{
    if (settings.stateFile.isEmpty())
        return;
    QFile file(settings.stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QList<QByteArray> words = file.readLine().simplified().split(' ');
        // Each "name value" line is replayed as a set-parameter command, so both sources share the
        // same checks.
        if (words.size() == 2)
            setParameter({"vmp", words.at(0), words.at(1)});
    }
    flashValues = wireValues;
}

void SimulatedController::saveState()
{
    // Updated before any file work: a simulated restart returns to these values even if saving
    // fails.
    flashValues = wireValues;
    if (settings.stateFile.isEmpty()) {
        log("write to flash (no state file)");
        return;
    }
    // QSaveFile replaces the old file only in commit(), so a failed save leaves the previous state
    // intact.
    QSaveFile file(settings.stateFile);
    if (!file.open(QIODevice::WriteOnly)) {
        log("cannot write the state file");
        return;
    }
    for (const Parameter &parameter : parameterTable())
        file.write(QByteArray(parameter.wireName) + ' ' +
                   QByteArray::number(wireValues[parameter.reportPosition]) + '\n');
    log(file.commit() ? "state saved" : "cannot write the state file");
}

void SimulatedController::log(const QByteArray &text)
{
    if (!logFile.isOpen())
        return;
    logFile.write(QByteArray::number(clock.elapsed()) + ' ' + text + '\n');
    // Flushed per line so that the log can be followed while the simulator runs.
    logFile.flush();
}
