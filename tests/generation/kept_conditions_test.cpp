// What a run keeps while its button handler works (condition grids, session
// facts, the moved marks of earlier rings) must answer as a fresh
// computation, and must be forgotten where the handler lets go.

#include <gtest/gtest.h>

#include <vector>

#include "generation/feasibility.h"
#include "generation/rings.h"
#include "generation/search.h"
#include "model/grids.h"
#include "search_fixture.h"

using namespace zw;
using zw::test::SearchFixture;

namespace {

struct KeptTest : SearchFixture {
    int32_t g = b.Group("1A"), h = b.Group("1B");
    int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA");
    int32_t au1 = b.Room("AU1"), au2 = b.Room("AU2");

    // A line whose own grid allows only the periods starting at `cells`
    // (all else 'z'); none given: every cell.
    int32_t Line(const char* subject, int32_t group, int32_t teacher, int32_t room, std::vector<int> cells = {})
    {
        const int32_t a = b.Assignment(subject, group, teacher, room);
        PreferenceGrid& grid = m.SubjectAssignments[static_cast<size_t>(a)].grid;
        grid.fill(cells.empty() ? '.' : 'z');
        for (int c : cells)
            grid[static_cast<size_t>(c)] = grid[static_cast<size_t>(c) + 1] = '.';
        return a;
    }

    // The candidate cells of a session with the random generator at the same
    // point every time.
    std::vector<int32_t> Candidates(int32_t session)
    {
        SeedRandom(run.Random, 11);
        CandidateList list;
        const int n = OrderCandidateCells(m, run, session, list);
        return {list.begin(), list.begin() + n};
    }

    PreferenceGrid FreshAvailability(int32_t line)
    {
        PreferenceGrid grid;
        grid.fill('.');
        MergeAvailability(m, m.SubjectAssignments[static_cast<size_t>(line)], grid, 0);
        MergeAvailability(m, m.SubjectAssignments[static_cast<size_t>(line)], grid, 1);
        return grid;
    }
};

} // namespace

// Lines alone and lines of a connection (which share one kept grid): the
// kept grids are the fresh ones; a grid edited before a run starts anew is
// read again.
TEST_F(KeptTest, KeptGridsAnswerAsFreshOnesAndAreReadAgainWhenARunStartsAnew)
{
    const int32_t alone = Line("MAT", g, ana, au1);
    const int32_t c1 = Line("REL", g, ana, au1);
    const int32_t c2 = Line("ALT", h, bea, au2);
    m.SubjectAssignments[static_cast<size_t>(c1)].NCON = 4;
    m.SubjectAssignments[static_cast<size_t>(c2)].NCON = 4;
    const int32_t s = b.Single(alone);
    FreeGrids();
    m.SubjectAssignments[static_cast<size_t>(c1)].grid[0] = 'x';
    m.Teachers[static_cast<size_t>(bea)].grid[4] = 'p';
    m.Rooms[static_cast<size_t>(au1)].grid[6] = 'o';

    const std::vector<int32_t> fresh = Candidates(s);
    run.Conditions.Arm(true);
    for (int round = 0; round < 2; ++round) {
        for (int32_t line : {alone, c1, c2}) {
            PreferenceGrid scratch;
            EXPECT_EQ(run.Conditions.Availability(m, line, scratch), FreshAvailability(line)) << line;
        }
    }
    EXPECT_EQ(Candidates(s), fresh);

    // Before the next run the teacher's week is closed but for day 3.
    for (int c = 0; c < 60; ++c)
        m.Teachers[static_cast<size_t>(ana)].grid[static_cast<size_t>(c)] = c / 12 == 3 ? '.' : 'z';
    run.Conditions.Forget();
    const std::vector<int32_t> after = Candidates(s);
    run.Conditions.Arm(false);
    EXPECT_EQ(after, Candidates(s));
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after.front() / 12, 3);
    run.Conditions.Arm(true);
    for (int32_t line : {c1, c2}) {
        PreferenceGrid scratch;
        EXPECT_EQ(run.Conditions.Availability(m, line, scratch), FreshAvailability(line)) << line;
    }

    // The preference test reads the kept resource grids: a room closed
    // before a new run refuses its cells in it.
    const int c0 = Cell(3, 2);
    run.Conditions.Arm(true);
    EXPECT_EQ(CheckPreferences(m, run, s, c0, 1), 1);
    m.Rooms[static_cast<size_t>(au1)].grid[static_cast<size_t>(c0)] = 'z';
    run.Conditions.Forget();
    EXPECT_EQ(CheckPreferences(m, run, s, c0, 1), 0);
}

// Within a run's handler the moved marks are followed from ring to ring: a
// ring searched after one that displaced another starts with no mark left
// on either.
TEST_F(KeptTest, MarksOfEarlierRingsAreClearedBeforeTheNextRing)
{
    const int c0 = Cell(2, 4), c1 = Cell(4, 0);
    const int32_t x = b.Single(Line("MAT", g, ana, au1, {c0}));
    const int32_t y = b.Single(Line("LEN", g, bea, au2, {c0, c1}));
    const int32_t z = b.Single(Line("ING", h, bea, au2, {Cell(0, 0)}));
    FreeGrids();
    ASSERT_EQ(PlaceRing(m, y, c0), 1);
    run.SearchPower = 2;
    run.Search.marksKept = true;

    ASSERT_EQ(PlaceRingRelaxing(m, run, x, -1), 1);
    ASSERT_EQ(S(y).cell, c1);
    EXPECT_EQ(S(x).flags & kMovedBySearch, kMovedBySearch);
    EXPECT_EQ(S(y).flags & kMovedBySearch, kMovedBySearch);

    ASSERT_EQ(PlaceRingRelaxing(m, run, z, -1), 1);
    EXPECT_EQ(S(x).flags & kMovedBySearch, 0);
    EXPECT_EQ(S(y).flags & kMovedBySearch, 0);
    EXPECT_EQ(S(z).flags & kMovedBySearch, kMovedBySearch);
    ExpectSound();
}

// Ring comparisons read from the packed facts give the answers the records
// give, also after records moved and the facts were forgotten.
TEST_F(KeptTest, RingComparisonsFromTheFactsMatchTheRecords)
{
    const int32_t a1 = Line("REL", g, ana, au1), a2 = Line("ALT", h, bea, au2), a3 = Line("MAT", g, ana, au1);
    FreeGrids();
    b.Ring({{a1, 2, 0, 0}, {a2, 2, 0, 0}});
    b.Ring({{a2, 2, 0, 0}, {a1, 2, 0, 0}});
    b.Ring({{a1, 2, 0, 0}, {a3, 2, 0, 0}});
    b.Ring({{a1, 2, 0, 0}, {kNone, 2, 0, 0}});
    b.Single(a1);
    b.Single(a1, 4);
    auto expectSame = [&] {
        for (int32_t i = -1; i <= m.LastSession + 1; ++i) {
            for (int32_t j = -1; j <= m.LastSession + 1; ++j)
                EXPECT_EQ(RingsMatch(m, run, i, j), RingsMatch(m, i, j)) << i << " " << j;
        }
    };
    run.Conditions.Arm(true);
    expectSame();
    // The second ring's members trade places, as a rearranged connection's do.
    std::swap(S(2), S(3));
    S(2).next = 3;
    S(3).next = 2;
    S(3).assignment = a3;
    run.Conditions.ForgetSessions();
    expectSame();
    run.Conditions.Arm(false);
}

// At depth 0 the cell test may stop at the first ring it would displace; the
// search then sees the same cells and places the ring where a full test would.
TEST_F(KeptTest, ADepthZeroSearchPlacesAsTheFullTestDoes)
{
    const int c0 = Cell(1, 0), c1 = Cell(3, 4);
    const int32_t x = b.Single(Line("MAT", g, ana, au1, {c0, c1}));
    const int32_t y = b.Single(Line("LEN", g, bea, au2, {c0}));
    FreeGrids();
    ASSERT_EQ(PlaceRing(m, y, c0), 1);
    for (bool reference : {true, false}) {
        run.ReferenceSearch = reference;
        window.cellsSeen = 0;
        ASSERT_EQ(SearchFromRoot(m, run, x, -1, 0, 0, 0, 0, 0), 1) << reference;
        EXPECT_EQ(S(x).cell, c1) << reference;
        EXPECT_EQ(S(y).cell, c0) << reference;
        EXPECT_EQ(window.cellsSeen, 2) << reference;
        UnplaceRing(m, x);
    }
    ExpectSound();
}
