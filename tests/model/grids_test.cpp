#include <gtest/gtest.h>

#include <string>

#include "model/grids.h"

using namespace zw;

namespace {

PreferenceGrid GridOf(char fill)
{
    PreferenceGrid g;
    g.fill(fill);
    return g;
}

PreferenceGrid GridWith(const std::string& start, char fill = '.')
{
    PreferenceGrid g = GridOf(fill);
    for (size_t i = 0; i < start.size() && i < g.size(); ++i)
        g[i] = start[i];
    return g;
}

struct GridsTest : ::testing::Test {
    Model m;   // 5 days x 6 periods by default; grids need no tables
};

} // namespace

TEST_F(GridsTest, RoomCapacityIsTheSmallestOverTheSpan)
{
    struct Case { const char* cells; int length; int expected; };
    const Case cases[] = {
        {"33z", 3, 0},
        {"45", 2, 4},
        {"9.", 2, 1},
        {"9", 1, 9},
        {"", 0, 9},
        {"7p", 2, 1},
        {"8?", 2, 8},     // unknown codes leave the capacity
    };
    for (const Case& c : cases) {
        const PreferenceGrid g = GridWith(c.cells, '9');
        EXPECT_EQ(RoomCapacityAt(m, g, 0, c.length), c.expected) << c.cells;
    }
    // A span running off the end of the grid reads only the grid.
    PreferenceGrid g = GridOf('9');
    g[GridCells - 1] = '3';
    EXPECT_EQ(RoomCapacityAt(m, g, GridCells - 1, 5), 3);
    EXPECT_EQ(RoomCapacityAt(m, g, -3, 2), 9);
}

TEST_F(GridsTest, MergeGridFollowsPrecedenceByMode)
{
    struct Case { int mode; char target; char source; char expected; };
    const Case cases[] = {
        {0, 'p', 'x', 'x'}, {0, 'x', 'p', 'x'}, {0, 'p', 'o', 'p'}, {0, '.', 'a', '.'},
        {0, '.', '3', '.'}, {0, 'o', 'p', 'p'},
        {1, '.', 'd', '.'}, {1, 'a', 'd', 'd'}, {1, '.', 'a', 'a'}, {1, 'd', 'a', 'a'},
        {1, 'p', 'o', 'o'}, {1, '.', 'x', '.'},
        {2, '.', 'd', 'd'}, {2, 'a', 'd', 'a'}, {2, 'p', 'x', 'x'}, {2, 'a', 'o', 'o'},
        {0, 'x', 'o', 'x'}, {1, 'x', 'o', 'x'}, {2, 'x', 'o', 'x'},
    };
    for (const Case& c : cases) {
        PreferenceGrid target = GridOf(c.target);
        const PreferenceGrid source = GridOf(c.source);
        MergeGrid(m, target, source, c.mode);
        EXPECT_EQ(target[0], c.expected) << "mode " << c.mode << " " << c.target << "<-" << c.source;
        // Only the used cells (5 x 6 x 2) are merged.
        EXPECT_EQ(target[m.CellsInUse()], c.target);
    }
}

TEST_F(GridsTest, CountCellCodesSplitsHalves)
{
    PreferenceGrid g = GridOf('.');
    g[0] = 'x';    // day 0 period 0 first half prohibited
    g[3] = 'z';    // day 0 period 1 second half prohibited
    g[12] = '4';   // day 1 period 0 first half: counts in none
    std::vector<AvailabilityCounter> counters(static_cast<size_t>(m.Days * m.Periods), AvailabilityCounter{});
    CountCellCodes(m, g, counters.data(), static_cast<int>(counters.size()));
    EXPECT_EQ(counters[0], (AvailabilityCounter{0, 1, 1, 0}));
    EXPECT_EQ(counters[1], (AvailabilityCounter{1, 0, 0, 1}));
    EXPECT_EQ(counters[6], (AvailabilityCounter{0, 0, 1, 0}));
    EXPECT_EQ(counters[29], (AvailabilityCounter{1, 0, 1, 0}));
}
