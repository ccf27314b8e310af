#pragma once

// The main window's screen font commands ("&Fuente" of both menus and the
// two font boxes of the data tool panel) and the "Sincro" box that moves the
// solution frame to the teacher, group or room selected in the data frame.
// The handlers are members of TMainForm; ConnectFontCommands gives the
// commands and boxes their handlers.
//
// The font dialog goes through FontDialogs(), which tests replace with an
// answer of their own.

#include <functional>
#include <optional>

#include <QFont>

class QWidget;

namespace zw {

class TMainForm;

// The chosen font, or nothing when the dialog was cancelled.
using FontDialogFunction = std::function<std::optional<QFont>(QWidget* parent, const QFont& initial)>;
// The program's font dialog; Qt's when empty.
FontDialogFunction& FontDialogs();

void ConnectFontCommands(TMainForm& main);

} // namespace zw
