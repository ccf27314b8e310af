/*
 * Runs solution frames inside the real main window, over the small school the fixture writes to a
 * scratch folder. Most tests open a frame through the main window, then switch its tabs or set
 * model fields by hand, call the frame's handlers, and read back widgets, menus and report
 * columns. The frames share program->model and the report sort order, so a change made for one can
 * show in another. The resource lookup and the sortable-field table are plain functions, tested
 * without a window.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>

#include <memory>
#include <string>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "platform/dbf_test_util.h"
#include "platform/files.h"
#include "shell/qt_app.h"
#include "shell/program.h"
#include "shell/ui/main_form.h"
#include "printing/ui/print_command.h"
#include "solution/frame_state.h"
#include "solution/ui/marco_soluc.h"
#include "solution_ui/main_window_fixture.h"

namespace zw {
namespace {

using dbf::testing::TempDir;

struct SolutionFrameTest : test::MainWindowTest {
    void SetUp() override { StartWithSmallSchool(); }
    // The main window keeps the newest frame in MarcoSoluc, so the reference is taken from there.
    // It stays good until that frame is closed and its deferred delete has run.
    TMarcoSoluc& Open()
    {
        main->OpenSolutionFrame();
        auto* f = qobject_cast<TMarcoSoluc*>(main->MarcoSoluc.data());
        EXPECT_NE(f, nullptr);
        return *f;
    }
    // isHidden() looks at the button's own hidden flag, whereas isVisible() would also be false
    // whenever the window around it is not on screen.
    bool Visible(const char* button) { return !main->Commands().Button(button)->isHidden(); }
};

TEST_F(SolutionFrameTest, TenSlotsThenOpeningDoesNothingAndClosingFreesTheSlot)
{
    for (int i = 0; i < SolutionSlots; ++i)
        Open();
    SolutionFrame* last = main->MarcoSoluc;
    // Tags count from 0, so the tenth frame carries 9.
    EXPECT_EQ(last->Tag, 9);
    main->OpenSolutionFrame();   // an eleventh: nothing
    EXPECT_EQ(main->MarcoSoluc.data(), last);
    EXPECT_EQ(main->findChildren<TMarcoSoluc*>().size(), 10);

    // Index 3 is the fourth frame opened. Taking one from the middle shows that the freed slot
    // itself is reused, not the end of the list.
    SolutionFrame* third = main->ListaMarcoSoluc[3];
    third->close();
    // The closed frame is destroyed by a deferred delete, which waits for an event loop. None runs
    // here, so the event is sent by hand; without it the pointer checked below would not yet be
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->SlotInUse[3], 0);
    EXPECT_TRUE(main->ListaMarcoSoluc[3].isNull());
    // Slot 3 is now the one free slot, so the new frame must land there and become the current
    // one.
    main->OpenSolutionFrame();
    ASSERT_TRUE(main->ListaMarcoSoluc[3]);
    EXPECT_EQ(main->ListaMarcoSoluc[3]->Tag, 3);
    EXPECT_EQ(main->MarcoSoluc.data(), main->ListaMarcoSoluc[3].data());
}

TEST_F(SolutionFrameTest, ViewSwitchSetsKindAndToolPanelFollowsTheTab)
{
    // The fixture registers the solution frame alone, so the print command is added here for the
    // FilePrint checks below.
    RegisterPrintCommand(*main);
    TMarcoSoluc& f = Open();
    // The print command prints every page but the comments: the single
    // timetables are its own, the overviews and the lists the frame's.
    struct Case {
        QWidget* tab;
        int kind;
        bool timetable, comment, print;
    };
    // The order of rows counts: the two tabs without a timetable expect kind 5, the same as the
    // Grupos row before them, although ViewCode() gives 0 for them.
    const Case cases[] = {
        {f.TabProfe, 1, true, false, true},       {f.TabGrupos, 5, true, false, true},
        {f.TabSinColocar, 5, false, false, true}, {f.TabComent, 5, false, true, false},
        {f.TabAula, 3, true, false, true},
    };
    for (const Case& c : cases) {
        f.PageControl->setCurrentWidget(c.tab);
        SCOPED_TRACE(c.tab->objectName().toStdString());
        EXPECT_EQ(f.ViewKind, c.kind);
        EXPECT_EQ(f.TimetableTabActive(), c.timetable);
        EXPECT_EQ(f.ViewCode(), c.timetable ? c.kind : 0);
        EXPECT_EQ(Visible("SpeedButtonQuitar"), c.timetable);
        EXPECT_EQ(Visible("SpeedButtonCopiaClip"), c.timetable);
        EXPECT_EQ(Visible("SpeedButtonEditar"), !c.comment);
        EXPECT_EQ(main->Commands().IsEnabled("FilePrint"), c.print);
        EXPECT_TRUE(main->Commands().IsEnabled("SpeedButtonConfCeldaClick"));
        EXPECT_TRUE(main->Commands().IsEnabled("SpeedButtonCopiaClipClick"));
        // Indexed by kind minus 1: kind 1 gives DrawGridProf, 3 gives DrawGridAula and 5 gives
        // DrawGridGrupos. Reordering the names breaks the check.
        static const char* const kGrids[] = {"DrawGridProf", "DrawGridGrup", "DrawGridAula",
                                             "DrawGridProfes", "DrawGridGrupos", "DrawGridAulas"};
        if (c.timetable) {
            EXPECT_EQ(f.CurrentGrid, f.findChild<QWidget*>(kGrids[c.kind - 1]));
        }
    }
}

TEST_F(SolutionFrameTest, OverviewSkipsThePseudoRowAndSingleViewMovesOffIt)
{
    DataMod& dm = program->dm;
    ASSERT_TRUE(dm.TablaProf.Active());
    // The extra row is posted before the frame opens, so that the frame meets it from the start.
    ASSERT_TRUE(dm.TablaProf.Append());
    dm.TablaProf.FieldByName("ABREV").SetAsString("*");
    dm.TablaProf.FieldByName("ID").SetAsInteger(5);
    dm.TablaProf.FieldByName("N").SetAsInteger(0);   // listed first
    ASSERT_TRUE(dm.TablaProf.Post());

    TMarcoSoluc& f = Open();
    f.PageControl->setCurrentWidget(f.TabProfes);
    const OverviewRows& rows = OverviewRowList();
    // Three rows are in the table but two are listed. The "*" row, though first by N, does not
    // shift the others: they stay 0 and 1, and -1 follows the last one.
    ASSERT_EQ(rows.count, 2);
    EXPECT_EQ(rows.rows[0], 0);
    EXPECT_EQ(rows.rows[1], 1);
    EXPECT_EQ(rows.rows[2], -1);

    // The single view never rests on "*".
    f.PageControl->setCurrentWidget(f.TabProfe);
    // With N at 0 the "*" row would come first, so going to the first record is the move that
    // would land on it if it were not skipped.
    f.TablaProf.First();
    EXPECT_NE(f.TablaProf.FieldByName("ABREV").AsString().substr(0, 1), "*");
    EXPECT_EQ(f.ResourceTableShown, &program->model.Teachers);
}

TEST(ResourceLookup, AbbreviationMatchesExactlyElseZero)
{
    Model m;
    ASSERT_TRUE(m.Teachers.Allocate());
    m.Teachers.Count = 2;
    std::strcpy(m.Teachers.At(0)->ABREV, "PER");
    std::strcpy(m.Teachers.At(1)->ABREV, "LOP");
    EXPECT_EQ(ResourceIndexOfAbbrev(m.Teachers, "LOP"), 1);
    // Case counts, so "lop" is a miss. A miss gives 0, which is also the index of PER: the result
    // alone does not tell the two apart.
    EXPECT_EQ(ResourceIndexOfAbbrev(m.Teachers, "lop"), 0);
    EXPECT_EQ(ResourceIndexOfAbbrev(m.Teachers, "*"), 0);
}

TEST_F(SolutionFrameTest, TitleClickSortsAndPaintsTheTitleRedInEveryFrame)
{
    TMarcoSoluc& a = Open();
    // The second frame is now the current one, yet the click below goes to the first, so the red
    // title must reach a frame that was not clicked.
    TMarcoSoluc& b = Open();
    a.PageControl->setCurrentWidget(a.TabOtros);
    a.PageControlOtros->setCurrentWidget(a.TabInfHorProf);
    EXPECT_EQ(a.ReportName, "infoprof");
    QTableView* grid = a.ReportGridOf("infoprof");
    ASSERT_NE(grid, nullptr);
    auto* model = static_cast<ReportTableModel*>(grid->model());
    const int huecos = model->ColumnOfField("HUECOS");
    // ColumnOfField() is negative for a column that is not shown, and a click on such a section
    // would test nothing.
    ASSERT_GE(huecos, 0);
    // Emitting the signal stands in for a mouse click, so the header need not be on screen.
    emit grid->horizontalHeader()->sectionClicked(huecos);
    // The key is the table's name followed by the field's: TablaInfoProf and HUECOS. It is read
    // without naming a frame, being common to them all.
    EXPECT_EQ(ReportSortKey(), "TablaInfoProfHUECOS");
    EXPECT_EQ(program->dm.TablaInfoProf.IndexName(), "HUECOS");
    EXPECT_EQ(model->headerData(huecos, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    auto* other = static_cast<ReportTableModel*>(b.ReportGridOf("infoprof")->model());
    EXPECT_EQ(other->headerData(other->ColumnOfField("HUECOS"), Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::red));
}

TEST(ReportSorting, WeekendAndLatePeriodsHaveNoIndex)
{
    struct Case {
        const char* report;
        const char* field;
        bool sortable;
    };
    // L8 against L9 marks the last period with an index, and S3 and D1 are refused though their
    // periods are low. Fields that are not periods, such as NOMPROF, sort too, while a report of
    // unknown name sorts by nothing.
    const Case cases[] = {
        {"profdisp", "L8", true}, {"profdisp", "L9", false}, {"profdisp", "S3", false}, {"aulasdisp", "D1", false},
        {"aulasdisp", "V8", true}, {"profdisp", "NOMPROF", true}, {"infoprof", "HUECOS", true}, {"otro", "NUM", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportFieldSortable(c.report, c.field), c.sortable) << c.report << " " << c.field;
}

TEST_F(SolutionFrameTest, PopupItemsNeedASolutionAndNoDataErrors)
{
    TMarcoSoluc& f = Open();
    // Joins the names of the enabled items in menu order, each followed by a space, so one
    // comparison checks both which are on and their order. The expected strings therefore end in a
    // space.
    auto enabled = [](QMenu* menu) {
        std::string on;
        for (QAction* a : menu->actions())
            if (a->isEnabled())
                on += a->objectName().toStdString() + " ";
        return on;
    };
    Model& m = program->model;
    m.SolutionExists = 0;
    // The popup handlers are called directly, since they set the items' state without a menu
    // having to open.
    f.PopupMenuSolPopup();
    f.PopupMenuSinColocarPopup();
    f.PopupMenuOtrosInformesPopup();
    EXPECT_EQ(enabled(f.PopupMenuSol), "MCopiar MAsistenteMoverGenerar2 ");
    EXPECT_EQ(enabled(f.PopupMenuSinColocar), "MCopiar1 MAsistentePonerGenerar ");
    EXPECT_EQ(enabled(f.PopupMenuOtrosInformes), "MCopiar2 MAsistenteMoverGenerar ");
    m.SolutionExists = 1;
    m.DataErrors = 0;
    f.PopupMenuSolPopup();
    EXPECT_EQ(f.PopupMenuSol->actions().size(), 14);
    EXPECT_EQ(enabled(f.PopupMenuSol).size(), std::string(enabled(f.PopupMenuSol)).size());
    for (QAction* a : f.PopupMenuSol->actions())
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // SolutionExists is still 1 here, so the data errors alone bring the menu back to the two
    // items it had without a solution.
    m.DataErrors = 1;
    f.PopupMenuSinColocarPopup();
    EXPECT_EQ(enabled(f.PopupMenuSinColocar), "MCopiar1 MAsistentePonerGenerar ");
}

TEST_F(SolutionFrameTest, HiddenReportColumnsComeBackWhenTheyApplyAgain)
{
    TMarcoSoluc& f = Open();
    Model& m = program->model;
    auto* list = static_cast<ReportTableModel*>(f.ReportGridOf("fijas")->model());
    auto* avail = static_cast<ReportTableModel*>(f.ReportGridOf("profdisp")->model());
    m.ConexFlex = 0;
    m.Days = 5;
    m.Periods = 6;
    // The columns follow the model only when this runs, so it must be called after each change of
    // the fields. With 6 periods V6 is the last one kept, and with 5 days S1 goes.
    f.SetupReportGridColumns();
    EXPECT_LT(list->ColumnOfField("CONFLEX"), 0);
    EXPECT_GE(avail->ColumnOfField("V6"), 0);
    EXPECT_LT(avail->ColumnOfField("V7"), 0);
    EXPECT_LT(avail->ColumnOfField("S1"), 0);
    m.ConexFlex = 1;
    m.Days = 6;
    // The same grids are set up again, so columns taken out by the first call must return. Periods
    // is still 6, hence S6 is the one to look for.
    f.SetupReportGridColumns();
    EXPECT_GE(list->ColumnOfField("CONFLEX"), 0);
    EXPECT_GE(list->ColumnOfField("NIVELCON"), 0);
    EXPECT_GE(avail->ColumnOfField("S6"), 0);
}

TEST_F(SolutionFrameTest, NoEntryWhileTheDataHaveErrors)
{
    TMarcoSoluc& f = Open();
    program->model.DataErrors = 1;
    // The return value says whether entry is allowed, and it is worked out anew at each call:
    // clearing the errors is enough to let the same frame in.
    EXPECT_FALSE(f.PageControlEnter());
    program->model.DataErrors = 0;
    EXPECT_TRUE(f.PageControlEnter());
    EXPECT_EQ(main->MarcoSoluc.data(), &f);
}

} // namespace
} // namespace zw

namespace zw {
namespace {

// The screen font reaches every report grid of the current frame and its
// titles.
TEST_F(SolutionFrameTest, ScreenFontReachesEveryReportGrid)
{
    TMarcoSoluc* frame = &Open();
    QFont font("Liberation Sans");
    font.setPointSize(17);
    frame->ApplyScreenFont(font);
    for (const auto& g : frame->ReportGrids) {
        SCOPED_TRACE(g.key);
        ASSERT_NE(g.view, nullptr);
        EXPECT_EQ(g.view->font().pointSize(), 17);
        // The header is a widget of its own with its own font, so it is checked apart from the
        // grid.
        EXPECT_EQ(g.view->horizontalHeader()->font().pointSize(), 17);
    }
}

} // namespace
} // namespace zw
