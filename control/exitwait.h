// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Exit asked while a Save waits for the controller's report: the window stays until the file is
// written, then asks about closing as always; a Save that fails or is refused leaves the window
// open, and the user decides again.
class ExitWait
{
public:
    enum class Outcome
    {
        // No exit was waiting: nothing to do.
        NotWaiting,
        // The file is written: the window asks about closing now.
        Exit,
        // The file was not written: the window stays open.
        StayOpen,
    };

    // Exit was asked; true when it waits for the Save that runs.
    bool asked(bool saveRuns);
    // A Save ended; `written`: its file was written.
    Outcome saveEnded(bool written);
    // A file was refused (it could not be written): the user decides again.
    Outcome saveRefused();
    bool isWaiting() const { return waiting; }

private:
    bool waiting = false;
};
