#include <gtest/gtest.h>

#include <algorithm>

#include "model/model.h"

using namespace zw;

namespace {

struct ModelTest : ::testing::Test {
    Model m;
    void SetUp() override { ASSERT_EQ(AllocateModel(m), 1); }
};

} // namespace

TEST_F(ModelTest, InitModelEmptiesEverything)
{
    m.SubjectNameCount = 3;
    m.Groups.Count = 2;
    m.Groups[1].id = 1;
    m.Groups.Occ(1, 1, 279) = 42;
    m.SubjectAssignments[7].grid[3] = 'x';
    InitModel(m);
    EXPECT_EQ(m.SubjectNameCount, 0);
    EXPECT_EQ(m.Groups.Count, 0);
    for (const ResourceTable* t : {&m.Groups, &m.Teachers, &m.Rooms}) {
        for (size_t i = 0; i < static_cast<size_t>(t->Limit()); ++i) {
            ASSERT_EQ((*t)[i].id, kNone);
            ASSERT_TRUE(std::all_of((*t)[i].grid.begin(), (*t)[i].grid.end(), [](char c) { return c == '.'; }));
            const auto occ = t->Occupancy(i);
            ASSERT_TRUE(std::all_of(occ.begin(), occ.end(), [](int32_t v) { return v == -1; }));
        }
    }
    for (const SubjectAssignment& a : m.SubjectAssignments) {
        ASSERT_EQ(a.id, kNone);
        ASSERT_EQ(a.NCON, kNone);
        ASSERT_EQ(a.grid[3], '.');
    }
    EXPECT_EQ(m.Connections[5].backgroundColour, PaletteColour(m, 5));
    EXPECT_EQ(m.Connections[5].fillStyle, 5);
}

TEST_F(ModelTest, AccessorsRefuseIndicesOutsideTheirTable)
{
    EXPECT_EQ(SessionAt(m, MaxSessions), nullptr);
    EXPECT_EQ(SessionAt(m, -1), nullptr);
    EXPECT_NE(SessionAt(m, MaxSessions - 1), nullptr);
    EXPECT_EQ(SubjectAssignmentAt(m, MaxSubjectAssignments), nullptr);
    EXPECT_EQ(CellTextAt(m, MaxCellTexts), nullptr);
    EXPECT_EQ(SessionPlanAt(m, 0), nullptr);   // plans not prepared yet

    Connection& c = m.Connections[3];
    c.rows = 2;
    c.columns = 4;
    c.grid.assign(static_cast<size_t>((c.rows + 1) * c.columns + 1), ConnectionCell{});
    EXPECT_EQ(ConnectionCellAt(m, 3, 2, 0), &c.grid[8]);     // the pattern row
    EXPECT_EQ(ConnectionCellAt(m, 3, 3, 0), nullptr);
    EXPECT_EQ(ConnectionCellAt(m, 3, 0, 4), nullptr);
    EXPECT_EQ(ConnectionCellAt(m, 4, 0, 0), nullptr);        // no grid
    EXPECT_EQ(ConnectionCellAt(m, 5000, 0, 0), nullptr);
}
