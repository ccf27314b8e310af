#pragma once

// What the application object is given before any window: the program's
// name, and Qt's own texts (the standard buttons, the file and font
// dialogs) in the language of the interface.

#include <string>

class QCoreApplication;
class QLocale;

namespace zw {

// The application's name. The window captions carry the program's name
// themselves ("Zentawin  <data file>"), so no display name is set: the
// desktop would add it to every caption a second time.
void SetUpApplication(QCoreApplication& app);

// The code of Qt's translations for an interface language named
// `languageName` (the language file's name, any case, Windows-1252):
// "es" for Castellano and any name it does not know, "en" for English
// (Qt's own texts need none), "ca", "gl", "eu", "fr", "de", "it", "pt".
std::string QtLanguageCode(const std::string& languageName);

// The locale of an interface whose Qt code is `code` on a desktop whose
// locale is `system`: the desktop's when it speaks that language (its
// country's conventions kept), the language's own otherwise (a desktop
// left at "C" included).
QLocale InterfaceLocale(const std::string& code, const QLocale& system);

// Installs Qt's translation of its own texts for `languageName`, replacing
// the one installed before (none for English), and makes the interface's
// locale (InterfaceLocale) the default one. False when the translation is
// not installed on this system: Qt then speaks English.
bool InstallQtTranslations(QCoreApplication& app, const std::string& languageName);

} // namespace zw
