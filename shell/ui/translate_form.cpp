#include "shell/ui/translate_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include "platform/codepage.h"
#include "platform/ini.h"
#include "shell/language.h"

namespace zw {

namespace {

// The tab widget whose page `w` is, or null.
QTabWidget* TabOfPage(QWidget* w)
{
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (!stack)
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

// Sets the caption of `object` when its class has one this translation
// changes; false when it has none.
bool SetCaption(QObject* object, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(text);
        return true;
    }
    if (qobject_cast<QToolButton*>(object))
        return false;                    // speed buttons keep their texts
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        button->setText(text);
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(object)) {
        group->setTitle(text);
        return true;
    }
    if (auto* menu = qobject_cast<QMenu*>(object)) {
        menu->setTitle(text);
        return true;
    }
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(text);
        return true;
    }
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (QTabWidget* tabs = TabOfPage(widget)) {
            tabs->setTabText(tabs->indexOf(widget), text);
            return true;
        }
    }
    return false;
}

QString FromLanguage(const std::string& value)
{
    return QString::fromStdString(Cp1252ToUtf8(value));
}

} // namespace

void TranslateForm(QWidget& form, const IniFile& language)
{
    const std::string name = form.objectName().toStdString();
    if (name.empty())
        return;
    const std::string section = FormSection(name);
    if (language.KeyExists(section, name))
        form.setWindowTitle(FromLanguage(language.ReadString(section, name, "")));

    const QList<QObject*> children = form.findChildren<QObject*>();
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        QObject* child = children[i];
        if (!child || child->objectName().isEmpty())
            continue;
        const std::string key = child->objectName().toStdString();
        if (!language.KeyExists(section, key))
            continue;
        SetCaption(child, FromLanguage(language.ReadString(section, key, "")));
    }
}

void TranslateForm(QWidget& form, const std::string& languageFilePath)
{
    if (languageFilePath.empty() || form.objectName().isEmpty())
        return;
    IniFile language;
    language.Load(languageFilePath);
    TranslateForm(form, language);
}

} // namespace zw
