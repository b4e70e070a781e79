// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelinedialog.h"

#include "entrytable.h"
#include "timelinegroups.h"
#include "timelinehistory.h"
#include "timelinemodel.h"
#include "timelineplot.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

// Builds a window of plots above a table, both fed by one model, and keeps them in step. reload()
// reads the history folder and refills the board list, then showDevice() loads the chosen board's
// points, refreshes the plots and selects the newest row. The table's selection decides which
// point is chosen: a click on a plot goes through choose() to the table, and the selection change
// then marks the plots and updates the buttons. The table, plots and buttons must exist before the
// first reload(), which reaches them all.
TimelineDialog::TimelineDialog(const TimelineRequest &request, QWidget *parent)
    : TimelineView(parent)
    , request(request)
    , model(new TimelineModel(this))
{
    setWindowTitle(tr("Timeline"));
    setObjectName(QStringLiteral("timelineDialog"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    deviceBox = new QComboBox(this);
    deviceBox->setObjectName(QStringLiteral("deviceBox"));
    auto *deviceLabel = new QLabel(tr("&Board:"), this);
    deviceLabel->setBuddy(deviceBox);
    deviceBox->setAccessibleName(tr("Board"));
    top->addWidget(deviceLabel);
    top->addWidget(deviceBox);
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summaryLabel"));
    summary->setWordWrap(true);
    top->addWidget(summary, 1);
    layout->addLayout(top);

    auto *legend = new QLabel(tr("▲ written to flash   ■ outside the box's range   ★ has a note   "
                                 "○ on the board now"),
                              this);
    legend->setObjectName(QStringLiteral("legendLabel"));
    legend->setWordWrap(true);
    layout->addWidget(legend);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(makePlots());
    splitter->addWidget(makeTable());
    // Height gained by resizing goes to the plots and the table at 3 to 1.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(tr("Close"));
    compareButton = buttons->addButton(tr("Compare with the board…"), QDialogButtonBox::ActionRole);
    compareButton->setObjectName(QStringLiteral("compareButton"));
    compareButton->setToolTip(tr("Show this point's values against the board's, to apply them"));
    noteButton = buttons->addButton(tr("Note…"), QDialogButtonBox::ActionRole);
    noteButton->setObjectName(QStringLiteral("noteButton"));
    noteButton->setToolTip(tr("Write a short note on this entry"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(compareButton, &QPushButton::clicked, this, &TimelineDialog::compareChosen);
    connect(noteButton, &QPushButton::clicked, this, &TimelineDialog::editChosenNote);
    layout->addWidget(buttons);

    // Ends in showDevice(), so the first board is shown without a signal from the box; the
    // connection made next serves later picks.
    reload();
    connect(deviceBox, &QComboBox::currentIndexChanged, this, &TimelineDialog::showDevice);
    const QFontMetrics metrics(font());
    // Measured in characters and text lines, so the window grows with the font.
    resize(metrics.averageCharWidth() * 150, metrics.height() * 46);
}

TimelineDialog::~TimelineDialog() = default;

// Makes one titled box for each group and in it one plot for each position, all reading the same
// model. Each plot is also kept in `plots`, through which refreshPlots() and the selection handler
// reach it.
QWidget *TimelineDialog::makePlots()
{
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto *inside = new QWidget(area);
    auto *grid = new QVBoxLayout(inside);
    for (const TimelineGroups::Group &group : TimelineGroups::groups()) {
        auto *box = new QGroupBox(group.title, inside);
        auto *row = new QHBoxLayout(box);
        for (int position : group.positions) {
            auto *plot = new TimelinePlot(*model, position, box);
            connect(plot, &TimelinePlot::pointClicked, this, &TimelineDialog::choose);
            row->addWidget(plot);
            plots.append(plot);
        }
        // Takes up the spare width, so a group of one plot doesn't stretch it across the row.
        row->addStretch();
        grid->addWidget(box);
    }
    area->setWidget(inside);
    return area;
}

QTableView *TimelineDialog::makeTable()
{
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("pointsTable"));
    table->setAccessibleName(tr("Points"));
    table->setAccessibleDescription(tr("Each point of the plots: its time, how it came, its note "
                                       "and every value"));
    table->setModel(model);
    setUpEntryTable(table);
    // The selection model belongs to the model set above, so this connection has to come after
    // setModel(). It serves keyboard, mouse and choose() alike; with nothing selected chosenRow()
    // is -1 and the plots drop their mark.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        for (TimelinePlot *plot : std::as_const(plots))
            plot->markChosen(chosenRow());
        updateButtons();
    });
    // Activating a row bypasses the button and its disabled state, so compareChosen() makes the
    // checks itself.
    connect(table, &QTableView::activated, this, &TimelineDialog::compareChosen);
    return table;
}

void TimelineDialog::reload()
{
    // Taken before clear() empties the box. On the first call the box is still empty, so nothing
    // is found again below and index 0 is used.
    const QString kept = deviceBox->currentData().toString();
    // A new object scans the folder afresh and starts with no notes from the scan before.
    history = std::make_unique<TimelineHistory>(request.historyFolder);
    QStringList devices = history->devices();
    // The connected board comes first, with entries or not.
    if (!request.device.isEmpty()) {
        // Removed first so that it isn't listed twice: A, B with B connected becomes B, A.
        devices.removeAll(request.device);
        devices.prepend(request.device);
    }
    // Clearing and filling the box change its index, and each change would load a board; the one
    // call at the end does it once.
    const QSignalBlocker quiet(deviceBox);
    deviceBox->clear();
    for (const QString &device : std::as_const(devices)) {
        // Counts files by their port, before they are checked whole, so it can be higher than the
        // number in the summary.
        const int entries = history->entryCount(device);
        const QString text = device == request.device
                                 ? tr("%1 (connected, %n entries)", nullptr, entries).arg(device)
                                 : tr("%1 (%n entries)", nullptr, entries).arg(device);
        // The bare device name goes along as data, since the text is translated and its count
        // changes; all lookups use the data.
        deviceBox->addItem(text, device);
    }
    const int keptIndex = deviceBox->findData(kept);
    // Falls back to the connected board, or without one to the board with the newest entry. An
    // empty box stays without a current item, and showDevice() then sees an empty name.
    deviceBox->setCurrentIndex(keptIndex >= 0 ? keptIndex : 0);
    showDevice();
}

void TimelineDialog::showHeld(const std::optional<Protocol::WireValues> &held)
{
    request.held = held;
    // An invalid time makes showDevice() date the new values at the current moment.
    request.heldAt = QDateTime();
    showDevice();
}

void TimelineDialog::showDevice()
{
    const QString device = deviceBox->currentData().toString();
    // The held values belong to the connected board alone. Without the empty test, no board
    // connected and no history would count as a match, both names being empty.
    const bool connected = !device.isEmpty() && device == request.device;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    model->setPoints(history->entriesOf(device, now), connected ? request.held : std::nullopt,
                     request.heldAt.isValid() ? request.heldAt : now);
    // The plots don't listen to the model, so they are refreshed by hand after setPoints() and
    // before a row is chosen.
    refreshPlots();
    table->resizeColumnsToContents();
    // The reset in setPoints() dropped the selection, so the newest point, or the board's present
    // values, is chosen anew.
    if (model->rowCount() > 0)
        choose(model->rowCount() - 1);
    // Leaves out the row for the board's present values: with 5 entries and that row, the last
    // entry is row 4, not 5.
    const int entries = model->entryCount();
    QString text;
    if (device.isEmpty())
        text = tr("No history yet: each read-back that differs from the one before adds an "
                  "entry.");
    else if (entries == 0)
        text = tr("No history entries for %1 yet.").arg(device);
    else
        text =
            tr("%n entries from %1 to %2.", nullptr, entries)
                .arg(QLocale().toString(model->pointAt(0).time.toLocalTime(), QLocale::ShortFormat),
                     QLocale().toString(model->pointAt(entries - 1).time.toLocalTime(),
                                        QLocale::ShortFormat));
    // The notes cover the whole folder, not just this board, and are asked for after entriesOf(),
    // which can add to them.
    if (!history->notes().isEmpty())
        text += u' ' + tr("Entry files that could not be read and are not shown: %n.", nullptr,
                          int(history->notes().size()));
    summary->setText(text);
    summary->setToolTip(history->notes().join(u'\n'));
    // Needed for an empty table: a model reset clears the selection without a selectionChanged
    // signal.
    updateButtons();
}

// Gives every plot the same span, from the first row to the last, so that equal times line up
// between them. With no rows it is the last hour, to give the axes a range.
void TimelineDialog::refreshPlots()
{
    QDateTime from, to;
    if (model->rowCount() > 0) {
        from = model->pointAt(0).time;
        to = model->pointAt(model->rowCount() - 1).time;
    } else {
        to = QDateTime::currentDateTimeUtc();
        from = to.addSecs(-60 * 60);
    }
    for (TimelinePlot *plot : std::as_const(plots))
        plot->refresh(from, to);
}

// Changes only the table; the selection handler then marks the plots and sets the buttons.
void TimelineDialog::choose(int row)
{
    table->selectRow(row);
    table->scrollTo(model->index(row, 0));
}

int TimelineDialog::chosenRow() const
{
    const auto rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TimelineDialog::updateButtons()
{
    const int row = chosenRow();
    const bool entry = row >= 0 && !model->isNow(row);
    // Evaluated only for a history entry, so row -1 never reaches pointAt(). An entry that can't
    // be compared may still get a note.
    const bool usable = entry && model->pointAt(row).unusableReason().isEmpty();
    compareButton->setEnabled(usable && bool(request.compare));
    noteButton->setEnabled(entry && bool(request.editNote));
}

void TimelineDialog::compareChosen()
{
    const int row = chosenRow();
    if (row < 0 || model->isNow(row) || !request.compare ||
        !model->pointAt(row).unusableReason().isEmpty())
        return;
    request.compare(model->pointAt(row));
}

void TimelineDialog::editChosenNote()
{
    const int row = chosenRow();
    if (row < 0 || model->isNow(row) || !request.editNote)
        return;
    const std::optional<QString> note = request.editNote(model->pointAt(row), this);
    // No value means nothing is to change. An empty string is a value: it clears the note and,
    // after the refresh, its star.
    if (!note)
        return;
    model->setNote(row, *note);
    // setNote() tells only the table, so the stars are brought up to date here.
    refreshPlots();
}
