#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/school_builder.h"

using namespace zw;

namespace {

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// The small school with every ring placed, on distinct cells of the week.
struct OccupancyCheckTest : ::testing::Test {
    Model m;
    std::vector<int32_t> rings;

    void SetUp() override
    {
        rings = test::SchoolBuilder::Small(m);
        int cell = 0;
        for (int32_t r : rings) {
            // Each ring gets a day part of its own: at most two periods each.
            ASSERT_EQ(PlaceRing(m, r, cell), 1) << "ring " << r;
            cell += 4;
        }
        ASSERT_EQ(Joined(CheckOccupancy(m)), "");
    }

    Session& S(int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }
};

TEST_F(OccupancyCheckTest, FindsEveryKindOfDamage)
{
    // Rings (SchoolBuilder::Small), the n-th at cell 4n: session 0 MAT 1A ANA
    // AU1 at cell 0, its block 1-2 at cells 4 and 6; 3 LEN 1B BEA AU1 at 8;
    // 6 FIS 2A CAR LAB (capacity 2) at 16; 15 QUI 2A ANA LAB at 40; the last
    // ring is FRA/ALE of 1A and 1B in LAB at 56.
    const int32_t mat = rings[0], block = rings[1], len = rings[2], fis = rings[4];
    const int32_t connection = rings.back();
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* finding;
    };
    const Case cases[] = {
        {"stale teacher entry", [&] { m.Teachers.Occ(0, 0, 40) = mat; }, "teacher 0 layer 0 cell 40: holds session 0, which covers cells 0..1"},
        {"entry of an unplaced session",
         [&] {
             S(len).cell = -1;
         },
         "holds session 3, which is not placed"},
        {"entry in the wrong layer", [&] { std::swap(m.Groups.Occ(0, 0, 0), m.Groups.Occ(0, 1, 0)); }, "group 0 layer 0 cell 0: session 0 is missing"},
        {"entry of another resource", [&] { m.Teachers.Occ(1, 0, 1) = mat; }, "teacher 1 layer 0 cell 1: holds session 0 of teacher 0"},
        {"value that is no session", [&] { m.Rooms.Occ(0, 0, 50) = -7; }, "room 0 layer 0 cell 50: holds -7, neither a session nor -1"},
        {"session number too large", [&] { m.Groups.Occ(2, 1, 50) = 20001; }, "group 2 layer 1 cell 50: holds 20001, not a session in use"},
        {"missing entry", [&] { m.Teachers.Occ(0, 0, 1) = -1; }, "teacher 0 layer 0 cell 1: session 0 is missing"},
        {"double booking",
         [&] {
             // ANA's MAT single moved by hand onto ANA's QUI single.
             S(mat).cell = 40;
         },
         "teacher 0 layer 0 cell 40: sessions 15 and 0 of different rings are both there"},
        {"member off its ring cell", [&] { S(block + 1).cell += 1; }, "expected 6 (ring cell 4 of session 1 + position 1 x 2)"},
        {"member outside the week", [&] { S(fis).cell = 500; }, "placed at cell 500, outside the week of 60 cells"},
        {"member in the next day",
         [&] {
             S(block).cell = 10;
             S(block + 1).cell = 12;
         },
         "session 2: at cell 12, outside the day of its ring cell 10"},
        {"half-placed ring", [&] { S(block + 1).cell = -1; }, "ring of session 1: 1 real members placed and 1 unplaced"},
        {"cell below -1", [&] { S(block + 1).cell = -5; }, "cell -5 is neither a cell nor -1"},
        {"broken next link", [&] { S(block + 1).next = 40000; }, "session 2: next link 40000 is not a session in use"},
        {"chain that loops elsewhere", [&] { S(block + 1).next = block + 1; }, "loop back to session 2, not to itself"},
        {"time frame outside the table", [&] { S(mat).timeFrame = 3; }, "time frame 3 outside 0..1"},
        {"hole in the room layers",
         [&] {
             m.Rooms.Occ(0, 1, 0) = m.Rooms.Occ(0, 0, 0);
             m.Rooms.Occ(0, 0, 0) = -1;
         },
         "room 0 cell 0: layer 0 is free below layer 1"},
        {"ring twice in a room cell", [&] { m.Rooms.Occ(1, 1, 16) = m.Rooms.Occ(1, 0, 16); }, "room 1 cell 16: the ring of session 6 is in layers 0 and 1"},
        {"room over capacity", [&] { m.Rooms[0].grid[4] = 'z'; }, "room 0 cell 4: 1 rings, capacity 0"},
        {"filler in a grid", [&] { S(connection).assignment = kNone; }, "holds filler session"},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.what);
        c.damage();
        const std::string found = Joined(CheckOccupancy(m));
        EXPECT_NE(found.find(c.finding), std::string::npos) << found;
    }
}

TEST_F(OccupancyCheckTest, FindingsAreCapped)
{
    for (int c = 100; c < 200; ++c)
        m.Teachers.Occ(0, 0, c) = -3;
    const auto findings = CheckOccupancy(m, 10);
    ASSERT_EQ(findings.size(), 10u);
    EXPECT_EQ(findings.back(), "... and 91 more findings");
}

TEST_F(OccupancyCheckTest, RecordsPastTheCountAreReadWhenSessionsUseThem)
{
    // A session under a teacher record above the table's count.
    m.Teachers[20].id = 20;
    S(rings[0]).reassignedTeacher = 20;
    EXPECT_NE(Joined(CheckOccupancy(m)).find("teacher 20 layer 0 cell 0: session 0 is missing"), std::string::npos);
}

TEST(OccupancyCheck, EmptyModels)
{
    Model m;
    EXPECT_TRUE(CheckOccupancy(m).empty()) << "nothing allocated";
    ASSERT_EQ(AllocateModel(m), 1);
    EXPECT_TRUE(CheckOccupancy(m).empty());
    m.LastSession = -1;
    EXPECT_TRUE(CheckOccupancy(m).empty());
    m.LastSession = 90000;                      // the walk stops at the table's end
    EXPECT_LE(CheckOccupancy(m).size(), 100u);
}

} // namespace
