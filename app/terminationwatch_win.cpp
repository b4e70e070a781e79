// SPDX-License-Identifier: GPL-3.0-or-later
// Windows closes a port with the process that had it open, and Qt itself ends the event loop
// when the session ends: nothing to watch.
#include "terminationwatch.h"

TerminationWatch::TerminationWatch(QObject *parent)
    : QObject(parent)
{}

TerminationWatch::~TerminationWatch() = default;
