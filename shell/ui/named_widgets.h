#pragma once

// The push buttons and labels of the forms: each carries its component name
// as objectName (the language file translates by it) and its caption, given
// in UTF-8.

#include <QString>

#include <initializer_list>
#include <optional>

class QLabel;
class QObject;
class QPushButton;
class QWidget;

namespace zw {

// A push button that Enter does not press unless it is made the default.
QPushButton* NamedButton(QWidget* parent, const char* objectName, const QString& caption);
QLabel* NamedLabel(QWidget* parent, const char* objectName, const QString& caption);

// The designed caption of a component: the text it is made with, which the
// language file may translate, as opposed to a text the program puts there
// at run time (a name, a count). NamedButton and NamedLabel record it; a
// form records it for its other components with MarkDesigned, after it has
// set their captions. The shipped language file holds the designed captions
// of the forms (scripts/language_file.py).
void MarkDesigned(QObject* component);
// MarkDesigned for a whole form at the end of its making: its title and
// every named component with a caption, except `runTime`, the components
// whose texts the program sets as it runs (a name, a date, a count).
void MarkDesignedCaptions(QWidget& form, std::initializer_list<const QObject*> runTime = {});
// A component whose text the program sets as it runs (a figure, a name):
// MarkDesignedCaptions never records it, whatever it shows at that moment.
void MarkRunTime(QObject* component);
// The caption recorded by MarkDesigned; nothing when none was.
std::optional<QString> DesignedCaption(const QObject* component);

} // namespace zw
