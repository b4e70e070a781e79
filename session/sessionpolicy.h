// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a ControllerSession paces its requests: the window and the command line speak the same
// conversation at different speeds.
struct SessionPolicy
{
    // After the port opens, readBackDue() comes this much later; negative: never.
    int readBackDelayMs = -1;
    // An unanswered read request is asked again this often...
    int retryMs = 1000;
    // ...this many requests in all; 0: until the operation's deadline.
    int requestsPerRead = 0;
    // One report answers one request: a report that nobody asked for is not taken.
    bool oneReportPerRequest = false;
    // A report with corrupted words ends a read (the caller names them) instead of being asked
    // again.
    bool corruptedReportEndsRead = true;
    // Acknowledgements are answered whenever they come, not only during a calibration.
    bool answerEveryAcknowledgement = false;
    // What a connection leaves owed is kept in the runtime folder's note for the device, where
    // every program on it (a window, gimbal-cli, another window) finds it.
    bool rememberOwedAnswers = true;
    // A request unanswered this long is written off (RequestLedger): the board dropped it.
    int owedHorizonMs = 20000;

    // First request 8 s after the port opens (boards restart on open), then every 3 s, three in
    // all.
    static constexpr SessionPolicy window()
    {
        SessionPolicy policy;
        policy.readBackDelayMs = 8000;
        policy.retryMs = 3000;
        policy.requestsPerRead = 3;
        policy.oneReportPerRequest = true;
        policy.corruptedReportEndsRead = false;
        policy.answerEveryAcknowledgement = true;
        return policy;
    }

    // At once, every second until the time-out.
    static constexpr SessionPolicy commandLine() { return SessionPolicy(); }
};
