// The preview of the timetables ("Horarios") over the program's window,
// maximized on the screen: with its title bar and borders the preview lies
// within the screen's free area, so that its status line (what a save
// wrote, and where) can be seen. It means most on the X server with a
// window manager, which frames the windows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QtCore/qtestsupport_core.h>

#include "platform/qt/report.h"
#include "platform/qt/report_preview.h"
#include "printing/ui/weekly_print.h"
#include "shell/qt_app.h"
#include "shell/window_waits.h"

namespace zw::test {
namespace {

// The window manager has framed the window (a window without a frame, as
// offscreen, has none to wait for).
bool Framed(const QWidget& w)
{
    return QGuiApplication::platformName() != QLatin1String("xcb") || zw::testing::FrameOf(w) != w.geometry();
}

TEST(ReportPreviewWindow, FitsTheScreenWithItsFrame)
{
    zw::testing::QtApp();
    QMainWindow main;
    main.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isVisible() && Framed(main); }, zw::testing::kWindowWait));
    report::Report timetables{report::PageSetup{}};
    timetables.SetTitle(QStringLiteral("Horarios"));

    bool seen = false;
    zw::testing::OnNextModalOf<report::ReportPreview>([&](report::ReportPreview* preview) {
        seen = true;
        const QRect area = preview->screen()->availableGeometry();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Framed(*preview) && area.contains(zw::testing::FrameOf(*preview)); },
                                    zw::testing::kWindowWait));
        const QRect frame = zw::testing::FrameOf(*preview);
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " in " << area.width() << "x" << area.height();
        const QRect status(preview->LEstado->mapToGlobal(QPoint(0, 0)), preview->LEstado->size());
        EXPECT_TRUE(area.contains(status));
        preview->reject();
    });
    ShowReportPreview(timetables, nullptr, &main);
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace zw::test
