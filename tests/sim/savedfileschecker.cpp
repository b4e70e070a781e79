// SPDX-License-Identifier: GPL-3.0-or-later
#include "savedfileschecker.h"

#include "profileuse.h"
#include "rulestext.h"
#include "simulationrun.h"

// Checks that the window tells what became of a save and that the saved file agrees with the
// board. A Saved or SaveRefused notice sets told, the start of a save clears it, and an answered
// end without it raises untold. checkTold() reports untold once and clears it, so the notice may
// come on either side of the job's end, but no later than the next check.
void SavedFilesChecker::windowStarted(SimulationRun &run, Controller &window)
{
    QObject::connect(&window, &Controller::notice, &window,
                     [this, &run](Controller::Notice kind, const QString &detail) {
                         if (kind == Controller::Notice::Saved)
                             checkSaved(run, detail);
                         if (kind == Controller::Notice::Saved ||
                             kind == Controller::Notice::SaveRefused) {
                             told = true;
                             // Takes back the doubt raised when the job's end came before this
                             // notice.
                             untold = false;
                         }
                     });
    QObject::connect(&window, &Controller::jobStarted, &window, [this](Controller::Job job) {
        if (job == Controller::Job::Save)
            told = false;
    });
    // Whether the file's word comes just before the job's end or after it, it must come.
    QObject::connect(&window, &Controller::jobEnded, &window,
                     [this](Controller::Job job, Controller::JobEnd end) {
                         if (job == Controller::Job::Save && end == Controller::JobEnd::Answered)
                             untold = !told;
                     });
}

void SavedFilesChecker::checkTold(SimulationRun &run)
{
    if (!std::exchange(untold, false))
        return;
    run.violated(QStringLiteral("an answered save writes its file or says why not"),
                 QStringLiteral("Saved or SaveRefused"), QStringLiteral("nothing said"));
}

// Runs inside the notice itself, since the board's values may change afterwards. Both sides are
// compared as text, so a file that cannot be read puts its failure detail in the report.
void SavedFilesChecker::checkSaved(SimulationRun &run, const QString &fileName)
{
    const Result<Profile> profile = ProfileUse::read(fileName);
    SimulatedBoard *board = run.windowBoard();
    const QString expected = board ? valuesText(board->values()) : QStringLiteral("(no board)");
    const QString seen = profile ? valuesText(profile->wireValues) : profile.failure().detail;
    if (expected != seen)
        run.violated(QStringLiteral("a saved file equals what the board held when the save was "
                                    "answered"),
                     expected, seen);
}
