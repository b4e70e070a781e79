// SPDX-License-Identifier: GPL-3.0-or-later
#include "profileactions.h"

#include "comparedialog.h"
#include "historydialog.h"
#include "historystore.h"
#include "notedialog.h"
#include "parameterboxes.h"
#include "portidentity.h"
#include "profileuse.h"
#include "statusview.h"
#include "timelineloader.h"
#include "timelineplugin.h"
#include "valuetext.h"
#include "windowactions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

using namespace Protocol;

// The texts here are the window's and keep its translation context, "MainWindow".

namespace {

// Where files are offered first: the user's documents, or home where there is no such folder.
QString documentsFolder()
{
    // The location can be empty or name a folder that was never made; isDir() is false for both,
    // and home is offered instead.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// The time is written without colons, which some file systems refuse in names: 14:07:09 local time
// ends the name in "-140709.json". With the year first, the files also sort by age.
QString suggestedProfileName(const QDateTime &time)
{
    return documentsFolder() +
           QStringLiteral("/gimbal-settings-%1.json")
               .arg(time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
}

QString profileFilter()
{
    return QCoreApplication::translate("MainWindow", "Profiles (*.json);;All files (*)");
}

} // namespace

// Ties the menu actions, dropped files and the controller's signals to the methods below. The
// object is a child of the window, which deletes it, and the window is also the parent of the
// dialogs opened here.
ProfileActions::ProfileActions(Controller &controller, WindowActions &actions,
                               const ParameterBoxes &boxes, QWidget *window)
    : QObject(window)
    , controller(controller)
    , actions(actions)
    , boxes(boxes)
    , window(window)
{
    connect(actions.saveAction(), &QAction::triggered, this, &ProfileActions::saveSettingsToFile);
    connect(actions.loadAction(), &QAction::triggered, this, &ProfileActions::loadSettingsFromFile);
    connect(actions.historyAction(), &QAction::triggered, this, &ProfileActions::showHistory);
    connect(actions.timelineAction(), &QAction::triggered, this, &ProfileActions::showTimeline);
    connect(actions.revertAction(), &QAction::triggered, this, &ProfileActions::revertToFlash);
    connect(&actions, &WindowActions::fileDropped, this, &ProfileActions::openProfile);
    connect(&controller, &Controller::stateChanged, this, &ProfileActions::onStateChanged);
    connect(&controller, &Controller::flashChanged, this, &ProfileActions::updateActions);
    connect(&controller, &Controller::notice, this, &ProfileActions::onNotice);
    // The object listens to its own notice as well, so a refusal from saveEntryAsProfile reaches
    // the same warning box as one from the controller.
    connect(this, &ProfileActions::notice, this, &ProfileActions::onNotice);
    connect(&controller, &Controller::applyFinished, this,
            [this](const WireValues &held, const QList<int> &changedSince) {
                // The user may have closed the dialog while the apply was under way; then there is
                // nobody to tell.
                if (comparing)
                    comparing->showHeld(held, changedSince);
            });
    connect(&controller, &Controller::applyUnanswered, this, [this](const QList<int> &sent) {
        if (comparing)
            comparing->showApplyUnanswered(sent);
    });
    // The timeline's last point is what the board holds now.
    connect(&controller, &Controller::valuesRead, this, &ProfileActions::showHeldInTimeline);
    connect(&controller, &Controller::valuesSent, this, &ProfileActions::showHeldInTimeline);
    connect(&controller, &Controller::applyFinished, this, &ProfileActions::showHeldInTimeline);
    // Losing the connection changes what is held without any values being read or sent. Without
    // this line an open timeline would go on showing the values of the ended connection.
    connect(&controller, &Controller::stateChanged, this, &ProfileActions::showHeldInTimeline);
    connect(&controller, &Controller::applyInterrupted, this, [this](const QList<int> &sent) {
        if (comparing)
            comparing->showApplyInterrupted(sent);
    });
}

void ProfileActions::updateActions()
{
    // The state is gathered afresh on each call, so a caller need not say what has changed.
    WindowActions::State state;
    state.connected = controller.isConnected();
    state.parametersLoaded = controller.hasValues();
    state.flashKnown = controller.flash().flashValues().has_value();
    state.notInFlash = !controller.notInFlash().isEmpty();
    actions.update(state);
}

// Read-only goes one way: a later connection does not unlock a dialog left open. The user opens
// the profile or entry again to get one that can apply.
void ProfileActions::onStateChanged(Controller::State state)
{
    // A dialog acts for the connection it was opened on only.
    if (state == Controller::State::Disconnected && comparing)
        comparing->setReadOnly(true);
    updateActions();
}

void ProfileActions::onNotice(Controller::Notice kind, const QString &detail)
{
    // Only a refused save opens a box; the other kinds of notice pass through here without effect.
    if (kind == Controller::Notice::SaveRefused)
        showFileProblem(QCoreApplication::translate("MainWindow", "Not saved"), detail);
}

// Title and text are copied into the queued call, so the caller's strings may be gone by the time
// it runs. As `this` is the call's context, it is dropped if the object is destroyed first.
void ProfileActions::showFileProblem(const QString &title, const QString &text)
{
    // Shown once the current reply or event has been handled, not in the middle of it.
    QMetaObject::invokeMethod(
        this,
        [this, title, text] {
            // exec() runs its own event loop, so replies and timers go on being handled while the
            // box is open.
            QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, window);
            box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("MainWindow", "OK"));
            box.exec();
        },
        Qt::QueuedConnection);
}

void ProfileActions::saveSettingsToFile()
{
    if (!controller.isConnected() || !controller.hasValues())
        return;
    const QString fileName = QFileDialog::getSaveFileName(
        window, QCoreApplication::translate("MainWindow", "Save settings to a file"),
        suggestedProfileName(QDateTime::currentDateTime()), profileFilter());
    // An empty name means that the user cancelled.
    if (!fileName.isEmpty())
        saveFreshReportTo(fileName);
}

void ProfileActions::saveFreshReportTo(const QString &fileName)
{
    controller.saveFreshReport(fileName);
}

void ProfileActions::loadSettingsFromFile()
{
    const QString fileName = QFileDialog::getOpenFileName(
        window, QCoreApplication::translate("MainWindow", "Load settings from a file"),
        documentsFolder(), profileFilter());
    if (!fileName.isEmpty())
        openProfile(fileName);
}

// The Load action and dropped files both end here. The file is only read and compared: nothing
// goes to the controller until the user asks for it in the compare dialog.
void ProfileActions::openProfile(const QString &fileName)
{
    const QString shownName = QDir::toNativeSeparators(fileName);
    // Connected, the comparison is with the values the controller holds, so they must have been
    // read first. Not connected, the boxes are used instead and there is nothing to wait for.
    if (controller.isConnected() && !controller.hasValues()) {
        showFileProblem(QCoreApplication::translate("MainWindow", "Not opened"),
                        QCoreApplication::translate(
                            "MainWindow",
                            "%1 was not opened: the controller's values are still being read. "
                            "Open it again once the window shows them; nothing was sent.")
                            .arg(shownName));
        return;
    }
    const Result<Profile> profile = ProfileUse::read(fileName);
    if (!profile) {
        showFileProblem(
            QCoreApplication::translate("MainWindow", "Not a profile"),
            QCoreApplication::translate(
                "MainWindow", "%1 is not a settings file of this program: %2. Nothing was sent.")
                .arg(shownName, profile.failure().detail));
        return;
    }
    openCompare(profile->wireValues, QFileInfo(fileName).fileName());
}

CompareDialog *ProfileActions::compareDialog() const
{
    return comparing;
}

// Serves profile files as well as entries of the history and the timeline; otherName is what the
// dialog calls the other side.
void ProfileActions::openCompare(const WireValues &other, const QString &otherName)
{
    // At most one compare dialog is kept. The signals about an apply go to `comparing` alone, so
    // an older dialog left open would no longer hear of its own.
    if (comparing)
        comparing->close();
    const bool connected = controller.isConnected();
    // Not connected, the file is compared with the boxes, and nothing can be applied.
    auto *dialog = new CompareDialog(connected ? controller.heldValues() : boxes.values(), other,
                                     otherName, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setReadOnly(!connected);
    // Room for every row without scrolling, where the screen has it.
    dialog->resize(dialog->sizeHint().expandedTo(QSize(560, 590)));
    // What the dialog asks is for the connection it was opened on, and for no later one. Not
    // connected, that is the last one (or 0, before the first), which is never current again.
    const int connection = controller.connection();
    // The number is captured by value. A dialog opened on connection 2 still passes 2 after a
    // reconnect, by which the controller can tell its request from one for the present connection.
    connect(dialog, &CompareDialog::applyRequested, this,
            [this, connection](const QList<Profiles::ValueChange> &changes) {
                controller.apply(changes, connection);
            });
    connect(dialog, &CompareDialog::writeRequested, this,
            [this, connection] { controller.writeToFlash(connection); });
    // The dialog deletes itself on closing and nothing here resets this pointer, so the checks of
    // `comparing` rely on it reading as null from then on.
    comparing = dialog;
    dialog->show();
}

void ProfileActions::revertToFlash()
{
    // The result lists the positions that could not be sent; an empty list leaves nothing to
    // report.
    const QList<int> unsent = controller.revertToFlash();
    if (unsent.isEmpty())
        return;
    QStringList names;
    // Positions index the parameter table: 0 and 3 give the names of its first and fourth rows.
    for (int position : unsent)
        names.append(ValueText::name(parameterTable()[position]));
    emit message(
        QCoreApplication::translate("MainWindow", "Not restored, the port refused the data: %1")
            .arg(names.join(QCoreApplication::translate("ValueText", ", "))),
        StatusView::FileMessageMs);
}

TimelineView *ProfileActions::timelineView() const
{
    return timeline;
}

void ProfileActions::compareEntry(const HistoryEntry &entry)
{
    // The entry's local time stands where a profile's file name would.
    openCompare(entry.values, QLocale().toString(entry.time.toLocalTime(), QLocale::ShortFormat));
}

void ProfileActions::showHistory()
{
    auto *dialog = new HistoryDialog(controller.history().entryFilesNewestFirst(), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog leaves the storing of notes to editNote, and passes itself or a child as parent
    // so that the note dialog opens above it.
    dialog->setNoteEditor(
        [this](const HistoryEntry &entry, QWidget *parent) { return editNote(entry, parent); });
    connect(dialog, &HistoryDialog::compareRequested, this, &ProfileActions::compareEntry);
    connect(dialog, &HistoryDialog::timelineRequested, this, &ProfileActions::showTimeline);
    // Only the values and the time go into the profile; the entry's note is left out.
    connect(dialog, &HistoryDialog::saveAsProfileRequested, this,
            [this](const HistoryEntry &entry) { saveEntryAsProfile(entry.values, entry.time); });
    dialog->show();
}

void ProfileActions::saveEntryAsProfile(const WireValues &values, const QDateTime &time)
{
    // The suggested name carries the time of the entry, not the present one.
    const QString fileName = QFileDialog::getSaveFileName(
        window, QCoreApplication::translate("MainWindow", "Save the entry as a profile"),
        suggestedProfileName(time), profileFilter());
    if (fileName.isEmpty())
        return;
    // A Failure tests true when something went wrong, so the first branch is the refusal.
    if (const Failure failed = ProfileUse::saveValues(fileName, values, time))
        emit notice(Controller::Notice::SaveRefused,
                    ProfileUse::notSavedText(fileName, failed.detail));
    else
        emit notice(Controller::Notice::Saved, fileName);
}

void ProfileActions::showTimeline()
{
    // One timeline at a time: an open one is brought to the front instead of a second being made.
    if (timeline) {
        timeline->raise();
        timeline->activateWindow();
        return;
    }
    QString error;
    TimelinePlugin *plugin = TimelineLoader::plugin(&error);
    if (!plugin) {
        showFileProblem(QCoreApplication::translate("MainWindow", "No timeline"), error);
        return;
    }
    TimelineRequest request;
    request.historyFolder = controller.history().folder();
    // Not connected, device and held keep their defaults. Connected but before the first report,
    // only held does.
    if (controller.isConnected()) {
        request.device = portShortIdentity(controller.portName());
        if (controller.hasValues())
            request.held = controller.heldValues();
    }
    // The view calls back through these two, so comparing and note editing run the same code as
    // from the history dialog.
    request.compare = [this](const HistoryEntry &entry) { compareEntry(entry); };
    request.editNote = [this](const HistoryEntry &entry, QWidget *parent) {
        return editNote(entry, parent);
    };
    TimelineView *view = plugin->createTimeline(request, window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    // A Write or a read-back adds an entry while it is open.
    connect(&controller.history(), &HistoryStore::addFinished, view,
            [view](const Failure &, bool added) {
                // Only an entry really added calls for a reload. The view is also the connection's
                // context, so deleting it ends the connection and the captured pointer is not used
                // afterwards.
                if (added)
                    view->reload();
            });
    timeline = view;
    view->show();
}

void ProfileActions::showHeldInTimeline()
{
    if (!timeline)
        return;
    // Passing no values tells the view that nothing is held now, as after a disconnect or before
    // the first report.
    timeline->showHeld(controller.isConnected() && controller.hasValues()
                           ? std::optional<WireValues>(controller.heldValues())
                           : std::nullopt);
}

// Returns the note now stored, or nothing if it stays as it was: the dialog was cancelled, the
// text is the same, or the history could not keep it.
std::optional<QString> ProfileActions::editNote(const HistoryEntry &entry, QWidget *parent)
{
    NoteDialog dialog(entry, parent);
    // note() is trimmed, so turning "smooth" into "smooth " counts as no change and nothing is
    // written.
    if (dialog.exec() != QDialog::Accepted || dialog.note() == entry.note)
        return std::nullopt;
    HistoryStore &store = controller.history();
    if (const Failure failed = store.setNote(entry.id, dialog.note())) {
        showFileProblem(QCoreApplication::translate("MainWindow", "Note not kept"),
                        QCoreApplication::translate("MainWindow", "The note was not kept: %1")
                            .arg(failed.detail));
        return std::nullopt;
    }
    // As the history keeps it.
    const Result<HistoryEntry> stored = store.entry(entry.id);
    // The note has been stored by now, so if the entry cannot be read back the typed text is the
    // best answer left.
    return stored ? stored->note : dialog.note();
}
