// Splitting a ring: blocks without a connection, the columns of a
// connection, and what is left alone.

#include <gtest/gtest.h>

#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/ring_split.h"
#include "model/school_builder.h"

using namespace zw;
using zw::test::SchoolBuilder;

namespace {

// Checks how SplitSessionRing takes linked sessions apart without moving them. GoogleTest makes a
// new fixture for each test, so every case starts from its own model with three groups and three
// teachers. A test builds lines and rings through the builder, then writes the piece, block or
// connection fields by hand through S. Where cells matter, the ring is placed before the split,
// and CheckOccupancy must still report nothing afterwards.
struct RingSplitTest : ::testing::Test {
    Model m;
    // Declared after m, so it is destroyed before the model it was built on.
    std::unique_ptr<SchoolBuilder> b;
    int32_t g1 = 0, g2 = 0, g3 = 0, t1 = 0, t2 = 0, t3 = 0;

    void SetUp() override
    {
        b = std::make_unique<SchoolBuilder>(m);
        g1 = b->Group("1A");
        g2 = b->Group("1B");
        g3 = b->Group("1C");
        t1 = b->Teacher("ANA");
        t2 = b->Teacher("BEA");
        t3 = b->Teacher("CAR");
    }
    // Returns a reference so that tests can edit a session in place. The index is not
    // range-checked here.
    Session& S(int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }
};

TEST_F(RingSplitTest, ABlockBecomesSessionsOfOneWhereTheyStand)
{
    const int32_t a = b->Assignment("MAT", g1, t1, kNone);
    const int32_t first = b->Block(a, 3);
    // Gives the split non-default values to reset: pieces must drop from 3 to 1 and block from 4
    // to kNone.
    for (int k = 0; k < 3; ++k) {
        S(first + k).pieces = 3;
        S(first + k).block = 4;
    }
    ASSERT_EQ(PlaceRing(m, first, 2), 1);
    SplitSessionRing(m, first + 1);
    for (int k = 0; k < 3; ++k) {
        const Session& s = S(first + k);
        EXPECT_EQ(s.next, first + k);
        EXPECT_EQ(s.piece, 0);
        EXPECT_EQ(s.pieces, 1);
        EXPECT_EQ(s.block, kNone);
        EXPECT_EQ(s.split, 1);
        // Placed at cell 2 with two half-slots a piece, the three sessions must stay at cells 2, 4
        // and 6.
        EXPECT_EQ(s.cell, 2 + 2 * k);
    }
    EXPECT_TRUE(CheckOccupancy(m).empty());
    // A single session only gets the flag.
    const int32_t one = b->Single(a);
    // Cleared first, so the 1 expected below can only come from the split.
    m.SolutionModified = 0;
    SplitSessionRing(m, one);
    EXPECT_EQ(S(one).next, one);
    EXPECT_EQ(S(one).split, 1);
    EXPECT_EQ(m.SolutionModified, 1);
    // No expectation follows: the test only needs a negative index to return normally.
    SplitSessionRing(m, -1);
}

TEST_F(RingSplitTest, AConnectionBlockSplitsIntoItsColumns)
{
    // Connection 2: three lines (rows), a block of two columns; a second
    // block of one column. The ring of a block runs column by column, each
    // column row 0, last row, ..., row 1.
    const int32_t lines[3] = {b->Assignment("FRA", g1, t1, kNone), b->Assignment("ALE", g2, t2, kNone),
                              b->Assignment("ING", g3, t3, kNone)};
    Connection& c = m.Connections[2];
    c.rows = 3;
    c.columns = 3;
    c.grid.assign(static_cast<size_t>((c.rows + 1) * c.columns + 1), ConnectionCell{});
    std::vector<SchoolBuilder::Member> members;
    // Columns outside, rows inside: the session of a column and row is block + col * 3 + row,
    // which wire and the checks below rely on.
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 3; ++row)
            members.push_back({lines[row], 2, col, 0});
    const int32_t block = b->Ring(members);
    const int32_t single = b->Ring({{lines[0], 2, 0, 0}, {lines[1], 2, 0, 0}, {lines[2], 2, 0, 0}});
    auto wire = [&](int32_t first, int columns, int firstColumn) {
        for (int col = 0; col < columns; ++col) {
            for (int row = 0; row < 3; ++row) {
                const int32_t i = first + col * 3 + row;
                Session& s = S(i);
                s.NCON = 2;
                s.connectionRow = static_cast<uint8_t>(row);
                s.connectionColumn = static_cast<uint8_t>(firstColumn + col);
                s.pieces = static_cast<int16_t>(columns);
                s.ringOffset = static_cast<int16_t>(col);
                s.next = row == 0 ? (col == 0 ? first + columns * 3 - 1 : i - 1) : (row == 1 ? i - 1 : i - 1);
                ConnectionCell* cell = ConnectionCellAt(m, 2, row, firstColumn + col);
                // A fatal assertion needs a function returning void, so this lambda must not
                // return a value.
                ASSERT_NE(cell, nullptr);
                cell->pieces = static_cast<int16_t>(columns);
                cell->ringOffset = static_cast<int16_t>(col);
            }
        }
    };
    wire(block, 2, 0);
    wire(single, 1, 2);
    ASSERT_TRUE(CheckOccupancy(m).empty());
    // Both rings use the same three lines, so they need separate times: the block starts at cell
    // 12, the single column at 0.
    ASSERT_EQ(PlaceRing(m, block, 12), 1);
    ASSERT_EQ(PlaceRing(m, single, 0), 1);
    ASSERT_TRUE(CheckOccupancy(m).empty()) << CheckOccupancy(m).front();

    SplitSessionRing(m, single);   // any session of the connection splits it all
    for (int col = 0; col < 2; ++col) {
        const int32_t top = block + col * 3;
        EXPECT_EQ(S(top).next, top + 2);
        EXPECT_EQ(S(top + 2).next, top + 1);
        EXPECT_EQ(S(top + 1).next, top);
        // The second index is the top of the other column: block + 3 for column 0, block for
        // column 1.
        EXPECT_EQ(SameRing(m, top, block + 3 - col * 3), 0);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(S(top + row).ringOffset, 0);
            EXPECT_EQ(S(top + row).pieces, 1);
            EXPECT_EQ(S(top + row).split, 1);
            EXPECT_EQ(S(top + row).cell, 12 + 2 * col);
            EXPECT_EQ(ConnectionCellAt(m, 2, row, col)->ringOffset, 0);
            EXPECT_EQ(ConnectionCellAt(m, 2, row, col)->pieces, 1);
        }
    }
    // The one-column block keeps its links.
    EXPECT_EQ(S(single).next, single + 2);
    EXPECT_EQ(S(single + 1).split, 1);
    EXPECT_TRUE(CheckOccupancy(m).empty());
}

TEST_F(RingSplitTest, OnlyAFlexibleConnectionChangesNothingButTheModifiedFlag)
{
    const int32_t a = b->Assignment("MAT", g1, t1, kNone);
    const int32_t first = b->Block(a, 2);
    S(first).NCONFLEX = S(first + 1).NCONFLEX = 4;
    S(first).pieces = S(first + 1).pieces = 2;
    // A copy, not a reference, so the later comparison sees any field the split changed, including
    // the split flag.
    const Session before = S(first);
    m.SolutionModified = 0;
    SplitSessionRing(m, first);
    EXPECT_EQ(S(first), before);
    EXPECT_EQ(m.SolutionModified, 1);
}

} // namespace
