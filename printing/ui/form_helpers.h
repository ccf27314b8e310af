#pragma once

// Small pieces the printing windows share: Windows-1252 texts as QStrings
// and back, widgets named after their components, font buttons that show
// their font, and the font dialog.

#include <QString>

#include <string>
#include <string_view>

#include "model/cell_layout.h"

class QFont;
class QIcon;
class QPushButton;
class QWidget;

namespace zw {

QString FromCp1252(std::string_view text);
std::string ToCp1252(const QString& text);

// The widget with its component name as objectName.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A font button shows its font's face (not larger than a readable caption)
// and names face and size in its tip.
void ShowFontOn(QPushButton* button, const FontRecord& font);

// The font dialog over `parent`, started on `font`: true with the font
// chosen, false when cancelled.
bool ChooseFontDialog(QFont& font, QWidget* parent);

// A sheet of paper upright or on its side, for the orientation buttons.
QIcon SheetIcon(bool landscape);

} // namespace zw
