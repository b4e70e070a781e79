// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controller.h"

#include <QObject>
#include <QPointer>

#include <optional>

class CompareDialog;
class HistoryEntry;
class TimelineView;
class ParameterBoxes;
class QWidget;
class WindowActions;

// What the window's settings actions do with the controller: save a fresh report, load a
// profile into the compare dialog and apply it, revert to flash, the history and saving one
// of its entries; and which of the actions can be used now. Its dialogs open over `window`
// when asked for, and say what went wrong with a file.
class ProfileActions : public QObject
{
    Q_OBJECT

public:
    ProfileActions(Controller &controller, WindowActions &actions, const ParameterBoxes &boxes,
                   QWidget *window);

    // Asks the controller for a fresh report and saves it into `fileName` once it is there.
    void saveFreshReportTo(const QString &fileName);
    // Opens a profile file in the compare dialog, or says why it cannot.
    void openProfile(const QString &fileName);
    // The compare dialog shown now, if any.
    CompareDialog *compareDialog() const;
    // The timeline shown now, if any.
    TimelineView *timelineView() const;
    // Enables the actions for what the controller is doing and knows.
    void updateActions();

signals:
    // The outcome of saving a history entry, told as the controller tells a save.
    void notice(Controller::Notice kind, const QString &detail);
    // A passing message for the status bar.
    void message(const QString &text, int milliseconds);

private:
    void onNotice(Controller::Notice kind, const QString &detail);
    void onStateChanged(Controller::State state);
    void saveSettingsToFile();
    void loadSettingsFromFile();
    void showHistory();
    void showTimeline();
    void showHeldInTimeline();
    // Asks for the entry's note over `parent` and stores it; the note stored, if any.
    std::optional<QString> editNote(const HistoryEntry &entry, QWidget *parent);
    void compareEntry(const HistoryEntry &entry);
    void revertToFlash();
    void showFileProblem(const QString &title, const QString &text);
    void openCompare(const Protocol::WireValues &other, const QString &otherName);
    void saveEntryAsProfile(const Protocol::WireValues &values, const QDateTime &time);

    Controller &controller;
    WindowActions &actions;
    const ParameterBoxes &boxes;
    QWidget *window;
    QPointer<CompareDialog> comparing;
    QPointer<TimelineView> timeline;
};
