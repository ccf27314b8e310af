// The side panel (PanelInfo) and the work area (the data-entry frame over
// the solution frame) share the main window's width on every road that
// sizes them, with the window as wide as common screens make it: the panel
// is as wide as what it shows needs (closed when it shows nothing), the work
// area takes the rest, with room for the data frame's pages and the week
// where the window has it, and a click on a data tab lands on that tab.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

#include "dataentry_ui/data_page.h"
#include "program_fixture.h"
#include "shell/message_boxes.h"
#include "shell/window_layout.h"

namespace zw::test {
namespace {

struct SidePanelWidthTest : ProgramTest, ::testing::WithParamInterface<QSize> {
    void SetUp() override
    {
        std::filesystem::copy_file(ZW_SOURCE_DIR "/data/start/Castellano.IDI", dir.File("Castellano.IDI"));
        Start();
        // The window as wide as the screen (a window manager maximizes it
        // to that): its width is what the panels share.
        main->setWindowState(Qt::WindowNoState);
        main->resize(GetParam());
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->size() == GetParam(); }, zw::testing::kWindowWait))
            << main->width() << " x " << main->height();
        Settle();
    }

    QScrollArea* Area(QWidget* panel) { return qobject_cast<QScrollArea*>(panel->parentWidget()->parentWidget()); }

    // After `road`: the splitter spans the window; the panel has what it
    // shows and no more (closed when it shows nothing); the work area the
    // rest, with the data frame's pages whole where the window has room.
    void ExpectWorkAreaTakesTheRest(const char* road)
    {
        Settle();
        const QList<int> sizes = main->SplitVert->sizes();
        ASSERT_EQ(sizes.size(), 2) << road;
        const int window = main->width();
        const int panel = sizes[1];
        const int work = sizes[0];
        std::printf("[ widths ] %4d x %-4d %-28s panel %4d  work area %4d\n", window, main->height(), road, panel,
                    work);
        EXPECT_EQ(window, GetParam().width()) << road;
        EXPECT_EQ(main->SplitVert->width(), window) << road;
        EXPECT_EQ(work + panel + main->SplitVert->handleWidth(), window) << road;
        const QScrollArea* info = Area(main->PanelInfo);
        const QSize content = main->PanelInfo->minimumSizeHint();
        if (content.width() <= 0) {
            EXPECT_LE(panel, kClosedInfoPanelWidth) << road << ": nothing shown, panel " << panel;
        } else {
            // What it shows whole, and no empty strip beside it.
            EXPECT_GE(info->viewport()->width(), content.width()) << road;
            EXPECT_LE(panel, content.width() + info->verticalScrollBar()->sizeHint().width()) << road;
        }
        // Where the window has room for the data frame's pages, they show
        // whole: nothing scrolled sideways, no caption cut.
        const QScrollArea* dat = Area(main->PanelDat);
        const int pages = main->PanelDat->minimumSizeHint().width();
        if (Data() && Data()->isVisible() && work >= pages) {
            EXPECT_GE(dat->viewport()->width(), pages) << road;
            EXPECT_EQ(dat->horizontalScrollBar()->value(), 0) << road;
        }
    }
};

TEST_P(SidePanelWidthTest, TheWorkAreaTakesWhatThePanelDoesNotNeedOnEveryRoad)
{
    // "Nuevo horario", its general parameters as they come.
    zw::testing::OnNextModal([](QWidget* w) {
        auto* f = qobject_cast<TFormParaGen*>(w);
        ASSERT_NE(f, nullptr);
        f->BOK->click();
    });
    {
        zw::testing::MessageBoxes ok;
        ASSERT_TRUE(main->Commands().Run("FileNew"));
        Settle();
    }
    ASSERT_EQ(program->model.DataLoaded, 1);
    ExpectWorkAreaTakesTheRest("Nuevo horario");
    ASSERT_TRUE(main->Commands().Run("MMarcoDatosClick"));
    ExpectWorkAreaTakesTheRest("&Datos");

    OpenExampleSchool();
    ExpectWorkAreaTakesTheRest("example school opened");
    ASSERT_TRUE(main->Commands().Run("MMarcoDatosClick"));
    ExpectWorkAreaTakesTheRest("example school, &Datos");
    main->Commands().Run("LayoutClick", main->Commands().Button("SBLayout1"));
    ExpectWorkAreaTakesTheRest("data and solution");

    // The subjects' colour sample docks beside the frames and goes.
    ShowDataPage(*Data(), DataPage::Profes);
    ShowDataPage(*Data(), DataPage::NomAsg);
    Settle();
    ASSERT_TRUE(main->FormColorNomAsg && main->FormColorNomAsg->isVisible());
    ExpectWorkAreaTakesTheRest("colour sample docked");
    ShowDataPage(*Data(), DataPage::Coment);
    Settle();
    ASSERT_FALSE(main->FormColorNomAsg->isVisible());
    ExpectWorkAreaTakesTheRest("colour sample gone");
    // Its tabs take the click under the pointer.
    for (DataPage p : {DataPage::Profes, DataPage::Asig, DataPage::Conex, DataPage::NomAsg, DataPage::Coment})
        ClickTab(p);
    ExpectWorkAreaTakesTheRest("tabs clicked");
}

INSTANTIATE_TEST_SUITE_P(Screens, SidePanelWidthTest,
                         ::testing::Values(QSize(1024, 768), QSize(1366, 768), QSize(1600, 1000), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

} // namespace
} // namespace zw::test
