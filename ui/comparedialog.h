// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parametertable.h"
#include "valuedifferences.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

// The controller's values beside those of a file or a history entry, one row per parameter.
// The user ticks the differences to apply; the dialog sends nothing itself.
class CompareDialog : public QDialog
{
    Q_OBJECT

public:
    enum Column
    {
        NameColumn,
        ControllerColumn,
        OtherColumn,
        DifferenceColumn,
        HeldColumn,
        ColumnCount
    };

    // `otherName` names where the other values come from (a file name, an entry's time).
    CompareDialog(const Protocol::WireValues &controller, const Protocol::WireValues &other,
                  const QString &otherName, QWidget *parent = nullptr);

    // Not connected: the left column holds the window's boxes and nothing can be applied.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly; }

    bool isTickable(int position) const;
    bool isTicked(int position) const;
    void setTicked(int position, bool ticked);
    // The ticked rows, from the controller's value to the other one.
    QList<Profiles::ValueChange> tickedChanges() const;

    // After Apply: the values the controller now holds. Names those it did not take and offers
    // Write; `changedSince` were sent again after the apply (an undo), so they are not missed.
    void showHeld(const Protocol::WireValues &held, const QList<int> &changedSince = {});
    // The applied values the controller does not hold, after showHeld.
    QList<int> notTaken() const;
    // The link went away while applying; `sent` are the positions sent before.
    void showApplyInterrupted(const QList<int> &sent);
    // The controller sent no report after the values went out: Apply again, or Write.
    void showApplyUnanswered(const QList<int> &sent);

    QString summary() const;

signals:
    void applyRequested(const QList<Profiles::ValueChange> &changes);
    void writeRequested();

private:
    void buildTable();
    void fillRow(const Protocol::Parameter &parameter);
    void updateApplyButton();
    void showDifferenceSummary();
    void onApplyClicked();
    QString sentences(const QStringList &sentences) const;
    QString namesOf(const QList<int> &positions) const;
    QString missedText(const QList<int> &positions) const;

    Protocol::WireValues controllerValues;
    Protocol::WireValues otherValues;
    std::optional<Protocol::WireValues> heldValues;
    QList<int> applied;
    QList<int> changedAfterApply;
    bool readOnly = false;
    QTableWidget *table = nullptr;
    QLabel *summaryLabel = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *writeButton = nullptr;
};
