/*
 * Checks the availability-grid functions on hand-filled grids, then the counting, load, difficulty
 * and gap functions on a small model filled in by each test. A grid holds one character for each
 * half period, so the default week of 5 days by 6 periods uses 5 x 6 x 2 = 60 cells, at (day x
 * periods + period) x 2 + half. The school tests add resources first and then the lines that refer
 * to them by index, and tie lines into one connection by giving them the same NCON. Load
 * expectations are in half-slots, so a whole period counts as 2.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/distribution.h"
#include "model/grids.h"
#include "model/host.h"

using namespace zw;

namespace {

PreferenceGrid GridOf(char fill)
{
    PreferenceGrid g;
    g.fill(fill);
    return g;
}

// Text longer than the grid is cut off, and cells after the text keep `fill`.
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
    // A digit is its own value, '.' and 'p' count as 1 and 'z' as 0, and the lowest value in the
    // span wins. An empty span leaves the starting capacity of 9.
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
    // Both cells of this span lie before the grid, so the result is again the starting 9.
    EXPECT_EQ(RoomCapacityAt(m, g, -3, 2), 9);
}

TEST_F(GridsTest, MergeGridFollowsPrecedenceByMode)
{
    // The same pair of codes can merge differently by mode: 'd' over 'a' gives 'd' in mode 1 but
    // stays 'a' in mode 2, and 'x' over '.' leaves '.' in mode 1. An 'x' already in the target
    // survives an 'o' in all three modes.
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
    // One counter covers a whole period, so there are 30. Its four numbers are free and prohibited
    // for the first half, then free and prohibited for the second.
    std::vector<AvailabilityCounter> counters(static_cast<size_t>(m.Days * m.Periods), AvailabilityCounter{});
    CountCellCodes(m, g, counters.data(), static_cast<int>(counters.size()));
    EXPECT_EQ(counters[0], (AvailabilityCounter{0, 1, 1, 0}));
    EXPECT_EQ(counters[1], (AvailabilityCounter{1, 0, 0, 1}));
    EXPECT_EQ(counters[6], (AvailabilityCounter{0, 0, 1, 0}));
    EXPECT_EQ(counters[29], (AvailabilityCounter{1, 0, 1, 0}));
}

namespace {

// The size is deduced from the field, so this takes real arrays only. Longer text is truncated and
// the result is always terminated.
template <size_t N>
void Set(char (&field)[N], const char* text)
{
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

DistributionCode Compile(const Model& m, const char* text)
{
    DistributionCode code;
    DistributionTextToCode(m, code, text);
    return code;
}

class StatusHost : public Host {
public:
    std::vector<std::string> statuses;
    // Goes up on SetBusy(true) and down on SetBusy(false), so it is back at 0 only when the calls
    // balance.
    int busy = 0;
    void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
    void SetBusy(bool b) override { busy += b ? 1 : -1; }
};

// A small school: lines, groups, teachers and rooms are set up by each test.
struct SchoolTest : ::testing::Test {
    Model m;
    StatusHost host;
    void SetUp() override
    {
        ASSERT_EQ(AllocateModel(m), 1);
        InitModel(m);
        // Set after InitModel, so that nothing done there to the field can undo it.
        m.host = &host;
    }
    // The index in the table doubles as the id. Tests keep the returned reference while adding
    // more resources, so this relies on the table not moving its rows.
    Resource& AddResource(ResourceTable& t, const char* abbreviation)
    {
        Resource& r = t[static_cast<size_t>(t.Count)];
        r.id = t.Count++;
        Set(r.ABREV, abbreviation);
        return r;
    }
    // Abbreviations are copied at the time of the call, so the resources must already exist. For
    // kNone or kSeveral the name field is left alone, and a test that needs text there, such as
    // "*", sets it itself.
    SubjectAssignment& AddLine(const char* subject, int32_t group, int32_t teacher, int32_t room, const char* hours)
    {
        SubjectAssignment& l = m.SubjectAssignments[static_cast<size_t>(m.SubjectAssignmentCount)];
        l.id = m.SubjectAssignmentCount++;
        Set(l.ASIG, subject);
        l.group = group;
        l.teacher = teacher;
        l.room = room;
        if (const Resource* g = m.Groups.At(group); g && IsRealIndex(group))
            Set(l.GRUP, g->ABREV);
        if (const Resource* t = m.Teachers.At(teacher); t && IsRealIndex(teacher))
            Set(l.PROF, t->ABREV);
        if (const Resource* r = m.Rooms.At(room); r && IsRealIndex(room))
            Set(l.AULA[0], r->ABREV);
        Set(l.NHORAS, hours);
        Set(l.SESI, "");
        return l;
    }
};

} // namespace

TEST_F(SchoolTest, CountUsableCellsLeavesWhatCountTermsKeepFree)
{
    PreferenceGrid grid = GridOf('.');
    EXPECT_EQ(CountUsableCells(m, grid, nullptr), 60);
    // Two days with one period kept free take off 2 x 1 x 2 = 4 half-slots, hence 56.
    const DistributionCode twoDaysFree = Compile(m, "2x(0,1)");
    EXPECT_EQ(CountUsableCells(m, grid, &twoDaysFree), 56);

    // Cells prohibited anyway inside the kept range are given back, so that
    // they are not taken off twice.
    grid[0] = grid[1] = 'x';
    EXPECT_EQ(CountUsableCells(m, grid, nullptr), 58);
    // 60 cells less 2 prohibited and 4 kept free, plus the 2 counted in both, is 56 again.
    EXPECT_EQ(CountUsableCells(m, grid, &twoDaysFree), 56);

    // Plain terms of the code are merged first; room capacities count their value.
    const DistributionCode mondayOff = Compile(m, "Lx(0,6)");
    // One day off over all six periods removes 12 of the 60 cells.
    EXPECT_EQ(CountUsableCells(m, GridOf('.'), &mondayOff), 48);
    // Each cell is worth its digit: 60 x 3 = 180.
    EXPECT_EQ(CountUsableCells(m, GridOf('3'), nullptr), 180);
    // A count above the week is every day (a plain term); a counted blocks rule is no range.
    const DistributionCode blocks = Compile(m, "2B(1)");
    EXPECT_EQ(CountUsableCells(m, GridOf('.'), &blocks), 60);
}

TEST_F(SchoolTest, MergeAvailabilityBringsInResourcesAndConnection)
{
    Resource& teacher = AddResource(m.Teachers, "ANA");
    Resource& group = AddResource(m.Groups, "1A");
    AddResource(m.Rooms, "R1");
    teacher.grid[1] = 'x';
    // Day 1, period 0, both halves: cells 12 and 13.
    group.distribution = Compile(m, "Mo(0,1)");
    SubjectAssignment& line = AddLine("MAT", 0, 0, 0, "3");
    line.grid[0] = 'p';

    PreferenceGrid grid = GridOf('.');
    MergeAvailability(m, line, grid, 2);
    EXPECT_EQ(grid[0], 'p');
    EXPECT_EQ(grid[1], 'x');
    EXPECT_EQ(grid[12], 'o');
    EXPECT_EQ(grid[13], 'o');

    // Lines of one connection bring in each other's resources.
    Resource& other = AddResource(m.Teachers, "BEA");
    other.grid[20] = 'z';
    // The partner has no group and no single room, so teacher BEA is the only resource it brings
    // in.
    SubjectAssignment& partner = AddLine("FIS", kNone, 1, kSeveral, "3");
    line.NCON = partner.NCON = 4;
    // Merging writes into the grid passed in, so the codes from the first merge have to be
    // cleared.
    grid = GridOf('.');
    MergeAvailability(m, line, grid, 0);
    EXPECT_EQ(grid[20], 'z');
    EXPECT_EQ(grid[12], '.');   // 'o' is not merged in mode 0
}

TEST_F(SchoolTest, AvailabilityCountsCountsAConnectionOnce)
{
    Resource& ana = AddResource(m.Teachers, "ANA");
    AddResource(m.Teachers, "ALB").grid[0] = 'x';
    AddResource(m.Teachers, "BEA").grid[0] = 'z';
    AddResource(m.Groups, "1A");
    AddResource(m.Rooms, "R1");
    ana.grid[2] = 'x';

    std::vector<AvailabilityCounter> counters;
    // No lines exist yet, so the counts come from the two teachers matching "A*". In the first
    // half of period 0 ALB is prohibited and ANA free, and in the second half both are free: 1, 1,
    // 2, 0.
    AvailabilityCounts(m, "*", "*", "A*", "*", 2, counters);
    ASSERT_EQ(counters.size(), 30u);
    EXPECT_EQ(counters[0], (AvailabilityCounter{1, 1, 2, 0}));
    EXPECT_EQ(counters[1], (AvailabilityCounter{1, 1, 2, 0}));
    EXPECT_EQ(host.statuses.front(), " - Trabajando . . .");
    EXPECT_EQ(host.statuses.back(), " ");
    EXPECT_EQ(host.busy, 0);

    // Two lines of one connection: counted once, with both teachers' grids.
    SubjectAssignment& a = AddLine("MAT", 0, 0, 0, "3");
    SubjectAssignment& b = AddLine("FIS", 0, 1, 0, "3");
    a.NCON = b.NCON = 2;
    AddLine("LEN", 0, 2, 0, "3");   // teacher BEA: filtered out by the pattern
    AvailabilityCounts(m, "*", "1A", "A*", "R*", 0, counters);
    // The merged grid has ALB's 'x' in period 0 and ANA's in period 1, so each half adds up to 1
    // where two separate lines would give 2. The values from the previous call are gone, so the
    // counters start afresh each time.
    EXPECT_EQ(counters[0], (AvailabilityCounter{0, 1, 1, 0}));
    EXPECT_EQ(counters[1], (AvailabilityCounter{0, 1, 1, 0}));
    EXPECT_EQ(counters[2], (AvailabilityCounter{1, 0, 1, 0}));

    AvailabilityCounts(m, "MAT", "*", "*", "*", 0, counters);
    // Free and prohibited are added because only the number of units counted matters here.
    EXPECT_EQ(counters[0][1] + counters[0][0], 1);
}

TEST_F(SchoolTest, LoadsCountAConnectionsColumnsOnce)
{
    AddResource(m.Groups, "1A");
    AddResource(m.Groups, "1B");
    AddLine("MAT", 0, kNone, kNone, "2\xBD");   // 5 half-slots
    SubjectAssignment& a = AddLine("REL", 0, kNone, kNone, "3");
    SubjectAssignment& b = AddLine("ETI", 0, kNone, kNone, "1");
    SubjectAssignment& c = AddLine("ALT", 1, kNone, kNone, "1");
    a.NCON = b.NCON = c.NCON = 7;
    Set(a.SESI, "222");
    Set(a.SESICON, "222");
    Set(b.SESI, "33");   // one 3-period session taught outside the connection
    Set(b.SESICON, "3");
    Set(c.SESI, "2");
    Set(c.SESICON, "2");

    // Rows: line a over columns 0..5 (three sessions of two periods), line b
    // over columns 0..2, the other group's line over columns 6..7.
    Connection& conn = m.Connections[7];
    // The grid needs one row beyond `rows` for the pattern, plus a spare cell at the end. Cells
    // are stored row by row.
    conn.rows = 3;
    conn.columns = 10;
    conn.grid.assign(static_cast<size_t>((conn.rows + 1) * conn.columns + 1), ConnectionCell{});
    // `to` is exclusive: from 0 to 6 fills columns 0..5.
    auto lay = [&](int row, int32_t line, int from, int to) {
        for (int col = from; col < to; ++col) {
            conn.grid[static_cast<size_t>(row * conn.columns + col)].assignment = line;
            conn.grid[static_cast<size_t>(row * conn.columns + col)].length = 2;
        }
    };
    lay(0, a.id, 0, 6);
    lay(1, b.id, 0, 3);
    lay(2, c.id, 6, 8);
    conn.grid[static_cast<size_t>(3 * conn.columns + 9)].assignment = a.id;   // pattern row: not read
    conn.grid[static_cast<size_t>(3 * conn.columns + 9)].length = 1;

    // 5 half-slots for MAT, 6 for the three periods of ETI held outside the connection, and the 6
    // columns used by this group at 2 each. Columns 0..2 hold both lines but count once; adding
    // the rows separately would give 9 columns. Reading the pattern row would add column 9.
    EXPECT_EQ(GroupLoad(m, 0), 5 + 6 + 6 * 2);
    // Columns 6 and 7 only, at 2 half-slots each; the line's own hours of "1" do not enter.
    EXPECT_EQ(GroupLoad(m, 1), 4);
    EXPECT_EQ(ResourceLoad(m, 1, 0), GroupLoad(m, 0));
    EXPECT_EQ(ResourceLoad(m, 4, 0), 0);
    EXPECT_EQ(GroupLoad(m, kNone), 0);
}

TEST_F(SchoolTest, TeacherLoadAddsSubjectTeacherRows)
{
    AddResource(m.Teachers, "ANA");
    Resource& g = AddResource(m.Groups, "1A");
    Set(g.names, "");
    std::strcpy(g.NIVEL(), "ESO");
    std::strcpy(g.CURSO(), "1");
    AddResource(m.Groups, "1B");
    AddLine("MAT", 0, kSeveral, kNone, "4");
    // The line names no single teacher, so its hours can reach ANA only through the
    // subject-teacher row below.
    Set(m.SubjectAssignments[0].PROF, "*");
    AddLine("LEN", kNone, 0, kNone, "3");

    EXPECT_EQ(SubjectHoursForCourse(m, "MAT", "ESO", "1"), 8);
    EXPECT_EQ(SubjectHoursForCourse(m, "MAT", "ESO", "2"), 0);
    EXPECT_EQ(SubjectHoursForCourse(m, "FIS", "ESO", "1"), 0);

    SubjectTeacherRow& row = m.SubjectTeacherRows[0];
    m.SubjectTeacherRowCount = 1;
    Set(row.ASIG, "MAT");
    Set(row.NIVEL, "ESO");
    Set(row.CURSO, "1");
    Set(row.PR[2], "ANA");
    row.NGR[2] = 2;
    // LEN gives ANA 3 periods, or 6 half-slots. The row adds the 8 half-slots of MAT for that
    // course twice, as its count is 2.
    EXPECT_EQ(TeacherLoad(m, 0), 6 + 8 * 2);
    EXPECT_EQ(ResourceLoad(m, 2, 0), 22);
}

TEST_F(SchoolTest, GroupDifficultyDoesNotWrap)
{
    AddResource(m.Groups, "1A");
    m.SubjectNameCount = 2;
    m.SubjectNames[0].POND = 100;
    m.SubjectNames[1].POND = 3;
    AddLine("MAT", 0, kNone, kNone, "30").subjectName = 0;   // 100 x 60
    SubjectAssignment& a = AddLine("REL", 0, kNone, kNone, "2");
    SubjectAssignment& b = AddLine("ETI", 0, kNone, kNone, "2");
    a.subjectName = b.subjectName = 1;
    a.NCON = b.NCON = 5;                                      // counted once: 3 x 4
    AddLine("XXX", 0, kNone, kNone, "9").subjectName = 7;    // no subject name
    // A divisor of 0 gives 1 instead of dividing.
    EXPECT_EQ(GroupDifficulty(m, 0, 0), 1);
    // 100 x 60 + 3 x 4 = 6012, plus 1. The line whose subject name index is past the count adds
    // nothing.
    EXPECT_EQ(GroupDifficulty(m, 0, 1), 6012 + 1);
    // The division drops the remainder: 6012 / 10 is 601, then 1 is added.
    EXPECT_EQ(GroupDifficulty(m, 0, 10), 601 + 1);
}

TEST_F(SchoolTest, WeekStatsCountGapsWithinBlocks)
{
    Resource& t = AddResource(m.Teachers, "ANA");
    m.Cortes = {3, 0, 0, 0, 0, 0};   // blocks: half-slots 0..5 and 6..11
    t.grid[4] = 'x';
    t.distribution = Compile(m, "Lp(0,1)");
    for (int h : {0, 1, 4, 5, 6, 11})
        m.Teachers.Occ(0, 0, h) = 100 + h;
    // If it were read, this session would fill half-slot 2 and shrink the first gap to 1.
    m.Teachers.Occ(0, 1, 2) = 7;        // layer 1 is not read
    m.Teachers.Occ(0, 0, 24 + 3) = 9;   // a single session on Wednesday: no gap

    const WeekStats stats = ResourceWeekStats(m, m.Teachers, 0);
    // Half-slots 2 and 3 are empty between sessions of the first block, and 7 to 10 in the second.
    // Nothing is counted across the break between 5 and 6.
    EXPECT_EQ(stats.gaps, 2 + 4);
    EXPECT_EQ(stats.xCells, 1);
    EXPECT_EQ(stats.pCells, 3);
    // An index past the last teacher gives zeros.
    const WeekStats none = ResourceWeekStats(m, m.Teachers, MaxTeachers);
    EXPECT_EQ(none.gaps + none.xCells + none.pCells, 0);

    // Breaks in any order make the same blocks (0..3, 4..7, 8..11 here): a
    // session in each of the first two leaves no gap.
    m.Teachers.Occ(0, 0, 24 + 3) = kEmptyCell;
    for (int h : {0, 1, 4, 6, 11})
        m.Teachers.Occ(0, 0, h) = kEmptyCell;
    m.Teachers.Occ(0, 0, 5) = 105;   // with 2: blocks 0..3 and 4..7
    m.Teachers.Occ(0, 0, 2) = 102;
    // Zeros between breaks, a repeated break, and breaks at or past the six periods of the day
    // must not change the blocks.
    for (const std::array<int32_t, 6>& cortes : {std::array<int32_t, 6>{2, 4, 0, 0, 0, 0},
                                                  std::array<int32_t, 6>{4, 0, 2, 0, 0, 0},
                                                  std::array<int32_t, 6>{4, 4, 2, 9, 6, 0}}) {
        m.Cortes = cortes;
        EXPECT_EQ(ResourceWeekStats(m, m.Teachers, 0).gaps, 0) << cortes[0] << cortes[1] << cortes[2];
    }
    // Without the break at period 2, sessions 2 and 5 share a block and half-slots 3 and 4 lie
    // between them.
    m.Cortes = {4, 0, 0, 0, 0, 0};   // one block 0..7: a gap of two
    EXPECT_EQ(ResourceWeekStats(m, m.Teachers, 0).gaps, 2);
}
