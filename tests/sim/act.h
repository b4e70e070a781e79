// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One step of a simulated run: something the user does, something a board or the machine
// does, followed by a pause (or a wait until the line is quiet). Every act has one line of text
// that says it and parses back to it, so a failing sequence is kept as text and replayed as
// such, whatever the generator does later:
//   connect ttyUSB0 then quiet
//   edit gyroRollKp=18000 then 100ms
//   board A late 6500 then 0ms
class Act
{
public:
    enum class Kind
    {
        // The window's user.
        Connect,
        Disconnect,
        Edit,
        Undo,
        Redo,
        Read,
        Write,
        WriteFromEndedConnection,
        Calibrate,
        Apply,
        Save,
        Revert,
        // Digits typed into one box one after another (each a value sent), then Return.
        Type,
        // An arrow key held on one box: a step each repeat, then let go.
        Hold,
        ApplyFromEndedConnection,
        // The programs: the window's process ends (a kill leaves its files as last written),
        // a new window starts; gimbal-cli runs one command to its end or to a kill.
        KillWindow,
        CloseWindow,
        OpenWindow,
        CliRead,
        CliSet,
        CliWrite,
        // A board's or the machine's.
        AnswerLate,
        GoSilent,
        IgnoreReads,
        Garble,
        Split,
        RestartOnOpen,
        SlowAcknowledgements,
        DropAcknowledgements,
        Vanish,
        PowerDip,
        SwapPorts,
        Unplug,
        PlugIn,
        BootText,
        Echo,
        Jitter,
        WrongNumber,
        FailFlashWrites,
        IgnoreValueLines
    };

    // Waits until nothing is due within the quiet horizon.
    static constexpr int UntilQuiet = -1;

    Kind kind = Kind::Read;
    // The port (Connect, gimbal-cli) or the board (a board's act).
    int target = 0;
    // A count, a time or a switch, by kind; for gimbal-cli the time of its kill (-1: none).
    int amount = 0;
    // (position, wire value): Edit and gimbal-cli's set (one), Apply; Type and Hold give each
    // value sent in turn.
    QList<std::pair<int, int>> values;
    int pauseMs = UntilQuiet;

    bool isBoards() const { return kind >= Kind::AnswerLate; }
    bool isUsers() const { return kind < Kind::KillWindow; }
    QString text() const;
    static std::optional<Act> parse(const QString &line);
    // The kind's word in the text ("connect", "board-late"), for counts.
    static QString kindWord(Kind kind);
    static QList<Kind> allKinds();
};

using ActSequence = QList<Act>;

// One act a line; blank lines and lines starting with '#' are no acts.
QString sequenceText(const ActSequence &acts);
// Null with `error` set when a line does not parse.
std::optional<ActSequence> parseSequence(const QStringList &lines, QString *error = nullptr);
