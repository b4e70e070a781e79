// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One running copy per user and login session, held through a lock file that the operating
// system frees when its holder dies.
class InstanceGuard
{
public:
    enum class Outcome
    {
        Acquired,
        HeldElsewhere,
        Unavailable
    };

    InstanceGuard(const QString &id, const QString &directory = defaultDirectory());
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // Takes the lock on first call and keeps it until the guard is destroyed.
    Outcome acquire();
    QString lockFilePath() const { return path; }

    // The user's private runtime folder; empty when there is none (the reason is printed).
    static QString defaultDirectory();
    static QString lockFileName(const QString &id);

private:
    Outcome lockFile();
    static QString userIdentity();
    static QString loginSession();

    QString path;
    // Unix: a descriptor holding an advisory lock; elsewhere, Qt's lock file.
    int descriptor = -1;
    std::unique_ptr<QLockFile> lock;
    Outcome outcome = Outcome::Unavailable;
    bool decided = false;
};
