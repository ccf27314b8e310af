#pragma once

// The exchange windows as the program meets them: RegisterExchangeWindows
// makes the main window's store, attendance-export and e-mail entries open
// them; and what the windows share while the network works.

#include <initializer_list>

#include <QPointer>

#include "platform/net.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QString;
class QWidget;

namespace zw {

// Registers TFormNube, TFormExportarZentaControl and TFormEnviarEmail with
// the main window's makers (before the main window is made).
void RegisterExchangeWindows();

// A transfer's progress callback that lets the windows repaint (the
// transfers block the window that started them).
net::Progress KeepWindowsPainted();

// A row of buttons at the right of a dialog.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons);

// The bottom panel of the wizards, Draw3Dbajo: the title LTitulo and the
// buttons BAnterior, BSiguiente, BAyuda and BCerrar, made into the given
// members.
QWidget* MakeWizardBottom(QWidget* parent, const QString& title, const QString& closeCaption, QLabel*& LTitulo,
                          QPushButton*& BAnterior, QPushButton*& BSiguiente, QPushButton*& BAyuda,
                          QPushButton*& BCerrar);

// While it lives: `window` takes no input and shows the busy cursor, and
// `busy` is set (the window refuses to close meanwhile).
class BusyWindow {
public:
    BusyWindow(QWidget& window, bool& busy);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    QPointer<QWidget> window_;
    bool& busy_;
    bool wasEnabled_;
};

} // namespace zw
