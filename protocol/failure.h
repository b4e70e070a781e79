// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// How an operation of the libraries above the serial link ended: the one shape of an error for
// sessions, the finder, profile files, the history, the controller and gimbal-cli; parsers and
// stores give it inside a Result (result.h). Its kind is what a
// program acts on (gimbal-cli maps it to an exit code); its detail says it in words. A default
// Failure is none: the operation succeeded, and the object is false.
struct Failure
{
    Q_GADGET

public:
    enum class Kind
    {
        None,
        // The controller: no report came for the requests allowed.
        NoAnswer,
        // Answers came, but none was a report that could be trusted.
        Garbled,
        // A report with words no controller sends.
        Corrupted,
        // A report with parts that are not whole numbers in wire units: nothing is built on it.
        NotWhole,
        // Reports came, but never with the values expected.
        Mismatch,
        // The device went away.
        DeviceLost,
        // Stopped before it was done.
        Cancelled,
        // The port would not open.
        PortUnavailable,
        // The user may not open the port.
        PortNotPermitted,
        // Another program holds the port.
        PortHeld,
        // A built-in serial port, left alone.
        PortBuiltIn,
        // A file that is no regular file, or is too large.
        FileRefused,
        // A file that is read-only or someone else's: not replaced.
        FileNotPermitted,
        // The system failed: a full disk, no permission, an I/O error.
        FileSystemError,
        // A file given as a profile could not be read.
        ProfileUnreadable,
        // A file was read, but is no valid profile.
        ProfileInvalid,
        // The history cannot be written.
        HistoryUnavailable,
        // A file was created by no one else: its name was taken first. Nothing was written.
        NameTaken,
        // A history entry's file could not be read, or holds no entry.
        EntryUnreadable,
        // The history has no entry of that name or number.
        NoSuchEntry,
        // A command-line argument that is not what the command takes.
        BadArgument,
        // The controller cannot do that now (connecting, its values not read yet).
        NotReady
    };
    Q_ENUM(Kind)

    Failure() = default;
    Failure(Kind failureKind, const QString &failureDetail = QString())
        : kind(failureKind)
        , detail(failureDetail)
    {}

    Kind kind = Kind::None;
    // In words, for the user; where a success says more (a port that answered), that.
    QString detail;

    explicit operator bool() const { return kind != Kind::None; }
};

Q_DECLARE_METATYPE(Failure)
