// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibilityprobe.h"

#include <QGenericPlugin>

// Qt creates it while the program makes its application object, from the environment.
class ProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "accessibilityprobe.json")

public:
    // `folder`: what follows the plug-in's key in QT_QPA_GENERIC_PLUGINS, where the probe keeps
    // its requests and answers.
    QObject *create(const QString &key, const QString &folder) override
    {
        if (key != u"accessibility-probe" || folder.isEmpty())
            return nullptr;
        return new AccessibilityProbe(folder);
    }
};

#include "probeplugin.moc"
