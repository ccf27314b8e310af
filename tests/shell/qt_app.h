#pragma once

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>

#include <functional>

namespace zw::testing {

// The application object that widget tests need, made once for the whole
// test program (on the offscreen platform when none is chosen). It is never
// destroyed: once a window has been shown, tearing the application down
// among the exit handlers crashes inside Qt.
inline QApplication& QtApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    // On an X server that an earlier test program may have used, the
    // pointer starts where a new server has it: in the middle of the screen.
    if (QGuiApplication::platformName() == "xcb") {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            QCursor::setPos(screen->geometry().center());
    }
    return *app;
}

// Runs `act` on the next modal window that opens, from the event loop.
inline void OnNextModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// Runs `act` on the next modal window of type T once it is shown.
template <typename T>
void OnNextModalOf(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

} // namespace zw::testing
