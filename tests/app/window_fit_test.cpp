// The windows on a laptop's screen: the offscreen screen of these tests is
// 1366 x 768 (program_fixture.h). With the example school, its frames and
// every side panel shown, the main window stays within the screen's free
// area; a report preview opens within it; the find window and a message of
// an open dialog open over the middle of the window they belong to; "solo
// Solución" gives the solution frame all the height; the print selection
// has one caption however often it opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include "dataentry/ui/edit_tools.h"
#include "dataentry/ui/form_buscar.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry_ui/data_page.h"
#include "platform/qt/report_preview.h"
#include "printing/ui/form_selec_imprimir.h"
#include "program_fixture.h"
#include "shell/ui/qt_host.h"
#include "solution/ui/marco_soluc.h"
#include "shell/window_waits.h"

namespace zw::test {
namespace {

using zw::testing::OnNextModal;
using zw::testing::OnNextModalOf;

struct WindowFitTest : ProgramTest {
    void SetUp() override
    {
        // The start folder of an installation, with the language file the
        // program ships.
        std::filesystem::copy_file(ZW_SOURCE_DIR "/data/start/Castellano.IDI", dir.File("Castellano.IDI"));
        Start();
        main->showMaximized();
        Settle();
        OpenExampleSchool();
        main->Commands().Run("LayoutClick", main->Commands().Button("SBLayout1"));
        Settle();
        ASSERT_NE(Data(), nullptr);
        ASSERT_NE(Solution(), nullptr);
    }

    QRect Area() const { return main->screen()->availableGeometry(); }
    TMarcoSoluc* Solution() { return qobject_cast<TMarcoSoluc*>(main->MarcoSoluc.data()); }

    // The main window neither is nor must become larger than the screen.
    void ExpectMainWithin(const std::string& where)
    {
        Settle();
        const QRect area = Area();
        EXPECT_LE(main->width(), area.width()) << where;
        EXPECT_LE(main->height(), area.height()) << where;
        EXPECT_LE(main->minimumSizeHint().width(), area.width()) << where;
        EXPECT_LE(main->minimumSizeHint().height(), area.height()) << where;
    }
};

TEST_F(WindowFitTest, TheScreenIsALaptops)
{
    EXPECT_EQ(Area().size(), QSize(1366, 768));
}

// Before a data set is loaded no side panel shows (the subjects' colour
// sample included); with the school's subject names, the sample shows.
using StartScreenTest = ProgramTest;

TEST_F(StartScreenTest, ShowsNoSidePanelUntilADataSetIsLoaded)
{
    Start();
    Settle();
    for (QWidget* panel : {main->FormColorNomAsg.data(), main->FormPref.data(), main->FormDistriConex.data(),
                           main->FormInfoSesion.data()})
        EXPECT_TRUE(!panel || panel->isHidden()) << panel->objectName().toStdString();
    OpenExampleSchool();
    auto* frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
    ASSERT_NE(frame, nullptr);
    ShowDataPage(*frame, DataPage::Profes);
    ShowDataPage(*frame, DataPage::NomAsg);
    Settle();
    ASSERT_NE(main->FormColorNomAsg.data(), nullptr);
    EXPECT_FALSE(main->FormColorNomAsg->isHidden());
}

TEST_F(WindowFitTest, MainWindowStaysWithinTheScreenWithEveryPageAndSidePanel)
{
    ExpectMainWithin("opened");
    for (const auto& [name, layout] : {std::pair{"data and solution", 0}, std::pair{"data with the side panel", 1}}) {
        if (layout == 1)
            main->MMarcoDatosClick();
        for (int p = 0; p <= static_cast<int>(DataPage::Coment); ++p) {
            ShowDataPage(*Data(), static_cast<DataPage>(p));
            ExpectMainWithin(std::string(name) + ", data page " + std::to_string(p));
        }
    }
    // The session panel of a placed session beside the solution frame.
    main->FrameActivated(Solution());
    Solution()->PageControl->setCurrentWidget(Solution()->TabProfe);
    Settle();
    const Model& m = program->model;
    int32_t placed = -1;
    for (size_t s = 0; s < m.Sessions.size() && placed < 0; ++s)
        if (m.Sessions[s].cell >= 0)
            placed = static_cast<int32_t>(s);
    ASSERT_GE(placed, 0);
    Solution()->ShowSessionInfoPanel(placed, -1);
    ASSERT_TRUE(main->FormInfoSesion && main->FormInfoSesion->isVisible());
    ExpectMainWithin("session panel");
    // The side panel shown has the width it needs: its buttons show whole.
    Settle();
    const auto* info = qobject_cast<QScrollArea*>(main->SplitVert->widget(1));
    ASSERT_NE(info, nullptr);
    EXPECT_GE(info->viewport()->width(), main->PanelInfo->minimumSizeHint().width());
    for (int tab = 0; tab < Solution()->PageControl->count(); ++tab) {
        Solution()->PageControl->setCurrentIndex(tab);
        ExpectMainWithin("solution page " + Solution()->PageControl->widget(tab)->objectName().toStdString());
    }
}

TEST_F(WindowFitTest, ReportPreviewOpensWithinTheScreen)
{
    report::Report empty{report::PageSetup{}};
    report::ReportPreview preview(empty, main.get());
    EXPECT_LE(preview.width(), Area().width());
    EXPECT_LE(preview.height(), Area().height());
}

TEST_F(WindowFitTest, SolutionOnlyGivesTheSolutionFrameAllTheHeight)
{
    main->Commands().Run("LayoutClick", main->Commands().Button("SBLayout3"));
    Settle();
    EXPECT_EQ(main->SplitHor->sizes().value(0, -1), 0);
    EXPECT_GE(main->PanelSol->height(), main->SplitHor->height() - main->SplitHor->handleWidth());
    // And back: both share the height again.
    main->Commands().Run("LayoutClick", main->Commands().Button("SBLayout1"));
    Settle();
    EXPECT_GT(main->SplitHor->sizes().value(0, -1), 0);
    EXPECT_GT(main->PanelSol->height(), 0);
}

// The middle of `w` and the middle of `over`, on the screen, within a few
// pixels and a window manager's frame. The frames are left out: Qt learns
// them late on X, or not at all, and it allows up to 10 pixels across and
// 40 down for one it does not know when it places a dialog over its parent;
// offscreen there are none.
void ExpectCentredOn(const QWidget& w, const QWidget& over, const char* what)
{
    const int frame = QGuiApplication::platformName() == QLatin1String("xcb") ? 10 + 40 : 0;
    const QPoint a = w.geometry().center();
    const QPoint b = over.geometry().center();
    EXPECT_LE((a - b).manhattanLength(), 8 + frame)
        << what << ": " << a.x() << "," << a.y() << " over " << b.x() << "," << b.y();
}

TEST_F(WindowFitTest, FindWindowAndADialogsMessageOpenOverTheirWindow)
{
    // The main window off the screen's middle, put there while hidden: it
    // shows there once, placed (a maximized window moved while shown
    // stands, for a while, where the window manager last had it).
    main->hide();
    main->setWindowState(Qt::WindowNoState);
    main->setGeometry(QRect(300, 120, 900, 560));
    main->show();
    Activate();
    ShowDataPage(*Data(), DataPage::Asig);
    Data()->MBuscarClick();
    Settle();
    TFormBuscar* find = Data()->EditTools().FindWindow();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    ExpectCentredOn(*find, *main, "find window");
    find->hide();

    // A message while a dialog of the main window is open opens over it;
    // the dialog opens off the main window's middle, and the message comes
    // once the dialog shows there, active.
    QDialog dialog(main.get());
    dialog.resize(300, 200);
    dialog.move(main->x() + 20, main->y() + 20);
    bool asked = false;
    OnNextModal([&](QWidget* open) {
        ASSERT_EQ(open, &dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, zw::testing::kWindowWait));
        OnNextModalOf<QMessageBox>([&](QMessageBox* box) {
            asked = true;
            EXPECT_EQ(box->parentWidget(), &dialog);
            ExpectCentredOn(*box, dialog, "message box");
            box->accept();
        });
        main->host().ShowMessage("?", "Atenci\xF3n", MessageButtons::Ok, MessageIcon::Error);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(asked);
}

TEST_F(WindowFitTest, PrintSelectionHasOneCaption)
{
    // The teachers' timetables in front, the focus in them as a click puts
    // it there once the window is active (the window manager gives the
    // focus back to the data grid when it activates the window).
    TMarcoSoluc* sol = Solution();
    sol->PageControl->setCurrentWidget(sol->TabProfe);
    Activate();
    sol->PageControl->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sol->isAncestorOf(QApplication::focusWidget()); },
                                zw::testing::kWindowWait));
    Settle();
    ASSERT_TRUE(main->PanelShown(main->PanelSBSoluc));
    main->UpdatePrintCommand();
    ASSERT_TRUE(main->Commands().IsEnabled("FilePrint"));
    QStringList captions;
    for (int time = 0; time < 2; ++time) {
        // Whatever window the command opens is closed, so that a wrong one
        // fails the test rather than waiting for an answer.
        OnNextModal([&](QWidget* d) {
            EXPECT_NE(qobject_cast<TFormSelecImprimir*>(d), nullptr) << d->metaObject()->className();
            captions << d->windowTitle();
            if (auto* dialog = qobject_cast<QDialog*>(d))
                dialog->reject();
            else
                d->close();
        });
        ASSERT_TRUE(main->Commands().Run("FilePrint"));
        Settle();
    }
    ASSERT_EQ(captions.size(), 2);
    EXPECT_EQ(captions[0], QString::fromUtf8("Selección Horario Profesores"));
    EXPECT_EQ(captions[1], captions[0]);
}

} // namespace
} // namespace zw::test
