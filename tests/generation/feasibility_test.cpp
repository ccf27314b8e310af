#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generation/describe.h"
#include "generation/feasibility.h"
#include "generation/incidences.h"
#include "generation/rings.h"
#include "generation/run_state.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/school_builder.h"

using namespace zw;
using zw::test::SchoolBuilder;

namespace {

// 5 days x 6 periods: 12 half-slots a day, placement unit 2.
struct FeasibilityTest : ::testing::Test {
    Model m;
    SchoolBuilder b{m};
    GenerationRun run;
    MemoryIncidenceSink incidences;
    DisplacedList list{};

    int32_t g1 = b.Group("1A"), g2 = b.Group("1B");
    int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA"), car = b.Teacher("CAR"), dan = b.Teacher("DAN");
    int32_t au1 = b.Room("AU1"), lab = b.Room("LAB", '2'), gym = b.Room("GYM", 'z');

    void SetUp() override
    {
        for (int32_t t : {ana, bea, car, dan}) {
            m.Teachers[static_cast<size_t>(t)].MAXHDIA = 5;
            m.Teachers[static_cast<size_t>(t)].MINHDIA = 0;
        }
        for (PreferenceGrid* g : {&m.Groups[0].grid, &m.Groups[1].grid})
            g->fill('.');
        for (int32_t t : {ana, bea, car})
            m.Teachers[static_cast<size_t>(t)].grid.fill('.');
        AllocateRunTables(m, run);
        run.incidences = &incidences;
        run.PlacingMode = 1;
        ClearDisplacedList(list);
    }

    static int Cell(int day, int halfSlot) { return day * 12 + halfSlot; }

    int32_t Placed(int32_t ring, int cell, uint8_t flags = 0)
    {
        EXPECT_EQ(PlaceRing(m, ring, cell), 1);
        WalkRing(m, ring, [&](int32_t i) {
            m.Sessions[static_cast<size_t>(i)].flags = flags;
            return true;
        });
        return ring;
    }

    int Conflicts(int32_t session, int cell) { ClearDisplacedList(list); return CheckCellConflicts(m, run, session, cell, list, 0); }
};

} // namespace

TEST_F(FeasibilityTest, SpanMustFitTheDayAndItsBlocks)
{
    const int32_t a = b.Assignment("MAT", g1, ana, au1);
    const int32_t s = b.Single(a, 4);   // two periods in one piece
    struct Case { std::array<int32_t, 6> cortes; int halfSlot; int expected; };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, 10, kOutsideDayOrBreak},   // starts at the last period
        {{0, 0, 0, 0, 0, 0}, 8, 0},
        {{2, 4, 0, 0, 0, 0}, 6, kOutsideDayOrBreak},    // crosses the break at 8
        {{2, 4, 0, 0, 0, 0}, 4, 0},
        {{2, 4, 0, 0, 0, 0}, 2, kOutsideDayOrBreak},    // crosses the break at 4
        {{2, 0, 4, 0, 0, 0}, 2, 0},                     // breaks with a gap make no blocks
    };
    for (const Case& c : cases) {
        m.Cortes = c.cortes;
        EXPECT_EQ(Conflicts(s, Cell(1, c.halfSlot)), c.expected) << c.halfSlot;
    }
    // Longer than every block: the breaks are not tested.
    m.Cortes = {1, 2, 3, 4, 5, 0};
    EXPECT_EQ(Conflicts(s, Cell(1, 2)), 0);
}

TEST_F(FeasibilityTest, EquivalentSessionAtTheCell)
{
    const int32_t a = b.Assignment("MAT", g1, ana, au1);
    const int32_t first = b.Single(a), second = b.Single(a);
    Placed(first, Cell(0, 2));
    EXPECT_EQ(Conflicts(second, Cell(0, 2)), kEquivalentSession);
    m.Sessions[static_cast<size_t>(second)].TIPO = 'G';
    EXPECT_NE(Conflicts(second, Cell(0, 2)), kEquivalentSession);
}

TEST_F(FeasibilityTest, SameSubjectTwiceADayDisplacesUnlessTypeB)
{
    const int32_t a = b.Assignment("MAT", g1, ana, au1);
    const int32_t first = b.Single(a), second = b.Single(a);
    Placed(first, Cell(2, 0));
    EXPECT_EQ(Conflicts(second, Cell(2, 6)), 1);
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(Conflicts(second, Cell(3, 6)), 0);

    m.Sessions[static_cast<size_t>(second)].TIPO = 'B';
    EXPECT_EQ(Conflicts(second, Cell(2, 6)), 0);

    m.Sessions[static_cast<size_t>(second)].TIPO = 0;
    m.Sessions[static_cast<size_t>(first)].flags = kFixed;
    EXPECT_EQ(Conflicts(second, Cell(2, 6)), kBlockedByFixed);
}

TEST_F(FeasibilityTest, OccupantsInTheWay)
{
    const int32_t mat = b.Assignment("MAT", g1, ana, kNone);
    const int32_t len = b.Assignment("LEN", g1, bea, kNone);   // same group
    const int32_t ing = b.Assignment("ING", g2, ana, kNone);   // same teacher
    const int32_t s = b.Single(mat);
    const int32_t groupRing = b.Single(len), teacherRing = b.Single(ing);
    Placed(groupRing, Cell(0, 0));
    Placed(teacherRing, Cell(0, 4));

    struct Case { int32_t ring; uint8_t flags; int cell; int expected; };
    const Case cases[] = {
        {groupRing, 0, Cell(0, 0), 1},
        {groupRing, kFixed, Cell(0, 0), kBlockedByFixed},
        {groupRing, kMovedBySearch, Cell(0, 0), kBlockedByFixed},
        {teacherRing, 0, Cell(0, 4), 1},
        {teacherRing, kFixed, Cell(0, 4), kBlockedByFixed},
        {teacherRing, kFixed, Cell(0, 6), 0},
    };
    for (const Case& c : cases) {
        m.Sessions[static_cast<size_t>(c.ring)].flags = c.flags;
        EXPECT_EQ(Conflicts(s, c.cell), c.expected) << c.ring << " " << int(c.flags) << " " << c.cell;
        if (c.expected == 1) {
            EXPECT_EQ(list[0], c.ring);
        }
        m.Sessions[static_cast<size_t>(c.ring)].flags = 0;
    }
}

TEST_F(FeasibilityTest, RoomLayersDisplaceTheMovableRing)
{
    const int32_t x = b.Assignment("FIS", g1, ana, lab);
    const int32_t y = b.Assignment("QUI", g2, bea, lab);
    const int32_t s = b.Single(b.Assignment("BIO", kNone, car, lab));
    const int32_t fixedRing = Placed(b.Single(x), Cell(1, 4), kFixed);
    const int32_t movable = Placed(b.Single(y), Cell(1, 4));
    EXPECT_EQ(Conflicts(s, Cell(1, 4)), 1);
    EXPECT_EQ(list[0], movable);
    EXPECT_EQ(list[1], -1);
    (void)fixedRing;

    m.Sessions[static_cast<size_t>(movable)].flags = kFixed;
    EXPECT_EQ(Conflicts(s, Cell(1, 4)), kBlockedByFixed);

    // A room whose cells are "z" takes nothing.
    const int32_t z = b.Single(b.Assignment("EF", kNone, car, gym));
    EXPECT_EQ(Conflicts(z, Cell(2, 0)), kBlockedByFixed);
}

// The day's occupants that may move are offered until the day is back at
// the teacher's maximum: exactly at it the cell is accepted with them
// listed, one hour over it is refused.
TEST_F(FeasibilityTest, TeacherDailyMaximum)
{
    m.Teachers[static_cast<size_t>(ana)].MAXHDIA = 2;   // 4 half-slots a day
    const int32_t s = b.Single(b.Assignment("MAT", g1, ana, kNone));
    const int32_t r1 = Placed(b.Single(b.Assignment("ING", g2, ana, kNone)), Cell(0, 0), kFixed);
    const int32_t r2 = Placed(b.Single(b.Assignment("FRA", g2, ana, kNone)), Cell(0, 2), kFixed);
    const int32_t r3 = b.Single(b.Assignment("ALE", g2, ana, kNone));
    constexpr int kOut = -1;   // r3 not placed
    struct Case {
        const char* what;
        uint8_t flags1, flags2;
        uint8_t tipo2;
        int flags3;          // r3 at Cell(0, 8) with these flags, or kOut
        int cell;
        int expected;
        std::vector<int32_t> listed;
    };
    const Case cases[] = {
        {"both fixed", kFixed, kFixed, 0, kOut, Cell(0, 6), kTeacherDayMaximum, {}},
        {"another day", kFixed, kFixed, 0, kOut, Cell(1, 6), 0, {}},
        {"back at the maximum", kFixed, 0, 0, kOut, Cell(0, 6), 1, {r2}},
        {"one hour over", kFixed, kFixed, 0, 0, Cell(0, 6), kTeacherDayMaximum, {r3}},
        {"both movable", 0, 0, 0, kOut, Cell(0, 6), 2, {r1, r2}},
        {"type G does not count", kFixed, kFixed, 'G', kOut, Cell(0, 6), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.Sessions[static_cast<size_t>(r1)].flags = c.flags1;
        m.Sessions[static_cast<size_t>(r2)].flags = c.flags2;
        m.Sessions[static_cast<size_t>(r2)].TIPO = c.tipo2;
        if (c.flags3 != kOut)
            Placed(r3, Cell(0, 8), static_cast<uint8_t>(c.flags3));
        EXPECT_EQ(Conflicts(s, c.cell), c.expected);
        std::vector<int32_t> listed;
        for (int k = 0; k < DisplacedCount(list); ++k)
            listed.push_back(list[static_cast<size_t>(k)]);
        EXPECT_EQ(listed, c.listed);
        UnplaceRing(m, r3);
    }
}

// A day that lands exactly on the teacher's maximum takes the session and
// displaces nothing, though the day's other session could move; one
// placement unit past it (a period, or a half-period with half periods)
// offers what may move and is refused when nothing may. On Monday and on
// Thursday alike.
TEST_F(FeasibilityTest, TeacherDayExactlyAtItsMaximumAndOnePast)
{
    m.Teachers[static_cast<size_t>(ana)].MAXHDIA = 2;   // 4 half-slots a day
    const int32_t ing = b.Assignment("ING", g2, ana, kNone), mat = b.Assignment("MAT", g1, ana, kNone);
    struct Case {
        const char* what;
        int halfPeriods;
        int lengthOnTheDay;   // ANA's session already on the day, at its start
        uint8_t flags;        // its flags
        int length;           // the session tried at the day's 7th half-slot
        int expected;
        bool listed;          // the day's session offered to leave
    };
    const Case cases[] = {
        {"periods: at the maximum", 0, 2, 0, 2, 0, false},
        {"periods: one past, the other may move", 0, 4, 0, 2, 1, true},
        {"periods: one past, the other fixed", 0, 4, kFixed, 2, kTeacherDayMaximum, false},
        {"half periods: at the maximum", 1, 3, 0, 1, 0, false},
        {"half periods: at the maximum, the other fixed", 1, 3, kFixed, 1, 0, false},
        {"half periods: one past, the other may move", 1, 3, 0, 2, 1, true},
        {"half periods: one past, the other fixed", 1, 3, kFixed, 2, kTeacherDayMaximum, false},
    };
    for (const int day : {0, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", day " + std::to_string(day));
            m.MediasHoras = c.halfPeriods;
            const int32_t there = Placed(b.Single(ing, c.lengthOnTheDay), Cell(day, 0), c.flags);
            const int32_t s = b.Single(mat, c.length);
            EXPECT_EQ(Conflicts(s, Cell(day, 6)), c.expected);
            std::vector<int32_t> listed;
            for (int k = 0; k < DisplacedCount(list); ++k)
                listed.push_back(list[static_cast<size_t>(k)]);
            EXPECT_EQ(listed, c.listed ? std::vector<int32_t>{there} : std::vector<int32_t>{});
            // Another day of the teacher is free.
            EXPECT_EQ(Conflicts(s, Cell(day + 1, 6)), 0);
            UnplaceRing(m, there);
        }
    }
}

TEST_F(FeasibilityTest, UndeterminedTeacherWithoutTeacherLeavesOneIncidence)
{
    const int32_t a = b.Assignment("MAT", g1, kSeveral, kNone);
    const int32_t s1 = b.Single(a), s2 = b.Single(a);
    for (int cell : {Cell(0, 0), Cell(3, 4), Cell(4, 10)}) {
        EXPECT_EQ(Conflicts(s1, cell), kNoTeacher);
        EXPECT_EQ(Conflicts(s2, cell), kNoTeacher);
    }
    ASSERT_EQ(incidences.Rows().size(), 1u);
    const std::string& text = incidences.Rows().at(a);
    EXPECT_EQ(text.rfind("Compruebe si el profesor de la asignatura MAT", 0), 0u) << text;
    EXPECT_NE(text.find(" es correcto."), std::string::npos);

    // In a connection the row names it.
    const int32_t c = b.Assignment("LEN", g2, kSeveral, kNone);
    const int32_t s3 = b.Single(c);
    m.Sessions[static_cast<size_t>(s3)].NCON = 12;
    EXPECT_EQ(Conflicts(s3, Cell(0, 0)), kNoTeacher);
    EXPECT_EQ(incidences.Rows().at(c), "No hay suficientes profesores para la conexi\xF3n 12.");

    // A chosen teacher settles it.
    m.Sessions[static_cast<size_t>(s1)].chosenTeacher = bea;
    EXPECT_EQ(Conflicts(s1, Cell(0, 0)), 0);
}

TEST_F(FeasibilityTest, AddDisplacedRingAddsARingOnce)
{
    const int32_t a = b.Assignment("MAT", g1, ana, kNone);
    const int32_t ring = b.Block(a, 2);
    EXPECT_EQ(AddDisplacedRing(m, list, ring + 1), 1);
    EXPECT_EQ(AddDisplacedRing(m, list, ring), 0);
    EXPECT_EQ(list[0], ring);
    EXPECT_EQ(DisplacedCount(list), 1);
    EXPECT_EQ(AddDisplacedRing(m, list, -1), 0);

    // A full list takes nothing more.
    for (int k = 0; k < kDisplacedListSize; ++k)
        list[static_cast<size_t>(k)] = 1000 + k;
    EXPECT_EQ(AddDisplacedRing(m, list, b.Single(a)), 0);
}

TEST_F(FeasibilityTest, RoomChoiceForSeveralRooms)
{
    const int32_t a = b.Assignment("FIS", g1, ana, kSeveral);
    std::strcpy(m.SubjectAssignments[static_cast<size_t>(a)].AULA[0], "AU1");
    std::strcpy(m.SubjectAssignments[static_cast<size_t>(a)].AULA[1], "LAB");
    const int32_t s = b.Single(a);
    const int32_t other = b.Single(b.Assignment("QUI", g2, bea, au1));
    Placed(other, Cell(0, 0));

    EXPECT_EQ(Conflicts(s, Cell(0, 0)), 0);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s)].chosenRoom, lab);

    m.Sessions[static_cast<size_t>(s)].chosenRoom = kNone;
    EXPECT_EQ(Conflicts(s, Cell(0, 2)), 0);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s)].chosenRoom, au1);

    // Both rooms full: no room.
    m.Sessions[static_cast<size_t>(s)].chosenRoom = kNone;
    Placed(b.Single(b.Assignment("BIO", kNone, car, lab)), Cell(0, 0));
    Placed(b.Single(b.Assignment("GEO", kNone, dan, lab)), Cell(0, 0));
    EXPECT_EQ(Conflicts(s, Cell(0, 0)), kNoRoomFree);
}

TEST_F(FeasibilityTest, CellForRingClearsChosenRoomsOnFailure)
{
    const int32_t a = b.Assignment("FIS", g1, ana, kSeveral);
    std::strcpy(m.SubjectAssignments[static_cast<size_t>(a)].AULA[0], "AU1");
    std::strcpy(m.SubjectAssignments[static_cast<size_t>(a)].AULA[1], "LAB");
    const int32_t s = b.Single(a);
    EXPECT_EQ(CheckCellForRing(m, run, s, -1, 0, 0, 0, 0, list), kCellImpossible);
    EXPECT_EQ(CheckCellForRing(m, run, s, Cell(0, 0), 0, 0, 0, 0, list), 0);
    EXPECT_NE(m.Sessions[static_cast<size_t>(s)].chosenRoom, kNone);

    // A fixed session of the group makes the cell impossible and the chosen
    // room is given up (kept in advanced generation).
    const int32_t fixedRing = b.Single(b.Assignment("LEN", g1, bea, kNone));
    Placed(fixedRing, Cell(0, 2), kFixed);
    EXPECT_EQ(CheckCellForRing(m, run, s, Cell(0, 2), 0, 0, 0, 0, list), kCellImpossible);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s)].chosenRoom, kNone);
    run.AdvancedGeneration = 1;
    m.Sessions[static_cast<size_t>(s)].chosenRoom = au1;
    EXPECT_EQ(CheckCellForRing(m, run, s, Cell(0, 2), 0, 0, 0, 0, list), kCellImpossible);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(s)].chosenRoom, au1);
}

TEST_F(FeasibilityTest, PreferencesOfTheCell)
{
    const int32_t s = b.Single(b.Assignment("MAT", g1, ana, kNone));
    PreferenceGrid& grid = m.Teachers[static_cast<size_t>(ana)].grid;
    grid[static_cast<size_t>(Cell(0, 0))] = 'p';
    grid[static_cast<size_t>(Cell(0, 2))] = 'x';
    grid[static_cast<size_t>(Cell(0, 4))] = 'z';
    grid[static_cast<size_t>(Cell(0, 6))] = 'o';
    grid[static_cast<size_t>(Cell(0, 9))] = 'x';   // second half of the period
    struct Case { int prohibitions; int advanced; int P; int cell; int expected; };
    const Case cases[] = {
        {1, 0, 0, Cell(0, 0), 1}, {1, 0, 1, Cell(0, 0), 0},
        {1, 0, 0, Cell(0, 2), 0}, {1, 0, 0, Cell(0, 4), 0},
        {1, 0, 0, Cell(0, 6), 2}, {1, 0, 1, Cell(0, 6), 2},
        {1, 0, 0, Cell(0, 8), 0}, {1, 0, 0, Cell(1, 2), 1},
        {0, 0, 1, Cell(0, 2), 1}, {0, 0, 0, Cell(0, 4), 0},
        {1, 1, 1, Cell(0, 2), 1}, {1, 1, 0, Cell(0, 4), 0},
    };
    for (const Case& c : cases) {
        run.Levels.prohibitions = static_cast<int8_t>(c.prohibitions);
        run.AdvancedGeneration = c.advanced;
        EXPECT_EQ(CheckPreferences(m, run, s, c.cell, c.P), c.expected)
            << c.prohibitions << c.advanced << c.P << " cell " << c.cell;
    }
}

TEST_F(FeasibilityTest, ContiguityOfTheTeachersDay)
{
    const int32_t s = b.Single(b.Assignment("MAT", g1, ana, kNone));
    const int32_t other = Placed(b.Single(b.Assignment("ING", g2, ana, kNone)), Cell(0, 0));
    run.Levels.contiguityHigh = 2;
    run.TeacherLoads[static_cast<size_t>(ana)] = 40;
    EXPECT_EQ(CheckContiguity(m, run, s, Cell(0, 6), 0), 1);   // level 0 accepts
    EXPECT_EQ(CheckContiguity(m, run, s, Cell(0, 2), 2), 1);   // next to the other
    EXPECT_EQ(CheckContiguity(m, run, s, Cell(0, 6), 1), 1);   // a gap, but load remains
    EXPECT_EQ(CheckContiguity(m, run, s, Cell(1, 6), 2), 1);   // no session that day

    // A session of its own in a block between breaks is refused.
    m.Cortes = {2, 0, 0, 0, 0, 0};
    RecomputeBlocks(m);
    EXPECT_EQ(CheckContiguity(m, run, s, Cell(0, 6), 2), 0);
    m.Cortes = {};
    RecomputeBlocks(m);

    // Level 100 for placed sessions at their own cells: gaps anywhere refuse.
    Placed(s, Cell(0, 2));
    EXPECT_EQ(CheckContiguity(m, run, s, Cell(0, 2), 100), 1);
    UnplaceRing(m, s);
    Placed(s, Cell(0, 6));
    EXPECT_EQ(CheckContiguity(m, run, s, Cell(0, 6), 100), 0);
    EXPECT_EQ(CheckContiguity(m, run, other, Cell(0, 0), 100), 0);
}

// Level 100 (a move checked without the advanced generation) refuses any
// gap the session would leave its teacher: a whole period, and half of one.
TEST_F(FeasibilityTest, ContiguityAtTheStrictestLevelRefusesEveryGap)
{
    m.MediasHoras = 1;   // sessions may start at any half-slot
    const int32_t s = b.Single(b.Assignment("MAT", g1, ana, kNone));
    run.Levels.contiguityHigh = 2;
    run.TeacherLoads[static_cast<size_t>(ana)] = 40;
    struct Case {
        const char* what;
        int halfSlot;
        int expected;
    };
    const Case cases[] = {
        {"no gap", 2, 1},
        {"half a period free", 3, 0},
        {"a whole period free", 4, 0},
    };
    for (int day : {0, 3}) {
        const int32_t other = Placed(b.Single(b.Assignment("ING", g2, ana, kNone)), Cell(day, 0));
        for (bool reference : {false, true}) {
            run.ReferenceSearch = reference;
            for (const Case& c : cases) {
                EXPECT_EQ(CheckContiguity(m, run, s, Cell(day, c.halfSlot), 100), c.expected)
                    << c.what << " on day " << day << (reference ? ", reference search" : "");
            }
        }
        UnplaceRing(m, other);
    }
}

TEST_F(FeasibilityTest, WeightingOfHeavySubjects)
{
    m.SubjectNames[0].POND = 4;   // the subject of the first line
    const int32_t heavy = b.Single(b.Assignment("MAT", g1, ana, kNone));
    m.Sessions[static_cast<size_t>(heavy)].subjectName = 0;
    run.GroupDifficultyTable[static_cast<size_t>(g1)] = 5;   // lim = 5 x 12 / 5 = 12
    EXPECT_EQ(CheckWeighting(m, run, heavy, Cell(0, 0), 0), 1);

    struct Case { char rule; int pond; int halfSlot; int expected; };
    const Case cases[] = {
        {'?', 1, 0, 1},
        {'P', 4, 0, 1}, {'P', 4, 10, 0}, {'P', 2, 0, 0}, {'P', 2, 4, 1}, {'P', 3, 0, 1},
        {'F', 4, 0, 0}, {'F', 4, 10, 1}, {'F', 3, 0, 1}, {'F', 2, 0, 1}, {'F', 2, 11, 0},
        {'A', 4, 4, 1}, {'A', 2, 4, 1},
    };
    run.GroupDifficultyTable[static_cast<size_t>(g1)] = 1;   // lim = 2
    for (const Case& c : cases) {
        run.Levels.heavySubjects = c.rule;
        m.SubjectNames[0].POND = static_cast<int8_t>(c.pond);
        EXPECT_EQ(CheckWeighting(m, run, heavy, Cell(0, c.halfSlot), 1), c.expected)
            << c.rule << " " << c.pond << " " << c.halfSlot;
    }
    // Alternating: no two heavy subjects side by side, a light one not after
    // a heavy one.
    const int32_t neighbour = b.Assignment("FIS", g1, bea, kNone);
    m.SubjectNames[static_cast<size_t>(m.SubjectAssignments[static_cast<size_t>(neighbour)].subjectName)].POND = 4;
    const int32_t fis = Placed(b.Single(neighbour), Cell(0, 2));
    run.Levels.heavySubjects = 'A';
    for (const auto& [pond, expected] : {std::pair{4, 0}, std::pair{2, 0}, std::pair{3, 1}}) {
        m.SubjectNames[0].POND = static_cast<int8_t>(pond);
        EXPECT_EQ(CheckWeighting(m, run, heavy, Cell(0, 4), 1), expected) << pond;
    }
    EXPECT_EQ(CheckWeighting(m, run, heavy, Cell(1, 4), 1), 1);

    // The group's day must hold the weight: difficulty x free >= w x L + sum.
    run.GroupDifficultyTable[static_cast<size_t>(g1)] = 0;
    run.Levels.heavySubjects = '?';
    EXPECT_EQ(CheckWeighting(m, run, heavy, Cell(0, 0), 1), 0);
    run.GroupDifficultyTable[static_cast<size_t>(g1)] = 2;   // 2 is left alone
    EXPECT_EQ(CheckWeighting(m, run, heavy, Cell(0, 0), 1), 1);

    // Only the day's half-slots the group may use ("p" included, "x" and
    // "z" not) are room for it: with difficulty 1 and a weight of 4 over
    // two half-slots, four such half-slots hold the session and three do not.
    UnplaceRing(m, fis);
    run.GroupDifficultyTable[static_cast<size_t>(g1)] = 1;
    m.SubjectNames[0].POND = 4;
    const struct {
        int codedDay;
        const char* codes;   // the first half-slots of that day
        int day;             // where the session goes
        int expected;
    } days[] = {
        {0, "xxxxxxxx", 0, 1},  {0, "xxxxxxxxx", 0, 0}, {0, "xxxxxxxxz", 0, 0},
        {0, "ppppppppp", 0, 1}, {3, "xxxxxxxxx", 3, 0}, {3, "xxxxxxxxx", 0, 1},
    };
    PreferenceGrid& grid = m.Groups[static_cast<size_t>(g1)].grid;
    for (const auto& c : days) {
        grid.fill('.');
        for (size_t h = 0; c.codes[h] != 0; ++h)
            grid[static_cast<size_t>(Cell(c.codedDay, static_cast<int>(h)))] = c.codes[h];
        EXPECT_EQ(CheckWeighting(m, run, heavy, Cell(c.day, 10), 1), c.expected)
            << c.codes << " on day " << c.codedDay << ", placed on day " << c.day;
    }
}

// A teacher's day may be filled up to its maximum (two periods here), never
// past it: by the session tried there, and in the timetable as it stands.
TEST_F(FeasibilityTest, MinimumSessionsPerTeacher)
{
    Resource& t = m.Teachers[static_cast<size_t>(ana)];
    t.MAXHDIA = 2;
    t.MINHDIA = 1;
    const int32_t s = b.Single(b.Assignment("MAT", g1, ana, kNone));
    const int32_t others[] = {b.Single(b.Assignment("ING", g2, ana, kNone)),
                              b.Single(b.Assignment("FRA", g2, ana, kNone)),
                              b.Single(b.Assignment("LEN", g2, ana, kNone))};
    struct Case {
        int placed;        // sessions of the teacher already on the day
        int withSession;   // the session tried on that day
        int asItStands;
    };
    const Case cases[] = {
        {1, 1, 1},   // the session brings the day to its maximum
        {2, 0, 1},   // the day at its maximum; the session would pass it
        {3, 0, 0},   // the day past its maximum
    };
    for (int day : {0, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("day " + std::to_string(day) + ", " + std::to_string(c.placed) + " placed");
            for (int k = 0; k < c.placed; ++k)
                Placed(others[k], Cell(day, 2 * k));
            EXPECT_EQ(CheckMinSessionsPerTeacher(m, run, -1, s, Cell(day, 8), 0), 1);   // level 0 accepts
            EXPECT_EQ(CheckMinSessionsPerTeacher(m, run, -1, s, Cell(day, 8), 1), c.withSession);
            EXPECT_EQ(CheckMinSessionsPerTeacher(m, run, -1, s, Cell(day + 1, 8), 1), 1);   // a day at its minimum
            EXPECT_EQ(CheckMinSessionsPerTeacher(m, run, ana, -1, -1, 1), c.asItStands);
            for (int k = 0; k < c.placed; ++k)
                UnplaceRing(m, others[k]);
        }
    }
}

TEST_F(FeasibilityTest, RingsMatchBySameAssignmentsAndLengths)
{
    const int32_t a = b.Assignment("MAT", g1, ana, kNone);
    const int32_t r1 = b.Block(a, 2), r2 = b.Block(a, 2), r3 = b.Single(a, 4);
    EXPECT_TRUE(RingsMatch(m, r1, r2));
    EXPECT_TRUE(RingsMatch(m, r1, r1));
    EXPECT_FALSE(RingsMatch(m, r1, r3));
    EXPECT_FALSE(RingsMatch(m, -1, r1));
}

TEST_F(FeasibilityTest, DescribeSessionPutsEachFieldAtItsColumn)
{
    const int32_t a = b.Assignment("MAT", g1, kSeveral, lab);
    const int32_t s = b.Block(a, 2);
    Session& x = m.Sessions[static_cast<size_t>(s)];
    x.pieces = 2;
    x.chosenTeacher = bea;
    x.TIPO = 'B';
    x.NCON = 7;
    const std::string d = DescribeSession(m, s);
    ASSERT_EQ(d.size(), 56u);
    EXPECT_EQ(d.substr(0, 11), "MAT        ");
    EXPECT_EQ(d.substr(11, 11), "1A         ");
    EXPECT_EQ(d.substr(22, 11), "BEA        ");
    EXPECT_EQ(d.substr(33, 11), "LAB        ");
    EXPECT_EQ(d.substr(44, 6), "2.0   ");
    EXPECT_EQ(d.substr(50, 3), "B  ");
    EXPECT_EQ(d.substr(53), "7  ");
    x.NCONFLEX = 12;
    EXPECT_EQ(DescribeSession(m, s).substr(53), "12 ");
    m.Sessions[static_cast<size_t>(s)].assignment = MaxSubjectAssignments;   // a filler
    EXPECT_EQ(DescribeSession(m, s), "");
}

TEST_F(FeasibilityTest, RoomsWithTimeFramesCollectEveryOccupantAtThatTime)
{
    m.UsarBandas = 1;
    const int32_t s = b.Single(b.Assignment("BIO", kNone, car, lab));
    const int32_t r1 = Placed(b.Single(b.Assignment("FIS", g1, ana, lab)), Cell(1, 4));
    EXPECT_EQ(Conflicts(s, Cell(1, 4)), 0);   // one of two places taken
    const int32_t r2 = Placed(b.Single(b.Assignment("QUI", g2, bea, lab)), Cell(1, 4));
    EXPECT_EQ(Conflicts(s, Cell(1, 4)), 2);
    EXPECT_EQ(list[0], r1);
    EXPECT_EQ(list[1], r2);
    m.Sessions[static_cast<size_t>(r2)].flags = kFixed;
    EXPECT_EQ(Conflicts(s, Cell(1, 4)), kBlockedByFixed);
}

TEST_F(FeasibilityTest, HalfPeriodSessionMustCloseAHalfHourOfItsGroup)
{
    m.MediasHoras = 1;   // unit 1
    const int32_t s = b.Single(b.Assignment("MAT", g1, ana, kNone), 1);
    Placed(b.Single(b.Assignment("LEN", g1, bea, kNone), 1), Cell(0, 2));
    Placed(b.Single(b.Assignment("ING", g1, bea, kNone), 1), Cell(0, 7));
    struct Case { int halfSlot; int expected; };
    const Case cases[] = {{3, 1}, {6, 1}, {1, 0}, {5, 0}, {4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CheckContiguity(m, run, s, Cell(0, c.halfSlot), 1), c.expected) << c.halfSlot;
}

TEST_F(FeasibilityTest, PlacingModeLendsTheRoomOfATeachersOtherMember)
{
    const int32_t lineLab = b.Assignment("FIS", g1, ana, lab);
    const int32_t lineAny = b.Assignment("QUI", g2, ana, kSeveral);
    const int32_t ring = b.Ring({{lineLab, 2, 0, 0}, {lineAny, 2, 0, 0}});
    const int32_t second = ring + 1;
    EXPECT_EQ(CheckCellForRing(m, run, ring, Cell(2, 0), 0, 0, 0, 0, list), 0);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(second)].chosenRoom, lab);
    EXPECT_EQ(run.RoomChoiceTable[static_cast<size_t>(lab)].holder, ana);
    EXPECT_EQ(run.TeacherRingLoad[static_cast<size_t>(ana)], 0);
}
