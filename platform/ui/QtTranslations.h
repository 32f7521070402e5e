// Qt's own translations of its standard texts (the buttons "OK", "Yes",
// "No", "Cancel" of message boxes and dialogs) into Chinese, the language
// of every window of these programs, whatever the desktop's locale.
#pragma once

#include <QCoreApplication>

namespace ui {

// Installs Qt's Chinese catalogue in `app` (which owns it). False when it
// is not installed here (Debian's qt6-translations-l10n): the standard
// buttons then stay in English.
bool InstallQtChineseTranslations(QCoreApplication& app);

}  // namespace ui
