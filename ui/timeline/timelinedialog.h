// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timelineplugin.h"
#include "timelinetimescale.h"

#include <QList>

#include <memory>

class TimelineHistory;
class TimelineModel;
class TimelinePlot;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTableView;

// How each value of one board changed across its history, as small plots grouped as the
// window groups its boxes, with the same points as a table for the keyboard and screen
// readers. Every plot shows the same span of time, zoomed and panned together. A point chosen
// can be compared with the board, and given a note; the plots can be saved or copied as a
// picture, and the history saved as CSV.
class TimelineDialog : public TimelineView
{
    Q_OBJECT

public:
    TimelineDialog(const TimelineRequest &request, QWidget *parent = nullptr);
    ~TimelineDialog() override;

    void showHeld(const std::optional<Protocol::WireValues> &held) override;
    void reload() override;

private:
    QWidget *makeTools();
    QWidget *makePlots();
    QTableView *makeTable();
    void addPlotActions(TimelinePlot *plot);
    void addGroupActions(QGroupBox *box);
    void showDevice();
    void choose(int row);
    int chosenRow() const;
    void updateButtons();
    void compareChosen();
    void editChosenNote();
    void refreshPlots();
    void showSpan(double from, double to);
    void fitAll();
    void savePicture(QWidget *of);
    void copyPicture(QWidget *of);
    void saveCsv();

    TimelineRequest request;
    std::unique_ptr<TimelineHistory> history;
    TimelineModel *model;
    TimelineTimeScale timeScale;
    // The board whose points the plots show, to keep a zoom while they are its.
    QString shownDevice;
    double spanFrom = 0, spanTo = 1;
    QList<TimelinePlot *> plots;
    QComboBox *deviceBox = nullptr;
    QLabel *summary = nullptr;
    QLabel *pointLabel = nullptr;
    QLabel *emptyLabel = nullptr;
    QStackedWidget *pages = nullptr;
    QWidget *plotsInside = nullptr;
    QScrollBar *timeBar = nullptr;
    QTableView *table = nullptr;
    QPushButton *compareButton = nullptr;
    QPushButton *noteButton = nullptr;
};
