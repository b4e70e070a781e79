// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A note, kept between runs, that the controller on a port may still owe answers to read
// requests: a run that ends before its requests were answered (killed, interrupted, a board that
// restarted and dropped them) leaves it behind, and the next read on that port does not trust the
// first report it sees. Without the note a read takes the first report at once.
class OwedAnswersNote
{
public:
    explicit OwedAnswersNote(const QString &portName);

    bool isLeft() const;
    void leave();
    void remove();

    QString fileName() const { return path; }

private:
    QString path;
};
