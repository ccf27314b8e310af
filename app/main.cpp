#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/program_windows.h"
#include "shell/program.h"
#include "shell/ui/application.h"
#include "shell/ui/main_form.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zw::SetUpApplication(app);

    // The windows of the other libraries, before the main window is made
    // (app/program_windows.cpp: add a library's windows there).
    zw::RegisterProgramWindows();

    // The data module (and with it the start folder), the main window, and
    // the hidden data-entry frame, in this order.
    zw::Program program;
    zw::TMainForm form(program);
    if (!form.ModelAllocated())
        return 1;
    zw::InstallProgramCommands(form);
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
