#pragma once

// The push buttons and labels of the forms: each carries its component name
// as objectName (the language file translates by it) and its caption, given
// in UTF-8.

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace zw {

// A push button that Enter does not press unless it is made the default.
QPushButton* NamedButton(QWidget* parent, const char* objectName, const QString& caption);
QLabel* NamedLabel(QWidget* parent, const char* objectName, const QString& caption);

} // namespace zw
