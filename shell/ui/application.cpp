#include "shell/ui/application.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <utility>

#include "shell/language.h"

namespace zw {

void SetUpApplication(QCoreApplication& app)
{
    app.setApplicationName("Zentawin");
}

std::string QtLanguageCode(const std::string& languageName)
{
    // The names a school is likely to give its language files, folded to
    // plain lower-case letters.
    std::string name = StripAccents(languageName);
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    static const std::pair<const char*, const char*> kNames[] = {
        {"castellano", "es"}, {"espanol", "es"},  {"spanish", "es"},   {"english", "en"},  {"ingles", "en"},
        {"catala", "ca"},     {"catalan", "ca"},  {"valencia", "ca"},  {"valenciano", "ca"},
        {"galego", "gl"},     {"gallego", "gl"},  {"euskara", "eu"},   {"euskera", "eu"},  {"vasco", "eu"},
        {"frances", "fr"},    {"francais", "fr"}, {"french", "fr"},    {"aleman", "de"},   {"deutsch", "de"},
        {"german", "de"},     {"italiano", "it"}, {"italian", "it"},   {"portugues", "pt"}, {"portuguese", "pt"},
    };
    for (const auto& [known, code] : kNames) {
        if (name == known)
            return code;
    }
    return "es";
}

QLocale InterfaceLocale(const std::string& code, const QLocale& system)
{
    const QLocale language(QString::fromStdString(code));
    return system.language() == language.language() ? system : language;
}

bool InstallQtTranslations(QCoreApplication& app, const std::string& languageName)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        app.removeTranslator(installed.get());
        installed.reset();
    }
    const std::string code = QtLanguageCode(languageName);
    // What Qt takes from the locale speaks the interface's language too: the
    // file dialog's file types (the MIME database's comments, "desconocido"
    // rather than "unknown") and its dates.
    QLocale::setDefault(InterfaceLocale(code, QLocale::system()));
    if (code == "en")
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromStdString("qtbase_" + code),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    app.installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace zw
