// The check of a session at a cell: its findings, the rings it lists to
// leave, the room choice, the candidate rooms and the cell conditions.

#include <functional>

#include "model/distribution.h"
#include "solution/cell_check.h"
#include "solution/editing_fixture.h"

using namespace zw;
using zw::test::EditingTest;
using zw::test::OccupancyFindings;

namespace {

// Tests of what the editor answers when a session is checked at a cell, on a small timetable that
// SetUp builds anew. Sessions are made through the builder `b`, placed or left loose, and then
// checked. The answer packs two things into one int: the number of rings that would have to leave,
// or, for a forbidden move, a finding times 256. The rings themselves land in `list`, which Check
// clears and Listed reads back. RoomChoiceTest adds a line that leaves its room open, and the last
// two tests turn to the negative codes for cell conditions.
struct CellCheckTest : EditingTest {
    int32_t g1 = 0, g2 = 0, ana = 0, bea = 0, au1 = 0, lab = 0;
    std::array<int32_t, kDisplacementListSize> list{};

    void SetUp() override
    {
        EditingTest::SetUp();
        g1 = b->Group("1A");
        g2 = b->Group("1B");
        ana = b->Teacher("ANA");
        bea = b->Teacher("BEA");
        au1 = b->Room("AU1");
        lab = b->Room("LAB", '2');
        // A limit of 5 is more than these small scenes put on one day, so the teacher's day limit
        // stays out of the results unless a case lowers it.
        m.Teachers[static_cast<size_t>(ana)].MAXHDIA = 5;
        m.Teachers[static_cast<size_t>(bea)].MAXHDIA = 5;
        list.fill(-1);
    }
    int32_t Line(const char* subject, int32_t g, int32_t t, int32_t r) { return b->Assignment(subject, g, t, r); }
    // A block of n pieces of one period, with its block data.
    int32_t BlockOf(int32_t line, int n)
    {
        const int32_t first = b->Block(line, n);
        for (int k = 0; k < n; ++k) {
            // The pieces have consecutive indices from `first`, and each carries the length of the
            // whole block and the index of its first piece. For n = 2 both sessions get pieces = 2
            // and block = first.
            S(first + k).pieces = static_cast<int16_t>(n);
            S(first + k).block = static_cast<int16_t>(first);
        }
        return first;
    }
    int Check(int32_t s, int cell)
    {
        // Listed takes any entry that is not negative, so a ring left from an earlier check would
        // pass for one of this check.
        list.fill(-1);
        return editor->CheckSessionAtCell(s, cell, list.data());
    }
    std::vector<int32_t> Listed() const
    {
        std::vector<int32_t> out;
        for (int32_t e : list)
            if (e >= 0)
                out.push_back(e);
        return out;
    }
};

TEST_F(CellCheckTest, FindingsOfTheDayBreaksSubjectAndTeacher)
{
    // A session of building A (its line's building, or its room's when the
    // line names none) checked beside a placed session of its teacher or
    // group in `building` (0: none).
    auto besideBuilding = [&](bool teacher, uint8_t building, uint8_t lineBuilding, int placedAt) {
        // The placed session shares only the teacher (group g2, teacher ana) or only the group
        // (group g1, teacher bea) with the one checked, so a finding can be laid to that one side.
        const int32_t x = b->Single(teacher ? Line("LEN", g2, ana, kNone) : Line("LEN", g1, bea, kNone));
        S(x).EDIFICIO = building;
        Place(x, placedAt);
        const int32_t line = Line("MAT", g1, ana, kNone);
        m.SubjectAssignments[static_cast<size_t>(line)].EDIFICIO = lineBuilding;
        const int32_t s = b->Single(line);
        S(s).EDIFICIO = 'A';
        return s;
    };
    struct Case {
        const char* what;
        // A scene runs only when the loop calls it, after SetUp, so it reads the members g1, ana
        // and the rest as they are then, not as they were when the table was built.
        std::function<int32_t()> scene;   // returns the session to check
        int cell;
        int expected;
    };
    // The second number of a cell goes up by 2 for each period: 0 is the first period, 4 the third
    // and 10 the sixth, the day's last. Two periods from 10 therefore run past the day, while two
    // from 8 fill the fifth and sixth.
    const Case cases[] = {
        {"two periods on the last period", [&] { return BlockOf(Line("MAT", g1, ana, au1), 2); }, Cell(0, 10),
         kPartDoesNotFit * 256},
        {"two periods fitting the day", [&] { return BlockOf(Line("MAT", g1, ana, au1), 2); }, Cell(0, 8), 0},
        {"over a break inside a block long enough",
         [&] {
             // The break comes after the third period. Two periods from Cell(0, 4) take the third
             // and fourth and so straddle it, although the three periods before the break could
             // hold them.
             m.Cortes[0] = 3;
             return BlockOf(Line("MAT", g1, ana, au1), 2);
         },
         Cell(0, 4), kOverBreak * 256},
        {"longer than every block",
         [&] {
             // Breaks after periods 2 and 4 leave blocks of two periods. Three periods cannot
             // avoid a break anywhere, so crossing one here is no finding.
             m.Cortes = {2, 4, 0, 0, 0, 0};
             return BlockOf(Line("MAT", g1, ana, au1), 3);
         },
         Cell(0, 2), 0},
        {"same subject that day",
         [&] {
             const int32_t a = Line("MAT", g1, ana, au1);
             Place(b->Single(a), Cell(0, 0));
             return b->Single(a);
         },
         Cell(0, 4), kSameDaySubject * 256},
        {"same subject, both of type B",
         [&] {
             const int32_t a = Line("MAT", g1, ana, au1);
             const int32_t x = b->Single(a), y = b->Single(a);
             S(x).TIPO = S(y).TIPO = 'B';
             Place(x, Cell(0, 0));
             return y;
         },
         Cell(0, 4), 0},
        {"type G never counts the day",
         [&] {
             // With a maximum of 0 the day would be over its limit at once, and the same subject
             // is already placed that day; type G is let off both.
             m.Teachers[static_cast<size_t>(ana)].MAXHDIA = 0;
             const int32_t a = Line("MAT", g1, ana, au1);
             const int32_t x = b->Single(a), y = b->Single(a);
             S(y).TIPO = 'G';
             Place(x, Cell(0, 0));
             return y;
         },
         Cell(0, 4), 0},
        {"teacher over the day's maximum",
         [&] {
             // One period already placed that day and the one being checked make 2, over the limit
             // of 1. The next case allows 2, which shows that reaching the limit is still
             // accepted.
             m.Teachers[static_cast<size_t>(ana)].MAXHDIA = 1;
             Place(b->Single(Line("LEN", g2, ana, kNone)), Cell(3, 0));
             return b->Single(Line("MAT", g1, ana, kNone));
         },
         Cell(3, 4), kTeacherDayLimit * 256},
        {"teacher at the day's maximum",
         [&] {
             m.Teachers[static_cast<size_t>(ana)].MAXHDIA = 2;
             Place(b->Single(Line("LEN", g2, ana, kNone)), Cell(3, 0));
             return b->Single(Line("MAT", g1, ana, kNone));
         },
         Cell(3, 4), 0},
        {"a fixed session of the group ends the check",
         [&] {
             const int32_t x = b->Single(Line("LEN", g1, bea, kNone));
             Place(x, Cell(1, 0));
             S(x).flags = kFixed;
             // The result must be the bare finding, with no 1 added for this session: once a fixed
             // one is met, no count is reported.
             Place(b->Single(Line("ING", g2, ana, kNone)), Cell(1, 0));   // would have to leave too
             return b->Single(Line("MAT", g1, ana, kNone));
         },
         Cell(1, 0), kFixedInTheWay * 256},
        {"the teacher's session is listed",
         [&] {
             Place(b->Single(Line("ING", g2, ana, kNone)), Cell(1, 0));
             return b->Single(Line("MAT", g1, ana, kNone));
         },
         Cell(1, 0), 1},
        {"the teacher's session of another building in the block", [&] { return besideBuilding(true, 'B', 'A', Cell(2, 0)); },
         Cell(2, 2), kTeacherBuildingChange * 256},
        {"the teacher's session of no building in the block", [&] { return besideBuilding(true, 0, 'A', Cell(2, 0)); },
         Cell(2, 2), 0},
        {"the teacher's session of another building just before", [&] { return besideBuilding(true, 'B', 0, Cell(2, 0)); },
         Cell(2, 2), kTeacherBuildingChange * 256},
        {"the teacher's session of no building just before", [&] { return besideBuilding(true, 0, 0, Cell(2, 0)); },
         Cell(2, 2), 0},
        {"the group's session of another building just after", [&] { return besideBuilding(false, 'B', 0, Cell(0, 2)); },
         Cell(0, 0), kGroupBuildingChange * 256},
        {"the group's session of no building just after", [&] { return besideBuilding(false, 0, 0, Cell(0, 2)); },
         Cell(0, 0), 0},
        // The next morning is not just after the day's last period.
        {"the group's session of another building the next morning",
         [&] { return besideBuilding(false, 'B', 0, Cell(1, 0)); }, Cell(0, 10), 0},
        {"the group's session of another building just after the last but one period",
         [&] { return besideBuilding(false, 'B', 0, Cell(0, 10)); }, Cell(0, 8), kGroupBuildingChange * 256},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh timetable, since scenes place sessions and change breaks and
        // limits. The new indices are stored in the members before the scene uses them.
        SetUp();
        const int32_t s = c.scene();
        EXPECT_EQ(Check(s, c.cell), c.expected) << c.what;
        // A check may list rings and choose a room, but the occupancy must still be consistent
        // after it.
        EXPECT_EQ(OccupancyFindings(m), "") << c.what;
    }
}

TEST_F(CellCheckTest, RoomCapacityListsTheLightestMovableRing)
{
    // Two rings share LAB (capacity 2) at the cell; the one in layer 0 has
    // two members.
    const int32_t g3 = b->Group("2A"), g4 = b->Group("2B"), g5 = b->Group("2C");
    const int32_t car = b->Teacher("CAR"), dan = b->Teacher("DAN"), eva = b->Teacher("EVA");
    for (int32_t t : {car, dan, eva})
        m.Teachers[static_cast<size_t>(t)].MAXHDIA = 5;
    const int32_t heavy = b->Ring({{Line("QUI", g3, car, lab), 2, 0, 0}, {Line("QUI", g5, kNone, kNone), 2, 0, 0}});
    const int32_t light = b->Single(Line("BIO", g4, dan, lab));
    Place(heavy, Cell(2, 0));
    Place(light, Cell(2, 0));
    // The heavy ring was placed first and took layer 0, so the light one is in layer 1. Listing
    // the light one then shows that weight decides before layer order does.
    ASSERT_EQ(m.Rooms.Occ(static_cast<size_t>(lab), 1, Cell(2, 0)), light);
    const int32_t s = b->Single(Line("FIS", g1, eva, lab));

    EXPECT_EQ(Check(s, Cell(2, 0)), 1);
    EXPECT_EQ(Listed(), std::vector<int32_t>{light});
    // A fixed ring in the way of the lighter one: the heavier movable one goes.
    S(light).flags = kFixed;
    EXPECT_EQ(Check(s, Cell(2, 0)), 1);
    // The ring counts once and is listed by one session, though two members would leave with it.
    EXPECT_EQ(Listed(), std::vector<int32_t>{heavy});
    // Only held rings left: the move is blocked.
    S(heavy).flags = kMarked;
    S(heavy + 1).flags = kFixed;
    S(heavy).flags = kFixed;
    // The light ring is still fixed from the step before, so neither layer of the room can be
    // freed.
    EXPECT_EQ(Check(s, Cell(2, 0)), kFixedInTheWay * 256);
    // A tie goes to layer 0.
    S(heavy).flags = S(heavy + 1).flags = S(light).flags = 0;
    S(heavy + 1).assignment = S(heavy).assignment;
    UnplaceRing(m, heavy);
    // Once off the timetable, the two members are parted by pointing each at itself. Heavy is then
    // a ring of one, as heavy as the light one.
    S(heavy).next = heavy;
    S(heavy + 1).next = heavy + 1;
    Place(heavy, Cell(2, 0));
    // Taking the heavy ring off let the light one move down from layer 1 to layer 0, and the heavy
    // one came back above it. Without this the tie below would expect the wrong ring.
    ASSERT_EQ(m.Rooms.Occ(static_cast<size_t>(lab), 0, Cell(2, 0)), light);
    EXPECT_EQ(Check(s, Cell(2, 0)), 1);
    EXPECT_EQ(Listed(), std::vector<int32_t>{light});
    // One free layer: nothing leaves.
    EXPECT_EQ(Check(s, Cell(2, 2)), 0);
    // A cell where the room takes nobody.
    m.Rooms[static_cast<size_t>(lab)].grid[static_cast<size_t>(Cell(2, 4))] = 'z';
    // Nothing is placed at this cell, so the finding comes from the room's grid alone.
    EXPECT_EQ(Check(s, Cell(2, 4)), kFixedInTheWay * 256);
}

struct RoomChoiceTest : CellCheckTest {
    int32_t au2 = 0, line = 0;
    void SetUp() override
    {
        CellCheckTest::SetUp();
        au2 = b->Room("AU2");
        b->Room("GYM");
        line = Line("MAT", g1, ana, kSeveral);
        // The pattern matches AU1 and AU2 but not GYM, which must never turn up among the
        // candidates.
        std::strcpy(m.SubjectAssignments[static_cast<size_t>(line)].AULA[0], "AU*");
    }
};

TEST_F(RoomChoiceTest, CandidatesPutTheLineRoomFirstOnce)
{
    const int32_t placed = b->Single(line), s = b->Single(line);
    S(placed).chosenRoom = au2;
    Place(placed, Cell(0, 0));
    std::vector<int32_t> out;
    EXPECT_EQ(ListCandidateRooms(m, s, Cell(1, 0), 2, out), 3);
    // The first slot is the room the line's placed session uses, AU2. The matching rooms follow in
    // order, and AU2's own slot is blanked with -1 because it already stands first. The count of 3
    // includes blanks, so a caller has to skip them.
    EXPECT_EQ(out, (std::vector<int32_t>{au2, au1, -1}));
    // Occupied rooms drop out; a session with a room of its own has none.
    EXPECT_EQ(ListCandidateRooms(m, s, Cell(0, 0), 2, out), 3);
    EXPECT_EQ(out, (std::vector<int32_t>{-1, au1, -1}));
    EXPECT_EQ(ListCandidateRooms(m, b->Single(Line("LEN", g2, bea, au1)), Cell(0, 0), 2, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(RoomChoiceTest, OneAnswerCoversTheRingsOfAMove)
{
    const int32_t s = b->Single(line), t = b->Single(line);
    // A free chosen room is kept without a question.
    S(s).chosenRoom = au2;
    EXPECT_EQ(Check(s, Cell(1, 0)), 0);
    EXPECT_EQ(rooms.asked, 0);
    // Without one the user is asked; "any" makes the next ring take the first
    // free room silently.
    S(s).chosenRoom = kNone;
    // -1 stands for a question not yet answered in this move; 1 means "any", and 0 that one
    // particular room was picked.
    editor->AnyRoomChoice = -1;
    EXPECT_EQ(Check(s, Cell(1, 0)), 0);
    EXPECT_EQ(rooms.asked, 1);
    EXPECT_EQ(rooms.last.rooms, (std::vector<int32_t>{au1, au2}));
    EXPECT_EQ(rooms.last.heading, "La asignatura MAT 1A ANA no tiene aula: \n");
    EXPECT_EQ(S(s).chosenRoom, au1);
    EXPECT_EQ(editor->AnyRoomChoice, 1);
    EXPECT_EQ(Check(t, Cell(2, 0)), 0);
    EXPECT_EQ(rooms.asked, 1);
    EXPECT_EQ(S(t).chosenRoom, au1);
    // A picked room is kept by index; a cancelled dialog forbids the move.
    editor->AnyRoomChoice = -1;
    S(t).chosenRoom = kNone;
    rooms.answer = {true, false, au2};
    EXPECT_EQ(Check(t, Cell(2, 0)), 0);
    EXPECT_EQ(S(t).chosenRoom, au2);
    EXPECT_EQ(editor->AnyRoomChoice, 0);
    S(t).chosenRoom = kNone;
    rooms.answer = {false, true, -1};
    // The 0 left by the pick before does not carry that room over to this check, which is refused
    // when the dialog is cancelled.
    EXPECT_EQ(Check(t, Cell(2, 0)), kPartDoesNotFit * 256);
    // No free room at all with "any": part of the session does not fit.
    Place(b->Single(Line("X1", g2, bea, au1)), Cell(3, 0));
    // The two sessions use other groups and teachers than `t`, so only the rooms are in the way.
    // They are not listed to leave; the check just finds no room.
    Place(b->Single(Line("X2", b->Group("2A"), b->Teacher("CAR"), au2)), Cell(3, 0));
    editor->AnyRoomChoice = 1;
    EXPECT_EQ(Check(t, Cell(3, 0)), kPartDoesNotFit * 256);
}

TEST_F(CellCheckTest, ConditionsReportProhibitedThenRulesThenUnwanted)
{
    const int32_t a = Line("MAT", g1, ana, au1);
    const int32_t s = b->Single(a);
    const int c = Cell(1, 6);
    // Writes a code into one grid at the checked cell: 'x' and 'z' prohibit it, 'p' marks it
    // unwanted. The grids are references into the model, so the check sees the change directly.
    auto set = [&](PreferenceGrid& grid, char code) { grid[static_cast<size_t>(c)] = code; };
    PreferenceGrid& gg = m.Groups[static_cast<size_t>(g1)].grid;
    PreferenceGrid& tg = m.Teachers[static_cast<size_t>(ana)].grid;
    PreferenceGrid& rg = m.Rooms[static_cast<size_t>(au1)].grid;
    PreferenceGrid& lg = m.SubjectAssignments[static_cast<size_t>(a)].grid;
    struct Case {
        std::function<void()> scene;
        int expected;
    };
    const Case cases[] = {
        {[] {}, 1},
        {[&] { set(gg, 'p'); }, -4},
        {[&] { set(gg, 'p'); set(tg, 'x'); }, -2},
        {[&] { set(rg, 'z'); set(gg, 'p'); }, -3},
        {[&] { set(lg, 'x'); set(tg, 'p'); }, -7},
        {[&] { set(lg, 'p'); }, -8},
        {[&] { set(rg, 'p'); set(lg, 'p'); }, -6},
        {[&] {
             // Of periods 2 and 4 only one may be used; period 2 is.
             DistributionTextToCode(m, m.Groups[static_cast<size_t>(g1)].distribution, "I(1,2)(3,4)");
             // The checked cell, Cell(1, 6), is period 4, and this session takes period 2 of the
             // same day. The rule's -10 must win over the teacher's unwanted mark.
             Place(b->Single(Line("LEN", g1, bea, kNone)), Cell(1, 2));
             set(tg, 'p');
         },
         -10},
    };
    int k = 0;
    for (const Case& cs : cases) {
        // Only the grids are reset between cases. The distribution rule and the session placed by
        // the last case stay, so a case added after it would meet them too.
        gg.fill('.');
        tg.fill('.');
        rg.fill('.');
        lg.fill('.');
        cs.scene();
        EXPECT_EQ(CheckSessionCellPreferences(m, s, c), cs.expected) << "case " << k;
        ++k;
    }
    // The rule and the teacher's 'p' are still in force here, yet a session without a line has no
    // group, teacher or room to apply them to.
    EXPECT_EQ(editor->CheckSessionCellPreferences(m, b->Single(kNone), c), 1);   // a filler
}

TEST_F(CellCheckTest, HeldTextConditions)
{
    const int c = Cell(2, 2);
    CellText& held = m.HeldCellText;
    held.group = g1;
    held.teacher = ana;
    EXPECT_EQ(editor->CheckCellTextPreferences(m, c), 1);
    m.Teachers[static_cast<size_t>(ana)].grid[static_cast<size_t>(c)] = 'p';
    EXPECT_EQ(editor->CheckCellTextPreferences(m, c), -5);
    // The marks pile up from here on, so each step shows which one wins: the group's unwanted mark
    // comes before the teacher's, and a prohibition by the teacher comes before both.
    m.Groups[static_cast<size_t>(g1)].grid[static_cast<size_t>(c)] = 'p';
    EXPECT_EQ(editor->CheckCellTextPreferences(m, c), -4);
    m.Teachers[static_cast<size_t>(ana)].grid[static_cast<size_t>(c)] = 'x';
    EXPECT_EQ(editor->CheckCellTextPreferences(m, c), -2);
    held.room = au1;
    held.group = kNone;
    m.Rooms[static_cast<size_t>(au1)].grid[static_cast<size_t>(c)] = 'z';
    // Teacher and room both prohibit the cell, and the teacher is reported first. The room's -3
    // shows only once the held text names no teacher.
    EXPECT_EQ(editor->CheckCellTextPreferences(m, c), -2);
    held.teacher = kNone;
    EXPECT_EQ(editor->CheckCellTextPreferences(m, c), -3);
}

} // namespace
