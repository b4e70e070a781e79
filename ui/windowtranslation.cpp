// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowtranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Where the build puts the compiled translations.
QString ourFolder()
{
    return QStringLiteral(":/i18n");
}

// Loads `translator` for `language` alone; deletes it and gives null when there is none.
QTranslator *translatorFor(const QLocale &language, const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(language, name, QStringLiteral("_"), folder) && !translator->isEmpty())
        return translator;
    delete translator;
    return nullptr;
}

// Qt's own texts (standard buttons, the file dialog, a box's context menu, serial port errors):
// the system's copy where Qt's translations are installed, as it matches the Qt in use;
// otherwise the copy built into the program (Windows has no system copy at all).
void installQtTranslations(const QLocale &language)
{
    const QString systemFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &module : {QStringLiteral("qtbase"), QStringLiteral("qtserialport")}) {
        QTranslator *qt = translatorFor(language, module, systemFolder);
        if (!qt)
            qt = translatorFor(language, module, ourFolder());
        if (qt)
            QCoreApplication::installTranslator(qt);
    }
}

} // namespace

namespace WindowTranslation {

bool install(const QLocale &locale)
{
    // In the user's order of preference: "LANGUAGE=en:zh_CN" means English.
    for (const QString &name : locale.uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English)
            break;
        // Chinese as written in Singapore is the Simplified Chinese of zh_CN: the same
        // language and script in the territory where it is most used.
        const QLocale mostUsed(language.language(), language.script(), QLocale::AnyTerritory);
        QLocale found = language;
        QTranslator *window = translatorFor(language, QStringLiteral("gimbal-config"), ourFolder());
        if (!window) {
            found = mostUsed;
            window = translatorFor(mostUsed, QStringLiteral("gimbal-config"), ourFolder());
        }
        if (!window)
            continue;
        QCoreApplication::installTranslator(window);
        installQtTranslations(found);
        return true;
    }
    // The source texts, with English's own plurals ("1 entry", "2 entries"): a count in the
    // code is written once, as a plural.
    // Loaded by its name: no search through the locale's languages.
    auto *plurals = new QTranslator(QCoreApplication::instance());
    if (plurals->load(QStringLiteral("gimbal-config_en"), ourFolder()))
        QCoreApplication::installTranslator(plurals);
    else
        delete plurals;
    return false;
}

} // namespace WindowTranslation
