#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "conditions/ui/side_panels.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/form_para_gen.h"
#include "exchange/ui/exchange_commands.h"
#include "exchange/ui/exchange_ui.h"
#include "printing/ui/print_command.h"
#include "shell/program.h"
#include "shell/ui/application.h"
#include "shell/ui/generation_windows.h"
#include "shell/ui/main_form.h"
#include "solution/ui/info_sesion_form.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/move_check.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zw::SetUpApplication(app);

    // The windows of the other libraries, before the main window is made.
    zw::RegisterGenerationWindows();

    // The data module (and with it the start folder), the main window, and
    // the hidden data-entry frame, in this order.
    zw::RegisterSolutionFrame();
    zw::RegisterSessionPanel();
    zw::RegisterDataFrame();
    zw::RegisterGeneralParameters();
    zw::RegisterSidePanels();
    zw::RegisterExchangeWindows();
    zw::Program program;
    zw::TMainForm form(program);
    if (!form.ModelAllocated())
        return 1;
    // The solution editor with its windows, installed on the model.
    zw::SolutionToolsOf(form);
    // The print command and its reports.
    zw::RegisterPrintCommand(form);
    // The import, export and merge commands.
    zw::RegisterExchangeCommands(form);
    form.CreateHiddenDataFrame();
    form.showMaximized();

    // ZENTAWIN_QUIT_AFTER_MS lets scripts start the program briefly (for
    // example on the offscreen platform) and see it come up and close.
    if (const char* ms = std::getenv("ZENTAWIN_QUIT_AFTER_MS")) {
        const int delay = std::atoi(ms);
        if (delay > 0) {
            QTimer::singleShot(delay, &app, [] {
                std::puts("Zentawin started and closed.");
                QApplication::quit();
            });
        }
    }
    try {
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QString::fromUtf8(zw::TMainForm::kTitle), QString::fromUtf8(e.what()));
    }
    return 0;
}
