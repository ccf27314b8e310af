// What a run keeps while its button handler works (condition grids, session
// facts, the moved marks of earlier rings) must answer as a fresh
// computation, and must be forgotten where the handler lets go.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
    // Open walks, against closed rings of the same lines: a session whose
    // link leads into a ring, and a ring whose walk leaves the sessions from
    // the last one.
    const int32_t into = b.Single(a2);
    S(into).next = 0;
    const int32_t open = b.Ring({{a1, 2, 0, 0}, {a2, 2, 0, 0}});
    S(open + 1).next = 900;
    ASSERT_EQ(open + 1, m.LastSession);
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

// The rings the run keeps with the facts (which ring each session's walk
// meets, what its members hold, where it starts) answer as walks over the
// records do: closed rings, blocks, fillers, a session whose link leads into
// a ring and a chain that leaves the sessions; and they are taken afresh
// when the records move.
TEST_F(KeptTest, KeptRingsAnswerAsWalksOverTheRecords)
{
    const int32_t a1 = Line("REL", g, ana, au1), a2 = Line("ALT", h, bea, au2), a3 = Line("MAT", g, ana, au1);
    FreeGrids();
    const int32_t connection = b.Ring({{a1, 2, 0, 0}, {a2, 2, 1, 0}, {kNone, 2, 0, 0}, {a3, 2, 0, 0}});
    b.Block(a3, 3);
    b.Single(a2);
    const int32_t chain = b.Ring({{a1, 2, 0, 0}, {a2, 2, 0, 0}});
    S(chain + 1).next = 900;   // leaves the sessions
    const int32_t tail = b.Single(a3);
    S(tail).next = connection + 2;   // leads into the connection

    auto closedWalk = [&](int32_t k) {
        bool closed = false;
        WalkRing(m, k, [&](int32_t j) {
            closed = S(j).next == k;
            return true;
        });
        return closed;
    };
    auto expectAsWalks = [&] {
        const std::vector<int32_t>& rings = *run.Conditions.Rings(m);
        const std::vector<RingMarks>& marks = *run.Conditions.Marks(m);
        const std::vector<int32_t>& starts = *run.Conditions.Starts(m);
        ASSERT_EQ(rings.size(), static_cast<size_t>(m.LastSession) + 1);
        for (int32_t k = 0; k <= m.LastSession; ++k) {
            SCOPED_TRACE(k);
            const bool closed = closedWalk(k);
            EXPECT_EQ(starts[static_cast<size_t>(k)], closed ? RingStartMember(m, k) : -1);
            for (int32_t e = 0; e <= m.LastSession && closed; ++e)
                EXPECT_EQ(rings[static_cast<size_t>(e)] == rings[static_cast<size_t>(k)], SameRing(m, e, k) == 1) << e;
            RingMarks walked;
            WalkRing(m, k, [&](int32_t j) {
                walked.lines |= uint64_t{1} << (static_cast<uint32_t>(S(j).assignment) & 63);
                if (IsRealMember(S(j)))
                    walked.subjects |= uint64_t{1} << (static_cast<uint32_t>(S(j).subjectName) & 63);
                return true;
            });
            EXPECT_EQ(marks[static_cast<size_t>(k)].lines, walked.lines);
            EXPECT_EQ(marks[static_cast<size_t>(k)].subjects, walked.subjects);
        }
    };
    run.Conditions.Arm(true);
    expectAsWalks();
    EXPECT_EQ((*run.Conditions.Rings(m))[static_cast<size_t>(chain)], -1);
    EXPECT_FALSE(run.Conditions.RingsClosed(m));

    // The records move: the tail becomes a ring of its own and the chain
    // closes.
    S(tail).next = tail;
    S(chain + 1).next = chain;
    run.Conditions.ForgetSessions();
    expectAsWalks();
    EXPECT_TRUE(run.Conditions.RingsClosed(m));
    // A session more: the facts and rings are taken again.
    b.Single(a1);
    expectAsWalks();
    run.Conditions.Arm(false);
    EXPECT_EQ(run.Conditions.Rings(m), nullptr);
}

// The cell tests give the same answers, displaced lists and chosen rooms
// with the kept rings as without them (the reference run), also for rings
// that lend no room, tested between rings that do, and where the occupants
// are of a connection, a block, a ring of fillers and a session leading
// into a ring.
TEST_F(KeptTest, CellTestsAnswerAsTheReferenceRunDoes)
{
    const int32_t lab = b.Room("LAB");
    const int32_t cl = b.Teacher("CAR");
    const int32_t lend = Line("FIS", g, ana, lab);
    const int32_t any = Line("QUI", h, ana, kSeveral);
    b.ExtraRoom(any, 1, au2);
    std::strcpy(m.SubjectAssignments[static_cast<size_t>(any)].AULA[0], "AU1");
    const int32_t a1 = Line("REL", g, bea, au1), a2 = Line("ALT", h, cl, au2), a3 = Line("MAT", g, cl, au2);
    FreeGrids();
    const int32_t lender = b.Ring({{lend, 2, 0, 0}, {any, 2, 0, 0}});
    const int32_t chooser = b.Single(any);
    const int32_t plainRing = b.Ring({{a1, 2, 0, 0}, {a2, 2, 0, 0}});
    const int32_t connection = b.Ring({{a3, 2, 0, 0}, {a2, 2, 1, 0}, {kNone, 2, 0, 0}});
    const int32_t block = b.Block(a1, 2);
    const int32_t tail = b.Single(a3);
    S(tail).next = connection;
    ASSERT_EQ(PlaceRing(m, connection, Cell(1, 0)), 1);
    ASSERT_EQ(PlaceRing(m, block, Cell(2, 4)), 1);
    m.Groups.Occ(static_cast<size_t>(g), 0, Cell(3, 2)) = tail;

    struct Seen {
        int result;
        DisplacedList list;
        std::vector<int32_t> rooms;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen[2];
    for (bool reference : {true, false}) {
        run.ReferenceSearch = reference;
        run.Conditions.Forget();
        run.Conditions.Arm(!reference);
        for (int32_t k = 0; k <= m.LastSession; ++k)
            S(k).chosenRoom = kNone;
        for (int cell = 0; cell < 60; cell += 2) {
            for (int32_t ring : {plainRing, lender, plainRing, chooser, tail}) {
                Seen x;
                x.result = CheckCellForRing(m, run, ring, cell, 0, 0, 0, 1, x.list);
                for (int32_t k = 0; k <= m.LastSession; ++k)
                    x.rooms.push_back(S(k).chosenRoom);
                seen[reference ? 0 : 1].push_back(x);
            }
        }
    }
    run.Conditions.Arm(false);
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (size_t k = 0; k < seen[0].size(); ++k)
        EXPECT_TRUE(seen[0][k] == seen[1][k]) << k;
    // The cases are there: a refusal, a displacement and a room lent.
    auto any_of = [&](auto pred) { return std::any_of(seen[1].begin(), seen[1].end(), pred); };
    EXPECT_TRUE(any_of([](const Seen& x) { return x.result == kCellImpossible; }));
    EXPECT_TRUE(any_of([](const Seen& x) { return x.result >= 1 && x.result <= 9; }));
    EXPECT_TRUE(any_of([&](const Seen& x) { return x.rooms[static_cast<size_t>(lender) + 1] == lab; }));
}
