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

#include <map>
#include <optional>

#include "platform/codepage.h"
#include "platform/ini.h"
#include "shell/language.h"
#include "shell/ui/named_widgets.h"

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

// Whether TranslateForm changes a caption of `object`'s class.
bool HasTranslatedCaption(QObject* object)
{
    if (qobject_cast<QLabel*>(object))
        return true;
    if (qobject_cast<QToolButton*>(object))
        return false;
    if (qobject_cast<QAbstractButton*>(object) || qobject_cast<QGroupBox*>(object) || qobject_cast<QMenu*>(object)
        || qobject_cast<QAction*>(object))
        return true;
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && TabOfPage(widget);
}

// A component that is a form of its own inside another.
bool IsInnerForm(const QObject* object)
{
    const QString name = object->objectName();
    return qobject_cast<const QWidget*>(object) && (name.startsWith("Form") || name.startsWith("Marco"));
}

// The components a form owns, in the order they were made: its
// descendants, leaving out those of a form held inside it (a docked frame or
// panel, a dialog opened over it), which that form translates itself.
void OwnComponents(QObject* parent, std::vector<QObject*>& out)
{
    for (QObject* child : parent->children()) {
        if (IsInnerForm(child))
            continue;
        out.push_back(child);
        OwnComponents(child, out);
    }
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

    std::vector<QObject*> children;
    OwnComponents(&form, children);
    for (size_t i = children.size(); i-- > 0;) {
        QObject* child = children[i];
        if (!child || child->objectName().isEmpty())
            continue;
        const std::string key = child->objectName().toStdString();
        if (!language.KeyExists(section, key))
            continue;
        SetCaption(child, FromLanguage(language.ReadString(section, key, "")));
    }
}

std::vector<std::pair<std::string, std::string>> DesignedCaptions(QWidget& form)
{
    std::map<std::string, std::string> captions;
    const std::string name = form.objectName().toStdString();
    if (name.empty())
        return {};
    if (const std::optional<QString> title = DesignedCaption(&form))
        captions.emplace(name, title->toStdString());
    std::vector<QObject*> components;
    OwnComponents(&form, components);
    for (QObject* c : components) {
        const std::string key = c->objectName().toStdString();
        if (key.empty() || !HasTranslatedCaption(c))
            continue;
        if (const std::optional<QString> caption = DesignedCaption(c))
            captions.emplace(key, caption->toStdString());
    }
    return {captions.begin(), captions.end()};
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
