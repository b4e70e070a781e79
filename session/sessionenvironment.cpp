// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessionenvironment.h"

#include "portidentity.h"
#include "seriallink.h"
#include "systemclock.h"

namespace {

// Ties sessions to the machine: those that use this environment go by one clock, while each
// createLink() call makes a new serial link under the caller's parent.
class SystemEnvironment : public SessionEnvironment
{
public:
    SessionClock &clock() override { return systemClock; }
    ByteLink *createLink(const QString &portName, QObject *parent) override
    {
        return new SerialLink(portName, parent);
    }
    QString deviceIdentity(const QString &portName) const override
    {
        return portIdentity(portName);
    }

private:
    SystemClock systemClock;
};

} // namespace

SessionEnvironment &SessionEnvironment::system()
{
    // Built on the first call and kept until the program exits, since an environment must outlive
    // its sessions.
    static SystemEnvironment environment;
    return environment;
}
