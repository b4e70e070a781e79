// SPDX-License-Identifier: GPL-3.0-or-later
#include "timelineloader.h"

#include "timelineplugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace TimelineLoader {

namespace {

const QString LibraryName = QStringLiteral("gimbal-timeline");

// Tries each platform's file name in turn, so no platform switch is needed, and returns the full
// path of the first that is a file, or an empty string.
QString libraryFileIn(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name :
         {QStringLiteral("lib%1.so").arg(LibraryName), QStringLiteral("%1.dll").arg(LibraryName),
          QStringLiteral("lib%1.dll").arg(LibraryName),
          QStringLiteral("lib%1.dylib").arg(LibraryName)}) {
        if (QFileInfo(dir.filePath(name)).isFile())
            return dir.filePath(name);
    }
    return {};
}

} // namespace

QStringList folders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList found{programFolder};
#ifdef GIMBAL_TIMELINE_INSTALLED_FOLDER
    // The installed folder is given relative to the program's own, so the pair can move together;
    // cleanPath resolves any ".." in it.
    found.append(
        QDir::cleanPath(programFolder + u'/' + QStringLiteral(GIMBAL_TIMELINE_INSTALLED_FOLDER)));
#endif
    return found;
}

// The failure paths write through `error`, so it must point to a string.
TimelinePlugin *plugin(QString *error)
{
    // Kept for the life of the process: the timeline's code must stay while any of it is shown.
    static QPluginLoader *loader = nullptr;
    // Once the library is loaded, later calls skip the search and get the same root object.
    if (loader && loader->isLoaded())
        return qobject_cast<TimelinePlugin *>(loader->instance());
    QString fileName;
    // The first folder that has the file decides; if that file fails to load, the later folders
    // are not tried.
    for (const QString &folder : folders()) {
        fileName = libraryFileIn(folder);
        if (!fileName.isEmpty())
            break;
    }
    // Said for the user, who installs programs, not library files: never the folders looked in.
    if (fileName.isEmpty()) {
        *error = QCoreApplication::translate(
            "MainWindow",
            "This copy of Gimbal Config came without its timeline. Install Gimbal Config again "
            "from its Debian package or its Windows installer, which bring the timeline; a copy "
            "built from the source code has it once Qt Charts is installed (on Debian, the "
            "qt6-charts-dev package) before the build.");
        return nullptr;
    }
    // A loader left from a failed attempt is used again with the newly found file, so opening the
    // timeline again tries afresh.
    if (!loader)
        loader = new QPluginLoader(QCoreApplication::instance());
    loader->setFileName(fileName);
    // instance() loads the library if needed. The cast gives null both when loading fails and when
    // the root object doesn't offer the TimelinePlugin interface.
    auto *found = qobject_cast<TimelinePlugin *>(loader->instance());
    if (!found)
        *error = QCoreApplication::translate("MainWindow", "The timeline's library %1 could not "
                                                           "be loaded: %2")
                     .arg(QDir::toNativeSeparators(fileName), loader->errorString());
    return found;
}

} // namespace TimelineLoader
