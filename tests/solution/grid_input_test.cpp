// Hit testing, the selected cell, and pressing, dragging and dropping on a
// timetable view.

#include <string>
#include <vector>

#include "generation/combinations.h"
#include "solution/cell_texts.h"
#include "solution/view_fixture.h"

using namespace zw;
using zw::test::ModelImage;
using zw::test::OccupancyFindings;
using zw::test::SetPeriodTimes;
using zw::test::ViewTest;

namespace {

// Drives the mouse and keyboard handling of a timetable view without a window and checks the
// selection, the model and the events that come out. InputTest places two singles and a block; a
// test lays out a view with Teacher or Lay, turns cells into pixels with At and passes those to
// GridPointToCell or to a TimetableInput. A press arms a drag through state.DragState and the
// release ends it, so the two belong together. RecordingEvents keeps what the view reports, and
// ModelImage comparisons show that refused or empty gestures leave the model as it was.
struct RecordingEvents : TimetableViewEvents {
    std::vector<std::string> generations;
    int edits = 0, shown = 0;
    // -2 means nothing was reported yet; -1 would be a report without a session.
    int32_t shownSession = -2, shownText = -2;
    void StartGeneration(const std::string& mode) override { generations.push_back(mode); }
    void EditSelectedCell() override { ++edits; }
    void ShowCellInfo(const ResourceTable&, int32_t, int, int, int32_t s, int32_t t) override
    {
        ++shown;
        shownSession = s;
        shownText = t;
    }
};

// FIS and MAT share group and teacher, so dropping one on the other displaces it; LEN shares only
// the lab with FIS, which holds two, and gets in nobody's way.
struct InputTest : ViewTest {
    RecordingEvents events;
    int32_t g1 = 0, g2 = 0, ana = 0, bea = 0, au1 = 0, lab = 0;
    int32_t mat = 0, len = 0, fis = 0;
    int32_t matA = 0, lenA = 0, block = 0;

    void SetUp() override
    {
        ViewTest::SetUp();
        g1 = b->Group("1A");
        g2 = b->Group("1B");
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        au1 = b->Room("AU1");
        lab = b->Room("LAB", '2');
        for (int32_t t : {ana, bea})
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 6;
        mat = b->Assignment("MAT", g1, ana, au1);
        len = b->Assignment("LEN", g2, bea, lab);
        fis = b->Assignment("FIS", g1, ana, lab);
        matA = b->Single(mat);
        lenA = b->Single(len);
        block = b->Block(fis, 2);
        Place(matA, Cell(2, 4));
        Place(lenA, Cell(2, 4));
        Place(block, Cell(0, 0));   // pieces at half-slots 0 and 2 of Monday
        m.SolutionModified = 0;
    }

    TimetableInput Input() { return TimetableInput{*editor, state, g, sel, events}; }

    void Teacher(int32_t t)
    {
        state.ResourceIndex = t;
        Lay(ViewTeacher);
    }
    // Presses at (dayFrom, slotFrom) and releases at (dayTo, slotTo).
    void Drag(int dayFrom, int slotFrom, int dayTo, int slotTo)
    {
        TimetableInput in = Input();
        const Point p = At(dayFrom, slotFrom), q = At(dayTo, slotTo);
        in.DrawGridMouseDown(p.x, p.y);
        // A failed ASSERT leaves only this helper and not the test, so the checks after Drag still
        // run.
        ASSERT_EQ(state.DragState, 1);
        in.DrawGridMouseUp(q.x, q.y);
        EXPECT_EQ(state.DragState, 0);
    }
};

TEST_F(InputTest, ClicksSelectTheDayHalfSlotAndSessionUnderThePointer)
{
    Teacher(ana);
    struct Case {
        const char* what;
        int x, y;
        int day, slot;
        int32_t session;
    };
    const Point wed = At(2, 4);
    // Pixel 3 lies inside the hours column and the header row, which stand for day 0 and half-slot
    // 0.
    const int mon = g.ColumnLeft(1) + 5, hours = 3, header = 3;
    const Case cases[] = {
        {"a session", wed.x, wed.y, 2, 4, matA},
        {"an empty box", g.ColumnLeft(4) + 5, At(3, 6).y, 3, 6, -1},
        {"the day header", wed.x, header, 2, 0, -1},
        {"the hours column", hours, At(0, 2).y, 0, 2, block + 1},
        {"the corner", hours, header, 0, 0, block},
        {"the first pixel of a box", mon, g.RowTop(1), 0, 0, block},
        {"the last pixel of a box", mon, g.RowTop(2) - 1, 0, 0, block},
        {"the next box", mon, g.RowTop(2), 0, 2, block + 1},
    };
    for (const Case& c : cases) {
        // A value no lookup gives, so each case has to write the session itself, -1 included.
        layout.SelectedSession = -7;
        ASSERT_EQ(GridPointToCell(m, state, g, layout, -1, c.x, c.y), 1) << c.what;
        EXPECT_EQ(layout.SelectedDay, c.day) << c.what;
        EXPECT_EQ(layout.SelectedSlot, c.slot) << c.what;
        EXPECT_EQ(layout.SelectedLayer, 0) << c.what;
        EXPECT_EQ(layout.SelectedSession, c.session) << c.what;
        EXPECT_EQ(layout.SelectedResource, ana) << c.what;
    }
    // A hint searches only that frame's boxes and names no session.
    ASSERT_EQ(GridPointToCell(m, state, g, layout, 0, wed.x, wed.y), 1);
    EXPECT_EQ(layout.SelectedSession, -1);
}

TEST_F(InputTest, PointsOutsideTheCellsInBreaksOrOnPartlyVisibleCellsDoNotHit)
{
    // A 30-minute break after the third period.
    SetPeriodTimes(m, 0, {480, 540, 600, 690, 750, 810});
    Teacher(ana);
    int from = 0, gapEnd = 0, to = 0;
    ASSERT_TRUE(g.AxisSpan(0, 4, from, to));
    ASSERT_TRUE(g.AxisSpan(0, 6, gapEnd, to));
    // The drawing is to scale: an hour takes 48 pixels, so the half hour from 660 to 690 takes 24.
    ASSERT_EQ(gapEnd - from, 48 + 24);
    const int x = g.ColumnLeft(2) + 5;
    EXPECT_EQ(GridPointToCell(m, state, g, layout, -1, x, from + 48 + 10), 0) << "in the break";
    EXPECT_EQ(GridPointToCell(m, state, g, layout, 0, x, from + 48 + 10), 0) << "in the break, with a hint";
    EXPECT_EQ(GridPointToCell(m, state, g, layout, -1, x, gapEnd), 1);
    EXPECT_EQ(GridPointToCell(m, state, g, layout, -1, g.Width(), gapEnd), 0) << "right of the grid";
    EXPECT_EQ(GridPointToCell(m, state, g, layout, -1, x, g.Height()), 0) << "below the grid";

    // Only fully visible cells hit: the last column ends exactly at the
    // visible edge, then one pixel past it.
    const int lastLeft = g.ColumnLeft(5) + 3;
    // The last argument is the visible extent; 1 << 30 leaves the other axis unlimited. Friday's
    // right edge is ColumnLeft(6), so an extent of that size still shows it whole and one pixel
    // less does not.
    EXPECT_EQ(GridPointToCell(m, state, g, layout, -1, lastLeft, gapEnd, {g.ColumnLeft(6), 1 << 30}), 1);
    EXPECT_EQ(GridPointToCell(m, state, g, layout, -1, lastLeft, gapEnd, {g.ColumnLeft(6) - 1, 1 << 30}), 0);
    EXPECT_EQ(GridPointToCell(m, state, g, layout, -1, x, gapEnd, {1 << 30, g.RowTop(5)}), 1);
    EXPECT_EQ(GridPointToCell(m, state, g, layout, -1, x, gapEnd, {1 << 30, g.RowTop(5) - 1}), 0);
}

TEST_F(InputTest, RoomViewsTakeTheFirstLayerOfTheSearchedFrame)
{
    // LAB takes two at once: FIS in layer 0 on Monday, then LEN there.
    UnplaceRing(m, lenA);
    Place(lenA, Cell(0, 0));
    state.ResourceIndex = lab;
    Lay(ViewRoom);
    const Point p = At(0, 0);
    ASSERT_EQ(m.Rooms.Occ(static_cast<size_t>(lab), 1, Cell(0, 0)), lenA);
    ASSERT_EQ(GridPointToCell(m, state, g, layout, -1, p.x, p.y), 1);
    EXPECT_EQ(layout.SelectedSession, block);
    EXPECT_EQ(SessionAtCell(m, m.Rooms, lab, 0, 0, 0), block);
    // The argument after the resource is not the capacity layer: with 1 nothing is found, although
    // lenA sits in layer 1.
    EXPECT_EQ(SessionAtCell(m, m.Rooms, lab, 1, 0, 0), -1);
}

TEST_F(InputTest, OverviewClicksPickTheRowsResource)
{
    Lay(ViewAllTeachers);
    const Point p = At(2, 4, 0, 1 + ana);
    ASSERT_EQ(GridPointToCell(m, state, g, layout, -1, p.x, p.y), 1);
    EXPECT_EQ(state.ResourceIndex, ana);
    EXPECT_EQ(layout.SelectedSession, matA);
    EXPECT_EQ(layout.SelectedDay, 2);
    EXPECT_EQ(layout.SelectedSlot, 4);

    const Point q = At(2, 4, 0, 1 + bea);
    // A record with id kNone is a deleted one; its row is still laid out, but a click on it must
    // miss.
    m.Teachers[static_cast<size_t>(bea)].id = kNone;    // deleted since
    EXPECT_EQ(GridPointToCell(m, state, g, layout, -1, q.x, q.y), 0);
    state.OverviewRowList = {bea + 5};                  // pulled down to the last teacher
    EXPECT_EQ(GridPointToCell(m, state, g, layout, -1, q.x, g.RowTop(1) + 3), 0);
    // An entry past the end is held to the last teacher, so the index stays inside the table even
    // though the click misses.
    EXPECT_EQ(state.ResourceIndex, m.Teachers.Count - 1);
}

TEST_F(InputTest, TheSelectedCellMustLieInsideTheShownPeriods)
{
    m.MediasHoras = 1;
    SetPeriodTimes(m, 0, zw::test::Hourly(m.Periods));
    layout = zw::test::DefaultLayout(ViewTeacher, m.Periods);
    // Periods 2 and 3 cover half-slots (2 - 1) * 2 = 2 to 3 * 2 - 1 = 5; the cases try both ends
    // and one step beyond. Columns 1 to 5 are the days and 0 the hours.
    layout.FirstPeriod = 2;
    layout.LastPeriod = 3;
    state.ResourceIndex = ana;
    Lay(ViewTeacher, true);
    struct Case {
        int column, slot, want;
    } cases[] = {
        {1, 1, 0}, {1, 2, 1}, {1, 5, 1}, {1, 6, 0}, {5, 2, 1}, {6, 2, 0}, {0, 2, 0},
    };
    for (const Case& c : cases) {
        state.CurrentColumn = c.column;
        sel.SelectedSlot = c.slot;
        int day = -1, slot = -1;
        int32_t res = -1;
        EXPECT_EQ(GetSelectedCell(m, state, sel, day, slot, res), c.want) << c.column << "/" << c.slot;
        if (c.want) {
            EXPECT_EQ(day, c.column - 1);
            EXPECT_EQ(slot, c.slot);
            EXPECT_EQ(res, ana);
        }
    }
    m.Teachers[static_cast<size_t>(ana)].id = kNone;
    state.CurrentColumn = 1;
    sel.SelectedSlot = 2;
    int day = 0, slot = 0;
    int32_t res = 0;
    EXPECT_EQ(GetSelectedCell(m, state, sel, day, slot, res), 0);
}

TEST_F(InputTest, DraggingALaterPieceMovesTheBlockByItsOffset)
{
    Teacher(ana);
    struct Case {
        int targetSlot, wantFirst;
    } cases[] = {
        {6, 4},     // the first piece one period before the target
        {2, 0},
        {0, 0},     // it would start before the day: no offset
    };
    // The grabbed piece is the second, two half-slots after the first. A target of 6 puts the
    // first at 6 - 2 = 4 and a target of 2 at 0; a target of 0 would give -2, so the first piece
    // goes to the target itself.
    for (const Case& c : cases) {
        UnplaceRing(m, block);
        Place(block, Cell(0, 0));
        Drag(0, 2, 1, c.targetSlot);
        EXPECT_EQ(S(block).cell, Cell(1, c.wantFirst)) << "dropped at " << c.targetSlot;
        EXPECT_EQ(S(block + 1).cell, Cell(1, c.wantFirst + 2));
        EXPECT_EQ(editor->ChangeTable().MoveLog().moveCount, 1);
        // The piece that was grabbed, not the first of the ring.
        EXPECT_EQ(m.StoredSession, block + 1);
    }
    EXPECT_EQ(OccupancyFindings(m), "");
}

TEST_F(InputTest, ARefusedDropChangesNothing)
{
    Teacher(ana);
    S(matA).flags = kFixed;     // fixed in the way: impossible
    const ModelImage before(m);
    Drag(0, 0, 2, 4);
    EXPECT_TRUE(confirmation.lastImpossible);
    EXPECT_EQ(ModelImage(m), before);
    // A refusal must also leave no session in hand.
    EXPECT_EQ(m.CurrentSession, -1);

    // Declined by the user.
    S(matA).flags = 0;
    confirmation.answer = kMoveRefused;
    // The impossible move was counted as shown too, so the count starts over; a new image is
    // needed because the flag has changed.
    confirmation.shown = 0;
    const ModelImage again(m);
    Drag(0, 0, 2, 4);
    EXPECT_EQ(confirmation.shown, 1);
    EXPECT_EQ(ModelImage(m), again);
    EXPECT_TRUE(events.generations.empty());
}

TEST_F(InputTest, DisplacingDropsHandTheDisplacedToTheGeneration)
{
    Teacher(ana);
    confirmation.answer = kMovePlaceDisplaced;
    Drag(0, 0, 2, 4);
    EXPECT_EQ(S(block).cell, Cell(2, 4));
    EXPECT_EQ(S(matA).cell, -1);
    // Displaced sessions are left without a cell, so the view asks for a generation run, and
    // exactly one.
    EXPECT_EQ(events.generations, std::vector<std::string>{"PonerDesplazadas"});
}

TEST_F(InputTest, PlainClicksDropsInBreaksAndDoubleClicksMoveNothing)
{
    SetPeriodTimes(m, 0, {480, 540, 600, 690, 750, 810});
    Teacher(ana);
    const ModelImage before(m);
    TimetableInput in = Input();
    const Point p = At(0, 0);
    in.DrawGridMouseDown(p.x, p.y);
    in.DrawGridMouseUp(p.x, p.y + 5);            // the same cell
    int from = 0, to = 0;
    g.AxisSpan(0, 4, from, to);
    in.DrawGridMouseDown(p.x, p.y);
    // The value of to is the end of the third period, so this is 10 pixels into the 24 of the
    // break.
    in.DrawGridMouseUp(g.ColumnLeft(3) + 5, to + 10);   // in the break of Tuesday
    EXPECT_EQ(state.DragState, 0);
    EXPECT_EQ(ModelImage(m), before);
    EXPECT_EQ(S(block).cell, Cell(0, 0)) << "not moved to the first period";

    // The press of a double click neither selects nor arms a drag.
    const Point q = At(2, 4);
    // The double click is signalled before its press, and the press must then do nothing. Setting
    // SelectedDay to 0 would show a wrongly made selection, since q lies on day 2.
    in.DrawGridDblClick();
    EXPECT_EQ(events.edits, 1);
    sel.SelectedDay = 0;
    in.DrawGridMouseDown(q.x, q.y);
    EXPECT_EQ(state.DragState, 0);
    EXPECT_EQ(sel.SelectedDay, 0);
    in.DrawGridMouseUp(q.x, q.y);
    EXPECT_EQ(ModelImage(m), before);
}

// Refuses every move without looking at it, so that a text, which displaces nothing, can be
// refused too.
struct RefuseAll : MoveConfirmation {
    int ConfirmMove(Model&, int, int32_t*, bool& impossible) override
    {
        impossible = true;
        return kMoveRefused;
    }
};

TEST_F(InputTest, ARefusedCellTextGoesBackToItsCell)
{
    Teacher(ana);
    const int t = AllocCellText(m);
    ASSERT_GE(t, 0);
    CellText& text = m.CellTexts[static_cast<size_t>(t)];
    text.cell = static_cast<int16_t>(Cell(3, 2));
    text.teacher = ana;
    SetCellTextLine(text, 0, "GUARDIA");
    RefuseAll refuse;
    editor->SetConfirmation(&refuse);
    m.SolutionModified = 0;
    Drag(3, 2, 4, 6);
    // Searched by cell and not by t, as the text need not come back to the same record.
    const int back = FindCellText(m, 3, 2, m.Teachers, ana);
    ASSERT_GE(back, 0);
    EXPECT_EQ(CellTextLine(m.CellTexts[static_cast<size_t>(back)], 0), "GUARDIA");
    EXPECT_EQ(FindCellText(m, 4, 6, m.Teachers, ana), -1);
    EXPECT_EQ(m.SolutionModified, 0);

    // Accepted, it moves.
    editor->SetConfirmation(&confirmation);
    Drag(3, 2, 4, 6);
    EXPECT_EQ(FindCellText(m, 3, 2, m.Teachers, ana), -1);
    EXPECT_GE(FindCellText(m, 4, 6, m.Teachers, ana), 0);
}

TEST_F(InputTest, KeysMoveTheSelectedCellWithTheGridsCurrentCell)
{
    Teacher(ana);
    TimetableInput in = Input();
    const Point p = At(0, 0);
    in.DrawGridMouseDown(p.x, p.y);
    in.DrawGridMouseUp(p.x, p.y);
    // The click put the current cell at column 1, row 1; two steps each way give column 3 and row
    // 3, which is day 2 and half-slot (3 - 1) * 2 = 4.
    in.MoveCurrentCell(2, 2);    // Wednesday, third period
    in.DrawGridKeyUp();
    EXPECT_EQ(layout.SelectedSession, matA);
    EXPECT_EQ(events.shownSession, matA);
    int day = 0, slot = 0;
    int32_t res = 0;
    ASSERT_EQ(GetSelectedCell(m, state, sel, day, slot, res), 1);
    EXPECT_EQ(day, 2);
    EXPECT_EQ(slot, 4) << "a keyboard command acts on the cell the keys moved to";

    // Column 0 and row 0 are headers, so the range is 1 to 5 and 1 to 6, for five days of six
    // periods.
    in.MoveCurrentCell(10, 10);  // held inside the grid
    EXPECT_EQ(state.CurrentColumn, 5);
    EXPECT_EQ(state.CurrentRow, 6);
    in.MoveCurrentCell(-10, -10);
    EXPECT_EQ(state.CurrentColumn, 1);
    EXPECT_EQ(state.CurrentRow, 1);
}

TEST_F(InputTest, TheHoverMarkStaysOffTheHeaderAndLaterPieces)
{
    Teacher(ana);
    TimetableInput in = Input();
    const Point p = At(2, 4);
    // A mark of 5 by 8 pixels, placed 5 in from the box's left edge; Wednesday is column 3.
    const HoverMark mark = in.MarkAt(p.x, p.y);
    ASSERT_TRUE(mark.shown);
    EXPECT_EQ(mark.right - mark.left, 5);
    EXPECT_EQ(mark.bottom - mark.top, 8);
    EXPECT_EQ(mark.left, g.ColumnLeft(3) + 5);
    EXPECT_GT(mark.top, g.RowHeights[0]);
    // The point tried next lies in the header, where GridPointToCell would select a cell; MarkAt
    // must not.
    const CellLayout untouched = layout;
    in.MarkAt(p.x, 3);
    EXPECT_EQ(layout, untouched) << "the hover test never moves the selection";

    Lay(ViewAllTeachers);
    // Half-slot 2 holds the block's second piece; in the overview only the first carries the mark.
    const Point first = At(0, 0, 0, 1 + ana), later = At(0, 2, 0, 1 + ana);
    EXPECT_TRUE(in.MarkAt(first.x, first.y).shown);
    EXPECT_FALSE(in.MarkAt(later.x, later.y).shown);
}

} // namespace
