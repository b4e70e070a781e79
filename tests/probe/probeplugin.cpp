// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibilityprobe.h"

#include <QGenericPlugin>

// Qt creates it while the program makes its application object, from the environment.
class ProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "accessibilityprobe.json")

public:
    QObject *create(const QString &key, const QString &specification) override
    {
        if (key != u"accessibility-probe" || specification.isEmpty())
            return nullptr;
        return new AccessibilityProbe(specification);
    }
};

#include "probeplugin.moc"
