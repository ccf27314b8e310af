#pragma once

#include <QApplication>

namespace zw::testing {

// The application object that widget tests need, made once for the whole
// test program (on the offscreen platform when none is chosen).
inline QApplication& QtApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a windowing object that outlives the test run must
    // not be torn down after the library's own statics at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace zw::testing
