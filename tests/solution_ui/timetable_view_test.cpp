// The timetable widget driven by the mouse offscreen, and the pictures of
// the example school (written as PNG files when ZW_VIEW_PNG_DIR names a
// folder).

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "generation/run.h"
#include "model/data_file.h"
#include "model/time_frames.h"
#include "solution/editing_fixture.h"
#include "solution/ui/timetable_view.h"
#include "shell/qt_app.h"
#include "shell/window_waits.h"

using namespace zw;
using zw::test::ModelImage;

namespace {

void EnsureApplication() { zw::testing::QtApp(); }

CellLayout ModelZeroLayout(int kind, int periods)
{
    static CellLayoutGrid grid;
    ViewCellLayoutDefaults(grid, kind, 0, LayoutAll, periods);
    return *LayoutAt(grid, kind, 0);
}

// Hourly periods from 8:00 with half an hour's break after the third.
void SchoolDay(Model& m)
{
    for (int f = 0; f < TimeFrames; ++f)
        for (int r = 0; r < PeriodRowsPerFrame; ++r) {
            PeriodRow& row = m.PeriodTexts[f][r];
            const int p = r / 2;
            const int start = 8 * 60 + 60 * p + (p >= 3 ? 30 : 0) + (f == 1 ? 30 : 0);
            std::snprintf(row.start, sizeof row.start, "%02d:%02d", (start / 60) % 100, start % 60);
            row.startLength = 5;
            std::snprintf(row.duration, sizeof row.duration, "60");
            row.durationLength = 2;
            row.secondLabel[0] = 0;
        }
    const char* days[] = {"LUNES", "MARTES", "MIERCOLES", "JUEVES", "VIERNES", "SABADO", "DOMINGO"};
    for (int d = 0; d < MaxDays; ++d)
        std::snprintf(m.DayNames[d], sizeof m.DayNames[d], "%s", days[d]);
    UpdateTimeFrames(m);
}

struct ViewDrag : zw::test::EditingTest {
    GridSelection sel;
    TimetableViewEvents events;
    CellLayout layout;
    int32_t ana = 0, mat = 0, matA = 0, lenA = 0;

    void SetUp() override
    {
        EnsureApplication();
        EditingTest::SetUp();
        const int32_t g1 = b->Group("1A"), g2 = b->Group("1B");
        ana = b->Teacher("ANA");
        const int32_t bea = b->Teacher("BEA"), au1 = b->Room("AU1"), au2 = b->Room("AU2");
        for (int32_t t : {ana, bea})
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 6;
        mat = b->Assignment("MAT", g1, ana, au1);
        matA = b->Single(mat);
        lenA = b->Single(b->Assignment("LEN", g2, ana, au2));
        Place(matA, Cell(0, 0));
        Place(lenA, Cell(2, 4));
        SchoolDay(m);
        layout = ModelZeroLayout(ViewTeacher, m.Periods);
    }

    // Presses on (day, half-slot) of the view and releases on another.
    void DragOnScreen(TimetableGrid& view, int dayFrom, int slotFrom, int dayTo, int slotTo)
    {
        const GridGeometry& g = view.Geometry();
        auto at = [&](int day, int slot) {
            int from = 0, to = 0;
            EXPECT_TRUE(g.AxisSpan(0, slot, from, to));
            return view.ViewportPointOf(g.ColumnLeft(day + 1) + 12, (from + to) / 2);
        };
        const QPoint p = at(dayFrom, slotFrom), q = at(dayTo, slotTo);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, p);
        QTest::mouseMove(view.viewport(), q);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, q);
    }
};

TEST_F(ViewDrag, ADragMovesThroughTheCheckAndARefusedDropChangesNothing)
{
    TimetableGrid view(*editor, sel, events);
    view.resize(900, 500);
    view.SetView(ViewTeacher, &layout, ana);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, zw::testing::kWindowWait));

    DragOnScreen(view, 0, 0, 3, 6);
    EXPECT_EQ(S(matA).cell, Cell(3, 6));
    EXPECT_EQ(view.State().DragState, 0);
    EXPECT_EQ(m.StoredSession, matA);

    // Onto a fixed session: impossible, the timetable stays as it was.
    S(lenA).flags = kFixed;
    const ModelImage before(m);
    DragOnScreen(view, 3, 6, 2, 4);
    EXPECT_TRUE(confirmation.lastImpossible);
    EXPECT_EQ(ModelImage(m), before);

    // The arrow keys carry the selection from the cell of the last release.
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(sel.SelectedSlot, 2);
    EXPECT_EQ(sel.SelectedDay, 2);
}

TEST_F(ViewDrag, ScrolledViewsKeepTheirHeadersAndHitTheScrolledCell)
{
    TimetableGrid view(*editor, sel, events);
    view.resize(300, 200);
    view.SetView(ViewTeacher, &layout, ana);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, zw::testing::kWindowWait));
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    view.verticalScrollBar()->setValue(60);
    const GridGeometry& g = view.Geometry();
    // The header row stays put while the body moves up.
    EXPECT_EQ(view.ViewportPointOf(5, 5), QPoint(5, 5));
    const QPoint body = view.ViewportPointOf(g.ColumnLeft(5) + 10, g.RowTop(3) + 10);
    ASSERT_GT(body.x(), g.ColumnWidths[0]);
    EXPECT_EQ(view.GridPointOf(body), QPoint(g.ColumnLeft(5) + 10, g.RowTop(3) + 10));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, body);
    EXPECT_EQ(sel.SelectedDay, 4);
    EXPECT_EQ(sel.SelectedSlot, 4);
}

// The example school, generated, as the views show it: one PNG per view.
TEST(ExampleSchoolPictures, EveryViewPaints)
{
    EnsureApplication();
    Model m;
    ASSERT_EQ(AllocateModel(m), 1);
    ASSERT_EQ(Leer(m, std::string(ZW_SOURCE_DIR) + "/data/example/ejemplo.dat"), 1);
    ASSERT_EQ(GenerateUnattended(m, 11), 1);
    SchoolDay(m);
    m.Cortes[0] = 3;
    SolutionEditor editor(m);
    GridSelection sel;
    TimetableViewEvents events;
    const char* dir = std::getenv("ZW_VIEW_PNG_DIR");
    struct Case {
        const char* name;
        int kind;
    } cases[] = {
        {"teacher", ViewTeacher},        {"group", ViewGroup},          {"room", ViewRoom},
        {"all_teachers", ViewAllTeachers}, {"all_groups", ViewAllGroups}, {"all_rooms", ViewAllRooms},
    };
    for (const Case& c : cases) {
        CellLayout layout = ModelZeroLayout(c.kind, m.Periods);
        TimetableGrid view(editor, sel, events);
        const ResourceTable& table = ViewResources(m, c.kind);
        const std::vector<int32_t> rows = OverviewRows(table);
        ASSERT_FALSE(rows.empty()) << c.name;
        view.SetView(c.kind, &layout, rows.front(), rows);
        const QImage image = view.RenderAll();
        EXPECT_GT(image.width(), 300) << c.name;
        EXPECT_GT(image.height(), 100) << c.name;
        if (dir)
            image.save(QString::fromStdString((std::filesystem::path(dir) / (std::string(c.name) + ".png")).string()));
    }
}

} // namespace
