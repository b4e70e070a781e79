// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "instanceguard.h"

#include <QApplication>

// A GUI application that knows whether another copy of itself is running.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(const QString &id, int &argc, char **argv);

    // Takes the guard on first call; true when another copy holds it.
    bool isRunning();

private:
    InstanceGuard guard;
};
