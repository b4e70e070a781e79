// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparedialog.h"

#include "valuetext.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Protocol;

namespace {

// Shows two sets of parameter values side by side and lets the user pick which differences to
// apply. The rows are built once, then Apply records the ticked positions and emits them; the
// owner does the sending and reports back through showHeld, showApplyInterrupted or
// showApplyUnanswered. The list of applied positions links these steps: while it has entries Apply
// stays disabled, and it decides which held values count as not taken. Table rows, value arrays
// and position lists share one index, the parameter's report position.
QTableWidgetItem *textItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

void setBold(QTableWidgetItem *item, bool bold = true)
{
    QFont font = item->font();
    font.setBold(bold);
    item->setFont(font);
}

QString signedDifference(const Parameter &parameter, qint32 from, qint32 to)
{
    // The smaller value is taken from the larger, so the sign comes only from the prefix: 500 to
    // 300 formats 200 and puts a minus before it.
    const QString magnitude = ValueText::boxText(parameter, to >= from ? to - from : from - to);
    return (to >= from ? QStringLiteral("+") : QStringLiteral("−")) + magnitude;
}

} // namespace

CompareDialog::CompareDialog(const WireValues &controller, const WireValues &other,
                             const QString &otherName, QWidget *parent)
    : QDialog(parent)
    , controllerValues(controller)
    , otherValues(other)
{
    setWindowTitle(tr("Compare with %1").arg(otherName));
    auto *layout = new QVBoxLayout(this);
    table = new QTableWidget(ParameterCount, ColumnCount, this);
    table->setHorizontalHeaderLabels(
        {tr("Parameter"), tr("Controller"), otherName, tr("Difference"), tr("Now held")});
    // Stays hidden until showHeld() has values to put in it.
    table->setColumnHidden(HeldColumn, true);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(table);
    summaryLabel = new QLabel(this);
    summaryLabel->setWordWrap(true);
    summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summaryLabel);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Qt's own button text is translated only where Qt's translations are at hand.
    buttons->button(QDialogButtonBox::Close)->setText(tr("Close"));
    applyButton = buttons->addButton(tr("Apply"), QDialogButtonBox::ApplyRole);
    writeButton = buttons->addButton(tr("Write"), QDialogButtonBox::ActionRole);
    writeButton->setToolTip(tr("Write the values the controller holds into its flash"));
    writeButton->hide();
    connect(applyButton, &QPushButton::clicked, this, &CompareDialog::onApplyClicked);
    connect(writeButton, &QPushButton::clicked, this, &CompareDialog::writeRequested);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    buildTable();
    // Connected only after the table is filled. Setting an item emits itemChanged, and
    // updateApplyButton() reads the name item of each row, which would still be null for rows not
    // yet built.
    connect(table, &QTableWidget::itemChanged, this, &CompareDialog::updateApplyButton);
    showDifferenceSummary();
    updateApplyButton();
}

void CompareDialog::buildTable()
{
    for (const Parameter &parameter : parameterTable())
        fillRow(parameter);
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}

void CompareDialog::fillRow(const Parameter &parameter)
{
    // The row is the report position, which lets the other methods use a row number directly as an
    // index into the value arrays.
    const int row = parameter.reportPosition;
    const qint32 mine = controllerValues[row];
    const qint32 theirs = otherValues[row];
    auto *name = textItem(ValueText::name(parameter));
    auto *controller = textItem(ValueText::boxText(parameter, mine));
    auto *other = textItem(ValueText::boxText(parameter, theirs));
    auto *difference = textItem(QString());
    if (mine != theirs) {
        for (QTableWidgetItem *item : {name, controller, other, difference})
            setBold(item);
        // Only a differing value that the box can hold gets a check box, ticked from the start.
        // Equal rows and out-of-range rows have no check state at all, and setReadOnly() relies on
        // that to tell them apart.
        if (ValueText::inBoxRange(parameter, theirs)) {
            difference->setText(signedDifference(parameter, mine, theirs));
            name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
            name->setCheckState(Qt::Checked);
        } else {
            difference->setText(tr("outside the range, %1").arg(ValueText::rangeText(parameter)));
            difference->setToolTip(tr("The window's box cannot hold this value, so it cannot be "
                                      "applied from here."));
        }
    }
    table->setItem(row, NameColumn, name);
    table->setItem(row, ControllerColumn, controller);
    table->setItem(row, OtherColumn, other);
    table->setItem(row, DifferenceColumn, difference);
    table->setItem(row, HeldColumn, textItem(QString()));
}

void CompareDialog::setReadOnly(bool readOnlyMode)
{
    readOnly = readOnlyMode;
    table->horizontalHeaderItem(ControllerColumn)
        ->setText(readOnly ? tr("Window") : tr("Controller"));
    for (int position = 0; position < ParameterCount; ++position) {
        QTableWidgetItem *name = table->item(position, NameColumn);
        // The check state outlasts the removal of the flag, so it marks the rows that had a box.
        // Leaving read-only mode gives the flag back to just those rows, with their ticks as they
        // were.
        if (name->data(Qt::CheckStateRole).isValid())
            name->setFlags(readOnly ? name->flags() & ~Qt::ItemIsUserCheckable
                                    : name->flags() | Qt::ItemIsUserCheckable);
    }
    // Write acts on the connection the dialog was opened for, which ended.
    if (readOnly)
        writeButton->setEnabled(false);
    showDifferenceSummary();
    updateApplyButton();
}

bool CompareDialog::isTickable(int position) const
{
    // False for each row in read-only mode, as setReadOnly() takes the flag away; isTicked() still
    // reports the ticks then.
    return table->item(position, NameColumn)->flags().testFlag(Qt::ItemIsUserCheckable);
}

bool CompareDialog::isTicked(int position) const
{
    return table->item(position, NameColumn)->checkState() == Qt::Checked &&
           table->item(position, NameColumn)->data(Qt::CheckStateRole).isValid();
}

void CompareDialog::setTicked(int position, bool ticked)
{
    // Rows without a usable check box are left alone. Giving one a check state would make
    // tickedChanges() include it.
    if (isTickable(position))
        table->item(position, NameColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QList<Profiles::ValueChange> CompareDialog::tickedChanges() const
{
    QList<Profiles::ValueChange> changes;
    for (int position = 0; position < ParameterCount; ++position) {
        // With 290 in the controller and 310 in the other set, a ticked row yields a change from
        // 290 to 310.
        if (isTicked(position))
            changes.append({position, controllerValues[position], otherValues[position]});
    }
    return changes;
}

void CompareDialog::updateApplyButton()
{
    const bool anything = !tickedChanges().isEmpty();
    // readOnly is tested separately because ticks survive read-only mode. A non-empty applied list
    // blocks a second Apply until showApplyUnanswered() clears it.
    applyButton->setEnabled(!readOnly && anything && applied.isEmpty());
    if (readOnly)
        applyButton->setToolTip(tr("Not connected: connect to the controller to apply values"));
    else if (!applied.isEmpty())
        applyButton->setToolTip(tr("Already applied"));
    else if (!anything)
        applyButton->setToolTip(tr("No value is ticked"));
    else
        applyButton->setToolTip(tr("Send the ticked values to the controller (not to its flash)"));
}

void CompareDialog::showDifferenceSummary()
{
    // The count covers all differences, including those out of range: with four differing and one
    // of them outside, the summary says 4 and then names the one.
    const auto changes = Profiles::differences(controllerValues, otherValues);
    QStringList lines;
    if (changes.isEmpty())
        lines.append(tr("The values are the same."));
    else
        lines.append(tr("Values that differ: %1.").arg(changes.size()));
    QList<int> outside;
    for (const Profiles::ValueChange &change : changes) {
        // Indexing the table by position relies on its entries being in report order.
        if (!ValueText::inBoxRange(parameterTable()[change.position], change.to))
            outside.append(change.position);
    }
    if (!outside.isEmpty())
        lines.append(
            tr("Outside the window's ranges, not applied from here: %1.").arg(namesOf(outside)));
    if (readOnly)
        lines.append(tr("Not connected: compared with the values in the window."));
    summaryLabel->setText(sentences(lines));
}

void CompareDialog::onApplyClicked()
{
    const auto changes = tickedChanges();
    if (readOnly || changes.isEmpty())
        return;
    // The positions are recorded before the signal goes out, since a directly connected receiver
    // may call back into showHeld() or showApplyUnanswered() before emit returns, and both work on
    // this list.
    for (const Profiles::ValueChange &change : changes)
        applied.append(change.position);
    updateApplyButton();
    summaryLabel->setText(tr("Applying: %1…").arg(namesOf(applied)));
    emit applyRequested(changes);
}

void CompareDialog::showHeld(const WireValues &held, const QList<int> &changedSince)
{
    // Stored first because notTaken() and missedText(), called below, read these members and not
    // the arguments.
    heldValues = held;
    changedAfterApply = changedSince;
    table->setColumnHidden(HeldColumn, false);
    for (const Parameter &parameter : parameterTable()) {
        const int row = parameter.reportPosition;
        QTableWidgetItem *item = table->item(row, HeldColumn);
        // The text is set afresh before any suffix is added, so a repeated call doesn't pile up
        // "(not taken)" notes.
        item->setText(ValueText::boxText(parameter, held[row]));
        // If 310 was applied and the controller holds 290, the cell reads "290 (not taken)" in
        // bold. A position in changedSince is exempt, because its value was meant to move on.
        const bool missed =
            applied.contains(row) && !changedSince.contains(row) && held[row] != otherValues[row];
        // Passing false also clears the bold left by an earlier call.
        setBold(item, missed);
        if (missed)
            item->setText(tr("%1 (not taken)").arg(item->text()));
    }
    const QList<int> missed = notTaken();
    const QString taken = missed.isEmpty()
                              ? tr("The controller now holds every applied value.")
                              : tr("The controller did not take: %1.").arg(missedText(missed));
    summaryLabel->setText(
        sentences({taken, tr("They are not in its flash until you write them.")}));
    writeButton->show();
    writeButton->setDefault(true);
}

QList<int> CompareDialog::notTaken() const
{
    QList<int> missed;
    // Before showHeld() has run there is nothing to compare with, so an empty list then doesn't
    // mean that the values were taken.
    if (!heldValues)
        return missed;
    for (int position : applied) {
        if (!changedAfterApply.contains(position) &&
            (*heldValues)[position] != otherValues[position])
            missed.append(position);
    }
    return missed;
}

void CompareDialog::showApplyInterrupted(const QList<int> &sent)
{
    summaryLabel->setText(sent.isEmpty()
                              ? tr("The connection was lost before any value was sent.")
                              : tr("The connection was lost while applying. Sent before that: %1.")
                                    .arg(namesOf(sent)));
    // The applied list is kept, so later calls to updateApplyButton() leave Apply disabled too.
    applyButton->setEnabled(false);
    writeButton->hide();
}

void CompareDialog::showApplyUnanswered(const QList<int> &sent)
{
    summaryLabel->setText(sentences(
        {tr("The controller did not answer after the values were sent: %1.").arg(namesOf(sent)),
         tr("Apply again, or Write once it answers.")}));
    // Emptying the list lets Apply be used again. The ticks are untouched, so the same changes go
    // out unless the user alters them.
    applied.clear();
    updateApplyButton();
    writeButton->show();
}

QString CompareDialog::summary() const
{
    return summaryLabel->text();
}

// Reads heldValues without a check, so it may be called only once showHeld() has stored them.
QString CompareDialog::missedText(const QList<int> &positions) const
{
    QStringList parts;
    for (int position : positions) {
        const Parameter &parameter = parameterTable()[position];
        parts.append(tr("%1 (sent %2, holds %3)")
                         .arg(ValueText::name(parameter),
                              ValueText::boxText(parameter, otherValues[position]),
                              ValueText::boxText(parameter, (*heldValues)[position])));
    }
    return parts.join(tr(", "));
}

QString CompareDialog::sentences(const QStringList &sentences) const
{
    // Languages differ in what comes between two sentences: English a space, Chinese nothing.
    QString text;
    // The first sentence is taken as it is and later ones are joined on through the translated
    // pattern. Passing both texts to one arg() call keeps a "%1" inside a sentence from being
    // taken for a placeholder.
    for (const QString &sentence : sentences)
        text = text.isEmpty() ? sentence
                              : tr("%1 %2", "one sentence after another").arg(text, sentence);
    return text;
}

QString CompareDialog::namesOf(const QList<int> &positions) const
{
    QStringList names;
    for (int position : positions)
        names.append(ValueText::name(parameterTable()[position]));
    return names.join(tr(", "));
}
