#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "shell/ui/main_form.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("Zentawin");

    zw::TMainForm form;
    form.show();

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
    return app.exec();
}
