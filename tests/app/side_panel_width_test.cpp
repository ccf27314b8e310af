// The side panel (PanelInfo) and the work area (the data-entry frame over
// the solution frame) share the main window's width on every road that
// sizes them, with the window as wide as common screens make it: the panel
// is as wide as what it shows needs (closed when it shows nothing), the work
// area takes the rest, with room for the data frame's pages and the week
// where the window has it, and a click on a data tab lands on that tab.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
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

    // What the work area needs across: the data frame's pages, the week.
    int WorkAreaNeed() const
    {
        return std::max(main->PanelDat->minimumSizeHint().width(), main->PanelSol->sizeHint().width());
    }
    int Chosen() const { return program->settings.InfoPanelWidth; }
    int PanelWidth() const { return main->SplitVert->sizes().value(1); }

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
            const int whole = main->PanelInfo->sizeHint().expandedTo(content).width();
            const int bar = info->verticalScrollBar()->sizeHint().width();
            const int need = std::max({WorkAreaNeed(), kNarrowestWorkArea});
            // No empty strip beside what it shows.
            EXPECT_LE(panel, std::max(whole + bar, Chosen())) << road;
            if (window - main->SplitVert->handleWidth() - std::min(need, kKeptWorkArea) >= whole + bar) {
                // Room for it all beside the work area's need, or 700 of
                // it: shown whole, nothing to scroll sideways.
                EXPECT_GE(info->viewport()->width(), whole) << road;
                EXPECT_GE(work, std::min(need, kKeptWorkArea)) << road;
            } else {
                // Else the work area keeps its need up to 700 px, and the
                // panel its narrowest while the work area has more.
                EXPECT_GE(work, std::min(need, kKeptWorkArea)) << road;
                if (work > std::min(need, kKeptWorkArea)) {
                    EXPECT_GE(info->viewport()->width(), content.width()) << road;
                }
            }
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
    // A width the user drags, wider where the work area keeps its need, is
    // kept when the panel comes back.
    const int dragged = PanelWidth() + 40;
    const bool roomToDrag = main->SplitVert->width() - main->SplitVert->handleWidth() - dragged >=
                            std::max(WorkAreaNeed(), kNarrowestWorkArea);
    if (GetParam().width() >= 1600) {
        EXPECT_TRUE(roomToDrag);
    }
    if (roomToDrag) {
        QSplitterHandle* handle = main->SplitVert->handle(1);
        const QPoint grip = handle->rect().center();
        // One move: the handle follows it, and a position given after
        // would be taken from where the handle then stands.
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(40, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
        Settle();
        EXPECT_EQ(PanelWidth(), dragged);
        EXPECT_EQ(Chosen(), dragged);
        ClickTab(DataPage::Profes);
        EXPECT_LE(PanelWidth(), kClosedInfoPanelWidth);
        ClickTab(DataPage::Coment);
        EXPECT_EQ(PanelWidth(), dragged);
        ExpectWorkAreaTakesTheRest("the user's width");
    }
    ClickTab(DataPage::Profes);
    ExpectWorkAreaTakesTheRest("Profes.");

    // The preference panel beside the subject lines.
    ClickTab(DataPage::Asig);
    ASSERT_TRUE(main->FormPref && main->FormPref->isVisible());
    ExpectWorkAreaTakesTheRest("preference panel");
    // Its four blocks side by side and unscrolled where the window has room
    // for them beside the work area's need: on the widest screen it has.
    {
        auto* blocks = main->FormPref->findChild<QScrollArea*>("ScrollPref");
        ASSERT_NE(blocks, nullptr);
        const QScrollArea* info = Area(main->PanelInfo);
        const int room = main->SplitVert->width() - main->SplitVert->handleWidth() -
                         std::min(std::max(WorkAreaNeed(), kNarrowestWorkArea), kKeptWorkArea);
        const int whole = main->PanelInfo->sizeHint().width() + info->verticalScrollBar()->sizeHint().width();
        std::printf("[ widths ] %4d: room %d beside a need of %d for a panel of %d\n", GetParam().width(), room,
                    WorkAreaNeed(), whole);
        if (GetParam().width() >= 1920) {
            EXPECT_GE(room, whole);
        }
        if (room >= whole) {
            EXPECT_EQ(blocks->horizontalScrollBar()->maximum(), 0);
            QWidget* last = main->FormPref->findChild<QWidget*>("Draw3DAula2");
            ASSERT_NE(last, nullptr);
            const QRect inBlocks(last->mapTo(blocks->viewport(), QPoint(0, 0)), last->size());
            const QRect inPanel(last->mapTo(info->viewport(), QPoint(0, 0)), last->size());
            EXPECT_LE(inBlocks.right(), blocks->viewport()->rect().right()) << "\"Aula\" cut";
            EXPECT_LE(inPanel.right(), info->viewport()->rect().right()) << "\"Aula\" cut";
        }
    }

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
