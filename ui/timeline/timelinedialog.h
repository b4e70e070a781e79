// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timelineplugin.h"

#include <QList>

#include <memory>

class TimelineHistory;
class TimelineModel;
class TimelinePlot;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

// How each value of one board changed across its history, as small plots grouped as the
// window groups its boxes, with the same points as a table for the keyboard and screen
// readers. A point chosen can be compared with the board, and given a note.
class TimelineDialog : public TimelineView
{
    Q_OBJECT

public:
    TimelineDialog(const TimelineRequest &request, QWidget *parent = nullptr);
    ~TimelineDialog() override;

    void showHeld(const std::optional<Protocol::WireValues> &held) override;
    void reload() override;

private:
    QWidget *makePlots();
    QTableView *makeTable();
    void showDevice();
    void choose(int row);
    int chosenRow() const;
    void updateButtons();
    void compareChosen();
    void editChosenNote();
    void refreshPlots();

    TimelineRequest request;
    std::unique_ptr<TimelineHistory> history;
    TimelineModel *model;
    QList<TimelinePlot *> plots;
    QComboBox *deviceBox = nullptr;
    QLabel *summary = nullptr;
    QTableView *table = nullptr;
    QPushButton *compareButton = nullptr;
    QPushButton *noteButton = nullptr;
};
