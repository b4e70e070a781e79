// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calibrations started on one device that have had no final acknowledgement. A step of one
// that comes later (after the deadline, on a later connection) is answered, and the controller
// measures again. Calibrate pressed while one runs owes one more end (the controller measures
// once more); pressed after one that did not finish, only its own (the controller starts
// afresh at its word, so the unfinished one will never end).
class CalibrationsLeft
{
public:
    // Calibrate was pressed; `oneRuns`: a calibration was running then.
    void started(bool oneRuns) { left = oneRuns ? left + 1 : 1; }
    // A final acknowledgement came; true when no end is owed any more.
    bool finished();
    // A step that comes now belongs to a calibration started here.
    bool isOwed() const { return left > 0; }
    int count() const { return left; }

private:
    int left = 0;
};
