// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// One step of a simulated run: something the user does in the window, or something a board
// does, followed by a pause (or a wait until the line is quiet).
struct Act
{
    enum class Kind
    {
        // The user's.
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
        // A board's.
        AnswerLate,
        GoSilent,
        IgnoreReads,
        Garble,
        Split,
        RestartOnOpen,
        SlowAcknowledgements,
        DropAcknowledgements,
        Vanish
    };

    // Waits until nothing is due within the quiet horizon.
    static constexpr int UntilQuiet = -1;

    Kind kind = Kind::Read;
    // The port (Connect) or the board (a board's act).
    int target = 0;
    // A count, a time or a switch, by kind.
    int amount = 0;
    // (position, value choice) for Edit (one) and Apply.
    QList<std::pair<int, int>> values;
    int pauseMs = UntilQuiet;

    bool isBoards() const { return kind >= Kind::AnswerLate; }
    // One readable line: "Connect ttyUSB0, then 3000 ms".
    QString describe() const;
};
