// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowtranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Loads `translator` for `language` alone; deletes it and gives null when there is none.
QTranslator *translatorFor(const QLocale &language, const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(language, name, QStringLiteral("_"), folder) && !translator->isEmpty())
        return translator;
    delete translator;
    return nullptr;
}

} // namespace

namespace WindowTranslation {

bool install(const QLocale &locale)
{
    // In the user's order of preference: "LANGUAGE=en:zh_CN" means English.
    for (const QString &name : locale.uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English)
            return false;
        // Chinese as written in Singapore is the Simplified Chinese of zh_CN: the same
        // language and script in the territory where it is most used.
        const QLocale mostUsed(language.language(), language.script(), QLocale::AnyTerritory);
        QTranslator *window =
            translatorFor(language, QStringLiteral("gimbal-config"), QStringLiteral(":/i18n"));
        if (!window)
            window =
                translatorFor(mostUsed, QStringLiteral("gimbal-config"), QStringLiteral(":/i18n"));
        if (!window)
            continue;
        QCoreApplication::installTranslator(window);
        if (QTranslator *qt = translatorFor(language, QStringLiteral("qtbase"),
                                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt);
        return true;
    }
    return false;
}

} // namespace WindowTranslation
