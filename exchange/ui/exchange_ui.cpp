/*
 * Supplies what the exchange dialogs share: their factories, common button rows, and the handling
 * of long transfers. A transfer runs on the GUI thread, so its progress callback also pumps the
 * event loop, which keeps windows painted and lets a cancel click arrive. BusyWindow limits what
 * the user can reach meanwhile, and TransferWatch carries the cancel request back to the transfer
 * through state shared with the callback.
 */
#include "exchange/ui/exchange_ui.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "exchange/network_settings.h"
#include "exchange/ui/config_red_form.h"
#include "exchange/ui/enviar_email_form.h"
#include "exchange/ui/exportar_zentacontrol_form.h"
#include "exchange/ui/nube_form.h"
#include "model/host.h"
#include "shell/file_commands.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/qt_host.h"

namespace zw {

// Each factory makes a new dialog per call and hands over a raw pointer; the code that looks it up
// takes charge of deleting it.
void RegisterExchangeWindows()
{
    Windows().dialogs["TFormNube"] = [](TMainForm& main) -> QDialog* { return new TFormNube(main); };
    Windows().dialogs["TFormExportarZentaControl"] = [](TMainForm& main) -> QDialog* {
        return new TFormExportarZentaControl(main);
    };
    Windows().dialogs["TFormEnviarEmail"] = [](TMainForm& main) -> QDialog* { return new TFormEnviarEmail(main); };
    Windows().dialogs["TFormConfigRed"] = [](TMainForm& main) -> QDialog* {
        return new TFormConfigRed(main.host(), ProgramIniPath(main.program.app), &main);
    };
}

// The leading stretch pushes the buttons to the right. The layout has no parent yet, so the caller
// must install it.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

QWidget* MakeWizardBottom(QWidget* parent, const QString& title, const QString& closeCaption, QLabel*& LTitulo,
                          QPushButton*& BAnterior, QPushButton*& BSiguiente, QPushButton*& BAyuda,
                          QPushButton*& BCerrar)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName("Draw3Dbajo");
    // The selector matches the object name set just above, which keeps the background off the
    // label and buttons inside the panel.
    panel->setStyleSheet("#Draw3Dbajo { background: #dde6f0; }");
    LTitulo = NamedLabel(panel, "LTitulo", title);
    QFont font = LTitulo->font();
    font.setBold(true);
    font.setItalic(true);
    LTitulo->setFont(font);
    BAnterior = NamedButton(panel, "BAnterior", QString::fromUtf8("&Anterior"));
    BSiguiente = NamedButton(panel, "BSiguiente", QString::fromUtf8("&Siguiente"));
    BAyuda = NamedButton(panel, "BAyuda", QString::fromUtf8("A&yuda"));
    BCerrar = NamedButton(panel, "BCerrar", closeCaption);
    auto* row = new QHBoxLayout(panel);
    row->addWidget(LTitulo, 1);
    for (QPushButton* button : {BAnterior, BSiguiente, BAyuda, BCerrar})
        row->addWidget(button);
    return panel;
}

// For transfers that cannot be cancelled: the callback always returns true. Pending events are
// handled for up to 20 ms per call, so slots may run inside it.
net::Progress KeepWindowsPainted()
{
    return [](const net::Transferred&) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return true;
    };
}

// Held by shared_ptr and copied into the callback, so a callback that outlives its TransferWatch
// still has valid state. The QPointer turns null if the bar is deleted first.
struct TransferWatch::State {
    QPointer<QProgressBar> bar;
    Host* host = nullptr;
    bool cancelled = false;
};

TransferWatch::TransferWatch(QProgressBar* bar, Host* host) : state_(std::make_shared<State>())
{
    state_->bar = bar;
    state_->host = host;
}

net::Progress TransferWatch::Progress() const
{
    return [state = state_](const net::Transferred& t) {
        if (QProgressBar* bar = state->bar) {
            if (t.total > 0) {
                bar->setRange(0, 1000);
                // Scaled to thousandths because byte counts are 64-bit and the bar takes int: 512
                // of 2048 gives 250. Clamping first keeps a count beyond the total at 1000.
                bar->setValue(static_cast<int>(std::clamp<int64_t>(t.done, 0, t.total) * 1000 / t.total));
            } else {
                // With no known total, an empty range makes the bar show activity instead of a
                // fraction.
                bar->setRange(0, 0);
            }
            bar->setFormat(FromCp1252(TransferredText(state->host ? *state->host : Host::Null(), t)));
            bar->setTextVisible(true);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Read after the events are handled, so a cancel clicked during this very call already
        // stops the transfer.
        return !state->cancelled;
    };
}

// Clears an earlier cancel, so one watch can serve several transfers in turn.
void TransferWatch::Start()
{
    state_->cancelled = false;
    if (QProgressBar* bar = state_->bar) {
        bar->setRange(0, 0);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->show();
    }
}

// Leaves the cancelled flag alone, so Cancelled() still answers for this transfer until the next
// Start().
void TransferWatch::Finish()
{
    if (QProgressBar* bar = state_->bar)
        bar->hide();
}

void TransferWatch::Cancel()
{
    state_->cancelled = true;
}

bool TransferWatch::Cancelled() const
{
    return state_->cancelled;
}

// The form without a cancel button: the whole window is disabled, and its former enabled state is
// kept for the destructor.
BusyWindow::BusyWindow(QWidget& window, bool& busy) : window_(&window), busy_(busy), wasEnabled_(window.isEnabled())
{
    busy_ = true;
    window.setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PaintDroppingInput();
}

// Climbs from `cancel` to the window, disabling the siblings at each level. The ancestors stay
// enabled, since disabling one would disable `cancel` too. `busy` and `watch` must outlive this
// object.
BusyWindow::BusyWindow(QWidget& window, bool& busy, TransferWatch& watch, QWidget& cancel)
    : window_(&window), busy_(busy), wasEnabled_(window.isEnabled()), watch_(&watch)
{
    busy_ = true;
    // Every control but `cancel` and the widgets that hold it.
    for (QWidget* w = &cancel; w && w != &window; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Only widgets enabled now are recorded, so those already disabled stay so afterwards.
            // Child windows are skipped.
            if (sibling != w && sibling->isEnabled() && !sibling->isWindow()) {
                sibling->setEnabled(false);
                disabled_.emplace_back(sibling);
            }
        }
    }
    watch.Start();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    PaintDroppingInput();
}

BusyWindow::~BusyWindow()
{
    // What the user did while the window was busy is not acted on once its
    // controls are back.
    PaintDroppingInput();
    QApplication::restoreOverrideCursor();
    if (watch_) {
        watch_->Finish();
        for (const QPointer<QWidget>& w : disabled_) {
            if (w)
                w->setEnabled(true);
        }
    } else if (window_) {
        window_->setEnabled(wasEnabled_);
    }
    busy_ = false;
}

} // namespace zw
