#include "shell/ui/application.h"

#include <QCoreApplication>
#include <QLibraryInfo>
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

bool InstallQtTranslations(QCoreApplication& app, const std::string& languageName)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        app.removeTranslator(installed.get());
        installed.reset();
    }
    const std::string code = QtLanguageCode(languageName);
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
