#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/connections.h"
#include "model/duration.h"
#include "model/flexible.h"
#include "model/model.h"

using namespace zw;

namespace {

bool SameCells(const std::vector<ConnectionCell>& x, const std::vector<ConnectionCell>& y)
{
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const ConnectionCell& a, const ConnectionCell& b) {
        return a.assignment == b.assignment && a.length == b.length && a.piece == b.piece && a.pieces == b.pieces
               && a.ringOffset == b.ringOffset && a.connection == b.connection && a.block == b.block
               && a.placedCell == b.placedCell && a.session == b.session;
    });
}

// Flexible connection 7 built from hand-made lines and plans.
struct FlexibleTest : ::testing::Test {
    static constexpr int32_t kConn = 7;
    Model m;
    std::vector<int32_t> lines;

    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        m.Days = 5;
        m.Periods = 6;
        m.SessionPlans.assign(MaxSubjectAssignments + SpareRecords, SessionPlan{});
    }

    int32_t Line(const char* sesicon, int16_t level, int32_t teacher, int16_t ncon = static_cast<int16_t>(kNone))
    {
        const int32_t i = static_cast<int32_t>(lines.size());
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        a.id = i;
        a.NIVELCON = level;
        a.NCON = ncon;
        a.teacher = teacher;
        FillDurationItems(std::string_view(sesicon), m.SessionPlans[static_cast<size_t>(i)].connectionLengths);
        lines.push_back(i);
        m.SubjectAssignmentCount = static_cast<int32_t>(lines.size());
        return i;
    }

    void Build(int32_t kind = kFlexibleConnection)
    {
        Connection& c = m.Connections[kConn];
        c.kind = kind;
        c.assignments = lines;
        ASSERT_EQ(BuildConnectionGrid(m, kConn), 1);
        c.kind = kind;
        m.FlexRotations.fill(0);
    }

    ConnectionCell& Cell(int row, int col) { return *ConnectionCellAt(m, kConn, row, col); }

    // The columns of `row` that hold `line`.
    std::string Columns(int row, int32_t line)
    {
        std::string s;
        for (int col = 0; col < m.Connections[kConn].columns; ++col) {
            if (Cell(row, col).assignment == line)
                s += std::to_string(col);
        }
        return s;
    }

    std::string Pattern(int n)
    {
        std::string s;
        for (int col = 0; col < n; ++col)
            s += (col ? " " : "") + std::to_string(Cell(m.Connections[kConn].rows, col).length);
        return s;
    }
};

} // namespace

TEST_F(FlexibleTest, OdometerTurnsRowTwoInsideRowOne)
{
    Line("111", 1, 1);                 // row 0: columns 0..2
    const int32_t b = Line("1", 2, 2); // row 1
    const int32_t c = Line("1", 3, 3); // row 2
    Build();
    ASSERT_EQ(Columns(1, b), "0");
    ASSERT_EQ(Columns(2, c), "0");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"0", "2"}, {"0", "1"}, {"0", "0"}, {"2", "0"}, {"2", "2"}, {"2", "1"},
        {"2", "0"}, {"1", "0"}, {"1", "2"}, {"1", "1"}, {"1", "0"}, {"0", "0"},
    };
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(CompactFlexibleConnection(m, kConn), 1) << k;
        EXPECT_EQ(std::make_pair(Columns(1, b), Columns(2, c)), expected[k]) << k;
    }
    // Row 1 has turned through the movable width: nothing more until the
    // counters are cleared.
    EXPECT_EQ(CompactFlexibleConnection(m, kConn), 0);
    EXPECT_EQ(CompactFlexibleConnection(m, kConn), 0);
    EXPECT_EQ(m.FlexRotations[1], 3);
    m.FlexRotations.fill(0);
    EXPECT_EQ(CompactFlexibleConnection(m, kConn), 1);
    EXPECT_EQ(Columns(2, c), "2");
    EXPECT_EQ(Pattern(4), "1 2 3 4");   // every column numbered, one-period sessions
}

TEST_F(FlexibleTest, OrdinaryConnectionsAndSingleRowsAreNotTurned)
{
    Line("2", 1, 1);
    Build(kOrdinaryConnection);
    const std::vector<ConnectionCell> before = m.Connections[kConn].grid;
    EXPECT_EQ(CompactFlexibleConnection(m, kConn), 0);
    EXPECT_TRUE(SameCells(m.Connections[kConn].grid, before));

    // One level: the counters are cleared and the pattern renumbered.
    Build();
    m.FlexRotations.fill(5);
    EXPECT_EQ(CompactFlexibleConnection(m, kConn), 0);
    EXPECT_EQ(m.FlexRotations, (std::array<int32_t, 10>{}));
    EXPECT_EQ(Pattern(4), "1 1 2 3");   // the two pieces share a block
    EXPECT_EQ(CompactFlexibleConnection(m, 999), 0);   // no grid
    EXPECT_EQ(EvaluateFlexibleConnection(m, kConn, 1), 0);   // no such row
}

TEST_F(FlexibleTest, PlacedColumnsDoNotMove)
{
    Line("11", 1, 1);
    const int32_t b = Line("1", 2, 2);
    Build();
    Cell(0, 0).placedCell = 10;
    Cell(0, 1).placedCell = 11;   // every used column placed: nothing movable
    EXPECT_EQ(CompactFlexibleConnection(m, kConn), 0);
    EXPECT_EQ(Columns(1, b), "0");
    EXPECT_EQ(m.FlexMovableColumns[0], 0);
    EXPECT_EQ(m.FlexMovableColumns[2], 1);
}

TEST_F(FlexibleTest, TiedRowsTurnOnlyWithTheFirstOfThem)
{
    Line("111", 1, 1);
    const int32_t b = Line("1", 2, 2, 4);   // b and c: partners of connection 4
    const int32_t c = Line("1", 3, 3, 4);
    Build();
    ASSERT_EQ(Columns(2, c), "0");
    EXPECT_EQ(CompactFlexibleConnection(m, kConn), 1);
    EXPECT_EQ(Columns(1, b), "2");
    EXPECT_EQ(Columns(2, c), "2");
    // Row 2 on its own is refused at once: the used width, nothing moved.
    EXPECT_EQ(EvaluateFlexibleConnection(m, kConn, 2), 3);
    EXPECT_EQ(Columns(2, c), "2");
}

TEST_F(FlexibleTest, RotationsSkipClashesAndSplitBlocks)
{
    // Row 0: three one-period lines with teachers 1, 2, 3 in columns 0..2.
    Line("1", 1, 1);
    Line("1", 1, 2);
    Line("1", 1, 3);
    const int32_t b = Line("1", 2, 3);
    Build();
    ASSERT_EQ(Columns(1, b), "0");
    // One turn would put b beside the other teacher 3: two turns.
    EXPECT_EQ(CompactFlexibleConnection(m, kConn), 1);
    EXPECT_EQ(Columns(1, b), "1");
    EXPECT_EQ(m.FlexRotations[1], 2);
}

TEST_F(FlexibleTest, ABlockIsNeverSplitRoundTheEdge)
{
    Line("1111", 1, 1);                 // row 0: columns 0..3
    const int32_t b = Line("2", 2, 2);  // row 1: one block of two pieces
    Build();
    ASSERT_EQ(Columns(1, b), "01");
    // One turn would leave piece 1 in column 0 and piece 0 in column 3.
    EXPECT_EQ(CompactFlexibleConnection(m, kConn), 1);
    EXPECT_EQ(Columns(1, b), "23");
    EXPECT_EQ(Cell(1, 2).piece, 0);
    EXPECT_EQ(Cell(1, 3).piece, 1);
    EXPECT_EQ(Pattern(5), "1 2 3 3 4");
}
