// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QObject>
#include <QTimer>

class QAccessibleInterface;
class QTextStream;

// Reads a program's windows through Qt's accessibility tree from inside the program, as a
// screen reader would, and acts on them the same way: for checks of a program run as users
// run it (under Wine, where no screen reader reaches Qt's tree from outside). Loaded as a
// generic plug-in (QT_PLUGIN_PATH, QT_QPA_GENERIC_PLUGINS=accessibility-probe:FOLDER).
//
// Commands are the lines of FOLDER/commands.txt, each answered once in FOLDER/answer-N.txt
// (N from 1), written whole:
//   windows               the titles of the visible windows, one a line
//   dump TITLE            the tree of the visible window whose title starts with TITLE
//   select TITLE|TABLE|ROW  chooses a row of the table of that name
//   press TITLE|NAME      the press action of the control of that name
// An answer begins with "ok" or "no: why".
class AccessibilityProbe : public QObject
{
public:
    explicit AccessibilityProbe(const QString &folder, QObject *parent = nullptr);

private:
    void readCommands();
    QString answer(const QString &command) const;
    QString windows() const;
    QString dump(const QString &title) const;
    QString select(const QStringList &arguments) const;
    QString press(const QStringList &arguments) const;

    QDir folder;
    QTimer poll;
    int answered = 0;
};
