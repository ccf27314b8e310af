/*
 * Builds small timetables in the model and checks how rings of sessions are walked, given a
 * teacher, placed, given up and rearranged. A test creates its lines and sessions first, then ties
 * lines of undetermined teacher to a row of candidates, opens the grids and stacks the rings
 * before it places anything. The calls under test share the model and the run state, so the checks
 * read cells, chosen teachers and given counts from the one, and the stop request and current
 * session index from the other. Those two run fields tell a driver whether a ring failed and where
 * to go on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "generation/ring_placement.h"
#include "generation/search.h"
#include "model/connections.h"
#include "search_fixture.h"

using namespace zw;
using zw::test::SchoolBuilder;
using zw::test::SearchFixture;

namespace {

// The groups and teachers are created as the fixture is constructed, so they exist before a test
// body adds its lines. The helpers cover what the tests repeat: candidate rows, tying a line to a
// row, and a whole placing walk.
struct RingPlacementTest : SearchFixture {
    int32_t g1 = b.Group("1A"), g2 = b.Group("1B"), g3 = b.Group("2A");
    int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA"), car = b.Teacher("CAR");

    // A subject-teacher row offering `teachers`, each for `groups` groups.
    int32_t Row(std::vector<int32_t> teachers, int groups = 1)
    {
        // Only the count grows here, so the vector must already hold an entry at this index.
        const int32_t r = m.SubjectTeacherRowCount++;
        SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(r)];
        row.id = r;
        // All ten slots are written, so nothing stale is left behind. Row({bea, ana}) puts bea in
        // slot 0, ana in slot 1 and kNone in slots 2 to 9; the tests below therefore read given[0]
        // as bea's count and given[1] as ana's.
        for (int q = 0; q < 10; ++q) {
            row.teachers[q] = q < static_cast<int>(teachers.size()) ? teachers[static_cast<size_t>(q)] : kNone;
            row.NGR[q] = static_cast<uint8_t>(groups);
            row.given[q] = 0;
        }
        return r;
    }

    // The sessions of a line with the undetermined teacher take their
    // teachers from `row`.
    void UseRow(int32_t line, int32_t row)
    {
        // Only sessions that exist by now are reached, so this has to follow the calls that add
        // sessions to the line.
        for (int32_t k = 0; k <= m.LastSession; ++k) {
            if (S(k).assignment == line)
                S(k).subjectTeacherRow = row;
        }
    }

    // The Poner walk of the drivers, reduced to what these tests need:
    // unplaced rings from the top down, each handed to PlaceSessionRing. The
    // occupancy check runs after every ring. Returns the rings not placed.
    int PlaceAll()
    {
        run.PlacingMode = 1;
        run.StopRequest = 0;
        int failed = 0;
        int32_t c = m.LastSession;
        while (c >= 0) {
            // Members that are not real, such as the fillers of a connection, cannot stand for a
            // ring, so the walk goes down to a real one.
            while (c >= 0 && !IsRealMember(S(c)))
                --c;
            if (c < 0)
                break;
            if ((S(c).flags & kFixed) || S(c).cell != -1) {
                c = PrevRingStart(m, c);
                continue;
            }
            run.CurrentSessionIndex = c;
            if (!PlaceSessionRing(m, run, c, -1)) {
                ++failed;
                // The failed call leaves a stop request behind. It is cleared so that one ring
                // without a place does not affect the rings still to come.
                run.StopRequest = 0;
            }
            ExpectSound();
            // The walk goes on from the run's index, not from c, because one call may deal with
            // several rings of a line. If the trial placed c and failed at the ring below,
            // stepping from c would try that failed ring again.
            c = PrevRingStart(m, run.CurrentSessionIndex);
        }
        return failed;
    }
};

} // namespace

TEST_F(RingPlacementTest, RingStartWalksStepOverWholeRings)
{
    const int32_t a = b.Assignment("MAT", g1, ana, kNone);
    b.Single(a);                                   // 0
    b.Ring({{a, 2, 0, 0}, {a, 2, 0, 1}, {a, 2, 0, 2}});   // 1..3
    b.Ring({{a, 2, 0, 0}, {a, 2, 0, 1}});          // 4..5
    b.Single(a);                                   // 6
    StackRings();
    struct Case {
        int32_t from, prev, next;
    };
    // Stepping down gives the top of the ring below from whichever member it starts: 3, 2 and 1
    // all give 0. Below session 0 comes -1, and a negative index is returned unchanged. Stepping
    // up is no mirror of this: 3 and 2 give 5 but 1 gives 2, and 5 gives 7, one above the last
    // session.
    const Case cases[] = {
        {6, 5, 7}, {5, 3, 7}, {4, 3, 5}, {3, 0, 5}, {2, 0, 5}, {1, 0, 2}, {0, -1, 1}, {-5, -5, -5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrevRingStart(m, c.from), c.prev) << c.from;
        EXPECT_EQ(NextRingStart(m, c.from), c.next) << c.from;
    }
    // Stepping down from NextRingStart reaches the ring again or lands just
    // above it.
    EXPECT_EQ(PrevRingStart(m, NextRingStart(m, 3)), 3);
    EXPECT_EQ(PrevRingStart(m, NextRingStart(m, 0)), 0);
    EXPECT_EQ(PrevRingStart(m, NextRingStart(m, 5)), 6);
}

TEST_F(RingPlacementTest, AnEquivalentPlacedRingGivesItsTeacher)
{
    const int32_t line = b.Assignment("MAT", g1, kSeveral, kNone);
    const int32_t s1 = b.Single(line), s2 = b.Single(line);
    const int32_t row = Row({bea, ana});
    UseRow(line, row);
    FreeGrids();
    StackRings();
    // ana is second in the row while a fresh choice would begin with bea, so finding ana on s2
    // shows that the teacher came from the placed ring.
    S(s1).chosenTeacher = ana;
    ASSERT_EQ(PlaceRing(m, s1, Cell(0, 0)), 1);

    EXPECT_EQ(PlaceSessionRing(m, run, s2, -1), 1);
    EXPECT_NE(S(s2).cell, -1);
    EXPECT_EQ(S(s2).chosenTeacher, ana);
    EXPECT_EQ(m.SubjectTeacherRows[static_cast<size_t>(row)].given[0], 0);   // no new choice
    EXPECT_EQ(window.clockStarts, 1);
    EXPECT_EQ(window.clockStops, 1);
    ExpectSound();
}

TEST_F(RingPlacementTest, OneTrialPlacesTheRingsOfALineWithOneTeacher)
{
    const int32_t other = b.Assignment("LEN", g2, car, kNone);
    const int32_t below = b.Single(other);
    const int32_t line = b.Assignment("MAT", g1, kSeveral, kNone);
    b.Single(line);
    b.Block(line, 2);
    const int32_t top = b.Single(line);
    const int32_t row = Row({bea, ana});
    UseRow(line, row);
    FreeGrids();
    StackRings();

    run.CurrentSessionIndex = top;
    EXPECT_EQ(PlaceSessionRing(m, run, top, -1), 1);
    for (int32_t k = below + 1; k <= top; ++k) {
        EXPECT_NE(S(k).cell, -1) << k;
        EXPECT_EQ(S(k).chosenTeacher, bea) << k;
    }
    EXPECT_EQ(S(below).cell, -1);
    // Four sessions in three rings took bea, yet the count rises by one: it counts groups given to
    // her, and these sessions are all of one line.
    EXPECT_EQ(m.SubjectTeacherRows[static_cast<size_t>(row)].given[0], 1);
    // The driver goes on below the third ring.
    EXPECT_EQ(PrevRingStart(m, run.CurrentSessionIndex), below);
    ExpectSound();
}

TEST_F(RingPlacementTest, ATrialEndsAtARingOfItsLineThatIsPlacedAlready)
{
    const int32_t line = b.Assignment("MAT", g1, kSeveral, kNone);
    const int32_t placed = b.Block(line, 2, 4);   // not of the same make as the single
    const int32_t top = b.Single(line);
    UseRow(line, Row({bea, ana}, 2));
    FreeGrids();
    StackRings();
    S(placed).chosenTeacher = S(placed + 1).chosenTeacher = ana;
    ASSERT_EQ(PlaceRing(m, placed, Cell(2, 0)), 1);

    run.CurrentSessionIndex = top;
    EXPECT_EQ(PlaceSessionRing(m, run, top, -1), 1);
    EXPECT_NE(S(top).cell, -1);
    EXPECT_EQ(S(placed).cell, Cell(2, 0));   // not placed a second time
    EXPECT_EQ(S(placed).chosenTeacher, ana);
    // The driver lands just above the placed ring and passes it by.
    EXPECT_EQ(PrevRingStart(m, run.CurrentSessionIndex), top);
    ExpectSound();
}

TEST_F(RingPlacementTest, TeachersWhoseGroupsAreGivenAreNotChosen)
{
    const int32_t line = b.Assignment("MAT", g1, kSeveral, kNone);
    const int32_t s = b.Single(line);
    const int32_t row = Row({bea, ana});
    UseRow(line, row);
    FreeGrids();
    StackRings();
    SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(row)];
    r.given[0] = 1;   // BEA has all the groups she takes

    // Both teachers take one group. bea's count is already 1, so slot 0 is passed over and ana's
    // count goes from 0 to 1.
    EXPECT_EQ(ChooseIndeterminateTeachers(m, s, 0), 1);
    EXPECT_EQ(S(s).chosenTeacher, ana);
    EXPECT_EQ(r.given[1], 1);
    EXPECT_EQ(ChooseIndeterminateTeachers(m, s, 1), 0);   // no second offer
    EXPECT_EQ(S(s).chosenTeacher, ana);

    // Nobody left: the session keeps no teacher and the search reports it.
    r.given[1] = 1;
    run.CurrentSessionIndex = s;
    EXPECT_EQ(PlaceSessionRing(m, run, s, -1), 0);
    // The session still held ana from the choice above, so kNone here means that the failed call
    // cleared her. A session without a place must not keep a teacher it was not given.
    EXPECT_EQ(S(s).chosenTeacher, kNone);
    EXPECT_EQ(S(s).cell, -1);
    EXPECT_EQ(run.StopRequest, 1);
    EXPECT_EQ(run.CurrentSessionIndex, s);
    EXPECT_EQ(incidences.Rows().count(line), 1u);
}

// The line fits one period of the week: the trial places its first ring,
// fails at the second twice, and the run reports and resumes at the second.
TEST_F(RingPlacementTest, AFailedTrialNamesTheRingThatFailed)
{
    b.Single(b.Assignment("LEN", g2, car, kNone));   // below the trial
    const int32_t line = b.Assignment("MAT", g1, kSeveral, kNone);
    const int32_t second = b.Single(line), top = b.Single(line);
    UseRow(line, Row({bea, ana}, 2));
    FreeGrids();
    StackRings();
    PreferenceGrid& grid = m.SubjectAssignments[static_cast<size_t>(line)].grid;
    grid.fill('z');
    // A period covers two grid cells, so cells 0 and 1 together make one place. Once top stands
    // there, the second session of the same line and group has nowhere to go.
    grid[0] = grid[1] = '.';

    // All three indices start at top, so finding them at the second ring afterwards proves that
    // the call moved them. The ring placed before the failure keeps its cell.
    run.CurrentSessionIndex = run.ResumeIndex = run.LastRingTried = top;
    EXPECT_EQ(PlaceSessionRing(m, run, top, -1), 0);
    EXPECT_EQ(S(top).cell, Cell(0, 0));
    EXPECT_EQ(S(second).cell, -1);
    EXPECT_EQ(run.StopRequest, 1);
    EXPECT_EQ(run.CurrentSessionIndex, second);
    EXPECT_EQ(run.LastRingTried, second);
    EXPECT_EQ(run.ResumeIndex, second);
    ExpectSound();
}

TEST_F(RingPlacementTest, AChoiceNeverMovesAPlacedSessionToAnotherTeacher)
{
    const int32_t line = b.Assignment("MAT", g1, kSeveral, kNone);
    const int32_t placed = b.Block(line, 2), waiting = b.Single(line);
    const int32_t row = Row({bea, ana});
    UseRow(line, row);
    FreeGrids();
    StackRings();
    S(placed).chosenTeacher = S(placed + 1).chosenTeacher = bea;
    ASSERT_EQ(PlaceRing(m, placed, Cell(1, 0)), 1);
    // The block was placed directly, so bea's only group is entered by hand. The next choice must
    // then pass to ana for the waiting session, while the block keeps bea, whose grid holds it.
    m.SubjectTeacherRows[static_cast<size_t>(row)].given[0] = 1;

    EXPECT_EQ(ChooseIndeterminateTeachers(m, waiting, 0), 1);
    EXPECT_EQ(S(waiting).chosenTeacher, ana);
    EXPECT_EQ(S(placed).chosenTeacher, bea);
    ExpectSound();
}

TEST_F(RingPlacementTest, ARingThatRunsOutOfTimeIsGivenUp)
{
    const int32_t a = b.Assignment("MAT", g1, ana, kNone);
    const int32_t wall = b.Single(b.Assignment("LEN", g1, bea, kNone));
    const int32_t x = b.Single(a);
    FreeGrids();
    StackRings();
    S(wall).flags = kFixed;
    // A fixed session is written into cells 0 to 59 of the group's grid, so x meets something it
    // cannot displace wherever it looks. The search would run on without success until the limit
    // of 3 ends it at the third cell.
    for (int c = 0; c < 60; ++c)
        m.Groups.Occ(static_cast<size_t>(g1), 0, c) = wall;
    run.SearchPower = 6;
    window.sessionLimitSeconds = 3;   // the timer's limit, on a fake clock

    EXPECT_EQ(PlaceSessionRing(m, run, x, -1), 0);
    EXPECT_EQ(window.cellsSeen, 3);
    EXPECT_EQ(run.StopRequest, 1);    // the skip became a stop
    EXPECT_EQ(window.clockStops, 1);
}

TEST_F(RingPlacementTest, FlexibleConnectionsAreRearrangedOnlyWhenAllowed)
{
    const int32_t la = b.Assignment("MAT", g1, ana, kNone), lb = b.Assignment("LEN", g2, bea, kNone);
    // Column 0: MAT and LEN at once; column 1: MAT alone (a filler beside it).
    const int32_t first = b.Ring({{la, 2, 0, 0}, {lb, 2, 0, 0}});
    b.Ring({{la, 2, 0, 0}, {kNone, 2, 0, 0}});
    StackRings();
    m.Connections.resize(MaxConnections + 2);
    Connection& c = m.Connections[1];
    c.kind = kFlexibleConnection;
    c.assignments = {la, lb};
    c.rows = 2;
    c.columns = ConnectionColumns(m);
    c.grid.assign(static_cast<size_t>(c.rows + 1) * static_cast<size_t>(c.columns) + 1, ConnectionCell{});
    // Offsets 0 to 3 become row and column (0,0), (1,0), (0,1) and (1,1), matching the order in
    // which the two rings were added.
    for (int32_t k = first; k < first + 4; ++k) {
        S(k).NCONFLEX = 1;
        S(k).connectionRow = static_cast<uint8_t>((k - first) % 2);
        S(k).connectionColumn = static_cast<uint8_t>((k - first) / 2);
    }
    for (int32_t l : {la, lb})
        m.SubjectAssignments[static_cast<size_t>(l)].NCONFLEX = 1;
    const int32_t ring = first + 1;   // the top of column 0

    // Three refusals are tried one at a time: a mode other than placing all, a connection of the
    // fixed kind, and a block on a member of the ring. Each condition is put back before the next,
    // so that only one can be the cause.
    run.GenerationMode = kModePlaceUnplaced;
    EXPECT_EQ(RearrangeFlexibleConnection(m, run, ring), 0);
    run.GenerationMode = kModePlaceAll;
    c.kind = kFixedFlexibleConnection;
    EXPECT_EQ(RearrangeFlexibleConnection(m, run, ring), 0);
    c.kind = kFlexibleConnection;
    S(first).block = 5;
    EXPECT_EQ(RearrangeFlexibleConnection(m, run, ring), 0);
    S(first).block = kNone;

    m.FlexRotations.fill(0);
    const std::vector<Session> before(m.Sessions.begin() + first, m.Sessions.begin() + first + 4);
    EXPECT_EQ(RearrangeFlexibleConnection(m, run, ring), 1);
    // Each column is one ring again, made of the same sessions.
    for (int32_t col = 0; col < 2; ++col) {
        const int32_t bottom = first + 2 * col;
        EXPECT_EQ(S(bottom).next, bottom + 1);
        EXPECT_EQ(S(bottom + 1).next, bottom);
        EXPECT_EQ(S(bottom).connectionColumn, col);
        EXPECT_EQ(S(bottom + 1).connectionRow, 1);
    }
    std::vector<int32_t> a0, a1;
    for (int k = 0; k < 4; ++k) {
        a0.push_back(before[static_cast<size_t>(k)].assignment);
        a1.push_back(S(first + k).assignment);
    }
    std::sort(a0.begin(), a0.end());
    std::sort(a1.begin(), a1.end());
    EXPECT_EQ(a0, a1);
    // This position held LEN before. Without this check, an arrangement that changed nothing would
    // satisfy the comparisons above.
    EXPECT_NE(S(ring).assignment, before[1].assignment);
}

TEST_F(RingPlacementTest, ASchoolIsPlacedWholeAndTheSameSeedRepeatsIt)
{
    // The lambda captures both by reference, so the new values set further down change the week
    // that later builds use.
    int days = 5, periods = 6;
    auto build = [&](uint64_t seed) {
        SchoolBuilder::Small(m);
        m.Days = days;
        m.Periods = periods;
        FreeGrids();
        StackRings();
        Prepare();
        run.SearchPower = 3;
        // Seeding again in each build makes the results comparable; otherwise the generator would
        // go on from where the previous build left it.
        SeedRandom(run.Random, seed);
        EXPECT_EQ(PlaceAll(), 0);
        std::vector<int32_t> cells;
        for (int32_t k = 0; k <= m.LastSession; ++k)
            cells.push_back(S(k).cell);
        return cells;
    };
    const std::vector<int32_t> first = build(11);
    for (int32_t cell : first)
        EXPECT_NE(cell, -1);
    EXPECT_EQ(build(11), first);

    // A tight week: 2A needs 9 of its 10 periods, so rings must be displaced.
    days = 2;
    periods = 5;
    // The tries of the two roomy builds are dropped, so the deepest power found below belongs to
    // the tight week alone.
    window.tries.clear();
    const std::vector<int32_t> tight = build(3);
    int deepest = 0;
    for (const auto& t : window.tries)
        deepest = std::max(deepest, t.power);
    EXPECT_GE(deepest, 2);   // some ring was placed by displacing another
    for (int32_t cell : tight)
        EXPECT_NE(cell, -1);
    EXPECT_EQ(build(3), tight);
}
