#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <vector>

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

// The waits for a modal window still pending. A wait belongs to the test
// that started it: one whose window never opened (the test failed first)
// is dropped when that test ends, so that it never answers a window of the
// next test of the same program.
inline std::vector<QPointer<QTimer>>& PendingModalWaits()
{
    static std::vector<QPointer<QTimer>> waits;
    return waits;
}

struct ModalWaitsEndWithTheirTest : ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (QPointer<QTimer>& timer : PendingModalWaits())
            delete timer.data();
        PendingModalWaits().clear();
    }
};

// A timer for a modal wait, dropped at the end of the current test.
inline QTimer* ModalWaitTimer()
{
    static const bool listening = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ModalWaitsEndWithTheirTest);
        return true;
    }();
    (void)listening;
    auto* timer = new QTimer;
    std::vector<QPointer<QTimer>>& waits = PendingModalWaits();
    std::erase_if(waits, [](const QPointer<QTimer>& t) { return t.isNull(); });
    waits.emplace_back(timer);
    return timer;
}

// Runs `act`, which answers the modal window `w` (the one up when `act`
// ends, where `w` is null). Where `act` failed fatally (an ASSERT returned
// from it before it answered), that window is closed, so that the failing
// test ends as a failure rather than waiting for an answer forever.
inline void ActOnModal(const std::function<void()>& act, QWidget* w = nullptr)
{
    const QPointer<QWidget> given(w);
    act();
    if (!::testing::Test::HasFatalFailure())
        return;
    QWidget* open = w ? given.data() : QApplication::activeModalWidget();
    if (!open || !open->isVisible())
        return;
    if (auto* dialog = qobject_cast<QDialog*>(open))
        dialog->reject();
    else
        open->close();
}

// Runs `act` on the next modal window that opens, from the event loop.
inline void OnNextModal(std::function<void(QWidget*)> act)
{
    auto* timer = ModalWaitTimer();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            ActOnModal([&] { act(w); }, w);
        }
    });
    timer->start();
}

// Runs `act` on the next modal window of type T once it is shown.
template <typename T>
void OnNextModalOf(std::function<void(T*)> act)
{
    auto* timer = ModalWaitTimer();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            ActOnModal([&] { act(w); }, w);
        }
    });
    timer->start();
}

} // namespace zw::testing
