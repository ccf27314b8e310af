#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "model/grids.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/school_builder.h"
#include "model/time_frames.h"

using namespace zw;

namespace {

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

#define EXPECT_SOUND(m) EXPECT_EQ(Joined(CheckOccupancy(m)), "")

// All grid entries of the records in use, to see that a refused placement
// leaves the grids as they were.
std::vector<int32_t> Grids(const Model& m)
{
    std::vector<int32_t> all;
    for (const ResourceTable* t : {&m.Groups, &m.Teachers, &m.Rooms}) {
        for (int32_t i = 0; i < t->Count; ++i) {
            const auto occ = t->Occupancy(static_cast<size_t>(i));
            all.insert(all.end(), occ.begin(), occ.end());
        }
    }
    return all;
}

struct PlacementTest : ::testing::Test {
    Model m;
    test::SchoolBuilder b{m};
    int32_t g1a = b.Group("1A"), g1b = b.Group("1B");
    int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA");
    int32_t au1 = b.Room("AU1");

    Session& S(int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }
    int32_t G(int32_t g, int cell, int layer = 0) { return m.Groups.Occ(static_cast<size_t>(g), layer, cell); }
    int32_t T(int32_t t, int cell, int layer = 0) { return m.Teachers.Occ(static_cast<size_t>(t), layer, cell); }
    int32_t R(int32_t r, int cell, int layer = 0) { return m.Rooms.Occ(static_cast<size_t>(r), layer, cell); }
};

// ---- Ring walks -------------------------------------------------------------

TEST_F(PlacementTest, RingWalks)
{
    const int32_t a = b.Assignment("MAT", g1a, ana, au1);
    const int32_t single = b.Single(a);
    // Members in ring order with ringOffset + piece 2, 0, 1, and a filler last.
    const int32_t ring = b.Ring({{a, 2, 1, 1}, {a, 2, 0, 0}, {a, 2, 0, 1}, {kNone, 2, 0, 0}});
    const int32_t fillers = b.Ring({{kNone, 2, 0, 0}, {kNone, 2, 0, 1}});

    struct Case {
        const char* what;
        int32_t a, b;
        int same;
    };
    const Case same[] = {
        {"negative", -1, ring, 0},         {"negative second", ring, -1, 0},
        {"itself", single, single, 1},     {"single with another", single, ring, 0},
        {"member", ring, ring + 3, 1},     {"member backwards", ring + 2, ring, 1},
        {"other ring", ring, fillers, 0},  {"past the last session", ring, m.LastSession + 1, 0},
    };
    for (const Case& c : same)
        EXPECT_EQ(SameRing(m, c.a, c.b), c.same) << c.what;

    EXPECT_EQ(RingStartMember(m, ring), ring + 1);
    EXPECT_EQ(RingStartMember(m, ring + 3), ring + 1);
    EXPECT_EQ(RingStartMember(m, fillers + 1), fillers + 1) << "no real member: the session itself";
    EXPECT_EQ(RingStartMember(m, -4), -1);
    EXPECT_EQ(RingEndMember(m, ring), ring + 2) << "the filler is passed over";
    EXPECT_EQ(RingEndMember(m, ring + 3), ring + 2);
    EXPECT_EQ(RingEndMember(m, single), single);
    EXPECT_EQ(RingEndMember(m, fillers), fillers);
    EXPECT_EQ(RingEndMember(m, -1), -1);
}

TEST_F(PlacementTest, DamagedLinksEndTheWalk)
{
    const int32_t a = b.Assignment("MAT", g1a, ana, au1);
    const int32_t ring = b.Ring({{a}, {a, 2, 1, 0}, {a, 2, 2, 0}});
    S(ring + 2).next = 25000;                         // outside the sessions
    EXPECT_EQ(SameRing(m, ring, ring + 2), 1);
    EXPECT_EQ(SameRing(m, ring, ring + 5), 0);
    S(ring + 2).next = ring + 1;                      // a loop that never comes back to ring
    EXPECT_EQ(SameRing(m, ring, 99), 0);
    EXPECT_EQ(RingEndMember(m, ring), ring + 2);
    EXPECT_EQ(UnplaceRing(m, ring), -1);
    // Entries of combinations that name no session in use are passed over.
    CombinationRecord rec;
    rec.moveCount = 2;
    rec.moves[0] = {20000, -1, 5};
    rec.moves[1] = {-3, 4, -1};
    ApplyCombination(m, rec);
    EXPECT_EQ(S(ring).cell, -1);
}

// ---- Placement --------------------------------------------------------------

TEST_F(PlacementTest, SessionNeverSpillsIntoTheNextDay)
{
    const int32_t s = b.Single(b.Assignment("MAT", g1a, ana, au1), 4);
    ASSERT_EQ(PlaceRing(m, s, 10), 1);               // last period of day 0
    EXPECT_EQ(S(s).cell, 10);
    for (int c : {10, 11}) {
        EXPECT_EQ(G(g1a, c), s);
        EXPECT_EQ(T(ana, c), s);
        EXPECT_EQ(R(au1, c), s);
    }
    for (int c : {12, 13}) {
        EXPECT_EQ(G(g1a, c), -1);
        EXPECT_EQ(T(ana, c), -1);
        EXPECT_EQ(R(au1, c), -1);
    }
    EXPECT_EQ(m.SolutionModified, 1);
    EXPECT_SOUND(m);
}

TEST_F(PlacementTest, CellsOutsideTheWeekOrTheDayAreRefused)
{
    const int32_t a = b.Assignment("MAT", g1a, ana, au1);
    const int32_t block = b.Block(a, 3);              // three one-period pieces
    const int32_t last = m.Days * m.Periods * 2;
    struct Case {
        const char* what;
        int32_t cell;
        int placed;
    };
    const Case cases[] = {
        {"negative cell", -2, 0},
        {"past the week", last, 0},
        {"past the 280 cells", 300, 0},
        {"third piece in the next day", 10, 0},
        {"third piece at the end of the day", 6, 1},
        {"last day", last - 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Grids(m);
        EXPECT_EQ(PlaceRing(m, block, c.cell), c.placed);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(S(block + k).cell, c.placed ? c.cell + 2 * k : -1);
        if (!c.placed) {
            EXPECT_EQ(Grids(m), before);
        }
        EXPECT_SOUND(m);
        UnplaceRing(m, block);
    }
    // A piece with a negative position would start before its ring cell.
    S(block + 1).piece = -1;
    EXPECT_EQ(PlaceRing(m, block, 0), 0);
    EXPECT_EQ(PlaceRing(m, block, 4), 1);
    // Days and Periods outside their range are read within it.
    m.Periods = 99;
    EXPECT_EQ(UsedCells(m), 5 * 40);
    m.Days = -3;
    EXPECT_EQ(UsedCells(m), 40);
}

TEST_F(PlacementTest, SessionIndexPastTheLastIsRefused)
{
    const int32_t s = b.Single(b.Assignment("MAT", g1a, ana, au1));
    EXPECT_EQ(PlaceSession(m, S(s + 1), s + 1, 0, 1), 0);
    EXPECT_EQ(PlaceSession(m, S(s), -1, 0, 1), 0);
    EXPECT_EQ(PlaceRing(m, -1, 0), 0);
    EXPECT_EQ(T(ana, 0), -1);
}

TEST_F(PlacementTest, HeldStartMemberRefusesTheWholeRing)
{
    const int32_t other = b.Single(b.Assignment("LEN", g1b, ana, kNone));
    ASSERT_EQ(PlaceRing(m, other, 2), 1);
    // A ring of 1A (ANA) and 1B (BEA) whose start member's teacher ANA is busy.
    const int32_t mat = b.Assignment("MAT", g1a, ana, au1), fis = b.Assignment("FIS", g1b, bea, kNone);
    const int32_t ring = b.Ring({{fis, 2, 0, 1}, {mat, 2, 0, 0}});
    const auto before = Grids(m);
    EXPECT_EQ(PlaceRing(m, ring, 2), 0);
    EXPECT_EQ(S(ring).cell, -1);
    EXPECT_EQ(S(ring + 1).cell, -1);
    EXPECT_EQ(Grids(m), before);
    EXPECT_SOUND(m);
}

TEST_F(PlacementTest, LaterMembersSkipHeldCellsAndTheCheckSeesIt)
{
    const int32_t other = b.Single(b.Assignment("LEN", g1b, bea, kNone));
    ASSERT_EQ(PlaceRing(m, other, 2), 1);
    const int32_t mat = b.Assignment("MAT", g1a, ana, au1), fis = b.Assignment("FIS", g1b, bea, kNone);
    const int32_t ring = b.Ring({{mat, 2, 0, 0}, {fis, 2, 0, 1}});
    // The second member's group and teacher are busy at cell 2: it is placed
    // where it can, and the cell keeps the other ring.
    EXPECT_EQ(PlaceRing(m, ring, 0), 1);
    EXPECT_EQ(S(ring + 1).cell, 2);
    EXPECT_EQ(T(bea, 2), other);
    EXPECT_EQ(G(g1b, 2), other);
    const auto findings = CheckOccupancy(m);
    EXPECT_NE(Joined(findings).find("different rings are both there"), std::string::npos) << Joined(findings);
    UnplaceRing(m, ring);
    EXPECT_EQ(T(bea, 2), other) << "taking the ring out leaves the other ring";
    EXPECT_SOUND(m);
}

TEST_F(PlacementTest, PlacingOverItsOwnPositionSucceeds)
{
    const int32_t a = b.Assignment("MAT", g1a, ana, au1);
    const int32_t block = b.Block(a, 2);
    ASSERT_EQ(PlaceRing(m, block, 2), 1);
    EXPECT_EQ(PlaceRing(m, block, 2), 1);
    EXPECT_EQ(T(ana, 2), block);
    EXPECT_EQ(T(ana, 4), block + 1);
    EXPECT_SOUND(m);
}

TEST_F(PlacementTest, PlacementUnitFollowsHalfPeriods)
{
    const int32_t a = b.Assignment("MAT", g1a, ana, au1);
    const int32_t ring = b.Ring({{a, 1, 0, 0}, {a, 1, 1, 2}});
    for (const auto& [half, expected] : {std::pair{0, 6}, std::pair{1, 3}}) {
        m.MediasHoras = half;
        ASSERT_EQ(PlaceRing(m, ring, 0), 1);
        EXPECT_EQ(S(ring + 1).cell, expected);
        EXPECT_EQ(T(ana, expected), ring + 1);
        EXPECT_SOUND(m);
        UnplaceRing(m, ring);
    }
}

TEST_F(PlacementTest, EffectiveResources)
{
    const int32_t star = b.Assignment("REL", g1a, kSeveral, kSeveral);
    const int32_t s = b.Single(star);
    S(s).chosenTeacher = bea;
    S(s).chosenRoom = au1;
    S(s).reassignedGroup = g1b;
    ASSERT_EQ(PlaceRing(m, s, 0), 1);
    EXPECT_EQ(G(g1b, 0), s) << "the reassigned group";
    EXPECT_EQ(G(g1a, 0), -1);
    EXPECT_EQ(T(bea, 0), s) << "the chosen teacher of a '*' line";
    EXPECT_EQ(R(au1, 0), s);
    EXPECT_SOUND(m);
    UnplaceRing(m, s);

    // A reassigned group whose record was emptied, and one outside the table,
    // fall back to the line's group.
    m.Groups[static_cast<size_t>(g1b)].id = kNone;
    ASSERT_EQ(PlaceRing(m, s, 2), 1);
    EXPECT_EQ(G(g1a, 2), s);
    EXPECT_EQ(G(g1b, 2), -1);
    UnplaceRing(m, s);
    EXPECT_EQ(G(g1a, 2), -1) << "taken out of the group it was placed under";
    EXPECT_SOUND(m);
    S(s).reassignedGroup = 5000;
    ASSERT_EQ(PlaceRing(m, s, 4), 1);
    EXPECT_EQ(G(g1a, 4), s);
    EXPECT_EQ(UnplaceRing(m, s), 4);
    EXPECT_EQ(G(g1a, 4), -1);
    EXPECT_SOUND(m);
}

TEST_F(PlacementTest, TimeFrameLayers)
{
    m.UsarBandas = 1;
    const int32_t late = b.Group("2A", 1);
    const int32_t s0 = b.Single(b.Assignment("MAT", g1a, ana, kNone));
    const int32_t s1 = b.Single(b.Assignment("FIS", late, ana, kNone));
    ASSERT_EQ(S(s1).timeFrame, 1);
    ASSERT_EQ(PlaceRing(m, s0, 0), 1);
    ASSERT_EQ(PlaceRing(m, s1, 0), 1) << "the same teacher in the other frame's layer";
    EXPECT_EQ(T(ana, 0, 0), s0);
    EXPECT_EQ(T(ana, 0, 1), s1);
    EXPECT_EQ(G(late, 0, 1), s1);
    EXPECT_SOUND(m);
    EXPECT_EQ(UnplaceRing(m, s1), 0);
    EXPECT_EQ(T(ana, 0, 0), s0);
    EXPECT_EQ(T(ana, 0, 1), -1);
    // A frame outside the table is taken as frame 0.
    S(s1).timeFrame = 9;
    EXPECT_EQ(PlaceRing(m, s1, 0), 0);
    EXPECT_EQ(PlaceRing(m, s1, 2), 1);
    EXPECT_EQ(T(ana, 2, 0), s1);
}

// ---- Rooms ------------------------------------------------------------------

TEST_F(PlacementTest, RoomCapacityLayers)
{
    const int32_t hall = b.Room("SUM", '3');
    std::vector<int32_t> rings;
    for (const char* t : {"T1", "T2", "T3", "T4"}) {
        const int32_t teacher = b.Teacher(t);
        const int32_t group = b.Group(t);
        rings.push_back(b.Single(b.Assignment("EF", group, teacher, hall)));
    }
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(PlaceRing(m, rings[k], 8), 1);
        EXPECT_EQ(R(hall, 8, k), rings[k]);
        EXPECT_EQ(R(hall, 9, k), rings[k]);
    }
    EXPECT_EQ(PlaceRing(m, rings[3], 8), 0) << "a fourth ring does not fit";
    EXPECT_EQ(S(rings[3]).cell, -1);
    EXPECT_SOUND(m);

    EXPECT_EQ(UnplaceRing(m, rings[0]), 8);
    for (int c : {8, 9}) {
        EXPECT_EQ(R(hall, c, 0), rings[1]);
        EXPECT_EQ(R(hall, c, 1), rings[2]);
        EXPECT_EQ(R(hall, c, 2), -1);
    }
    EXPECT_SOUND(m);
    EXPECT_EQ(PlaceRing(m, rings[3], 8), 1);
    EXPECT_EQ(R(hall, 8, 2), rings[3]);
    EXPECT_SOUND(m);
}

TEST_F(PlacementTest, RoomCapacityIsReadOverTheMemberOwnCells)
{
    // The room takes two at once in period 0 and one in period 1.
    const int32_t lab = b.Room("LAB", '.');
    for (int c = 0; c < 2; ++c)
        m.Rooms[static_cast<size_t>(lab)].grid[static_cast<size_t>(c)] = '2';
    const int32_t t2 = b.Teacher("T2"), g2 = b.Group("G2");
    const int32_t first = b.Single(b.Assignment("FIS", g2, t2, lab));
    ASSERT_EQ(PlaceRing(m, first, 2), 1);            // period 1: one at a time
    // A block of two pieces whose second piece falls in period 1: the
    // capacity of period 0 does not let it in.
    const int32_t block = b.Block(b.Assignment("QUI", g1a, ana, lab), 2);
    EXPECT_EQ(PlaceRing(m, block, 0), 1);
    EXPECT_EQ(R(lab, 0, 0), block);
    EXPECT_EQ(R(lab, 2, 0), first);
    EXPECT_EQ(R(lab, 2, 1), -1);
    const auto findings = CheckOccupancy(m);
    EXPECT_NE(Joined(findings).find("room 1 cell 2: session " + std::to_string(block + 1) + " is missing"),
              std::string::npos)
        << Joined(findings);
}

TEST_F(PlacementTest, RoomWithoutCapacityIsNotWritten)
{
    const int32_t closed = b.Room("CER", 'z');
    const int32_t s = b.Single(b.Assignment("MAT", g1a, ana, closed));
    EXPECT_EQ(PlaceRing(m, s, 0), 1);
    EXPECT_EQ(R(closed, 0), -1);
    EXPECT_EQ(T(ana, 0), s);
    EXPECT_NE(Joined(CheckOccupancy(m)).find("capacity 0"), std::string::npos);
}

TEST_F(PlacementTest, RoomLayersWithTimeFrames)
{
    m.UsarBandas = 1;
    const int32_t late = b.Group("2A", 1);
    const int32_t s0 = b.Single(b.Assignment("MAT", g1a, ana, au1));
    const int32_t s1 = b.Single(b.Assignment("FIS", late, bea, au1));
    // Frame 1 runs half an hour later: its row 0 meets frame 0's row 0 only
    // where the table says so.
    ComputeTimeFrameUsed(m);
    ASSERT_EQ(PlaceRing(m, s0, 0), 1);
    // The frames do not meet at half-slot 0: each frame has its own capacity.
    EXPECT_EQ(PlaceRing(m, s1, 0), 1);
    EXPECT_EQ(R(au1, 0, 0), s0);
    EXPECT_EQ(R(au1, 0, 1), s1);
    EXPECT_SOUND(m);
    UnplaceRing(m, s1);
    // They meet: one room of capacity 1 holds one ring.
    m.FrameOverlap[0][1][0][0] = 1;
    m.FrameOverlap[0][1][1][1] = 1;
    EXPECT_EQ(PlaceRing(m, s1, 0), 0);
    EXPECT_EQ(R(au1, 0, 1), -1);
    EXPECT_SOUND(m);
}

// ---- Removal and flags ------------------------------------------------------

TEST_F(PlacementTest, UnplaceClearsFlagsAndReportsTheFormerCell)
{
    const int32_t a = b.Assignment("MAT", g1a, ana, au1);
    const int32_t block = b.Block(a, 2);
    EXPECT_EQ(UnplaceRing(m, block), -1) << "nothing was placed";
    ASSERT_EQ(PlaceRing(m, block, 14), 1);
    S(block).flags = kFixed | kMarked;
    S(block + 1).flags = kMovedBySearch;
    m.SolutionModified = 0;
    EXPECT_EQ(UnplaceRing(m, block + 1), 16) << "the first member met is the second piece";
    EXPECT_EQ(S(block).flags, 0);
    EXPECT_EQ(S(block + 1).flags, 0);
    EXPECT_EQ(m.SolutionModified, 1);
    EXPECT_EQ(T(ana, 14), -1);
    EXPECT_EQ(T(ana, 16), -1);

    ASSERT_EQ(PlaceRing(m, block, 0), 1);
    EXPECT_EQ(UnplaceSession(m, S(block), block, 33), 33);
    EXPECT_EQ(UnplaceSession(m, S(block + 1), block + 1, -1), 2);
    EXPECT_SOUND(m);
}

namespace {

// For each session the smallest member of the closed ring its walk meets, -1
// when its walk leaves the sessions: what a caller keeps for RingScratch.
std::vector<int32_t> RingsOf(const Model& m)
{
    std::vector<int32_t> rings(static_cast<size_t>(m.LastSession) + 1, -1);
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        std::vector<int32_t> path;
        int32_t k = i;
        while (IsSessionIndex(m, k) && std::find(path.begin(), path.end(), k) == path.end()) {
            path.push_back(k);
            k = m.Sessions[static_cast<size_t>(k)].next;
        }
        if (IsSessionIndex(m, k))
            rings[static_cast<size_t>(i)] = *std::min_element(std::find(path.begin(), path.end(), k), path.end());
    }
    return rings;
}

// A school whose rings share groups, teachers and rooms among their members,
// with an open chain and a session whose link leads into a ring.
struct ScratchSchool {
    explicit ScratchSchool(Model& m) : m(m)
    {
        test::SchoolBuilder b(m);
        const int32_t g1a = b.Group("1A"), g1b = b.Group("1B");
        const int32_t ana = b.Teacher("ANA"), bea = b.Teacher("BEA"), car = b.Teacher("CAR");
        const int32_t au1 = b.Room("AU1"), gym = b.Room("GYM", '3');
        // Group 1A in two classes of a connection, both in the gym.
        connection = b.Ring({{b.Assignment("EF", g1a, ana, gym), 2, 0, 0},
                             {b.Assignment("REL", g1a, bea, gym), 2, 0, 0},
                             {b.Assignment("ALT", g1b, car, au1), 2, 0, 0}});
        single = b.Single(b.Assignment("LEN", g1b, ana, au1));
        block = b.Block(b.Assignment("MAT", g1a, bea, au1), 2);
        open = b.Ring({{b.Assignment("ING", g1b, car, gym), 2, 0, 0}, {b.Assignment("FRA", g1a, ana, gym), 2, 0, 0}});
        m.Sessions[static_cast<size_t>(open) + 1].next = 9999;   // a damaged link
        tail = b.Single(b.Assignment("MUS", g1b, bea, au1));
        m.Sessions[static_cast<size_t>(tail)].next = connection + 1;   // leads into the connection
        gridOfTail = &m.Groups.Occ(static_cast<size_t>(g1a), 0, 40);
        strayOfSingle = &m.Teachers.Occ(static_cast<size_t>(ana), 0, 50);
    }
    Model& m;
    int32_t connection = -1, single = -1, block = -1, open = -1, tail = -1;
    int32_t* gridOfTail = nullptr;      // an entry the tail holds, outside any placement
    int32_t* strayOfSingle = nullptr;   // an entry of the single left outside its cells
};

} // namespace

// Placing and taking out with the scratch memory leave the grids, cells and
// flags exactly as the model's own placement does: without the rings, with
// them, with rings that disagree with the links, and where a ring's links do
// not close. Entries outside a ring's cells are found too.
TEST(PlacementScratch, PlacesAndTakesOutAsWithoutIt)
{
    enum Variant { kWalks, kRings, kClosedRings, kStaleRings };
    for (Variant variant : {kWalks, kRings, kClosedRings, kStaleRings}) {
        Model plain, quick;
        ScratchSchool a(plain), b(quick);
        // Every ring closed (as the caller must know to say so): the tail
        // becomes a ring of its own.
        if (variant == kClosedRings) {
            plain.Sessions[static_cast<size_t>(a.tail)].next = a.tail;
            quick.Sessions[static_cast<size_t>(b.tail)].next = b.tail;
        }
        RingScratch scratch;
        std::vector<int32_t> rings = RingsOf(quick);
        if (variant == kStaleRings)
            rings[static_cast<size_t>(b.connection) + 2] = 7777;
        if (variant != kWalks)
            scratch.rings = &rings;
        scratch.ringsClosed = variant == kClosedRings;

        int step = 0;
        auto same = [&](int resultA, int resultB) {
            SCOPED_TRACE("variant " + std::to_string(variant) + ", step " + std::to_string(step++));
            EXPECT_EQ(resultA, resultB);
            EXPECT_EQ(Grids(plain), Grids(quick));
            for (int32_t i = 0; i <= plain.LastSession; ++i) {
                EXPECT_EQ(plain.Sessions[static_cast<size_t>(i)].cell, quick.Sessions[static_cast<size_t>(i)].cell) << i;
                EXPECT_EQ(plain.Sessions[static_cast<size_t>(i)].flags, quick.Sessions[static_cast<size_t>(i)].flags) << i;
            }
        };
        auto place = [&](int32_t ring, int cell) { same(PlaceRing(plain, ring, cell), PlaceRing(quick, ring, cell, scratch)); };
        auto takeOut = [&](int32_t ring) { same(UnplaceRing(plain, ring), UnplaceRing(quick, ring, scratch)); };

        place(a.connection, 0);
        place(a.single, 2);
        place(a.block, 24);
        place(a.open, 36);
        // The single's second placement meets the connection's group and is
        // refused whole; the block over its own cells takes them again.
        place(a.single, 0);
        place(a.block, 24);
        // An entry of the single left outside its cells, and one of the
        // session leading into the connection (if it still does).
        *a.strayOfSingle = a.single;
        *b.strayOfSingle = b.single;
        place(a.single, 2);
        *a.gridOfTail = a.tail;
        *b.gridOfTail = b.tail;
        takeOut(a.connection + 2);
        takeOut(a.single);
        takeOut(a.open + 1);
        place(a.connection, 26);
        takeOut(a.block + 1);
        takeOut(a.connection);
        takeOut(a.connection);
    }
}

TEST_F(PlacementTest, ApplyCombinationMovesRings)
{
    const int32_t x = b.Single(b.Assignment("MAT", g1a, ana, au1));
    const int32_t y = b.Block(b.Assignment("LEN", g1b, bea, au1), 2);
    ASSERT_EQ(PlaceRing(m, x, 0), 1);
    ASSERT_EQ(PlaceRing(m, y, 4), 1);
    // x goes to y's first cell, y moves to another day, and a pass-over entry.
    CombinationRecord rec;
    rec.moveCount = 3;
    rec.moves[0] = {x, 4, 0};
    rec.moves[1] = {y + 1, 12, 4};
    rec.moves[2] = {20000, -1, 7};
    ApplyCombination(m, rec);
    EXPECT_EQ(S(x).cell, 4);
    EXPECT_EQ(S(y).cell, 12);
    EXPECT_EQ(S(y + 1).cell, 14);
    EXPECT_EQ(R(au1, 0), -1);
    EXPECT_SOUND(m);
}

// ---- Comparisons ------------------------------------------------------------

TEST_F(PlacementTest, RingComparisons)
{
    const int32_t mat = b.Assignment("MAT", g1a, ana, au1), fis = b.Assignment("FIS", g1b, bea, au1);
    const int32_t p = b.Ring({{mat, 2, 0, 0}, {fis, 2, 0, 0}});
    const int32_t q = b.Ring({{fis, 2, 0, 0}, {mat, 2, 0, 0}});
    const int32_t r = b.Ring({{mat, 2, 0, 0}, {mat, 2, 0, 0}});
    ASSERT_EQ(PlaceRing(m, p, 0), 1);
    S(q).cell = S(q + 1).cell = 20;                   // compared by their cells only
    S(r).cell = S(r + 1).cell = 30;
    EXPECT_EQ(SameAssignmentsAtCells(m, p, q, 0, 20), 1);
    EXPECT_EQ(SameAssignmentsAtCells(m, p, q, 0, 22), 0);
    EXPECT_EQ(SameAssignmentsAtCells(m, p, r, 0, 30), 0) << "MAT, MAT lacks FIS";
    EXPECT_EQ(SameAssignmentsAtCells(m, p, -1, 0, 20), 0);
    EXPECT_EQ(SameAssignmentsAtCells(m, p, q, 2, 22), 1) << "both sets empty";

    EXPECT_EQ(SameSessionsForResource(m, p, q, 0, 20, m.Teachers, ana), 1);
    EXPECT_EQ(SameAssignmentsForResource(m, p, q, 0, 20, m.Rooms, au1), 1);
    S(q + 1).chosenTeacher = bea;                     // ANA still teaches it
    EXPECT_EQ(SameSessionsForResource(m, p, q, 0, 20, m.Teachers, ana), 1);
    S(q + 1).reassignedTeacher = bea;                 // still concerns ANA, but is taught by BEA
    EXPECT_EQ(SameSessionsForResource(m, p, q, 0, 20, m.Teachers, ana), 0);
    S(q + 1).reassignedTeacher = kNone;
    S(q + 1).reassignedRoom = 7;                      // another room: only the room comparison sees it
    EXPECT_EQ(SameSessionsForResource(m, p, q, 0, 20, m.Groups, g1a), 1);
    EXPECT_EQ(SameAssignmentsForResource(m, p, q, 0, 20, m.Groups, g1a), 0);
    EXPECT_EQ(SameSessionsForResource(m, p, q, 0, 20, m.Groups, -1), 0);
}

TEST_F(PlacementTest, TimeComparisons)
{
    Session a, c;
    a.cell = 2;                                       // day 0, half-slot 2
    c.cell = 14;                                      // day 1, half-slot 2
    a.timeFrame = 0;
    c.timeFrame = 1;
    std::fill_n(&m.FrameOverlap[0][0][0][0], sizeof m.FrameOverlap, uint8_t{1});

    m.UsarBandas = 1;
    EXPECT_EQ(SameTimeSessions(m, a, c), 0) << "different days, whatever the table says";
    c.cell = 4;
    EXPECT_EQ(SameTimeSessions(m, a, c), 1);
    m.FrameOverlap[0][1][2][4] = 0;
    EXPECT_EQ(SameTimeSessions(m, a, c), 0);
    c.cell = -1;
    EXPECT_EQ(SameTimeSessions(m, a, c), 0) << "an unplaced session";

    c.timeFrame = 0;                                  // one frame: equal cells only
    c.cell = 3;
    EXPECT_EQ(SameTimeSessions(m, a, c), 0);
    c.cell = 2;
    EXPECT_EQ(SameTimeSessions(m, a, c), 1);

    m.UsarBandas = 0;
    c.timeFrame = 1;
    c.cell = 14;
    EXPECT_EQ(SameTimeSessions(m, a, c), 0);
    EXPECT_EQ(SameTimeSlotAs(m, a, c, 26), 1) << "days are not compared";
    EXPECT_EQ(SameTimeSlotAs(m, a, c, 27), 0);

    m.UsarBandas = 1;
    EXPECT_EQ(SameTimeSlotAs(m, a, c, 27), 1) << "frames differ: the table at half-slots 3 and 2";
    m.FrameOverlap[0][1][3][2] = 0;
    EXPECT_EQ(SameTimeSlotAs(m, a, c, 27), 0);
    EXPECT_EQ(SlotsOverlap(m, 0, 3, 1, 2), 0);
    EXPECT_EQ(SlotsOverlap(m, 0, 5, 1, 2), 1);
    EXPECT_EQ(SlotsOverlap(m, 1, 5, 1, 5), 1);
    EXPECT_EQ(SlotsOverlap(m, 1, 5, 1, 4), 0);
    EXPECT_EQ(SlotsOverlap(m, 0, 50, 1, 2), 0) << "a half-slot outside the table";
}

// ---- Randomized -------------------------------------------------------------

// Whether the ring of `first` can be placed at ring cell c with every member
// getting every cell it covers (what a search checks before it places).
bool Fits(const Model& m, int32_t first, int32_t c)
{
    const int used = UsedCells(m);
    bool fits = c >= 0 && c < used;
    WalkRing(m, first, [&](int32_t k) {
        const Session& s = m.Sessions[static_cast<size_t>(k)];
        if (!IsRealMember(s))
            return true;
        const int cell = c + (s.ringOffset + s.piece) * m.Unit();
        if (!fits || cell < 0 || cell >= used || DayOf(m, cell) != DayOf(m, c)) {
            fits = false;
            return false;
        }
        Session probe = s;
        probe.cell = cell;
        const int length = CoveredLength(m, probe);
        const int frame = FrameLayer(s);
        const int32_t g = PlacedGroup(m, s), t = PlacedTeacher(m, s), r = PlacedRoom(m, s);
        auto free = [&](int32_t e) { return e < 0 || SameRing(m, e, k); };
        const int capacity = r >= 0 ? RoomCapacityAt(m, m.Rooms[static_cast<size_t>(r)].grid, cell, length) : 0;
        for (int p = cell; p < cell + length && fits; ++p) {
            if (g >= 0 && !free(m.Groups.Occ(static_cast<size_t>(g), frame, p)))
                fits = false;
            if (t >= 0 && !free(m.Teachers.Occ(static_cast<size_t>(t), frame, p)))
                fits = false;
            if (r < 0)
                continue;
            int held = 0;
            bool own = false;
            for (int l = 0; l < RoomLayers; ++l) {
                const int32_t e = m.Rooms.Occ(static_cast<size_t>(r), l, p);
                if (e < 0)
                    continue;
                own = own || SameRing(m, e, k);
                const bool sameFrame = FrameLayer(m.Sessions[static_cast<size_t>(e)]) == frame;
                if (!m.UsarBandas || sameFrame || FrameOverlapAt(m, 0, 1, HalfSlotOf(m, p), HalfSlotOf(m, p)))
                    ++held;
            }
            if (!own && held >= capacity)
                fits = false;
        }
        return fits;
    });
    return fits;
}

struct RandomConfig {
    int halfPeriods;
    int timeFrames;
    unsigned seed;
};

class RandomPlacement : public ::testing::TestWithParam<RandomConfig> {};

TEST_P(RandomPlacement, OccupancyStaysSoundThroughThousandsOfSteps)
{
    const RandomConfig cfg = GetParam();
    Model m;
    std::vector<int32_t> rings = test::SchoolBuilder::Small(m);
    m.MediasHoras = cfg.halfPeriods;
    if (cfg.timeFrames) {
        // 1B in frame 1, whose periods meet frame 0's on even half-slots only.
        m.UsarBandas = 1;
        m.Groups[1].timeFrame = 1;
        for (int32_t s = 0; s <= m.LastSession; ++s) {
            Session& x = m.Sessions[static_cast<size_t>(s)];
            x.timeFrame = (x.group == 1) ? 1 : 0;
        }
        ComputeTimeFrameUsed(m);
        for (int row = 0; row < PeriodRowsPerFrame; row += 2)
            for (int other = 0; other < PeriodRowsPerFrame; other += 2)
                m.FrameOverlap[0][1][row][other] = m.FrameOverlap[1][0][other][row] = (row == other);
    }
    std::mt19937 rng(cfg.seed);
    const int used = UsedCells(m);
    int placed = 0, refused = 0, skipped = 0, removed = 0, combined = 0;
    for (int step = 0; step < 3000; ++step) {
        const int32_t ring = rings[std::uniform_int_distribution<size_t>(0, rings.size() - 1)(rng)];
        const bool isPlaced = m.Sessions[static_cast<size_t>(ring)].cell >= 0;
        const int action = std::uniform_int_distribution<int>(0, 9)(rng);
        const int32_t cell = std::uniform_int_distribution<int>(-2, used + 2)(rng);
        SCOPED_TRACE("step " + std::to_string(step) + " ring " + std::to_string(ring) + " cell "
                     + std::to_string(cell));
        if (isPlaced && action < 4) {
            UnplaceRing(m, ring);
            ++removed;
            for (int32_t k = ring; ; k = m.Sessions[static_cast<size_t>(k)].next) {
                ASSERT_EQ(m.Sessions[static_cast<size_t>(k)].cell, -1);
                if (m.Sessions[static_cast<size_t>(k)].next == ring)
                    break;
            }
        } else if (isPlaced && action < 6) {
            // Move the ring through a combination when it fits at the new cell.
            const int32_t from = UnplaceRing(m, ring);
            const bool fits = Fits(m, ring, cell);
            ASSERT_EQ(PlaceRing(m, ring, from), 1);    // back where it was
            if (!fits)
                continue;
            CombinationRecord rec;
            rec.moveCount = 1;
            rec.moves[0] = {ring, cell, from};
            ApplyCombination(m, rec);
            ++combined;
            ASSERT_GE(m.Sessions[static_cast<size_t>(RingStartMember(m, ring))].cell, 0);
        } else if (!isPlaced) {
            const bool fits = Fits(m, ring, cell);
            const auto before = Grids(m);
            const int result = PlaceRing(m, ring, cell);
            if (fits) {
                ASSERT_EQ(result, 1);
                ++placed;
            } else if (result == 0) {
                ASSERT_EQ(Grids(m), before) << "a refused ring leaves the grids as they were";
                ++refused;
            } else {
                // A later member skipped a held cell: the check must see the clash.
                ASSERT_FALSE(CheckOccupancy(m).empty());
                UnplaceRing(m, ring);
                ASSERT_EQ(Grids(m), before);
                ++skipped;
            }
        }
        const auto findings = CheckOccupancy(m);
        ASSERT_TRUE(findings.empty()) << Joined(findings);
    }
    EXPECT_GT(placed, 100);
    EXPECT_GT(refused, 100);
    EXPECT_GT(removed, 100);
    EXPECT_GT(combined, 20);
    RecordProperty("skipped", skipped);
}

INSTANTIATE_TEST_SUITE_P(Configs, RandomPlacement,
                         ::testing::Values(RandomConfig{0, 0, 1234u}, RandomConfig{1, 0, 99u},
                                           RandomConfig{0, 1, 2026u}));

} // namespace
