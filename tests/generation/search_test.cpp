/*
 * Exercises the placement search on a small timetable: the order in which candidate cells come,
 * displacing rings that stand in the way, relaxing conditions, stopping and undoing. A typical
 * test makes its lines and sessions, frees the condition grids, occupies cells through PlaceRing
 * or by writing the occupancy tables, and then calls the search. Results are read from session
 * cells and flags and from the fake window, which counts candidate cells, logs tries and can set
 * StopRequest in mid-search. Every line belongs to the same group, so two sessions in one cell
 * conflict even when their teachers and rooms differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "generation/search.h"
#include "search_fixture.h"

using namespace zw;
using zw::test::SearchFixture;

namespace {

// These member initialisers run before SetUp, so the group, teachers and rooms already exist when
// Prepare allocates the run tables.
struct SearchTest : SearchFixture {
    int32_t g = b.Group("1A");
    int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA");
    int32_t au1 = b.Room("AU1"), au2 = b.Room("AU2");

    // A line of group 1A whose own grid allows only the periods starting at
    // `cells` (all else 'z'); none given: every cell.
    int32_t Line(const char* subject, int32_t teacher, int32_t room, std::vector<int> cells = {})
    {
        const int32_t a = b.Assignment(subject, g, teacher, room);
        PreferenceGrid& grid = m.SubjectAssignments[static_cast<size_t>(a)].grid;
        // Either fill leaves the first cell non-zero, and FreeGrids refills only line grids whose
        // first cell is 0, so the limits set here survive a later FreeGrids.
        grid.fill(cells.empty() ? '.' : 'z');
        // A period covers two half-slots and both must be open: cell 28 opens 28 and 29.
        for (int c : cells)
            grid[static_cast<size_t>(c)] = grid[static_cast<size_t>(c) + 1] = '.';
        return a;
    }

    // The counts are half-slots from the start of each day, so 12 fills a day. Entries are added
    // to what is there; a test that loads several patterns has to clear the teachers' occupancy in
    // between.
    void LoadTeacherDays(int32_t t, std::vector<int> perDay)
    {
        for (size_t d = 0; d < perDay.size(); ++d) {
            for (int h = 0; h < perDay[d]; ++h)
                m.Teachers.Occ(static_cast<size_t>(t), 0, Cell(static_cast<int>(d), h)) = 0;
        }
    }

    // The days of a candidate list in the order they first appear.
    std::vector<int> DayOrder(const CandidateList& list, int count)
    {
        std::vector<int> days;
        for (int k = 0; k < count; ++k) {
            const int d = list[static_cast<size_t>(k)] / m.HalfSlotsPerDay();
            if (std::find(days.begin(), days.end(), d) == days.end())
                days.push_back(d);
        }
        return days;
    }
};

} // namespace

// With day 3 lightest, five days give 3, 0, 2, 4, 1, wrapping past the end. With six days, steps
// of two would return to 3 after 3, 5, 1, so the order moves on to 4 and continues with 0 and 2.
TEST_F(SearchTest, CandidateDaysStartAtTheLeastLoadedDayInStepsOfTwo)
{
    struct Case {
        int days;
        int sameSubjectSessions;
        std::vector<int> order;
    };
    const Case cases[] = {
        {5, 0, {3, 0, 2, 4, 1}},
        {6, 0, {3, 5, 1, 4, 0, 2}},
        {5, 3, {0, 2, 4, 1, 3}},      // three sessions in five days start on the first day
        {6, 3, {3, 5, 1, 4, 0, 2}},
    };
    m.SessionPlans.resize(MaxSubjectAssignments + SpareRecords);
    const int32_t a = Line("MAT", ana, kNone);
    const int32_t s = b.Single(a);
    FreeGrids();
    for (const Case& c : cases) {
        m.Days = c.days;
        m.Teachers.ClearOccupancy();
        std::vector<int> load(static_cast<size_t>(c.days), 2);
        load[3] = 1;
        LoadTeacherDays(ana, load);
        m.SessionPlans[static_cast<size_t>(a)].sameSubjectAndGroup = c.sameSubjectSessions;
        CandidateList list;
        const int n = OrderCandidateCells(m, run, s, list);
        // Occupied cells are candidates too: the load changes the order but not the count, which
        // is 30 for five days and 36 for six.
        EXPECT_EQ(n, c.days * 6) << c.days;   // every period start of the week, once
        EXPECT_EQ(DayOrder(list, n), c.order) << c.days << " " << c.sameSubjectSessions;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(list[static_cast<size_t>(k)] % 2, 0);   // whole periods only
        // The list ends with -1 right after the last candidate.
        EXPECT_EQ(list[static_cast<size_t>(n)], -1);
    }
}

// After merging, the periods of day 0 read x, d, p, free, d, o at cells 0, 2, 4, 6, 8, 10. The
// expected order is o, free, d, p, x, and the two d cells come as 8 before 2. The other days stay
// 'z' and add nothing, which leaves six candidates.
TEST_F(SearchTest, CellsOfADayComeByCodeWithIntervalEndsFromTheEnd)
{
    const int32_t a = Line("MAT", ana, kNone);
    const int32_t s = b.Single(a);
    FreeGrids();
    PreferenceGrid& grid = m.SubjectAssignments[static_cast<size_t>(a)].grid;
    grid.fill('z');
    // An interval end merges over an interval start: the line's 'a' and the
    // teacher's 'd' give 'd'.
    const char day0[12] = {'x', 'x', 'a', 'a', 'p', 'p', '.', '.', 'a', 'a', 'o', 'o'};
    for (int h = 0; h < 12; ++h)
        grid[static_cast<size_t>(h)] = day0[h];
    for (int h : {2, 3, 8, 9})
        m.Teachers[static_cast<size_t>(ana)].grid[static_cast<size_t>(h)] = 'd';
    CandidateList list;
    const int n = OrderCandidateCells(m, run, s, list);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + 7), (std::vector<int32_t>{10, 6, 8, 2, 4, 0, -1}));
}

// Three pieces of two half-slots need six in a row, so a start at 6 ends exactly at 12, the end of
// the day, while a start at 8 would need 14. Starts 0, 2, 4 and 6 remain, four on each of five
// days.
TEST_F(SearchTest, CellsFromWhichTheRingRunsPastTheDayAreLeftOut)
{
    const int32_t a = Line("MAT", ana, kNone);
    const int32_t blk = b.Block(a, 3);
    FreeGrids();
    for (int p = 0; p < 3; ++p) {
        S(blk + p).pieces = 3;
        S(blk + p).block = 1;
    }
    EXPECT_TRUE(RingFitsFromSlot(m, blk, 0, 6));
    EXPECT_FALSE(RingFitsFromSlot(m, blk, 0, 8));
    // One session of six half-slots obeys the same limit as three consecutive pieces.
    const int32_t longOne = b.Single(a, 6);
    EXPECT_TRUE(RingFitsFromSlot(m, longOne, 0, 6));
    EXPECT_FALSE(RingFitsFromSlot(m, longOne, 0, 8));

    CandidateList list;
    const int n = OrderCandidateCells(m, run, blk, list);
    EXPECT_EQ(n, 5 * 4);
    for (int k = 0; k < n; ++k)
        EXPECT_LE(list[static_cast<size_t>(k)] % 12, 6);
}

// Ties go to the earlier day: loads 2, 1, 3, 1, 2 give day 1, not day 3. A day with 11 of 12
// half-slots taken still beats full ones, and when every day is full the answer falls back to 0.
TEST_F(SearchTest, LeastLoadedDayTakesTheFirstOfTheLightestDays)
{
    const int32_t s = b.Single(Line("MAT", ana, kNone));
    struct Case {
        std::vector<int> load;
        int day;
    };
    const Case cases[] = {
        {{1, 1, 1, 1, 1}, 0},
        {{2, 1, 3, 1, 2}, 1},
        {{12, 12, 12, 12, 12}, 0},   // a full day never wins
        {{12, 12, 11, 12, 12}, 2},
    };
    for (const Case& c : cases) {
        m.Teachers.ClearOccupancy();
        LoadTeacherDays(ana, c.load);
        EXPECT_EQ(LeastLoadedDay(m, s), c.day);
    }
    // Without a teacher there is no load to compare, so day 0 is expected even though ANA's days
    // are still loaded.
    const int32_t none = b.Single(Line("LEN", kNone, kNone));
    EXPECT_EQ(LeastLoadedDay(m, none), 0);
}

TEST_F(SearchTest, DisplacementNeedsDepthAndMovesTheOtherRingElsewhere)
{
    const int c0 = Cell(2, 4), c1 = Cell(4, 0);
    const int32_t x = b.Single(Line("MAT", ana, au1, {c0}));
    const int32_t y = b.Single(Line("LEN", bea, au2, {c0, c1}));
    FreeGrids();
    // y now holds the only cell x may use. They clash through the group alone, and y has c1 as its
    // way out.
    ASSERT_EQ(PlaceRing(m, y, c0), 1);

    EXPECT_EQ(PlaceRingRelaxing(m, run, x, -1), 0);   // depth 0 displaces nothing
    EXPECT_EQ(S(x).cell, -1);
    EXPECT_EQ(S(y).cell, c0);
    EXPECT_EQ(window.tries.size(), 1u);
    ExpectSound();

    // Power 2 allows one level of displacement, enough to push y to c1 and free c0.
    run.SearchPower = 2;
    EXPECT_EQ(PlaceRingRelaxing(m, run, x, -1), 1);
    EXPECT_EQ(S(x).cell, c0);
    EXPECT_EQ(S(y).cell, c1);
    EXPECT_EQ(S(x).flags & kMovedBySearch, kMovedBySearch);
    EXPECT_EQ(S(y).flags & kMovedBySearch, kMovedBySearch);
    // A finished search must give back its tree: the memory count returns to zero and no ring
    // stays marked as being in the tree.
    EXPECT_EQ(run.SearchMemory, 0);
    EXPECT_TRUE(std::all_of(run.Search.inTree.begin(), run.Search.inTree.end(), [](uint16_t v) { return v == 0; }));
    ExpectSound();
}

TEST_F(SearchTest, NoRingGoesBackToTheCellItLeft)
{
    const int c0 = Cell(1, 2);
    const int32_t x = b.Single(Line("MAT", ana, au1, {c0}));
    const int32_t y = b.Single(Line("LEN", bea, au2, {c0}));
    FreeGrids();
    run.SearchPower = 3;

    // The origin cell is not tried for the ring itself.
    EXPECT_EQ(PlaceRingRelaxing(m, run, x, c0), 0);
    EXPECT_EQ(window.cellsSeen, 0);

    // The displaced ring may only go back where it was: nothing moves.
    ASSERT_EQ(PlaceRing(m, y, c0), 1);
    const int before = window.cellsSeen;
    EXPECT_EQ(PlaceRingRelaxing(m, run, x, -1), 0);
    // The growing count shows that the search did try to make room and failed, rather than giving
    // up at once.
    EXPECT_GT(window.cellsSeen, before);
    EXPECT_EQ(S(x).cell, -1);
    EXPECT_EQ(S(y).cell, c0);
    EXPECT_EQ(S(y).flags & kMovedBySearch, 0);
    ExpectSound();
}

TEST_F(SearchTest, EveryCandidateIsTriedUpToTheLast)
{
    const int32_t a = Line("MAT", ana, kNone);
    const int32_t x = b.Single(a);
    const int32_t wall = b.Single(Line("LEN", bea, kNone));
    FreeGrids();
    m.SubjectAssignments[static_cast<size_t>(a)].grid.fill('p');
    S(wall).flags = kFixed;
    S(wall).cell = 0;

    // Ordering draws on the random generator, so its state is saved and put back. The search then
    // builds the same list, and `last` really is the final candidate it meets.
    RandomGenerator saved = run.Random;
    CandidateList list;
    const int n = OrderCandidateCells(m, run, x, list);
    ASSERT_EQ(n, 30);
    run.Random = saved;
    const int last = list[static_cast<size_t>(n - 1)];
    // A fixed ring stands in the group's way everywhere but at the last cell.
    for (int c = 0; c < 60; ++c) {
        // A period takes two half-slots, so both last and last + 1 stay open.
        if (c != last && c != last + 1)
            m.Groups.Occ(static_cast<size_t>(g), 0, c) = wall;
    }
    EXPECT_EQ(PlaceRingRelaxing(m, run, x, -1), 1);
    EXPECT_EQ(S(x).cell, last);
    EXPECT_EQ(window.cellsSeen, n);
}

// Depth varies fastest, then the minimum-sessions level, then preferences, with weighting given up
// last. Each relaxation starts again at depth 1 and at the full minimum level. Two depths times
// two settings for each of the three raised levels make 16 tries.
TEST_F(SearchTest, ConditionsAreRelaxedOnlyAfterEveryDepthWasTried)
{
    const int32_t x = b.Single(Line("MAT", ana, kNone, {Cell(0, 0)}));
    FreeGrids();
    // Set after FreeGrids so that no try can succeed and the whole sequence is walked.
    m.SubjectAssignments[static_cast<size_t>(S(x).assignment)].grid.fill('z');   // no cell at all
    run.SearchPower = 2;
    run.Levels.weightingHigh = 1;
    run.Levels.preferencesHigh = 1;
    run.Levels.minSessionsPerTeacher = 1;
    EXPECT_EQ(PlaceRingRelaxing(m, run, x, -1), 0);
    ASSERT_EQ(window.tries.size(), 16u);
    const std::vector<std::tuple<int, std::string, int>> first = {
        {1, "SNNSS", 1}, {2, "SNNSS", 1}, {1, "SNNSS", 0}, {2, "SNNSS", 0}, {1, "SNNNS", 1}, {2, "SNNNS", 1},
    };
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(window.tries[k].power, std::get<0>(first[k])) << k;
        EXPECT_EQ(window.tries[k].labels, std::get<1>(first[k])) << k;
        EXPECT_EQ(window.tries[k].minLevel, std::get<2>(first[k])) << k;
    }
    EXPECT_EQ(window.tries.back().labels, "NNNNS");
    EXPECT_EQ(window.tries.back().minLevel, 0);
}

// An abort returns 1 although the ring was not placed; the caller can tell it from success only by
// CurrentSessionIndex being kSearchAborted. A skip returns 0 and leaves the index at 55.
TEST_F(SearchTest, AStopAbortsTheSearchAndASkipGivesTheRingUp)
{
    const int32_t x = b.Single(Line("MAT", ana, kNone));
    const int32_t wall = b.Single(Line("LEN", bea, kNone));
    FreeGrids();
    S(wall).flags = kFixed;
    S(wall).cell = 0;
    for (int c = 0; c < 60; ++c)
        m.Groups.Occ(static_cast<size_t>(g), 0, c) = wall;   // nowhere to go
    run.SearchPower = 3;
    run.Levels.preferencesHigh = 1;

    struct Case {
        int request;
        int result;
        int32_t index;
    };
    for (const Case& c : {Case{1, 1, kSearchAborted}, Case{2, 0, 55}}) {
        // The request outlives a search, so it is cleared before the next case, or that search
        // would end at its first check.
        run.StopRequest = 0;
        run.CurrentSessionIndex = 55;
        window.tries.clear();
        window.cellsSeen = 0;
        window.stopAfterCells = 2;
        window.stopValue = c.request;
        EXPECT_EQ(PlaceRingRelaxing(m, run, x, -1), c.result) << c.request;
        EXPECT_EQ(run.CurrentSessionIndex, c.index) << c.request;
        EXPECT_EQ(window.cellsSeen, 2) << c.request;    // every later walk ends at once
        // Three depths times two preference settings: the remaining tries are still announced
        // after the stop, but they look at no further cells.
        EXPECT_EQ(window.tries.size(), 6u) << c.request;
        EXPECT_EQ(S(x).cell, -1);
    }
}

TEST_F(SearchTest, UndoOfAFailedNodeRestoresEveryDisplacedRing)
{
    const int c1 = Cell(1, 0), c2 = Cell(2, 0), free1 = Cell(3, 4);
    const int32_t y1 = b.Single(Line("LEN", ana, au1, {c1, free1}));
    const int32_t y2 = b.Single(Line("ING", bea, au2, {c2}));
    FreeGrids();
    ASSERT_EQ(PlaceRing(m, y1, c1), 1);
    ASSERT_EQ(PlaceRing(m, y2, c2), 1);
    S(y1).chosenTeacher = 7;
    S(y2).chosenRoom = 3;

    // What the search does with the rings a placement displaces.
    SearchTreeNode* node = NewSearchNode(run);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(run.SearchMemory, 200);
    node->entries[0].ring = y1;
    node->entries[1].ring = y2;
    for (int k = 0; k < 2; ++k) {
        SearchEntry& e = node->entries[static_cast<size_t>(k)];
        // UnplaceRing returns the cell the ring held. Undo needs it, and the saved teacher and
        // room, to rebuild the state before the displacement.
        e.formerCell = UnplaceRing(m, e.ring);
        S(e.ring).savedTeacher = S(e.ring).chosenTeacher;
        S(e.ring).savedRoom = S(e.ring).chosenRoom;
    }
    // A failed call leaves its partial moves in place, so the caller has to undo the node.
    EXPECT_EQ(SearchDisplacements(m, run, node, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(S(y1).cell, free1);     // the first entry found a new place
    EXPECT_EQ(S(y2).cell, -1);        // the second could only go back
    // Values different from the saved ones prove that undo really restores them.
    S(y1).chosenTeacher = 9;
    S(y2).chosenRoom = 4;

    UndoSearchNode(m, run, node);
    EXPECT_EQ(S(y1).cell, c1);
    EXPECT_EQ(S(y2).cell, c2);
    EXPECT_EQ(S(y1).chosenTeacher, 7);
    EXPECT_EQ(S(y2).chosenRoom, 3);
    EXPECT_EQ(S(y1).flags & kMovedBySearch, 0);
    ExpectSound();
    // Freed only after the undo, which reads the former cells from the entries.
    FreeSearchTree(m, run, node);
    EXPECT_EQ(run.SearchMemory, 0);
}

TEST_F(SearchTest, RingsAreFoundAnywhereInTheTree)
{
    const int32_t a = Line("MAT", ana, kNone);
    const int32_t r1 = b.Single(a), r2 = b.Block(a, 2), r3 = b.Single(a);
    SearchTreeNode* root = NewSearchNode(run);
    SearchTreeNode* child = NewSearchNode(run);
    root->entries[0].ring = r1;
    root->entries[0].child = child;
    child->entries[3].ring = r2;
    // The entry is placed at index 3 with unused ones before it, so the lookup may not stop at the
    // first empty entry.
    child->entries[3].parent = root;

    struct Case {
        int32_t session;
        int found;
    };
    // Any member of a ring counts, so r2 + 1 is found through r2's entry. r3 shares the assignment
    // but is in no entry, so it is not found.
    for (const Case& c : {Case{r1, 1}, Case{r2, 1}, Case{r2 + 1, 1}, Case{r3, 0}}) {
        // The lookup reports through this field instead of a return value, so it has to be cleared
        // before each call.
        run.RingInTreeFound = 0;
        RingInSearchTree(m, run, root, c.session);
        EXPECT_EQ(run.RingInTreeFound, c.found) << c.session;
    }
    FreeSearchTree(m, run, root);
    // The child is released through its parent's entry. The root can still be read here because
    // freed nodes stay in the pool.
    EXPECT_EQ(root->entries[0].child, nullptr);
    EXPECT_EQ(run.SearchMemory, 0);
    // Freed nodes are taken again: repeated searches do not grow the pool.
    const size_t held = run.Search.NodesHeld();
    FreeSearchTree(m, run, NewSearchNode(run));
    EXPECT_EQ(run.Search.NodesHeld(), held);
}

TEST_F(SearchTest, MovedMarksTouchOnlyRealMembersAndKeepTheOtherFlags)
{
    const int32_t a = Line("MAT", ana, kNone);
    // The second member has no assignment and only fills the ring, so it must not receive the
    // mark.
    const int32_t r = b.Ring({{a, 2, 0, 0}, {kNone, 2, 0, 0}});
    S(r).flags = kMarked;
    MarkRingMoved(m, r);
    EXPECT_EQ(S(r).flags, kMarked | kMovedBySearch);
    EXPECT_EQ(S(r + 1).flags, 0);
    S(r).flags |= 8;
    UnmarkRingMoved(m, r);
    EXPECT_EQ(S(r).flags, kMarked);
}

// A ring the search displaces keeps the user's marks, whether it moves to
// another cell or is put back where it was.
TEST_F(SearchTest, DisplacedRingsKeepTheUsersFlags)
{
    const int c0 = Cell(2, 4), c1 = Cell(4, 0);
    const int32_t x = b.Single(Line("MAT", ana, au1, {c0}));
    const int32_t moves = b.Single(Line("LEN", bea, au2, {c0, c1}));
    const int32_t stays = b.Single(Line("ING", bea, au2, {Cell(1, 0)}));
    const int32_t y = b.Single(Line("HIS", ana, au2, {Cell(1, 0)}));
    FreeGrids();
    ASSERT_EQ(PlaceRing(m, moves, c0), 1);
    ASSERT_EQ(PlaceRing(m, stays, Cell(1, 0)), 1);
    S(moves).flags = kMarked;
    S(stays).flags = kMarked;
    // One level of displacement: a ring in the way may move, but may not push out another in turn.
    run.SearchPower = 2;

    EXPECT_EQ(PlaceRingRelaxing(m, run, x, -1), 1);
    EXPECT_EQ(S(moves).cell, c1);
    // Exact equality catches both a lost user mark and a missing search mark; after a put-back
    // only the user's mark may remain.
    EXPECT_EQ(S(moves).flags, kMarked | kMovedBySearch);

    // The only cell of y is held by `stays`, which has nowhere else to go:
    // it is tried, put back, and still marked.
    EXPECT_EQ(PlaceRingRelaxing(m, run, y, -1), 0);
    EXPECT_EQ(S(stays).cell, Cell(1, 0));
    EXPECT_EQ(S(stays).flags, kMarked);
    ExpectSound();
}
