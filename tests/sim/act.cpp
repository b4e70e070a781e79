// SPDX-License-Identifier: GPL-3.0-or-later
#include "act.h"

#include "parametertable.h"
#include "simulatedworld.h"

#include <QMetaEnum>
#include <QStringList>

namespace {

// Puts an act into one readable line: what is done, to which board, port or values, and the pause
// that follows. describe() picks the form, and the helpers supply the wording and the list of
// values.
QString kindName(Act::Kind kind)
{
    // Indexed by the enumerator's number, so the order must match Act::Kind: a kind inserted there
    // without its text here shifts the later names, and the last one reads past the end.
    static const char *const names[] = {"Connect",
                                        "Disconnect",
                                        "Edit",
                                        "Undo",
                                        "Redo",
                                        "Read",
                                        "Write",
                                        "Write (from a dialog of the ended connection)",
                                        "Calibrate",
                                        "Apply",
                                        "Save",
                                        "Revert to flash",
                                        "answers reads late by (ms)",
                                        "goes silent (1) or answers again (0)",
                                        "ignores read requests:",
                                        "garbles replies:",
                                        "splits replies into pieces of (bytes)",
                                        "restarts on open (1) or not (0)",
                                        "acknowledges calibration steps after (ms)",
                                        "drops calibration acknowledgements:",
                                        "vanishes (pulled out, plugged in again)"};
    return QString::fromLatin1(names[int(kind)]);
}

// Each pair holds an index into parameterTable() and a choice, printed as its bare number, not as
// a wire value. The index is not checked, so it must lie within the table.
QString valuesText(const QList<std::pair<int, int>> &values)
{
    QStringList parts;
    for (const auto &[position, choice] : values)
        parts.append(QStringLiteral("%1 = choice %2")
                         .arg(QLatin1StringView(Protocol::parameterTable()[position].wireName))
                         .arg(choice));
    return parts.join(QStringLiteral(", "));
}

} // namespace

QString Act::describe() const
{
    QString line;
    // For a board, `target` is a letter counted from A; for Connect it is an index into the port
    // names. Target 1 with amount 500 and the late-reads kind gives "board B answers reads late by
    // (ms) 500".
    if (isBoards())
        line = QStringLiteral("board %1 %2 %3")
                   .arg(QChar(u'A' + target))
                   .arg(kindName(kind))
                   .arg(amount);
    else if (kind == Kind::Connect)
        line = QStringLiteral("Connect %1").arg(SimulatedWorld::portNames().value(target));
    else if (kind == Kind::Edit || kind == Kind::Apply)
        line = kindName(kind) + u' ' + valuesText(values);
    else
        line = kindName(kind);
    // UntilQuiet is a marker, not a duration, so it is told apart before the number is printed.
    return line + (pauseMs == UntilQuiet ? QStringLiteral(", then until quiet")
                                         : QStringLiteral(", then %1 ms").arg(pauseMs));
}
