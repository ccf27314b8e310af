#pragma once

// The exchange windows as the program meets them: RegisterExchangeWindows
// makes the main window's store, attendance-export and e-mail entries open
// them; and what the windows share while the network works.

#include <initializer_list>
#include <memory>
#include <vector>

#include <QPointer>

#include "platform/net.h"

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QString;
class QWidget;

namespace zw {

class Host;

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

// How far a window's transfers went, and their Cancel. Progress() is the
// callback the transfers are given: it keeps the windows painted, shows on
// `bar` how far the running transfer went, and stops the transfer once
// Cancel() was called, until the next Start(). The bar fills as the bytes
// move and says how many have ("12 KB de 28 KB", in the words of `host`'s
// language), so that a transfer that crawls is seen to live; while the
// size is not known the bar moves as a busy bar. The callback may outlive
// the watch and the bar, not `host`.
class TransferWatch {
public:
    explicit TransferWatch(QProgressBar* bar = nullptr, Host* host = nullptr);

    net::Progress Progress() const;
    // A new piece of work: not cancelled, the bar at its start and shown.
    void Start();
    // The bar hidden.
    void Finish();
    void Cancel();
    bool Cancelled() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// While it lives: `window` takes no input and shows the busy cursor, and
// `busy` is set (the window refuses to close meanwhile). The windows are
// painted as it begins and ends, and the user's input that came before
// either is dropped (PaintDroppingInput). With a `watch`
// and its `cancel` control, that control alone stays enabled (the window's
// Cancel, which should call watch.Cancel() while `busy` is set) and the
// watch shows the transfers' progress.
class BusyWindow {
public:
    BusyWindow(QWidget& window, bool& busy);
    BusyWindow(QWidget& window, bool& busy, TransferWatch& watch, QWidget& cancel);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    QPointer<QWidget> window_;
    bool& busy_;
    bool wasEnabled_;
    TransferWatch* watch_ = nullptr;
    std::vector<QPointer<QWidget>> disabled_;   // the controls disabled around `cancel`
};

} // namespace zw
