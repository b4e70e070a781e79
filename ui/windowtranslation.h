// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

// The window's texts in the user's language. English is the source: a user who prefers it, or
// a language without a translation, sees the texts as written, and so does one whose
// translation will not load. Qt's own texts (the file dialog, a box's context menu, standard
// buttons) come from the system's Qt translations where they are installed, as they match the
// Qt in use, and otherwise from the copies built into the resources (:/i18n, taken from the
// build machine's qt6-translations-l10n); our dialogs name their buttons themselves.
namespace WindowTranslation {

// Installs the translation for the first of the locale's UI languages that is English or has
// one, with Qt's own texts in that language; returns whether one was installed. English, and a
// language without a translation, get the source texts with English's plural forms.
bool install(const QLocale &locale = QLocale::system());

} // namespace WindowTranslation
