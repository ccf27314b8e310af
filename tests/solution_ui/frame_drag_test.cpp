// Drags in a solution frame that must move nothing: one cancelled with
// Escape before the button is released, and one released on the headings,
// which stand for no cell. On the X server, where the grid has the keyboard
// focus of the active window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <vector>

#include "solution/editing_fixture.h"
#include "solution_ui/frame_edit_fixture.h"

namespace zw {
namespace {

using test::FrameEditTest;
using test::ModelImage;

struct FrameDragTest : FrameEditTest {
    int32_t session = -1;
    int sourceDay = 0, sourceSlot = 0;

    void SetUp() override
    {
        FrameEditTest::SetUp();
        if (HasFatalFailure())
            return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        session = PlainSessionOfShownTeacher();
        ASSERT_GE(session, 0);
        sourceDay = S(session).cell / (M().Periods * 2);
        sourceSlot = S(session).cell % (M().Periods * 2);
    }
    // The days other than the session's whose first period the teacher has
    // free and the grid shows: a drop on that first period would move the
    // session there.
    std::vector<int> DaysFreeAtTheFirstPeriod()
    {
        std::vector<int> days;
        const QRect shown = Grid().viewport()->rect();
        for (int d = 0; d < M().Days; ++d)
            if (d != sourceDay && TeacherFree(Cell(d, 0)) && TeacherFree(Cell(d, 1)) && S(session).length <= 2 &&
                shown.contains(At(d, 0)) && shown.contains(At(d, 0) + QPoint(40, 0)))
                days.push_back(d);
        return days;
    }
    void Press()
    {
        QTest::mousePress(Grid().viewport(), Qt::LeftButton, {}, At(sourceDay, sourceSlot));
        ASSERT_EQ(Grid().State().DragState, 1);
    }
    void MoveAndRelease(const QPoint& q)
    {
        QTest::mouseMove(Grid().viewport(), q);
        QTest::mouseRelease(Grid().viewport(), Qt::LeftButton, {}, q);
    }
    // The state a drop that moves nothing leaves: the timetable, and no
    // check window nor generation.
    void ExpectNothingMoved(const ModelImage& before)
    {
        EXPECT_EQ(ModelImage(M()), before);
        EXPECT_EQ(S(session).cell, Cell(sourceDay, sourceSlot));
        EXPECT_EQ(windowsShown, 0);
        EXPECT_TRUE(generations.empty());
        EXPECT_EQ(Grid().State().DragState, 0);
    }
};

TEST_F(FrameDragTest, EscapeBeforeTheReleaseCancelsTheDrag)
{
    const std::vector<int> days = DaysFreeAtTheFirstPeriod();
    ASSERT_FALSE(days.empty());
    for (int day : {days.front(), days.back()}) {
        SCOPED_TRACE(day);
        const ModelImage before(M());
        Press();
        QTest::mouseMove(Grid().viewport(), At(day, 0));
        ASSERT_EQ(QApplication::focusWidget(), &Grid());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(Grid().State().DragState, 0);
        QTest::mouseRelease(Grid().viewport(), Qt::LeftButton, {}, At(day, 0));
        ExpectNothingMoved(before);
        EXPECT_EQ(Grid().viewport()->cursor().shape(), Qt::ArrowCursor);
    }
    // The next drag is a drag again.
    Press();
    MoveAndRelease(At(days.front(), 0));
    EXPECT_EQ(S(session).cell, Cell(days.front(), 0));
}

TEST_F(FrameDragTest, ADropOnTheHeadingsMovesNothing)
{
    const std::vector<int> days = DaysFreeAtTheFirstPeriod();
    ASSERT_FALSE(days.empty());
    const GridGeometry& g = Grid().Geometry();
    ASSERT_FALSE(g.RowHeights.empty());
    ASSERT_FALSE(g.ColumnWidths.empty());
    for (int day : {days.front(), days.back()}) {
        SCOPED_TRACE(day);
        const ModelImage before(M());
        Press();
        // The day's name above its first period.
        MoveAndRelease(Grid().ViewportPointOf(g.ColumnLeft(day + 1) + 12, g.RowHeights[0] / 2));
        ExpectNothingMoved(before);
    }
    // The periods' column beside a cell of the first day.
    int from = 0, to = 0;
    ASSERT_TRUE(g.AxisSpan(0, 0, from, to));
    const ModelImage before(M());
    Press();
    MoveAndRelease(Grid().ViewportPointOf(g.ColumnWidths[0] / 2, from + 4));
    ExpectNothingMoved(before);
}

} // namespace
} // namespace zw
