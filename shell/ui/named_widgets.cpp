/*
 * Makes named push buttons and labels, and keeps the caption a component was designed with as a
 * dynamic Qt property on the component itself. A second property flags components whose text
 * changes at run time. MarkDesigned writes the caption, DesignedCaption reads it back, and
 * MarkDesignedCaptions walks a form and records what is still unrecorded. MarkRunTime therefore
 * has to come before that walk to have any effect on it.
 */
#include "shell/ui/named_widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <QVariant>
#include <QPushButton>

namespace zw {

QPushButton* NamedButton(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    MarkDesigned(b);
    return b;
}

QLabel* NamedLabel(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(objectName);
    MarkDesigned(l);
    return l;
}

namespace {
constexpr const char* kDesignedCaption = "zwDesignedCaption";
constexpr const char* kRunTime = "zwRunTime";
}

void MarkRunTime(QObject* component)
{
    if (component)
        component->setProperty(kRunTime, true);
}

void MarkDesigned(QObject* component)
{
    if (!component)
        return;
    QString caption;
    // QWidget is tried last: labels, buttons, group boxes and menus are widgets too, and that
    // branch would miss their captions.
    if (auto* label = qobject_cast<QLabel*>(component))
        caption = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(component))
        caption = button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(component))
        caption = group->title();
    else if (auto* menu = qobject_cast<QMenu*>(component))
        caption = menu->title();
    else if (auto* action = qobject_cast<QAction*>(component))
        caption = action->text();
    else if (auto* widget = qobject_cast<QWidget*>(component)) {
        // A QTabWidget keeps its pages in an inner QStackedWidget, so the tab's text is found two
        // parents up from the page.
        auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(widget) >= 0)
            caption = tabs->tabText(tabs->indexOf(widget));   // a tab page
        else if (widget->isWindow())
            caption = widget->windowTitle();
        else
            return;
    } else {
        return;
    }
    if (caption.isEmpty())
        return;   // nothing designed to translate: the program fills it
    component->setProperty(kDesignedCaption, caption);
}

void MarkDesignedCaptions(QWidget& form, std::initializer_list<const QObject*> runTime)
{
    const auto skipped = [&runTime](const QObject* o) {
        return std::find(runTime.begin(), runTime.end(), o) != runTime.end();
    };
    // A caption already recorded stays, so a text translated since then does not replace the
    // designed one.
    if (!DesignedCaption(&form))
        MarkDesigned(&form);
    for (QObject* child : form.findChildren<QObject*>()) {
        if (child->objectName().isEmpty() || skipped(child) || child->property(kRunTime).toBool() ||
            DesignedCaption(child))
            continue;
        // A tool button is also a QAbstractButton, so MarkDesigned would record its text; only a
        // direct call does that.
        if (qobject_cast<QToolButton*>(child))
            continue;
        MarkDesigned(child);
    }
}

std::optional<QString> DesignedCaption(const QObject* component)
{
    const QVariant value = component ? component->property(kDesignedCaption) : QVariant();
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace zw
