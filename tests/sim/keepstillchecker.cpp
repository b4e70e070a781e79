// SPDX-License-Identifier: GPL-3.0-or-later
#include "keepstillchecker.h"

#include "simulationrun.h"

#include <QMetaEnum>

// Reports the window when it shows another state than Calibrating while the board measures. The
// time runs from calibrationHeardMs, which is renewed as steps come in and acknowledgements go
// out, so a calibration of several steps may last longer than one deadline.
void KeepStillChecker::everyMoment(SimulationRun &run)
{
    SimulatedBoard *board = run.windowBoard();
    if (!pressed || !board || !board->isCalibratingFor(run.windowLink()))
        return;
    const qint64 measuringFor = run.nowMs() - board->truth().calibrationHeardMs;
    if (measuringFor >= Controller::CalibrationDeadlineMs ||
        run.window()->state() == Controller::State::Calibrating)
        return;
    run.violated(QStringLiteral("\"keep still\" shows while the board is calibrating"),
                 QStringLiteral("Calibrating"),
                 QString::fromLatin1(QMetaEnum::fromType<Controller::State>().valueToKey(
                     int(run.window()->state()))));
}
