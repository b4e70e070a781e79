// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibilityprobe.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QMetaEnum>
#include <QSaveFile>
#include <QWidget>

namespace {

// Takes the first visible top-level window whose title begins with the given text, so a command
// can leave out an end that changes. Null means that none matched.
QWidget *visibleWindow(const QString &titleStart)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle().startsWith(titleStart))
            return widget;
    }
    return nullptr;
}

// Searches depth first, a node before its children, and stops at the first exact match: of two
// controls with one name, the one earlier in the tree is found. A null node yields null.
QAccessibleInterface *findNamed(QAccessibleInterface *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->text(QAccessible::Name) == name)
        return root;
    for (int child = 0; child < root->childCount(); ++child) {
        if (QAccessibleInterface *found = findNamed(root->child(child), name))
            return found;
    }
    return nullptr;
}

// Names and descriptions may hold line breaks, while describe() gives each node and each table row
// a single line, so a break becomes a space.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ');
}

// Appends the node's role, name and description, parted by '|', then goes down into its children
// two spaces further in. An invisible node is left out together with everything below it.
void describe(QAccessibleInterface *node, int depth, QStringList &lines)
{
    if (!node || node->state().invisible)
        return;
    const QString indent(2 * depth, u' ');
    lines.append(QStringLiteral("%1%2|%3|%4")
                     .arg(indent,
                          QLatin1StringView(
                              QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())),
                          oneLine(node->text(QAccessible::Name)),
                          oneLine(node->text(QAccessible::Description))));
    // A table by its rows, one line each, its cells named by their columns.
    if (QAccessibleTableInterface *table = node->tableInterface()) {
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column) {
                // A missing cell still gets its column's name with nothing after the '=', so each
                // row has as many fields as the table has columns.
                QAccessibleInterface *cell = table->cellAt(row, column);
                cells.append(QStringLiteral("%1=%2").arg(
                    table->columnDescription(column),
                    cell ? oneLine(cell->text(QAccessible::Name)) : QString()));
            }
            // Rows count from 0, the numbering select() hands to selectRow().
            lines.append(
                QStringLiteral("%1  row %2|%3").arg(indent).arg(row).arg(cells.join(u'|')));
        }
        // The cells have just been written row by row; going on to the children would list them
        // again.
        return;
    }
    for (int child = 0; child < node->childCount(); ++child)
        describe(node->child(child), depth + 1, lines);
}

} // namespace

// The parameter hides the member of the same name, so the body reaches the QDir as this->folder.
AccessibilityProbe::AccessibilityProbe(const QString &folder, QObject *parent)
    : QObject(parent)
    , folder(QDir::fromNativeSeparators(folder))
{
    // As a screen reader's presence does: the views then tell the tree of each change, so that
    // a table read again after its rows changed shows the new rows.
    QAccessible::setActive(true);
    connect(&poll, &QTimer::timeout, this, &AccessibilityProbe::readCommands);
    poll.start(100);
    // The checks wait for this before their first command.
    QFile ready(this->folder.filePath(QStringLiteral("ready")));
    // Opening for writing is enough to create the empty file. A failure is only warned of, and the
    // polling goes on.
    if (!ready.open(QIODevice::WriteOnly))
        qWarning("accessibility probe: %s cannot be written", qPrintable(ready.fileName()));
}

// Reads the whole command file afresh at each tick and goes on after the lines already answered.
// Answers are numbered by line, so commands may only be appended: a line inserted or removed
// further up would shift the numbers.
void AccessibilityProbe::readCommands()
{
    QFile file(folder.filePath(QStringLiteral("commands.txt")));
    // No file yet means no commands yet; the next tick looks again.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The last piece is a line still being written until its line break.
    for (int at = answered; at + 1 < lines.size(); ++at) {
        QSaveFile out(folder.filePath(QStringLiteral("answer-%1.txt").arg(at + 1)));
        // Opened before the command runs: if this fails, nothing has been pressed or chosen, and
        // the next tick starts again at the same line.
        if (!out.open(QIODevice::WriteOnly))
            return;
        out.write(answer(lines.at(at).trimmed()).toUtf8() + '\n');
        if (!out.commit())
            return;
        // Counts a line only once its answer is in place. For "windows", a line break and "dump X"
        // the split gives two pieces: answer-1.txt is written, and the second piece waits for its
        // own line break.
        answered = at + 1;
    }
}

// The verb ends at the first space and the rest is cut at '|', so titles and names may hold spaces
// but no '|'. A select or press with the wrong number of arguments falls through to the refusal at
// the end.
QString AccessibilityProbe::answer(const QString &command) const
{
    const QString verb = command.section(u' ', 0, 0);
    const QStringList arguments = command.section(u' ', 1).split(u'|');
    if (verb == u"windows")
        return windows();
    if (verb == u"dump")
        return dump(arguments.value(0));
    if (verb == u"select" && arguments.size() == 3)
        return select(arguments);
    if (verb == u"press" && arguments.size() == 2)
        return press(arguments);
    return QStringLiteral("no: not a command: %1").arg(command);
}

QString AccessibilityProbe::windows() const
{
    QStringList lines{QStringLiteral("ok")};
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            lines.append(widget->windowTitle());
    }
    return lines.join(u'\n');
}

QString AccessibilityProbe::dump(const QString &title) const
{
    QWidget *window = visibleWindow(title);
    if (!window)
        return QStringLiteral("no: no window %1").arg(title);
    QStringList lines{QStringLiteral("ok")};
    describe(QAccessible::queryAccessibleInterface(window), 0, lines);
    return lines.join(u'\n');
}

QString AccessibilityProbe::select(const QStringList &arguments) const
{
    QWidget *window = visibleWindow(arguments.at(0));
    QAccessibleInterface *found =
        window ? findNamed(QAccessible::queryAccessibleInterface(window), arguments.at(1))
               : nullptr;
    QAccessibleTableInterface *table = found ? found->tableInterface() : nullptr;
    if (!table)
        return QStringLiteral("no: no table %1 in %2").arg(arguments.at(1), arguments.at(0));
    bool number = false;
    const int row = arguments.at(2).toInt(&number);
    // toInt() gives 0 for text that is no number, and 0 can be a real row, so the flag is tested
    // before anything is selected.
    if (!number || !table->selectRow(row))
        return QStringLiteral("no: row %1 cannot be chosen").arg(arguments.at(2));
    return QStringLiteral("ok");
}

QString AccessibilityProbe::press(const QStringList &arguments) const
{
    QWidget *window = visibleWindow(arguments.at(0));
    QAccessibleInterface *found =
        window ? findNamed(QAccessible::queryAccessibleInterface(window), arguments.at(1))
               : nullptr;
    QAccessibleActionInterface *actions = found ? found->actionInterface() : nullptr;
    // A control may offer actions without a press among them, so having the interface is not
    // enough.
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return QStringLiteral("no: nothing to press named %1 in %2")
            .arg(arguments.at(1), arguments.at(0));
    // Refused with a reason of its own, so that a check can tell a disabled control from one that
    // is not there.
    if (found->state().disabled)
        return QStringLiteral("no: %1 is disabled").arg(arguments.at(1));
    actions->doAction(QAccessibleActionInterface::pressAction());
    return QStringLiteral("ok");
}
