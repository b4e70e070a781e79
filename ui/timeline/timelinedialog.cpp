// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelinedialog.h"

#include "entrytable.h"
#include "historycsv.h"
#include "historystore.h"
#include "timelinegroups.h"
#include "timelinehistory.h"
#include "timelinemodel.h"
#include "timelineplot.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The scroll bar's steps along the time scale: a thousandth of the whole.
constexpr int BarSteps = 1000;

} // namespace

// Builds the widgets from top to bottom, then fills them through reload. The order matters: reload
// ends in showDevice, which uses the plots, the table, the time bar, both pages and the two action
// buttons, so all of them must exist by then.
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
    layout->addWidget(makeTools());

    auto *legend = new QLabel(tr("▮ written to flash (a number: that many Writes)   ■ outside "
                                 "the box's range   ▲ far from the others, with its value   "
                                 "★ has a note   ○ on the board now   ◆ chosen"),
                              this);
    legend->setObjectName(QStringLiteral("legendLabel"));
    legend->setWordWrap(true);
    layout->addWidget(legend);
    pointLabel = new QLabel(this);
    pointLabel->setObjectName(QStringLiteral("pointLabel"));
    pointLabel->setAccessibleDescription(tr("The point pointed at"));
    pointLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pointLabel->setWordWrap(true);
    layout->addWidget(pointLabel);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("timelineSplitter"));
    splitter->setChildrenCollapsible(false);
    // The order of the pages is fixed by these calls: 0 holds the plots, 1 the sentence shown when
    // there is nothing to draw. showDevice switches between them by these numbers.
    pages = new QStackedWidget(splitter);
    pages->addWidget(makePlots());
    emptyLabel = new QLabel(pages);
    emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setWordWrap(true);
    pages->addWidget(emptyLabel);
    splitter->addWidget(pages);
    splitter->addWidget(makeTable());
    // When the dialog grows, the plots take three parts of the extra height and the table one.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(tr("Close"));
    // The action role keeps the dialog open after a click; only Close is wired to reject.
    compareButton = buttons->addButton(tr("Compare with the board…"), QDialogButtonBox::ActionRole);
    compareButton->setObjectName(QStringLiteral("compareButton"));
    noteButton = buttons->addButton(tr("Note…"), QDialogButtonBox::ActionRole);
    noteButton->setObjectName(QStringLiteral("noteButton"));
    noteButton->setToolTip(tr("Write a short note on this entry"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(compareButton, &QPushButton::clicked, this, &TimelineDialog::compareChosen);
    connect(noteButton, &QPushButton::clicked, this, &TimelineDialog::editChosenNote);
    layout->addWidget(buttons);

    reload();
    // Connected after the first reload, which has already shown the chosen board; from here on a
    // change by the user reaches showDevice.
    connect(deviceBox, &QComboBox::currentIndexChanged, this, &TimelineDialog::showDevice);
    const QFontMetrics metrics(font());
    // Measured in characters and lines of the font, so the dialog grows with a larger font.
    resize(metrics.averageCharWidth() * 150, metrics.height() * 50);
    // The table shows a dozen rows from the start; the splitter moves it.
    splitter->setSizes({metrics.height() * 30, metrics.height() * 14});
}

TimelineDialog::~TimelineDialog() = default;

QWidget *TimelineDialog::makeTools()
{
    auto *tools = new QWidget(this);
    auto *row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    const auto add = [this, row](const QString &text, const QString &name, const QString &tip) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setToolTip(tip);
        // Push buttons in a dialog are auto-default, so without this Enter pressed elsewhere in
        // the dialog could set off one of the tools.
        button->setAutoDefault(false);
        row->addWidget(button);
        return button;
    };
    QPushButton *fit = add(tr("Fit all"), QStringLiteral("fitButton"),
                           tr("Show the whole timeline (Ctrl+0). Zoom with Ctrl+wheel, + and -, "
                              "or by dragging over a span; pan with Shift+wheel."));
    // The shortcut sits on an action of the dialog, not on the button, and so works wherever the
    // focus is in this window.
    auto *fitKey = new QAction(this);
    fitKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    addAction(fitKey);
    connect(fitKey, &QAction::triggered, this, &TimelineDialog::fitAll);
    connect(fit, &QPushButton::clicked, this, &TimelineDialog::fitAll);
    timeBar = new QScrollBar(Qt::Horizontal, this);
    timeBar->setObjectName(QStringLiteral("timeBar"));
    timeBar->setAccessibleName(tr("Time shown"));
    row->addWidget(timeBar, 1);
    // Turns a bar position into a start on the time scale and keeps the width shown. On a scale
    // from 0 to 200, value 250 gives a start of 50. A difference of up to half a step, here 0.1,
    // is only the bar's rounding and must not move the view.
    connect(timeBar, &QScrollBar::valueChanged, this, [this](int value) {
        const double whole = timeScale.lastX() - timeScale.firstX();
        const double from = timeScale.firstX() + whole * value / BarSteps;
        if (std::abs(from - spanFrom) > whole / BarSteps / 2)
            showSpan(from, from + (spanTo - spanFrom));
    });
    QPushButton *save = add(tr("Save image…"), QStringLiteral("saveImageButton"),
                            tr("Save the plots as a PNG picture"));
    // `plotsInside` is still unset while the tools are built, as makePlots runs later. The lambdas
    // capture `this` and read the member at the click; capturing the pointer's value here would
    // keep the wrong one.
    connect(save, &QPushButton::clicked, this, [this] { savePicture(plotsInside); });
    QPushButton *copy = add(tr("Copy image"), QStringLiteral("copyImageButton"),
                            tr("Copy the plots as a picture, to paste elsewhere"));
    connect(copy, &QPushButton::clicked, this, [this] { copyPicture(plotsInside); });
    QPushButton *csv = add(tr("Save as CSV…"), QStringLiteral("saveCsvButton"),
                           tr("Save the whole history as a table for spreadsheets"));
    connect(csv, &QPushButton::clicked, this, &TimelineDialog::saveCsv);
    return tools;
}

// Makes one box for each group and one plot for each of its positions. The plots work from the
// same model and time scale, and `plots` collects them so that a new span, a choice or changed
// points can be passed on to each.
QWidget *TimelineDialog::makePlots()
{
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    // The pictures are grabbed from this inner widget, not from the scroll area, so they also hold
    // the groups that are scrolled out of sight.
    plotsInside = new QWidget(area);
    plotsInside->setObjectName(QStringLiteral("plots"));
    auto *grid = new QVBoxLayout(plotsInside);
    for (const TimelineGroups::Group &group : TimelineGroups::groups()) {
        auto *box = new QGroupBox(group.title, plotsInside);
        auto *row = new QHBoxLayout(box);
        for (int position : group.positions) {
            auto *plot = new TimelinePlot(*model, timeScale, position, box);
            connect(plot, &TimelinePlot::pointClicked, this, &TimelineDialog::choose);
            connect(plot, &TimelinePlot::pointed, pointLabel, &QLabel::setText);
            connect(plot, &TimelinePlot::spanWanted, this, &TimelineDialog::showSpan);
            // The signal's receiver works on the row chosen in the table, not on the plot that
            // asked.
            connect(plot, &TimelinePlot::noteWanted, this, &TimelineDialog::editChosenNote);
            addPlotActions(plot);
            row->addWidget(plot);
            plots.append(plot);
        }
        row->addStretch();
        addGroupActions(box);
        grid->addWidget(box);
    }
    area->setWidget(plotsInside);
    return area;
}

// The note and compare actions act on the chosen row, whichever plot they are called from. They
// belong to the plot and go away with it.
void TimelineDialog::addPlotActions(TimelinePlot *plot)
{
    auto *note = new QAction(tr("Note…"), plot);
    connect(note, &QAction::triggered, this, &TimelineDialog::editChosenNote);
    auto *compare = new QAction(tr("Compare with the board…"), plot);
    connect(compare, &QAction::triggered, this, &TimelineDialog::compareChosen);
    auto *fit = new QAction(tr("Fit all"), plot);
    connect(fit, &QAction::triggered, this, &TimelineDialog::fitAll);
    plot->addActions({note, compare, fit});
}

void TimelineDialog::addGroupActions(QGroupBox *box)
{
    // With this policy Qt builds the context menu from the box's own actions, so adding them below
    // is enough.
    box->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *save = new QAction(tr("Save image of this group…"), box);
    connect(save, &QAction::triggered, this, [this, box] { savePicture(box); });
    auto *copy = new QAction(tr("Copy image of this group"), box);
    connect(copy, &QAction::triggered, this, [this, box] { copyPicture(box); });
    box->addActions({save, copy});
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
    // Each choice passes through here, whether made in the table or by a click on a plot, which
    // reaches the table through choose. The connection must follow setModel, which gives the view
    // a new selection model. With nothing chosen the row is -1: the plots are told so, and the
    // point's text stays.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const int row = chosenRow();
        for (TimelinePlot *plot : std::as_const(plots))
            plot->markChosen(row);
        if (row >= 0 && !plots.isEmpty())
            pointLabel->setText(plots.first()->pointText(row));
        updateButtons();
    });
    // Enter or a double click gets here even when the compare button is greyed out, so
    // compareChosen checks the row itself.
    connect(table, &QTableView::activated, this, &TimelineDialog::compareChosen);
    return table;
}

// Reads the history folder anew and fills the board list, keeping the board that was chosen if it
// is still there.
void TimelineDialog::reload()
{
    const QString kept = deviceBox->currentData().toString();
    history = std::make_unique<TimelineHistory>(request.historyFolder);
    QStringList devices = history->devices();
    // The connected board comes first, with entries or not.
    if (!request.device.isEmpty()) {
        // Removed first so that the board is not listed twice: with A, B, C and C connected the
        // list becomes C, A, B.
        devices.removeAll(request.device);
        devices.prepend(request.device);
    }
    // Clearing and filling the box changes its current index, and each change would call
    // showDevice on a half-filled list. It is called once at the end instead.
    const QSignalBlocker quiet(deviceBox);
    deviceBox->clear();
    for (const QString &device : std::as_const(devices)) {
        const int entries = history->entryCount(device);
        const QString text = device == request.device
                                 ? tr("%1 (connected, %n entries)", nullptr, entries).arg(device)
                                 : tr("%1 (%n entries)", nullptr, entries).arg(device);
        // The device goes in as the item's data, because the text holds an entry count that can
        // change between two reloads; findData below looks for the device.
        deviceBox->addItem(text, device);
    }
    const int keptIndex = deviceBox->findData(kept);
    deviceBox->setCurrentIndex(keptIndex >= 0 ? keptIndex : 0);
    showDevice();
}

// For when the board's values change while the dialog is open. The invalid time makes showDevice
// date them with the present moment; passing no values takes the point for now away.
void TimelineDialog::showHeld(const std::optional<Protocol::WireValues> &held)
{
    request.held = held;
    request.heldAt = QDateTime();
    showDevice();
}

// Shows the board chosen in the box: points, plots, span, table, summary and buttons. What has to
// be known of the old view is taken before setPoints and refreshPlots replace the points and the
// time scale.
void TimelineDialog::showDevice()
{
    const QString device = deviceBox->currentData().toString();
    const bool connected = !device.isEmpty() && device == request.device;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A zoom stays while the points are the same board's, as when a read-back adds one.
    const bool sameBoard = shownDevice == device && model->rowCount() > 0;
    // Someone who saw everything goes on seeing everything: a view of 0 to 100 becomes 0 to 110
    // when the scale grows to 110, while a zoom to 20 to 40 stays there.
    const bool wholeShown = spanFrom <= timeScale.firstX() && spanTo >= timeScale.lastX();
    const QList<HistoryEntry> read = history->entriesOf(device, now);
    // The value now comes last, however the clocks disagree.
    QDateTime heldAt = request.heldAt.isValid() ? request.heldAt : now;
    if (!read.isEmpty())
        heldAt = std::max(heldAt, read.constLast().time);
    model->setPoints(read, connected ? request.held : std::nullopt, heldAt);
    shownDevice = device;
    refreshPlots();
    if (sameBoard && !wholeShown)
        showSpan(spanFrom, spanTo);
    else
        fitAll();
    table->resizeColumnsToContents();
    // Chooses the last row: the board's present values if they are shown, otherwise the newest
    // entry. A row chosen before is not kept.
    if (model->rowCount() > 0)
        choose(model->rowCount() - 1);
    // The summary counts and dates history entries only. Its dates are read from rows 0 and
    // entries - 1, so the model must hold the entries first and in order of time, with the present
    // values after them.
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
    if (!history->notes().isEmpty())
        text += tr(" ", "between two sentences") +
                tr("Entry files that could not be read and are not shown: %n.", nullptr,
                   int(history->notes().size()));
    summary->setText(text);
    summary->setToolTip(history->notes().join(u'\n'));
    // Plots of nothing say less than a sentence.
    const bool empty = model->rowCount() == 0;
    emptyLabel->setText(device.isEmpty()
                            ? text
                            : tr("Nothing to draw yet for %1: each read-back that differs from the "
                                 "one before adds a point, and each Write a mark.")
                                  .arg(device));
    pages->setCurrentIndex(empty ? 1 : 0);
    // Without points choose is not called, and the selection handler cannot be relied on to set
    // the buttons, so they are set here in any case.
    updateButtons();
}

void TimelineDialog::refreshPlots()
{
    QList<QDateTime> times;
    times.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row)
        times.append(model->pointAt(row).time);
    // The scale must know the new times before the plots refresh, since they place their points by
    // it.
    timeScale.setTimes(times);
    for (TimelinePlot *plot : std::as_const(plots))
        plot->refresh();
}

void TimelineDialog::fitAll()
{
    showSpan(timeScale.firstX(), timeScale.lastX());
}

// Shows the wanted span as far as the scale allows and sets the bar to match. Fitting, zooming,
// dragging and scrolling all end here. The scale's length is a divisor below, so it must be above
// zero.
void TimelineDialog::showSpan(double from, double to)
{
    const double first = timeScale.firstX(), last = timeScale.lastX();
    const double whole = last - first;
    // Never wider than the scale nor narrower than the limit; the inner min keeps the bounds in
    // order when the whole scale is shorter than that limit.
    double span = std::clamp(to - from, std::min(TimelineTimeScale::NarrowestSpan, whole), whole);
    // A widened or narrowed span keeps its middle, then is pushed inside the scale. If the limit
    // were 5, asking for 40 to 42 would give 38.5 to 43.5; on a scale ending at 100, 90 to 110
    // becomes 80 to 100.
    from = std::clamp(from + ((to - from) - span) / 2, first, last - span);
    spanFrom = from;
    spanTo = from + span;
    for (TimelinePlot *plot : std::as_const(plots))
        plot->showSpan(spanFrom, spanTo);
    // Setting the bar would otherwise call its valueChanged handler and come back into this
    // method.
    const QSignalBlocker quiet(timeBar);
    const int page = int(std::lround(span / whole * BarSteps));
    // Range and page add up to BarSteps. With 50 to 100 shown of 0 to 200 the page is 250, the
    // range 0 to 750 and the value 250. The range is set before the value, which Qt would clamp to
    // the old one.
    timeBar->setRange(0, BarSteps - page);
    timeBar->setPageStep(page);
    // A deep zoom can make page / 8 zero, and then the arrows would not move the bar.
    timeBar->setSingleStep(std::max(1, page / 8));
    timeBar->setValue(int(std::lround((spanFrom - first) / whole * BarSteps)));
    timeBar->setEnabled(page < BarSteps);
    timeBar->setToolTip(tr("Shown: %1 to %2")
                            .arg(TimelineTimeScale::timeText(timeScale.timeAt(spanFrom)),
                                 TimelineTimeScale::timeText(timeScale.timeAt(spanTo))));
    timeBar->setAccessibleDescription(timeBar->toolTip());
}

// Selecting the table row is all it takes: the selection handler marks the plots and updates the
// text and the buttons.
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
    const QString unusable = entry ? model->pointAt(row).unusableReason() : QString();
    const bool usable = entry && unusable.isEmpty() && bool(request.compare);
    compareButton->setEnabled(usable);
    // Why it cannot be compared, where the user looks for it.
    QString why;
    // The first reason that applies is the one told, from no choice at all to no board to compare
    // with; the checks that read the row rely on the earlier ones having ruled out -1.
    if (row < 0)
        why = tr("Choose a point to compare it with the board.");
    else if (model->isNow(row))
        why = tr("This point is what the board holds now: there is nothing to compare it with.");
    else if (!unusable.isEmpty())
        why = tr("This point cannot be compared: %1").arg(unusable);
    else if (!request.compare)
        why = tr("Connect to the board to compare a point with it.");
    compareButton->setToolTip(
        usable ? tr("Show this point's values against the board's, to apply them") : why);
    compareButton->setAccessibleDescription(usable ? QString() : why);
    // A note needs neither a connected board nor usable values, only a history entry and a
    // callback to edit it.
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
    // No value means that no note was stored, and nothing shown may change then.
    const std::optional<QString> note = request.editNote(model->pointAt(row), this);
    if (!note)
        return;
    // The model is changed in place instead of reloading, which would lose the chosen row. The
    // selection does not change, so its handler does not run, and the plots and the point's text
    // are brought up to date by hand.
    model->setNote(row, *note);
    for (TimelinePlot *plot : std::as_const(plots))
        plot->refresh();
    pointLabel->setText(plots.first()->pointText(row));
}

void TimelineDialog::savePicture(QWidget *of)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString name = QFileDialog::getSaveFileName(
        this, tr("Save image"), folder + QStringLiteral("/timeline.png"), tr("PNG images (*.png)"));
    // An empty name means that the user cancelled.
    if (name.isEmpty())
        return;
    // At the screen's scale, as the plots are seen.
    if (!of->grab().save(name, "PNG"))
        QMessageBox::warning(this, tr("Image not saved"),
                             tr("The image could not be saved as %1.").arg(name));
}

void TimelineDialog::copyPicture(QWidget *of)
{
    QGuiApplication::clipboard()->setPixmap(of->grab());
}

void TimelineDialog::saveCsv()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = QFileDialog::getSaveFileName(
        this, tr("Save as CSV"), folder + QStringLiteral("/history.csv"), tr("CSV tables (*.csv)"));
    if (name.isEmpty())
        return;
    // As gimbal-cli history --csv writes it: every board's entries, newest first, in UTF-8.
    const HistoryStore store(request.historyFolder);
    QString csv = HistoryCsv::header();
    for (const HistoryEntry &entry : store.list().entries)
        csv += HistoryCsv::row(entry);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed save
    // leaves an existing table as it was. The checks run in this order, and commit is reached only
    // after a successful write.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv.toUtf8()) < 0 || !file.commit())
        QMessageBox::warning(
            this, tr("Table not saved"),
            tr("The table could not be saved as %1: %2").arg(name, file.errorString()));
}
