// Fixing and marking rings and timetables, and the free texts of cells.

#include "solution/cell_texts.h"
#include "solution/session_flags.h"
#include "solution/editing_fixture.h"

using namespace zw;
using zw::test::EditingTest;

namespace {

// Places three rings, a block of three pieces and a single of group 1A and one session of group
// 1B, and checks which flag bytes change when a ring, a timetable or the whole solution is fixed
// or marked. The expected values are whole bytes, so a stray bit makes a check fail. CellTextsTest
// reuses the same school for the table of free texts: taking a record, writing its lines, finding
// it by cell and resource, and purging.
struct FlagsTest : EditingTest {
    int32_t g = 0, t = 0, r = 0, block = 0, single = 0, other = 0;
    void SetUp() override
    {
        EditingTest::SetUp();
        g = b->Group("1A");
        t = b->Teacher("ANA");
        r = b->Room("AU1");
        const int32_t a = b->Assignment("MAT", g, t, r);
        // The pieces have consecutive indices, so block + k is piece k; they start at half-slots
        // 0, 2 and 4.
        block = b->Block(a, 3);
        single = b->Single(a);
        other = b->Single(b->Assignment("LEN", b->Group("1B"), b->Teacher("BEA"), kNone));
        Place(block, Cell(0, 0));
        Place(single, Cell(1, 0));
        Place(other, Cell(2, 0));
    }
    uint8_t Flags(int32_t i) { return S(i).flags; }
};

TEST_F(FlagsTest, FixingAMarkedRingUnmarksItAndFixingAgainLeavesItPlain)
{
    // Each toggle is aimed at another piece, at half-slots 2, 4 and 0, because any piece must
    // reach the whole ring.
    ToggleMarkedRing(m, m.Groups, g, 0, 0, 2);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Flags(block + k), kMarked);
    m.SolutionModified = 0;
    ToggleFixedRing(m, m.Groups, g, 0, 0, 4);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Flags(block + k), kFixed);
    EXPECT_EQ(m.SolutionModified, 1);
    ToggleFixedRing(m, m.Groups, g, 0, 0, 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Flags(block + k), 0);
    // An empty cell does nothing.
    ToggleFixedRing(m, m.Groups, g, 0, 4, 0);
    EXPECT_EQ(Flags(single), 0);
}

TEST_F(FlagsTest, WholeTimetableCopiesTheClickedStateAndKeepsTheMovedBit)
{
    // The moved bit is set by hand to see that it outlives both whole-timetable calls.
    S(single).flags = kMarked | kMovedBySearch;
    S(other).flags = kMarked;
    // The clicked session is not fixed: the group's timetable becomes plain.
    FixWholeTimetable(m, m.Groups, g, 0, 0, 0);
    EXPECT_EQ(Flags(single), kMovedBySearch);
    EXPECT_EQ(Flags(other), kMarked);       // another timetable
    // The clicked session, single, is unmarked by now, so nothing gets marked: the calls copy its
    // state and do not toggle it.
    MarkWholeTimetable(m, m.Groups, g, 0, 1, 0);
    EXPECT_EQ(Flags(single), kMovedBySearch);
    S(single).flags = kMarked;
    MarkWholeTimetable(m, m.Groups, g, 0, 1, 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Flags(block + k), kMarked);
    // Every capacity layer of a room timetable is walked.
    const int32_t lab = b->Room("LAB", '2');
    const int32_t x = b->Single(b->Assignment("FIS", b->Group("2A"), b->Teacher("CAR"), lab));
    const int32_t y = b->Single(b->Assignment("QUI", b->Group("2B"), b->Teacher("DAN"), lab));
    Place(x, Cell(3, 0));
    Place(y, Cell(3, 0));
    // Both sessions share one cell of the room; y has to be in the second layer, or the walk over
    // the layers would go untested.
    ASSERT_EQ(m.Rooms.Occ(static_cast<size_t>(lab), 1, Cell(3, 0)), y);
    S(x).flags = kFixed;
    FixWholeTimetable(m, m.Rooms, lab, 0, 3, 0);
    EXPECT_EQ(Flags(y), kFixed);
}

TEST_F(FlagsTest, FixAllSessionsLeavesUnplacedSessionsAlone)
{
    const int32_t loose = b->Single(b->Assignment("ING", g, t, kNone));
    S(loose).flags = kMarked;
    S(other).flags = kMarked;
    S(single).flags = kFixed;
    // The clicked session, single, is fixed, and its state goes to every placed session, 1B's
    // included, replacing the mark of other.
    FixAllSessions(m, m.Groups, g, 0, 1, 0);
    EXPECT_EQ(Flags(other), kFixed);
    EXPECT_EQ(Flags(block), kFixed);
    EXPECT_EQ(Flags(loose), kMarked);
}

TEST_F(FlagsTest, SkipConnectionRunStepsOverTheSessionsOfOneConnectionAtOneCell)
{
    // Walks down the session indices: a session without such a run is passed in one step, and a
    // negative index comes back as it is.
    EXPECT_EQ(SkipConnectionRun(m, single), single - 1);
    EXPECT_EQ(SkipConnectionRun(m, -3), -3);
    const int32_t a1 = b->Assignment("FRA", b->Group("2A"), b->Teacher("EVA"), kNone);
    const int32_t a2 = b->Assignment("ALE", b->Group("2B"), b->Teacher("FER"), kNone);
    m.SubjectAssignments[static_cast<size_t>(a1)].NCON = 5;
    m.SubjectAssignments[static_cast<size_t>(a2)].NCON = 5;
    const int32_t ring = b->Ring({{a1, 2, 0, 0}, {a2, 2, 0, 0}, {a1, 2, 0, 0}});
    Place(ring, Cell(4, 0));
    // Starts at the last of three sessions with NCON 5 at one cell and ends just before the first.
    EXPECT_EQ(SkipConnectionRun(m, ring + 2), ring - 1);
}

TEST_F(FlagsTest, EffectiveResourcesFollowReassignedOwnAndChosen)
{
    Session s = S(single);
    EXPECT_EQ(EffectiveTeacher(m, s), t);
    s.reassignedTeacher = 0;
    s.reassignedGroup = kSeveral;           // a pattern is no resource
    EXPECT_EQ(EffectiveGroup(m, s), g);
    // With kSeveral as own teacher the chosen one counts; with no chosen one, as for the room
    // below, the result is -1.
    s.teacher = kSeveral;
    s.reassignedTeacher = kNone;
    s.chosenTeacher = t;
    EXPECT_EQ(EffectiveTeacher(m, s), t);
    s.room = kSeveral;
    s.chosenRoom = kNone;
    EXPECT_EQ(EffectiveRoom(m, s), -1);
}

// ---- Cell texts ----------------------------------------------------------------------------

struct CellTextsTest : FlagsTest {};

TEST_F(CellTextsTest, AllocHandsOutFreeOrEmptyRecordsAndMinusOneWhenFull)
{
    for (CellText& x : m.CellTexts) {
        x.cell = 3;
        SetCellTextLine(x, 0, "lleno");
    }
    EXPECT_EQ(AllocCellText(m), -1);
    CellText& last = m.CellTexts[MaxCellTexts - 1];
    // The record still has a cell, but with no text it counts as empty and is handed out again,
    // reset. The caller must then fill in cell and resource.
    SetCellTextLine(last, 0, "");
    const int i = AllocCellText(m);
    EXPECT_EQ(i, MaxCellTexts - 1);
    EXPECT_EQ(last.cell, -1);
    EXPECT_EQ(last.teacher, kNone);
}

TEST_F(CellTextsTest, FindReachesEveryRecordOfTheTable)
{
    CellText& x = m.CellTexts[2500];
    x.cell = static_cast<int16_t>(Cell(3, 5));
    x.teacher = t;
    SetCellTextLine(x, 0, "Guardia");
    EXPECT_EQ(FindCellText(m, 3, 5, m.Teachers, t), 2500);
    EXPECT_EQ(FindCellText(m, 3, 5, m.Groups, g), -1);
    EXPECT_EQ(FindCellText(m, 3, 4, m.Teachers, t), -1);
    EXPECT_EQ(editor->FindCellText(m, 3, 5, 'P', t), 2500);
    EXPECT_EQ(editor->FindCellText(m, 3, 5, 'X', t), -1);
}

TEST_F(CellTextsTest, FifthLineKeepsItsTimeFrameApart)
{
    CellText x;
    x.timeFrame = 1;
    // Forty characters are cut to 24, and the value of timeFrame must survive the write.
    SetCellTextLine(x, 4, std::string(40, 'a'));
    EXPECT_EQ(CellTextLine(x, 4), std::string(24, 'a'));
    EXPECT_EQ(x.timeFrame, 1);
}

TEST_F(CellTextsTest, PurgeClearsTextsOutsideTheWeekAndUnderSessions)
{
    auto text = [&](int i, int cell, int32_t teacher) {
        CellText& x = m.CellTexts[static_cast<size_t>(i)];
        x.cell = static_cast<int16_t>(cell);
        x.teacher = teacher;
        SetCellTextLine(x, 0, "texto");
    };
    text(10, m.Days * m.Periods * 2, t);       // just outside the week
    text(11, m.Days * m.Periods * 2 - 1, t);   // the last cell, free
    text(12, Cell(0, 2), t);                   // under the block
    // Same cell as the text before, but without a teacher: the block does not cover it and it
    // stays.
    text(13, Cell(0, 2), kNone);
    m.SolutionModified = 0;
    editor->PurgeCellTexts(m);
    EXPECT_EQ(m.CellTexts[10].cell, -1);
    EXPECT_EQ(m.CellTexts[11].cell, m.Days * m.Periods * 2 - 1);
    EXPECT_EQ(m.CellTexts[12].cell, -1);
    EXPECT_EQ(m.CellTexts[13].cell, Cell(0, 2));
    EXPECT_EQ(m.SolutionModified, 1);
}

} // namespace
