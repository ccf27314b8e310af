// Putting the held session or text into a cell, and taking what lies in a
// cell out.

#include <cstring>

#include "generation/combinations.h"
#include "solution/cell_texts.h"
#include "solution/editing_fixture.h"

using namespace zw;
using zw::test::EditingTest;
using zw::test::ModelImage;
using zw::test::OccupancyFindings;

namespace {

// Gives every test two lines that clash only over a room: MAT for 1A with ANA and LEN for 1B with
// BEA, both in AU1. lenA already stands at Cell(0, 0), while matA and matB are unplaced, so moving
// matA to day 0, half-slot 0 has to push lenA out and the other cells start free.
struct PlaceTest : EditingTest {
    int32_t g1 = 0, g2 = 0, ana = 0, bea = 0, au1 = 0, mat = 0, len = 0;
    int32_t matA = 0, matB = 0, lenA = 0;
    void SetUp() override
    {
        EditingTest::SetUp();
        g1 = b->Group("1A");
        g2 = b->Group("1B");
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        au1 = b->Room("AU1");
        for (int32_t t : {ana, bea})
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 5;
        mat = b->Assignment("MAT", g1, ana, au1);
        len = b->Assignment("LEN", g2, bea, au1);
        matA = b->Single(mat);
        matB = b->Single(mat);
        lenA = b->Single(len);
        Place(lenA, Cell(0, 0));
        // Cleared after the fixture's own placement, so that a 1 read later comes from the move
        // under test.
        m.SolutionModified = 0;
    }
};

TEST_F(PlaceTest, AFreeCellTakesTheRingWithoutQuestions)
{
    EXPECT_EQ(Move(matA, 1, 0), kMovePlaced);
    EXPECT_EQ(confirmation.shown, 0);
    EXPECT_EQ(S(matA).cell, Cell(1, 0));
    EXPECT_EQ(m.SolutionModified, 1);
    EXPECT_EQ(editor->PlaceCurrentSession(-1, 0), kMoveRefused);   // outside the week
    // The cell is now inside the week, so the different result comes from having nothing held, not
    // from the target.
    m.CurrentSession = -1;
    EXPECT_EQ(editor->PlaceCurrentSession(1, 0), kMoveNothingHeld);
    EXPECT_EQ(OccupancyFindings(m), "");
}

TEST_F(PlaceTest, ADeclinedOrImpossibleMoveLeavesEverythingAsItWas)
{
    // MAT would push LEN out of AU1.
    S(lenA).flags = kMarked | kMovedBySearch;
    // Taken while lenA still has the moved bit, yet it must equal the image after the move, which
    // clears that bit. The image therefore does not show the bit, and the flags need their own
    // check.
    const ModelImage before(m);
    confirmation.answer = kMoveRefused;
    EXPECT_EQ(Move(matA, 0, 0), kMoveRefused);
    EXPECT_EQ(confirmation.shown, 1);
    EXPECT_TRUE(ModelImage(m) == before);
    EXPECT_EQ(S(lenA).flags, kMarked);        // only the moved bit is cleared
    EXPECT_EQ(m.SolutionModified, 0);
    // With lenA fixed, even an answer that agrees to the move cannot displace it, and matA stays
    // the held session.
    S(lenA).flags = kFixed;
    const ModelImage fixed(m);
    confirmation.answer = kMovePlaced;
    EXPECT_EQ(Move(matA, 0, 0), kMoveRefused);
    EXPECT_TRUE(ModelImage(m) == fixed);
    EXPECT_EQ(m.CurrentSession, matA);
}

TEST_F(PlaceTest, ADeclinedMovePutsBackTheTeacherAndRoomTheCheckChose)
{
    // A line of several rooms and the undetermined teacher: the check gives
    // the held session the first teacher of its row with hours left (the
    // second column here) and a free room before it asks.
    const int32_t g3 = b->Group("1C"), car = b->Teacher("CAR");
    b->Room("AU2");
    m.Teachers[static_cast<size_t>(car)].MAXHDIA = 5;
    SubjectTeacherRow& row = m.SubjectTeacherRows[0];
    row.id = 0;
    row.teachers[0] = ana;
    // ANA's column has given 1 of 1 and CAR's has given 0 of 1, so the check has to pass over ANA
    // and choose CAR.
    row.NGR[0] = row.given[0] = 1;
    row.teachers[1] = car;
    row.NGR[1] = 1;
    const int32_t tec = b->Assignment("TEC", g3, kSeveral, kSeveral);
    // The pattern fits both AU1 and AU2. AU1 is free at the target because lenA uses it only at
    // Cell(0, 0), so it is the room expected once the move is accepted.
    std::strcpy(m.SubjectAssignments[static_cast<size_t>(tec)].AULA[0], "AU*");
    const int32_t held = b->Single(tec);
    S(held).subjectTeacherRow = 0;
    // 1C has LEN at the target: the move displaces it, and the user declines.
    const int32_t busy = b->Single(b->Assignment("LEN", g3, bea, kNone));
    Place(busy, Cell(3, 2));
    const ModelImage before(m);
    confirmation.answer = kMoveRefused;
    EXPECT_EQ(Move(held, 3, 2), kMoveRefused);
    // Proves the check got as far as looking for a room, so the kNone values below were restored
    // and not merely never set.
    EXPECT_EQ(rooms.asked, 1);
    EXPECT_TRUE(ModelImage(m) == before);
    EXPECT_EQ(S(held).chosenTeacher, kNone);
    EXPECT_EQ(S(held).chosenRoom, kNone);
    EXPECT_EQ(row.given[1], 0);
    EXPECT_EQ(OccupancyFindings(m), "");

    // Accepted, the same move places it under the teacher and room chosen.
    confirmation.answer = kMovePlaceDisplaced;
    EXPECT_EQ(Move(held, 3, 2), kMovePlaceDisplaced);
    EXPECT_EQ(S(held).chosenTeacher, car);
    EXPECT_EQ(S(held).chosenRoom, au1);
    EXPECT_EQ(S(busy).cell, -1);
    EXPECT_EQ(OccupancyFindings(m), "");
}

TEST_F(PlaceTest, AcceptedMoveDisplacesTheRingsInTheWay)
{
    confirmation.answer = kMovePlaceDisplaced;
    EXPECT_EQ(Move(matA, 0, 0), kMovePlaceDisplaced);
    EXPECT_EQ(S(matA).cell, Cell(0, 0));
    EXPECT_EQ(S(lenA).cell, -1);
    // The list names the session taken out, and -1 ends it.
    EXPECT_EQ(editor->DisplacementList[0], lenA);
    EXPECT_EQ(editor->DisplacementList[1], -1);
    EXPECT_EQ(OccupancyFindings(m), "");
    // The modal OK of "&Poner" counts as placed.
    confirmation.answer = 1;
    // The roles are now reversed: matA holds AU1 at that cell and must leave for lenA. It is
    // displaced although the result is kMovePlaced.
    EXPECT_EQ(Move(lenA, 0, 0), kMovePlaced);
    EXPECT_EQ(S(matA).cell, -1);
}

TEST_F(PlaceTest, PastingAPlacedSessionPlacesAnUnplacedOneOfItsLine)
{
    Place(matA, Cell(1, 0));
    EXPECT_EQ(Move(matA, 2, 0), kMovePlaced);
    EXPECT_EQ(S(matB).cell, Cell(2, 0));
    EXPECT_EQ(m.CurrentSession, matB);
    const ModelImage before(m);
    // matA and matB are both placed by now, so the line has no session left to paste. The result
    // is still kMovePlaced; only the message and the unchanged image show that nothing moved.
    EXPECT_EQ(Move(matA, 3, 0), kMovePlaced);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(ModelImage(m) == before);
}

TEST_F(PlaceTest, ARemovedFixedRingKeepsItsStateAndItsTeacherCount)
{
    // A "*" line whose chosen teacher is counted once per placed line.
    SubjectTeacherRow& row = m.SubjectTeacherRows[0];
    row.id = 0;
    row.teachers[0] = ana;
    row.NGR[0] = 3;
    const int32_t star = b->Assignment("EPV", g2, kSeveral, kNone);
    // The block's two pieces have consecutive indices, block and block + 1, and move as one ring.
    const int32_t block = b->Block(star, 2);
    const int32_t again = b->Single(star);
    for (int32_t k : {block, block + 1, again}) {
        S(k).subjectTeacherRow = 0;
        S(k).chosenTeacher = ana;
    }
    S(block).pieces = S(block + 1).pieces = 2;
    EXPECT_EQ(Move(block, 2, 0), kMovePlaced);
    EXPECT_EQ(row.given[0], 1);
    EXPECT_EQ(Move(again, 3, 0), kMovePlaced);
    // Still 1 with three sessions of the line placed, and still 1 once the single leaves, because
    // the block keeps the line placed.
    EXPECT_EQ(row.given[0], 1);
    editor->RemoveFromCell(m.Groups, g2, 0, 3, 0);
    EXPECT_EQ(row.given[0], 1);

    S(block).flags = S(block + 1).flags = kFixed;
    // Half-slot 2 holds the second piece of the block placed at half-slot 0. Removing through it
    // takes out the whole ring, fixed or not, and the count drops to 0 with the line's last placed
    // session.
    editor->RemoveFromCell(m.Groups, g2, 0, 2, 2);
    EXPECT_EQ(S(block).cell, -1);
    EXPECT_EQ(S(block + 1).flags, kFixed);
    EXPECT_EQ(row.given[0], 0);
    EXPECT_EQ(Move(block, 4, 0), kMovePlaced);
    EXPECT_EQ(S(block).flags, kFixed);
    EXPECT_EQ(OccupancyFindings(m), "");
}

TEST_F(PlaceTest, AHeldTextGoesToTheTimetableShown)
{
    CellText& held = m.HeldCellText;
    // This cell and group differ from the target on purpose: the placed copy must take its cell
    // and owner from the call, giving BEA at Cell(2, 4) and no group.
    held.cell = 5;
    held.group = g2;
    SetCellTextLine(held, 0, "Tutoria");
    SetCellTextLine(held, 4, "final");
    held.timeFrame = 1;
    // With no session held, the same call places the held text instead.
    m.CurrentSession = -1;
    const TimetableRef teacher{&m.Teachers, bea};
    EXPECT_EQ(editor->PlaceCurrentSession(2, 4, teacher), kMovePlaced);
    const int t = FindCellText(m, 2, 4, m.Teachers, bea);
    ASSERT_GE(t, 0);
    const CellText& placed = m.CellTexts[static_cast<size_t>(t)];
    EXPECT_EQ(placed.group, kNone);
    EXPECT_EQ(placed.teacher, bea);
    EXPECT_EQ(CellTextLine(placed, 4), "final");
    EXPECT_EQ(placed.timeFrame, 1);
    EXPECT_EQ(m.SolutionModified, 1);
    // A second text at that cell of that timetable replaces the first.
    SetCellTextLine(held, 0, "Guardia");
    EXPECT_EQ(editor->PlaceCurrentSession(2, 4, teacher), kMovePlaced);
    EXPECT_EQ(CellTextLine(m.CellTexts[static_cast<size_t>(FindCellText(m, 2, 4, m.Teachers, bea))], 0), "Guardia");
    // Counts the texts at this cell in all timetables, so a second entry left beside the replaced
    // one would show.
    int count = 0;
    for (const CellText& x : m.CellTexts)
        count += x.cell == Cell(2, 4);
    EXPECT_EQ(count, 1);
    // Removing it sets the solution as modified; an empty text is not placed.
    m.SolutionModified = 0;
    editor->RemoveFromCell(m.Teachers, bea, 0, 2, 4);
    EXPECT_EQ(FindCellText(m, 2, 4, m.Teachers, bea), -1);
    EXPECT_EQ(m.SolutionModified, 1);
    for (int l = 0; l < 5; ++l)
        SetCellTextLine(held, l, "");
    const ModelImage before(m);
    EXPECT_EQ(editor->PlaceCurrentSession(2, 4, teacher), kMoveRefused);
    EXPECT_TRUE(ModelImage(m) == before);
}

TEST_F(PlaceTest, ResetChangeTableEmptiesTheLogAndTheCount)
{
    CombinationTable table;
    editor->SetChangeTable(&table);
    table.CombinationCount = 7;
    table.MoveLog().moveCount = 3;
    table.records[0].moveCount = 2;
    // With 1, the count and the move log are emptied but records[0] keeps its 2 moves; the call
    // with 0 below clears that record too.
    editor->ResetChangeTable(1);
    EXPECT_EQ(table.CombinationCount, 0);
    EXPECT_EQ(table.MoveLog().moveCount, 0);
    EXPECT_EQ(table.records[0].moveCount, 2);
    editor->ResetChangeTable(0);
    EXPECT_EQ(table.records[0].moveCount, 0);
}

} // namespace
