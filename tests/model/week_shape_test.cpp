#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/connections.h"
#include "model/data_file.h"
#include "model/distribution.h"
#include "model/distribution_codes.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/school_builder.h"
#include "model/session_plans.h"
#include "model/week_shape.h"

namespace zw {
namespace {

using test::CodeString;
using test::Compile;
using test::SchoolBuilder;

std::string Findings(const Model& m) { return test::OccupancyFindings(m); }

int32_t CellOf(const Model& m, int day, int halfSlot) { return day * 2 * m.Periods + halfSlot; }

// Everything a change may touch, to show that a refused one touched nothing.
struct Snapshot {
    int32_t days, periods, blockCount;
    std::array<int32_t, 6> cortes;
    std::array<int32_t, 10> bounds;
    std::vector<Resource> groups, teachers, rooms;
    std::vector<int32_t> occupancy;
    std::vector<SubjectAssignment> lines;
    std::vector<Session> sessions;
    std::vector<CellText> texts;
    uint8_t solutionModified, dataModified;

    explicit Snapshot(Model& m)
        : days(m.Days), periods(m.Periods), blockCount(m.BlockCount), cortes(m.Cortes), bounds(m.BlockBounds),
          groups(m.Groups.Records().begin(), m.Groups.Records().end()),
          teachers(m.Teachers.Records().begin(), m.Teachers.Records().end()),
          rooms(m.Rooms.Records().begin(), m.Rooms.Records().end()),
          lines(m.SubjectAssignments), sessions(m.Sessions), texts(m.CellTexts),
          solutionModified(m.SolutionModified), dataModified(m.DataModified)
    {
        for (ResourceTable* t : {&m.Groups, &m.Teachers, &m.Rooms})
            for (int i = 0; i < t->Count; ++i) {
                auto grid = t->Occupancy(static_cast<size_t>(i));
                occupancy.insert(occupancy.end(), grid.begin(), grid.end());
            }
    }
    bool operator==(const Snapshot&) const = default;
};

struct WeekShapeTest : ::testing::Test {
    Model m;
    SchoolBuilder b{m};   // 5 days x 6 periods
    int32_t g = b.Group("1A"), t = b.Teacher("ANA"), r = b.Room("AU1");
    int32_t line = b.Assignment("MAT", g, t, r);

    void SetBreaks(std::initializer_list<int32_t> breaks)
    {
        m.Cortes.fill(0);
        std::copy(breaks.begin(), breaks.end(), m.Cortes.begin());
        RecomputeBlocks(m);
    }
    // A single session of the line placed at the day and period.
    int32_t Placed(int day, int period)
    {
        const int32_t s = b.Single(line);
        EXPECT_EQ(PlaceRing(m, s, CellOf(m, day, 2 * period)), 1);
        return s;
    }
};

TEST_F(WeekShapeTest, BreaksFollowAnInsertedOrDeletedPeriod)
{
    struct Case {
        bool insert;
        int at;
        std::vector<int32_t> before, after;
        std::vector<int32_t> bounds;   // BlockBounds up to the first -1
    };
    const Case cases[] = {
        {true, 3, {3, 0}, {4, 0}, {0, 8, 14}},
        {true, 4, {3, 0}, {3, 0}, {0, 6, 14}},
        {true, 0, {3, 5}, {4, 6}, {0, 8, 12, 14}},
        {false, 0, {3, 5}, {2, 4}, {0, 4, 8, 10}},
        // The period right after a break goes: the break stays after the
        // periods before it.
        {false, 3, {3, 5}, {3, 4}, {0, 6, 8, 10}},
        // A break that reaches 0 or repeats the one before is dropped; the
        // rest close up, so the bounds have no hole.
        {false, 0, {1, 4}, {3, 0}, {0, 6, 10}},
        {false, 3, {3, 4}, {3, 0}, {0, 6, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.insert ? "insert " : "delete ") + std::to_string(c.at));
        m.Periods = 6;
        m.Cortes.fill(0);
        std::copy(c.before.begin(), c.before.end(), m.Cortes.begin());
        RecomputeBlocks(m);
        const WeekShapeResult result = c.insert ? InsertPeriod(m, c.at) : DeletePeriod(m, c.at);
        EXPECT_TRUE(result.changed);
        EXPECT_EQ(m.Periods, c.insert ? 7 : 5);
        EXPECT_EQ(std::vector<int32_t>(m.Cortes.begin(), m.Cortes.begin() + 2), c.after);
        std::vector<int32_t> bounds;
        for (int32_t v : m.BlockBounds)
            if (v >= 0)
                bounds.push_back(v);
        EXPECT_EQ(bounds, c.bounds);
        EXPECT_EQ(m.BlockCount, static_cast<int32_t>(c.bounds.size()) - 1);
    }
}

TEST_F(WeekShapeTest, DeletingTheFirstPeriodUnplacesItsRingsWholeAndMovesTheRest)
{
    SetBreaks({3, 5});
    const int32_t first = Placed(0, 0), later = Placed(2, 4);
    // A block of two pieces starting in the first period of Tuesday.
    const int32_t block = b.Block(line, 2);
    ASSERT_EQ(PlaceRing(m, block, CellOf(m, 1, 0)), 1);
    ASSERT_EQ(Findings(m), "");

    const WeekShapeResult result = DeletePeriod(m, 0);
    EXPECT_EQ(result.sessionsUnplaced, 3);
    EXPECT_EQ(m.Sessions[first].cell, -1);
    EXPECT_EQ(m.Sessions[block].cell, -1);
    EXPECT_EQ(m.Sessions[block + 1].cell, -1);   // the rest of its ring too
    EXPECT_EQ(m.Sessions[later].cell, CellOf(m, 2, 6));
    EXPECT_EQ(m.Teachers.Occ(t, 0, CellOf(m, 2, 6)), later);
    EXPECT_EQ(m.Cortes[0], 2);
    EXPECT_EQ(m.Cortes[1], 4);
    EXPECT_EQ(Findings(m), "");
    EXPECT_EQ(m.SolutionModified, 1);
}

TEST_F(WeekShapeTest, APeriodInsertedInsideABlockSplitsItAndLiesBetweenItsPieces)
{
    // A block of two pieces on Wednesday, periods 2 and 3 (0-based); an
    // untouched block on Monday, periods 0 and 1.
    const int32_t block = b.Block(line, 2), before = b.Block(line, 2);
    ASSERT_EQ(PlaceRing(m, block, CellOf(m, 2, 4)), 1);
    ASSERT_EQ(PlaceRing(m, before, CellOf(m, 0, 0)), 1);

    const WeekShapeResult result = InsertPeriod(m, 3);
    EXPECT_EQ(result.ringsSplit, 1);
    EXPECT_EQ(result.sessionsUnplaced, 0);
    EXPECT_EQ(m.Periods, 7);
    EXPECT_EQ(m.Sessions[block].cell, CellOf(m, 2, 4));
    EXPECT_EQ(m.Sessions[block + 1].cell, CellOf(m, 2, 8));
    EXPECT_EQ(m.Teachers.Occ(t, 0, CellOf(m, 2, 6)), -1);   // the new period
    for (int32_t k : {block, block + 1}) {
        EXPECT_EQ(m.Sessions[k].next, k);
        EXPECT_EQ(m.Sessions[k].split, 1);
    }
    // A block wholly before the new period keeps its ring.
    EXPECT_EQ(m.Sessions[before].next, before + 1);
    EXPECT_EQ(m.Sessions[before].split, 0);
    EXPECT_EQ(m.Sessions[before + 1].cell, CellOf(m, 0, 2));
    EXPECT_EQ(Findings(m), "");
}

TEST_F(WeekShapeTest, ExpressionRangesMoveMonotonicallyAndDayTermsFollowTheirDay)
{
    struct Case {
        const char* operation;
        int at;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        // Half-slots 2 to 6 around a period inserted or deleted at index 2.
        {"insert period", 2, "Lx(1,3)", "Ax28"},
        {"delete period", 2, "Lx(1,3)", "Ax24"},
        // Every term moves, not only the first; a range ending where the new
        // period starts does not take it in.
        {"insert period", 2, "x(0,2),3p(2,4),I(1,2)(3,4)", "@x043p6:@I24@i8:"},
        // A range that started in the deleted period keeps the period after.
        {"delete period", 2, "p(2,4),z(2,3)", "@p46@z44"},
        {"insert day", 1, "Lx(0,1),Mx(0,1),Alt,B(2)", "Ax02Cx02T@@@@B2@"},
        {"delete day", 1, "Lx(0,1),Mx(0,1),Xp(0,1)", "Ax02Bp02"},
        // A pair with a day that goes goes whole.
        {"delete day", 0, "LI(1,2)M(3,4),x(0,1)", "@x02"},
        {"delete day", 2, "LI(1,2)M(3,4),x(0,1)", "AI24Bi68@x02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.before);
        SchoolBuilder fresh(m);
        const int32_t teacher = fresh.Teacher("T"), group = fresh.Group("G");
        const int32_t l = fresh.Assignment("L", group, teacher, kNone);
        m.Teachers[teacher].distribution = Compile(m, c.before);
        m.SubjectAssignments[l].distribution = Compile(m, c.before);
        const std::string op = c.operation;
        if (op == "insert period")
            InsertPeriod(m, c.at);
        else if (op == "delete period")
            DeletePeriod(m, c.at);
        else if (op == "insert day")
            InsertDay(m, c.at);
        else
            DeleteDay(m, c.at);
        EXPECT_EQ(CodeString(m.Teachers[teacher].distribution), c.after);
        EXPECT_EQ(CodeString(m.SubjectAssignments[l].distribution), c.after);
    }
}

TEST_F(WeekShapeTest, EveryConditionGridKeepsItsDayAndPeriod)
{
    // An 'x' on Tuesday's period 4 and a 'p' on Thursday's period 1 in the
    // grids of a group, a teacher, a room and a subject line.
    std::vector<PreferenceGrid*> grids = {&m.Groups[g].grid, &m.Teachers[t].grid, &m.Rooms[r].grid,
                                          &m.SubjectAssignments[line].grid};
    for (PreferenceGrid* grid : grids) {
        grid->fill('.');
        (*grid)[CellOf(m, 1, 8)] = (*grid)[CellOf(m, 1, 9)] = 'x';
        (*grid)[CellOf(m, 3, 2)] = 'p';
    }
    InsertDay(m, 0);       // Tuesday is day 2 now, Thursday day 4
    InsertPeriod(m, 2);    // period 4 is period 5, period 1 stays
    DeletePeriod(m, 0);    // period 5 is period 4, period 1 is period 0
    DeleteDay(m, 1);       // Tuesday is day 1 again, Thursday day 3
    ASSERT_EQ(m.Days, 5);
    ASSERT_EQ(m.Periods, 6);
    for (PreferenceGrid* grid : grids) {
        std::string expected(GridCells, '.');
        expected[CellOf(m, 1, 8)] = expected[CellOf(m, 1, 9)] = 'x';
        expected[CellOf(m, 3, 0)] = 'p';
        EXPECT_EQ(std::string(grid->begin(), grid->end()), expected);
    }
}

TEST_F(WeekShapeTest, ResizingKeepsWhatFitsAndFreesTheRest)
{
    m.Teachers[t].grid.fill('x');
    CellText& kept = m.CellTexts[0];
    CellText& lost = m.CellTexts[1];
    CellText& lostToo = m.CellTexts[2];
    kept.cell = static_cast<int16_t>(CellOf(m, 3, 9));
    lost.cell = static_cast<int16_t>(CellOf(m, 0, 10));
    lostToo.cell = static_cast<int16_t>(CellOf(m, 4, 11));
    m.CellTextCount = 3;
    const int32_t s = Placed(4, 2);

    // Six to five periods: every day keeps its first ten half-slots.
    const WeekShapeResult fewer = Redimensiona(m, 5, 5);
    EXPECT_EQ(fewer.textsFreed, 2);
    EXPECT_EQ(m.CellTextCount, 1);
    EXPECT_EQ(kept.cell, 3 * 10 + 9);
    EXPECT_EQ(lost.cell, -1);
    EXPECT_EQ(lostToo.cell, -1);
    EXPECT_EQ(m.Sessions[s].cell, 4 * 10 + 4);
    for (int c = 0; c < 50; ++c)
        EXPECT_EQ(m.Teachers[t].grid[c], 'x') << c;

    // Five to six days: the new day is free in every grid.
    const WeekShapeResult more = Redimensiona(m, 6, 5);
    EXPECT_EQ(more.sessionsUnplaced, 0);
    for (int c = 50; c < 60; ++c) {
        EXPECT_EQ(m.Teachers[t].grid[c], '.') << c;
        for (int layer = 0; layer < 2; ++layer)
            EXPECT_EQ(m.Teachers.Occ(t, layer, c), -1);
    }
    EXPECT_EQ(m.Teachers.Occ(t, 0, 44), s);
    EXPECT_EQ(Findings(m), "");

    // Fewer days than a placed session's day: its ring goes.
    const WeekShapeResult cut = Redimensiona(m, 4, 5);
    EXPECT_EQ(cut.sessionsUnplaced, 1);
    EXPECT_EQ(m.Sessions[s].cell, -1);
    EXPECT_EQ(Findings(m), "");
}

TEST_F(WeekShapeTest, DeletingADayDropsItsTextsAndSessionsAndMovesLaterOnesEarlier)
{
    CellText& onMonday = m.CellTexts[0];
    CellText& onWednesday = m.CellTexts[5];
    onMonday.cell = static_cast<int16_t>(CellOf(m, 0, 3));
    onWednesday.cell = static_cast<int16_t>(CellOf(m, 2, 3));
    const int32_t monday = Placed(0, 1), friday = Placed(4, 5);

    const WeekShapeResult result = DeleteDay(m, 0);
    EXPECT_EQ(m.Days, 4);
    EXPECT_EQ(result.textsFreed, 1);
    EXPECT_EQ(result.sessionsUnplaced, 1);
    EXPECT_EQ(onMonday.cell, -1);
    EXPECT_EQ(onWednesday.cell, CellOf(m, 1, 3));
    EXPECT_EQ(m.Sessions[monday].cell, -1);
    EXPECT_EQ(m.Sessions[friday].cell, CellOf(m, 3, 10));
    EXPECT_EQ(Findings(m), "");
}

TEST_F(WeekShapeTest, RingsTakenOutGiveBackTheirUndeterminedTeachersGroups)
{
    // EF of 1A with "*", given to ANA by the subject-teacher row, placed on
    // the first and the last day; each deletion takes one out.
    const int32_t bea = b.Teacher("BEA");
    const int32_t ef = b.Assignment("EF", g, kSeveral, kNone);
    SubjectTeacherRow& row = m.SubjectTeacherRows[0];
    row.id = 0;
    row.subjectName = m.SubjectAssignments[static_cast<size_t>(ef)].subjectName;
    row.teachers[0] = t;
    row.teachers[1] = bea;
    row.NGR[0] = row.NGR[1] = 1;
    m.SubjectTeacherRowCount = 1;
    const auto wildcard = [&](int day, int32_t teacher) {
        const int32_t s = b.Single(ef);
        m.Sessions[static_cast<size_t>(s)].subjectTeacherRow = 0;
        m.Sessions[static_cast<size_t>(s)].chosenTeacher = teacher;
        EXPECT_EQ(PlaceRing(m, s, CellOf(m, day, 0)), 1);
        return s;
    };
    const int32_t first = wildcard(0, t), last = wildcard(4, bea);
    FillWildcardTeachers(m);
    ASSERT_EQ(row.given[0], 1);
    ASSERT_EQ(row.given[1], 1);

    EXPECT_EQ(DeleteDay(m, 0).sessionsUnplaced, 1);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(first)].cell, -1);
    EXPECT_EQ(row.given[0], 0);
    EXPECT_EQ(row.given[1], 1);

    EXPECT_EQ(DeleteDay(m, 3).sessionsUnplaced, 1);
    EXPECT_EQ(m.Sessions[static_cast<size_t>(last)].cell, -1);
    EXPECT_EQ(row.given[1], 0);
    EXPECT_EQ(Findings(m), "");
}

TEST_F(WeekShapeTest, ConnectionCellsFollowTheirPlacement)
{
    m.Connections[7].rows = 1;
    m.Connections[7].columns = 2;
    m.Connections[7].grid.resize(5);
    ConnectionCell& kept = m.Connections[7].grid[0];
    ConnectionCell& lost = m.Connections[7].grid[1];
    kept.assignment = lost.assignment = line;
    kept.connection = 7;   // a cell of an ordinary connection moves too
    kept.placedCell = CellOf(m, 2, 6);
    lost.placedCell = CellOf(m, 1, 0);
    const WeekShapeResult result = DeletePeriod(m, 0);
    EXPECT_EQ(result.connectionCellsFreed, 1);
    // The grid now as wide as the new week, its cells where they were.
    ASSERT_EQ(m.Connections[7].columns, ConnectionColumns(m));
    EXPECT_EQ(m.Connections[7].grid[0].placedCell, CellOf(m, 2, 4));
    EXPECT_EQ(m.Connections[7].grid[1].placedCell, -1);
}

// After any sequence of changes a saved data file reads back to a model that
// saves the same file: the connection grids take the new width at once
// (here a grid whose rows and pattern row are full to the last column).
TEST_F(WeekShapeTest, ASaveAfterAChangeReadsBackToTheSameFile)
{
    Connection& c = m.Connections[3];
    c.assignments = {line};
    c.rows = 1;
    c.columns = ConnectionColumns(m);
    c.grid.assign(2 * static_cast<size_t>(c.columns) + 1, ConnectionCell{});
    for (size_t i = 0; i < c.grid.size(); ++i) {
        InitConnectionCell(c.grid[i]);
        if (i + 1 < c.grid.size()) {
            c.grid[i].assignment = line;
            c.grid[i].length = 2;
        }
    }
    // The model as a read gives it, so that only the changes can differ.
    ASSERT_EQ(ReadDataFileBytes(m, DataFileImage(m), "/nonexistent/semana.dat"), 1);
    ASSERT_EQ(m.Connections[3].columns, ConnectionColumns(m));
    const std::pair<const char*, std::function<WeekShapeResult()>> steps[] = {
        {"insert the last period", [&] { return InsertPeriod(m, m.Periods); }},
        {"delete the first period", [&] { return DeletePeriod(m, 0); }},
        {"insert a day", [&] { return InsertDay(m, 2); }},
        {"delete the first day", [&] { return DeleteDay(m, 0); }},
        {"delete a later period", [&] { return DeletePeriod(m, 3); }},
        {"resize", [&] { return Redimensiona(m, 3, 8); }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(step().changed);
        EXPECT_EQ(m.Connections[3].columns, ConnectionColumns(m));
        EXPECT_EQ(m.Connections[3].grid.size(), 2 * static_cast<size_t>(ConnectionColumns(m)) + 1);
        const std::string saved = DataFileImage(m);
        Model back;
        ASSERT_EQ(AllocateModel(back), 1);
        ASSERT_EQ(ReadDataFileBytes(back, saved, "/nonexistent/semana.dat"), 1);
        const std::string again = DataFileImage(back);
        const auto at = std::mismatch(saved.begin(), saved.end(), again.begin(), again.end());
        EXPECT_TRUE(at.first == saved.end() && at.second == again.end())
            << "the files of " << saved.size() << " and " << again.size() << " bytes differ at byte "
            << (at.first - saved.begin());
    }
}

TEST_F(WeekShapeTest, ImpossibleChangesChangeNothing)
{
    SetBreaks({3});
    Placed(1, 2);
    m.Teachers[t].distribution = Compile(m, "Lx(0,1)");
    m.CellTexts[0].cell = 4;
    m.SolutionModified = 0;
    m.DataModified = 0;
    const Snapshot before(m);

    auto refused = [&](const char* what, WeekShapeResult result) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(result.changed);
        EXPECT_TRUE(Snapshot(m) == before);
    };
    refused("delete past the end", DeletePeriod(m, 6));
    refused("delete day past the end", DeleteDay(m, 5));
    refused("insert past the end", InsertPeriod(m, 7));
    refused("resize to no day", Redimensiona(m, 0, 6));
    refused("resize to 21 periods", Redimensiona(m, 5, 21));

    // The only period or day, at index 0 and its twin at a later index.
    SchoolBuilder single(m, 1, 1);
    const Snapshot one(m);
    EXPECT_FALSE(DeletePeriod(m, 0).changed);
    EXPECT_FALSE(DeleteDay(m, 0).changed);
    EXPECT_TRUE(Snapshot(m) == one);

    // At the limits nothing is appended.
    SchoolBuilder full(m, 7, 20);
    const Snapshot limits(m);
    EXPECT_FALSE(InsertDay(m, 7).changed);
    EXPECT_FALSE(InsertPeriod(m, 20).changed);
    EXPECT_FALSE(InsertPeriod(m, 3).changed);
    EXPECT_TRUE(Snapshot(m) == limits);
    // One below the limits works, at the end.
    SchoolBuilder almost(m, 6, 19);
    EXPECT_TRUE(InsertDay(m, 6).changed);
    EXPECT_TRUE(InsertPeriod(m, 19).changed);
    EXPECT_EQ(m.Days, 7);
    EXPECT_EQ(m.Periods, 20);
}

} // namespace
} // namespace zw
