// A window busy with its work (a transfer, an export): what the user did to
// it meanwhile is not acted on once it is given back.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <optional>

#include "exchange/ui/exchange_ui.h"
#include "shell/qt_app.h"
#include "shell/server_input.h"
#include "shell/window_waits.h"

namespace zw {
namespace {

// While a window is busy its work takes nothing from the window system: a
// click the user makes then waits in the program's queue. Once the work is done and the
// window given back, that click is dropped, never acted on; a click made
// after it is. The click falls on the window's OK button, disabled while
// the whole window is busy, or on the Cancel button that a window busy with
// its transfers keeps enabled (a click the work took no input for, after
// its last transfer, cancels nothing once the work is done).
TEST(BusyWindow, AClickMadeWhileTheWindowWasBusyIsNotActedOnOnceItIsGivenBack)
{
    zw::testing::QtApp();
    zw::testing::ServerInput input;
    if (!input.Ready("a click made while a window is busy"))
        GTEST_SKIP() << "only a window system keeps a click for later";
    enum class Busy { WholeWindow, AllButCancel };
    for (const Busy kind : {Busy::WholeWindow, Busy::AllButCancel}) {
        SCOPED_TRACE(kind == Busy::WholeWindow ? "the whole window busy" : "all but Cancel busy");
        QWidget window;
        window.resize(300, 200);
        int clicked = 0, cancelled = 0, clickedAfter = 0;
        auto* ok = new QPushButton("OK", &window);
        ok->setGeometry(20, 20, 120, 30);
        QObject::connect(ok, &QPushButton::clicked, [&] { ++clicked; });
        auto* cancel = new QPushButton("Cancelar", &window);
        cancel->setGeometry(160, 20, 120, 30);
        TransferWatch watch;
        QObject::connect(cancel, &QPushButton::clicked, [&] {
            ++cancelled;
            watch.Cancel();
        });
        auto* later = new QPushButton(QString::fromUtf8("Después"), &window);
        later->setGeometry(20, 80, 120, 30);
        QObject::connect(later, &QPushButton::clicked, [&] { ++clickedAfter; });
        ASSERT_TRUE(zw::testing::ShowActive(window));

        bool busy = false;
        {
            std::optional<BusyWindow> busyWindow;
            if (kind == Busy::WholeWindow)
                busyWindow.emplace(window, busy);
            else
                busyWindow.emplace(window, busy, watch, *cancel);
            EXPECT_TRUE(busy);
            EXPECT_FALSE(ok->isEnabled());
            EXPECT_EQ(cancel->isEnabled(), kind == Busy::AllButCancel);
            // The work goes on, taking nothing from the window system,
            // while the user clicks: the click waits in the program's queue
            // once the server has sent it.
            input.Click(kind == Busy::WholeWindow ? *ok : *cancel);
            input.Sync();
        }
        EXPECT_FALSE(busy);
        EXPECT_TRUE(ok->isEnabled());

        input.Click(*later);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clickedAfter > 0; }, zw::testing::kWindowWait));
        EXPECT_EQ(clicked, 0) << "the click made while the window was busy was acted on once it was given back";
        EXPECT_EQ(cancelled, 0) << "the click made while the window was busy was acted on once it was given back";
        EXPECT_FALSE(watch.Cancelled());
        EXPECT_EQ(clickedAfter, 1);
    }
}

} // namespace
} // namespace zw
