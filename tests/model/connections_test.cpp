#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/connections.h"
#include "model/duration.h"
#include "model/model.h"
#include "model/session_plans.h"

using namespace zw;

namespace {

// A model with plans for the lines the tests create by hand (the plans are
// what the grid builder reads; the session-key rebuild is tested elsewhere).
struct ConnectionGridTest : ::testing::Test {
    Model m;
    int next = 0;

    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        m.Days = 5;
        m.Periods = 6;
        m.SessionPlans.assign(MaxSubjectAssignments + SpareRecords, SessionPlan{});
    }

    struct LineFields {
        const char* sesicon = "";
        int16_t ncon = static_cast<int16_t>(kNone);
        int16_t level = static_cast<int16_t>(kNone);
        int32_t teacher = kNone;
        int32_t room = kNone;
        int32_t subject = kNone;
        int32_t group = kNone;
    };

    int32_t Line(const LineFields& f)
    {
        const int32_t i = next++;
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        a.id = i;
        a.NCON = f.ncon;
        a.NIVELCON = f.level;
        a.teacher = f.teacher;
        a.room = f.room;
        a.subjectName = f.subject;
        a.group = f.group;
        FillDurationItems(std::string_view(f.sesicon), m.SessionPlans[static_cast<size_t>(i)].connectionLengths);
        m.SubjectAssignmentCount = next;
        return i;
    }

    void Members(int32_t c, int32_t kind, std::initializer_list<int32_t> lines)
    {
        m.Connections[static_cast<size_t>(c)].kind = kind;
        for (int32_t l : lines)
            m.Connections[static_cast<size_t>(c)].assignments.push_back(l);
    }

    const ConnectionCell& At(int32_t c, int row, int col)
    {
        const ConnectionCell* cell = ConnectionCellAt(m, c, row, col);
        EXPECT_NE(cell, nullptr) << row << "," << col;
        static const ConnectionCell none{};
        return cell ? *cell : none;
    }

    // One row as text, column by column: "." empty, "_" a gap marker,
    // "<line>:<piece>/<pieces>" a session cell with "#<block>" when it has a
    // block id.
    std::string Row(int32_t c, int row, int columns)
    {
        std::string s;
        for (int col = 0; col < columns; ++col) {
            const ConnectionCell& cell = At(c, row, col);
            if (!s.empty())
                s += ' ';
            if (cell.assignment == kNone)
                s += cell.length == 1 ? "_" : ".";
            else {
                s += std::to_string(cell.assignment) + ":" + std::to_string(cell.piece) + "/"
                     + std::to_string(cell.pieces);
                if (cell.block != kNone)
                    s += "#" + std::to_string(cell.block);
            }
        }
        return s;
    }

    // The pattern row's block numbers ("." for none).
    std::string Pattern(int32_t c, int columns)
    {
        const int rows = m.Connections[static_cast<size_t>(c)].rows;
        std::string s;
        for (int col = 0; col < columns; ++col) {
            const uint8_t n = At(c, rows, col).length;
            if (!s.empty())
                s += ' ';
            s += n == 255 ? std::string(".") : std::to_string(n);
        }
        return s;
    }

    std::string Offsets(int32_t c, int row, int columns)
    {
        std::string s;
        for (int col = 0; col < columns; ++col)
            s += std::to_string(At(c, row, col).ringOffset);
        return s;
    }
};

} // namespace

TEST_F(ConnectionGridTest, OrdinaryGridsFromConnectionLengths)
{
    struct Case {
        std::vector<const char*> sesicon;   // one member per entry
        int halfPeriods;
        std::vector<std::string> rows;      // the first five columns
        std::string pattern;
        std::string offsets;                // of the last row
    };
    const Case cases[] = {
        {{"1.1", "11"}, 0, {"0:0/1 . 0:0/1 . .", "1:0/1 1:0/1 . . ."}, "1 2 3 . .", "00000"},
        {{"2"}, 0, {"0:0/2#0 0:1/2#0 . . ."}, "1 1 . . .", "00000"},
        {{"(11)"}, 0, {"0:0/2#0 0:1/2#0 . . ."}, "1 1 . . .", "00000"},
        {{"(2.1)"}, 0, {"0:0/2#0 0:1/2#0 _ 0:0/1 ."}, "1 1 1 2 .", "00000"},
        {{"1(11)2"}, 0, {"0:0/1 0:0/2#0 0:1/2#0 0:0/2#1 0:1/2#1"}, "1 2 2 3 3", "00000"},
        {{"2", ".1"}, 0, {"0:0/2#0 0:1/2#0 . . .", ". 1:0/1 . . ."}, "1 1 . . .", "01111"},
        {{"1\xBD"}, 1, {"0:0/3#0 0:1/3#0 0:2/3#0 . ."}, "1 1 1 . .", "00000"},
        {{"1\xBD" "1"}, 0, {"0:0/1 0:0/1 0:0/1 . ."}, "1 2 3 . .", "00000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sesicon.front());
        ASSERT_EQ(AllocateModel(m), 1);
        m.SessionPlans.assign(MaxSubjectAssignments + SpareRecords, SessionPlan{});
        next = 0;
        m.MediasHoras = k.halfPeriods;
        std::vector<int32_t> lines;
        for (const char* s : k.sesicon)
            lines.push_back(Line({.sesicon = s, .ncon = 4}));
        for (int32_t l : lines)
            m.Connections[4].assignments.push_back(l);
        ASSERT_EQ(BuildConnectionGrid(m, 4), 1);
        CompactConnectionGrid(m, 4);
        const Connection& c = m.Connections[4];
        EXPECT_EQ(c.rows, static_cast<int>(k.rows.size()));
        EXPECT_EQ(c.columns, 30 * (1 + k.halfPeriods));
        EXPECT_EQ(c.grid.size(), static_cast<size_t>((c.rows + 1) * c.columns + 1));
        for (size_t r = 0; r < k.rows.size(); ++r)
            EXPECT_EQ(Row(4, static_cast<int>(r), 5), k.rows[r]) << r;
        EXPECT_EQ(Pattern(4, 5), k.pattern);
        EXPECT_EQ(Offsets(4, c.rows - 1, 5), k.offsets);
        EXPECT_EQ(At(4, 0, 0).length, 2 - k.halfPeriods);
        EXPECT_EQ(At(4, 0, 0).connection, 4);
    }
}

TEST_F(ConnectionGridTest, GridsWithoutMembersOrUsableLevels)
{
    // No members: no grid.
    EXPECT_EQ(BuildConnectionGrid(m, 3), 0);
    EXPECT_TRUE(m.Connections[3].grid.empty());
    // Flexible, every member at level 0, or one beyond level 20: no grid.
    Members(5, kFlexibleConnection, {Line({.sesicon = "1", .level = 0}), Line({.sesicon = "1", .level = 0})});
    EXPECT_EQ(BuildConnectionGrid(m, 5), 0);
    EXPECT_TRUE(m.Connections[5].grid.empty());
    Members(6, kFlexibleConnection, {Line({.sesicon = "1", .level = 1}), Line({.sesicon = "1", .level = 21})});
    EXPECT_EQ(BuildConnectionGrid(m, 6), 0);
    // Numbers outside the table.
    EXPECT_EQ(BuildConnectionGrid(m, -1), 0);
    EXPECT_EQ(BuildConnectionGrid(m, MaxConnections), 0);
    CompactConnectionGrid(m, MaxConnections + 1);
    EXPECT_EQ(ConnectionConflict(m, MaxConnections, 0, 0), 0);
}

TEST_F(ConnectionGridTest, ConflictsThroughTeachersRoomsAndOrdinaryPartners)
{
    // A flexible grid of one row holding line b in column 0; line a asks for
    // column 0 (and column 1, where nothing is).
    struct Case {
        const char* what;
        LineFields a, b;
        std::vector<LineFields> others;   // further members of the connection
        int expected;
    };
    const Case cases[] = {
        {"same teacher", {.teacher = 3}, {.teacher = 3}, {}, 1},
        {"same room", {.room = 8}, {.room = 8}, {}, 1},
        {"different resources", {.teacher = 3, .room = 8}, {.teacher = 4, .room = 9}, {}, 0},
        {"both without teacher", {}, {}, {}, 0},
        {"both undetermined", {.teacher = kSeveral}, {.teacher = kSeveral}, {}, 1},
        {"partners of one ordinary connection", {.ncon = 7, .teacher = 3}, {.ncon = 7, .teacher = 3}, {}, 0},
        {"b's partner has a's teacher", {.teacher = 3}, {.ncon = 7, .teacher = 4}, {{.ncon = 7, .teacher = 3}}, 1},
        {"b's partner has a's room", {.room = 5}, {.ncon = 7}, {{.ncon = 7, .room = 5}}, 1},
        {"b's partner is free", {.teacher = 3}, {.ncon = 7, .teacher = 4}, {{.ncon = 7, .teacher = 5}}, 0},
        {"a's partner has b's teacher", {.ncon = 7, .teacher = 4}, {.teacher = 3}, {{.ncon = 7, .teacher = 3}}, 1},
        {"partners of two connections share a room", {.ncon = 7}, {.ncon = 8},
         {{.ncon = 7, .room = 2}, {.ncon = 8, .room = 2}}, 1},
        {"partners of two connections apart", {.ncon = 7, .teacher = 1}, {.ncon = 8, .teacher = 2},
         {{.ncon = 7, .room = 2}, {.ncon = 8, .room = 3}}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(AllocateModel(m), 1);
        m.SessionPlans.assign(MaxSubjectAssignments + SpareRecords, SessionPlan{});
        next = 0;
        const int32_t a = Line(k.a);
        const int32_t b = Line(k.b);
        Connection& c = m.Connections[9];
        c.kind = kFlexibleConnection;
        c.assignments = {a, b};
        for (const LineFields& o : k.others)
            c.assignments.push_back(Line(o));
        c.rows = 1;
        c.columns = 4;
        c.grid.assign(9, ConnectionCell{});
        c.grid[0].assignment = b;
        EXPECT_EQ(ConnectionConflict(m, 9, a, 0), k.expected);
        EXPECT_EQ(ConnectionConflict(m, 9, a, 1), 0);
        EXPECT_EQ(ConnectionConflict(m, 9, b, 0), 0);   // a line never clashes with itself
    }
}

TEST_F(ConnectionGridTest, ConnectionSizeCountsMembersUpToTheLimit)
{
    EXPECT_EQ(ConnectionSize(m, 1), 0.0f);
    m.Connections[1].assignments = {4, 5, 6};
    EXPECT_EQ(ConnectionSize(m, 1), 3.0f);
    m.Connections[2].assignments.assign(120, 0);
    EXPECT_EQ(ConnectionSize(m, 2), 100.0f);
    EXPECT_EQ(ConnectionSize(m, -1), 0.0f);
    EXPECT_EQ(ConnectionSize(m, MaxConnections), 0.0f);
}

TEST(PermutationTest, FactorialIsExactUpToTwenty)
{
    EXPECT_EQ(Factorial(-3), 1);
    EXPECT_EQ(Factorial(0), 1);
    EXPECT_EQ(Factorial(1), 1);
    EXPECT_EQ(Factorial(3), 6);
    EXPECT_EQ(Factorial(12), 479001600);
    EXPECT_EQ(Factorial(13), 6227020800LL);   // past 32 bits
    EXPECT_EQ(Factorial(20), 2432902008176640000LL);
    EXPECT_GT(Factorial(21), Factorial(20));
}

TEST(PermutationTest, NthPermutationIsTheReversedLexicographicOrder)
{
    struct Case { int n; int64_t index; std::vector<uint8_t> expected; };
    const Case cases[] = {
        {1, 0, {0}}, {1, 9, {0}},
        {2, 0, {0, 1}}, {2, 1, {1, 0}}, {2, 7, {1, 0}},
        {3, 0, {2, 1, 0}}, {3, 1, {1, 2, 0}}, {3, 2, {2, 0, 1}}, {3, 5, {0, 1, 2}},
        {4, 23, {0, 1, 2, 3}}, {4, 1, {2, 3, 1, 0}},
        {20, 0, {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {20, Factorial(20) - 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const Case& k : cases) {
        std::array<uint8_t, 21> out;
        out.fill(99);
        NthPermutation(k.n, k.index, out);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + k.n), k.expected) << k.n << " " << k.index;
        EXPECT_EQ(out[static_cast<size_t>(k.n)], 99);   // nothing written past n
    }
    // Every index of 5 gives a different permutation.
    std::vector<std::vector<uint8_t>> seen;
    for (int64_t i = 0; i < Factorial(5); ++i) {
        std::array<uint8_t, 5> out{};
        NthPermutation(5, i, out);
        std::vector<uint8_t> v(out.begin(), out.end());
        EXPECT_EQ(std::find(seen.begin(), seen.end(), v), seen.end());
        seen.push_back(v);
    }
    // Sizes it cannot serve leave the buffer alone.
    std::array<uint8_t, 3> small{7, 7, 7};
    NthPermutation(4, 0, small);
    NthPermutation(0, 0, small);
    NthPermutation(21, 0, small);
    EXPECT_EQ(small, (std::array<uint8_t, 3>{7, 7, 7}));
}

TEST_F(ConnectionGridTest, FlexibleLevelsShareRowsAndAvoidClashes)
{
    // Level 1: two lines of one period; level 3: one line of one period whose
    // teacher is the first line's, so it must not run with it.
    const int32_t a = Line({.sesicon = "1", .level = 1, .teacher = 1});
    const int32_t b = Line({.sesicon = "1", .level = 1, .teacher = 2});
    const int32_t c = Line({.sesicon = "1", .level = 3, .teacher = 1});
    Members(12, kFlexibleConnection, {c, a, b});
    ASSERT_EQ(BuildConnectionGrid(m, 12), 1);
    CompactConnectionGrid(m, 12);
    const Connection& g = m.Connections[12];
    EXPECT_EQ(g.rows, 2);   // levels 1 and 3; level 2 has no members
    EXPECT_EQ(g.grid.size(), static_cast<size_t>(3 * g.columns + 1));
    EXPECT_EQ(Row(12, 0, 3), "0:0/1 1:0/1 .");
    EXPECT_EQ(Row(12, 1, 3), ". 2:0/1 .");
    EXPECT_EQ(At(12, 0, 0).connection, kNone);   // the line's own ordinary connection: none
    EXPECT_EQ(Pattern(12, 3), "1 2 .");
}

TEST_F(ConnectionGridTest, FlexibleSearchTriesOtherOrdersToStayNarrow)
{
    // Row 0: s1 (teacher 2) then s2 (teacher 1). Laid in list order, r1 takes
    // column 0 and r2 (teacher 1) must go to column 2, wider than the widest
    // level; the next order puts r2 first.
    const int32_t s1 = Line({.sesicon = "1", .level = 1, .teacher = 2});
    const int32_t s2 = Line({.sesicon = "1", .level = 1, .teacher = 1});
    const int32_t r1 = Line({.sesicon = "1", .level = 2, .teacher = 3});
    const int32_t r2 = Line({.sesicon = "1", .level = 2, .teacher = 1});
    Members(2, kFlexibleConnection, {s1, s2, r1, r2});
    ASSERT_EQ(BuildConnectionGrid(m, 2), 1);
    EXPECT_EQ(Row(2, 0, 3), "0:0/1 1:0/1 .");
    EXPECT_EQ(Row(2, 1, 3), "3:0/1 2:0/1 .");
}

TEST_F(ConnectionGridTest, FlexibleSearchReachesPermutationsOfLargeLevels)
{
    // Level 1: 17 one-period lines with teachers 100..116 fill columns 0..16.
    // Level 2: 17 lines; in list order the last one (teacher 116) finds
    // column 16 clashing and goes to column 17. The search must try other
    // orders (17! does not fit in 32 bits) and find one 17 columns wide.
    std::vector<int32_t> lines;
    for (int i = 0; i < 17; ++i)
        lines.push_back(Line({.sesicon = "1", .level = 1, .teacher = 100 + i}));
    for (int i = 0; i < 16; ++i)
        lines.push_back(Line({.sesicon = "1", .level = 2, .teacher = 200 + i}));
    const int32_t last = Line({.sesicon = "1", .level = 2, .teacher = 116});
    lines.push_back(last);
    m.Connections[8].kind = kFlexibleConnection;
    m.Connections[8].assignments = lines;
    ASSERT_EQ(BuildConnectionGrid(m, 8), 1);
    int lastUsed = -1, lastColumn = -1;
    for (int col = 0; col < m.Connections[8].columns; ++col) {
        const int32_t line = At(8, 1, col).assignment;
        if (line != kNone)
            lastUsed = col;
        if (line == last)
            lastColumn = col;
    }
    EXPECT_EQ(lastUsed, 16);
    EXPECT_NE(lastColumn, 16);
    EXPECT_GE(lastColumn, 0);
}

TEST_F(ConnectionGridTest, FlexibleLevelWiderThanTheWeekTakesTheFirstTrial)
{
    m.Days = 1;
    m.Periods = 2;   // two columns
    const int32_t a = Line({.sesicon = "111", .level = 1});
    Members(3, kFlexibleConnection, {a});
    ASSERT_EQ(BuildConnectionGrid(m, 3), 1);
    EXPECT_EQ(m.Connections[3].columns, 2);
    EXPECT_EQ(Row(3, 0, 2), "0:0/1 0:0/1");
}

TEST_F(ConnectionGridTest, FlexibleMemberJoinsItsOrdinaryPartnersColumns)
{
    // p and q are partners of ordinary connection 4 at levels 1 and 2; q
    // must run in the columns where p sits, even though they share a teacher.
    const int32_t x = Line({.sesicon = "1", .level = 1, .teacher = 9});
    const int32_t p = Line({.sesicon = "1", .ncon = 4, .level = 1, .teacher = 5});
    const int32_t q = Line({.sesicon = "1", .ncon = 4, .level = 2, .teacher = 5});
    Members(6, kFlexibleConnection, {x, p, q});
    ASSERT_EQ(BuildConnectionGrid(m, 6), 1);
    EXPECT_EQ(Row(6, 0, 3), "0:0/1 1:0/1 .");
    EXPECT_EQ(Row(6, 1, 3), ". 2:0/1 .");
    EXPECT_EQ(At(6, 1, 1).connection, 4);
}

TEST_F(ConnectionGridTest, PreviousArrangementIsKeptWhenItStillFits)
{
    const int32_t a = Line({.sesicon = "1.1", .ncon = 4, .teacher = 1});
    const int32_t b = Line({.sesicon = "11", .ncon = 4, .teacher = 1});
    Members(4, kOrdinaryConnection, {a, b});
    ASSERT_EQ(BuildConnectionGrid(m, 4), 1);
    // The user moved the sessions: row 0 to columns 1 and 3, row 1 to 2 and 3.
    Connection& c = m.Connections[4];
    auto move = [&](int row, int from, int to) {
        std::swap(c.grid[static_cast<size_t>(row * c.columns + from)], c.grid[static_cast<size_t>(row * c.columns + to)]);
    };
    move(0, 2, 3);
    move(0, 0, 1);
    move(1, 1, 3);
    move(1, 0, 2);
    const std::string row0 = Row(4, 0, 5), row1 = Row(4, 1, 5);
    ASSERT_EQ(row0, ". 0:0/1 . 0:0/1 .");

    auto rebuild = [&] {
        Connection& prev = m.PreviousConnections[4];
        prev = c;
        c.grid.clear();
        c.rows = c.columns = 0;
        const int result = BuildConnectionGrid(m, 4);
        prev = Connection{};
        return result;
    };
    ASSERT_EQ(rebuild(), 1);
    EXPECT_EQ(Row(4, 0, 5), row0);
    EXPECT_EQ(Row(4, 1, 5), row1);

    // The connection being rebuilt gets its fresh arrangement.
    m.ConnectionToRebuild = 4;
    ASSERT_EQ(rebuild(), 1);
    EXPECT_EQ(Row(4, 0, 5), "0:0/1 . 0:0/1 . .");
    m.ConnectionToRebuild = kNone;

    // A changed member (one more session) no longer matches.
    move(0, 0, 4);
    FillDurationItems(std::string_view("1.11"), m.SessionPlans[static_cast<size_t>(a)].connectionLengths);
    ASSERT_EQ(rebuild(), 1);
    EXPECT_EQ(Row(4, 0, 5), "0:0/1 . 0:0/1 0:0/1 .");
}

TEST_F(ConnectionGridTest, PreviousArrangementWithAClashIsDropped)
{
    // Flexible: two lines with the same teacher at different levels.
    const int32_t a = Line({.sesicon = "1", .level = 1, .teacher = 7});
    const int32_t b = Line({.sesicon = "1", .level = 2, .teacher = 7});
    Members(5, kFlexibleConnection, {a, b});
    ASSERT_EQ(BuildConnectionGrid(m, 5), 1);
    Connection& c = m.Connections[5];
    ASSERT_EQ(Row(5, 1, 3), ". 1:0/1 .");
    // A previous arrangement in which they share column 0.
    Connection& prev = m.PreviousConnections[5];
    prev = c;
    std::swap(prev.grid[static_cast<size_t>(prev.columns)], prev.grid[static_cast<size_t>(prev.columns + 1)]);
    ASSERT_EQ(BuildConnectionGrid(m, 5), 1);
    EXPECT_EQ(Row(5, 1, 3), ". 1:0/1 .");
    // One in which they run at different times is kept.
    prev = c;
    std::swap(prev.grid[static_cast<size_t>(prev.columns + 1)], prev.grid[static_cast<size_t>(prev.columns + 2)]);
    ASSERT_EQ(BuildConnectionGrid(m, 5), 1);
    EXPECT_EQ(Row(5, 1, 3), ". . 1:0/1");
}
