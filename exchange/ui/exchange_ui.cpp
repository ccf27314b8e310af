#include "exchange/ui/exchange_ui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

#include "exchange/ui/config_red_form.h"
#include "exchange/ui/enviar_email_form.h"
#include "exchange/ui/exportar_zentacontrol_form.h"
#include "exchange/ui/nube_form.h"
#include "shell/file_commands.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"

namespace zw {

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

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

net::Progress KeepWindowsPainted()
{
    return [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return true;
    };
}

BusyWindow::BusyWindow(QWidget& window, bool& busy) : window_(&window), busy_(busy), wasEnabled_(window.isEnabled())
{
    busy_ = true;
    window.setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyWindow::~BusyWindow()
{
    QApplication::restoreOverrideCursor();
    if (window_)
        window_->setEnabled(wasEnabled_);
    busy_ = false;
}

} // namespace zw
