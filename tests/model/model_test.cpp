/*
 * Exercises the model's basic operations: clearing, bounded lookups, the search for half periods
 * in use, resource notes, session reset and the day's blocks. GoogleTest builds a new fixture per
 * test, so each one starts from newly allocated tables and writes straight into them before
 * calling the function under test. Results come back as return values, as changed records or, for
 * notes, through the model's shared NoteBuffer. Several tests call a function repeatedly on the
 * same model, so their steps depend on the order they stand in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/solution_services.h"

using namespace zw;

namespace {

// A fatal assertion in SetUp keeps the test body from running, so no test touches tables whose
// allocation failed.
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
    // The arguments are record, layer and cell. Record 1 in layer 1 shows that clearing reaches
    // beyond the first record and layer.
    m.Groups.Occ(1, 1, 279) = 42;
    m.SubjectAssignments[7].grid[3] = 'x';
    InitModel(m);
    EXPECT_EQ(m.SubjectNameCount, 0);
    EXPECT_EQ(m.Groups.Count, 0);
    for (const ResourceTable* t : {&m.Groups, &m.Teachers, &m.Rooms}) {
        // Runs to Limit(), not Count: Count is 0 by now, so a loop over it would check nothing.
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
    // MaxSessions is the first index refused, although the table does hold a record there as a
    // spare. The accessor goes by the limit, not by the vector's size.
    EXPECT_EQ(SessionAt(m, MaxSessions), nullptr);
    EXPECT_EQ(SessionAt(m, -1), nullptr);
    EXPECT_NE(SessionAt(m, MaxSessions - 1), nullptr);
    EXPECT_EQ(SubjectAssignmentAt(m, MaxSubjectAssignments), nullptr);
    EXPECT_EQ(CellTextAt(m, MaxCellTexts), nullptr);
    EXPECT_EQ(SessionPlanAt(m, 0), nullptr);   // plans not prepared yet

    Connection& c = m.Connections[3];
    c.rows = 2;
    c.columns = 4;
    // Cells lie row by row, with one extra row for the pattern: (2 + 1) * 4 + 1 = 13 cells. Row 2,
    // column 0 is therefore cell 2 * 4 + 0 = 8.
    c.grid.assign(static_cast<size_t>((c.rows + 1) * c.columns + 1), ConnectionCell{});
    EXPECT_EQ(ConnectionCellAt(m, 3, 2, 0), &c.grid[8]);     // the pattern row
    // Row 3 would be cell 12, which still exists in the vector, so the row has to be checked
    // against the row count and not the grid's size.
    EXPECT_EQ(ConnectionCellAt(m, 3, 3, 0), nullptr);
    // Column 4 of row 0 would land on cell 4, the start of row 1, so the column needs a check of
    // its own.
    EXPECT_EQ(ConnectionCellAt(m, 3, 0, 4), nullptr);
    EXPECT_EQ(ConnectionCellAt(m, 4, 0, 0), nullptr);        // no grid
    EXPECT_EQ(ConnectionCellAt(m, 5000, 0, 0), nullptr);
}

namespace {

// Counts the purges and frees the cell texts it is told to, as the solution
// view frees texts that stand outside the week or under a session.
struct PurgingServices : SolutionServices {
    int purges = 0;
    std::vector<int> toFree;
    void PurgeCellTexts(Model& m) override
    {
        ++purges;
        for (int i : toFree)
            m.CellTexts[static_cast<size_t>(i)].cell = -1;
    }
};

} // namespace

TEST_F(ModelTest, HalfPeriodsInUseLooksAtLinesThenSessionsThenCellTexts)
{
    PurgingServices services;
    m.solution = &services;
    m.Periods = 6;   // 12 half-slots a day
    // The result names the first source that holds a half: 1 for a line, 2 for a session, 3 for a
    // cell text, 0 for none.
    EXPECT_EQ(HalfPeriodsInUse(m), 0);

    // A line whose session lengths hold a half, with no session at all.
    m.SubjectAssignmentCount = 2;
    std::strcpy(m.SubjectAssignments[1].SESI, "1\xBD" "+1");
    EXPECT_EQ(HalfPeriodsInUse(m), 1);
    // Emptied again because lines are looked at first: a half left here would hide what the later
    // steps test.
    m.SubjectAssignments[1].SESI[0] = 0;
    std::strcpy(m.SubjectAssignments[0].SESICON, "(\xBD)");
    EXPECT_EQ(HalfPeriodsInUse(m), 1);
    m.SubjectAssignments[0].SESICON[0] = 0;
    std::strcpy(m.SubjectAssignments[2].NHORAS, "\xBD");   // past the count: not looked at
    EXPECT_EQ(HalfPeriodsInUse(m), 0);

    // Sessions count only while a solution exists; the last one in use counts.
    m.LastSession = 3;
    // A day has 12 half-slots, an even number, so a cell's parity is that of its slot: 17 is odd
    // and counts, 16 below does not. LastSession is an inclusive index, so session 3 is read and
    // session 4 is not.
    m.Sessions[3].cell = 12 + 5;       // day 1, an odd half-slot
    m.Sessions[4].cell = 1;            // past LastSession
    m.SolutionExists = 0;
    EXPECT_EQ(HalfPeriodsInUse(m), 0);
    m.SolutionExists = 1;
    EXPECT_EQ(HalfPeriodsInUse(m), 2);
    m.Sessions[3].cell = 12 + 4;
    EXPECT_EQ(HalfPeriodsInUse(m), 0);
    // -1 is odd too, so unplaced sessions must be ruled out before parity is tested.
    m.Sessions[3].cell = -1;            // unplaced
    EXPECT_EQ(HalfPeriodsInUse(m), 0);

    // Cell texts at an odd half-slot, after the purge has run.
    m.CellTexts[7].cell = 3;
    services.purges = 0;
    EXPECT_EQ(HalfPeriodsInUse(m), 3);
    EXPECT_EQ(services.purges, 1);
    // The text is freed during the call itself, so a result of 0 shows that the purge comes before
    // the texts are read.
    services.toFree = {7};
    EXPECT_EQ(HalfPeriodsInUse(m), 0);
}

namespace {

// Two teachers, two groups and one room make five note records, 0 to 4, available to the note
// functions.
struct NoteTest : ModelTest {
    void SetUp() override
    {
        // The override replaces the base version, so the tables are allocated only through this
        // call, which must come before they are filled.
        ModelTest::SetUp();
        m.Teachers.Count = 2;
        m.Groups.Count = 2;
        m.Rooms.Count = 1;
        for (ResourceTable* t : {&m.Teachers, &m.Groups, &m.Rooms}) {
            for (int i = 0; i < t->Count; ++i)
                (*t)[static_cast<size_t>(i)].id = i;
        }
    }
    // Kind 'P' belongs to teachers, 'G' to groups and 'A' to rooms. The copy is unchecked, so text
    // must fit the record with its terminator.
    void Note(int slot, char kind, int32_t resource, const char* text)
    {
        ResourceNote& n = m.ResourceNotes[static_cast<size_t>(slot)];
        n.kind = static_cast<uint8_t>(kind);
        n.resource = resource;
        std::strcpy(n.text, text);
    }
    std::string Buffer() const { return std::string(m.NoteBuffer.data()); }
    void SetBuffer(const char* text)
    {
        m.NoteBuffer.fill(0);
        std::strcpy(m.NoteBuffer.data(), text);
    }
};

} // namespace

TEST_F(NoteTest, GetResourceNoteKeepsOneNotePerResource)
{
    Note(0, 'G', 1, "group one");
    Note(1, 'P', 1, "first");
    Note(3, 'P', 1, "second");
    // The lowest matching record wins: its text goes to NoteBuffer and the return value is 1.
    EXPECT_EQ(GetResourceNote(m, m.Teachers, 1), 1);
    EXPECT_EQ(Buffer(), "first");
    EXPECT_EQ(m.ResourceNotes[3].resource, kNone);   // the later one is freed
    EXPECT_EQ(m.ResourceNotes[3].text[0], 0);
    EXPECT_EQ(m.ResourceNotes[0].resource, 1);       // other kinds untouched

    // A group note with the teacher's number is not the teacher's.
    EXPECT_EQ(GetResourceNote(m, m.Teachers, 0), 0);
    // A miss also empties the buffer, which still held "first" from the earlier call.
    EXPECT_EQ(Buffer(), "");
    Note(2, 'G', 0, "group zero");
    EXPECT_EQ(GetResourceNote(m, m.Teachers, 0), 0);
    EXPECT_EQ(GetResourceNote(m, m.Groups, 0), 1);
    EXPECT_EQ(Buffer(), "group zero");

    // A note whose text fills the record comes back terminated.
    std::memset(m.ResourceNotes[2].text, 'x', NoteSize);
    EXPECT_EQ(GetResourceNote(m, m.Groups, 0), 1);
    // The last of the NoteSize characters gives way to the terminator.
    EXPECT_EQ(Buffer(), std::string(NoteSize - 1, 'x'));

    // Records past teacher + group + room count are not looked at.
    Note(5, 'A', 0, "beyond");
    EXPECT_EQ(GetResourceNote(m, m.Rooms, 0), 0);
    EXPECT_EQ(GetResourceNote(m, m.Rooms, MaxRooms), 0);   // a slot outside the table
}

TEST_F(NoteTest, SetResourceNoteReplacesOrTakesAFreeRecord)
{
    Note(0, 'P', 0, "old");
    SetBuffer("");
    SetResourceNote(m, m.Teachers, 0);                    // empty buffer: nothing changes
    EXPECT_STREQ(m.ResourceNotes[0].text, "old");

    SetBuffer("new");
    SetResourceNote(m, m.Teachers, 0);
    EXPECT_STREQ(m.ResourceNotes[0].text, "new");
    // The teacher's record was rewritten in place; no second one was taken.
    EXPECT_EQ(m.ResourceNotes[1].resource, kNone);

    SetBuffer("room");
    SetResourceNote(m, m.Rooms, 0);                       // first free record
    EXPECT_EQ(m.ResourceNotes[1].kind, 'A');
    EXPECT_EQ(m.ResourceNotes[1].resource, 0);
    EXPECT_STREQ(m.ResourceNotes[1].text, "room");

    // Every one of the 2 + 2 + 1 records in use: nothing is stored.
    for (int i = 2; i < 5; ++i)
        Note(i, 'G', 1, "g");
    // A copy of the whole table, so the comparison also catches a write past the fifth record.
    const std::vector<ResourceNote> before = m.ResourceNotes;
    SetBuffer("lost");
    SetResourceNote(m, m.Groups, 0);
    EXPECT_EQ(m.ResourceNotes, before);
}

TEST_F(ModelTest, ResetSessionsKeepsOrFreesCellTexts)
{
    m.LastSession = 10;
    m.Sessions[4].cell = 17;
    m.Sessions[4].assignment = 2;
    m.Sessions[4].connectionRow = 1;
    m.SubjectTeacherRows[2].given[3] = 4;
    m.Teachers.Occ(0, 1, 5) = 4;
    m.Rooms.Occ(0, 9, 279) = 4;
    m.EditedSession = 4;
    m.CellTexts[5].cell = 9;
    std::strcpy(m.CellTexts[5].lines[0], "GUARDIA");

    ResetSessions(m, 0);
    EXPECT_EQ(m.LastSession, 0);
    const Session& s = m.Sessions[4];
    EXPECT_EQ(s.assignment, kNone);
    // A reset session has cell 0, not the -1 of an unplaced one, so its cell alone does not show
    // that it is free.
    EXPECT_EQ(s.cell, 0);
    EXPECT_EQ(s.pieces, 1);
    EXPECT_EQ(s.block, kNone);
    EXPECT_EQ(s.NIVELCON, kNone);
    // Row and column 0 are real positions, so 255 stands for none.
    EXPECT_EQ(s.connectionRow, 255);
    EXPECT_EQ(s.connectionColumn, 255);
    EXPECT_EQ(s.subjectTeacherRow, 0);
    EXPECT_EQ(s.chosenTeacher, kNone);
    EXPECT_EQ(m.SubjectTeacherRows[2].given[3], 0);
    EXPECT_EQ(m.Teachers.Occ(0, 1, 5), -1);
    EXPECT_EQ(m.Rooms.Occ(0, 9, 279), -1);
    EXPECT_EQ(m.EditedSession, -1);
    EXPECT_EQ(m.CellTexts[5].cell, 9);                 // kept
    EXPECT_STREQ(m.CellTexts[5].lines[0], "GUARDIA");

    // Everything else is already reset, so this call differs from the first just in freeing the
    // texts.
    ResetSessions(m, 1);
    EXPECT_EQ(m.CellTexts[5].cell, -1);                // freed
    EXPECT_EQ(m.CellTexts[5].lines[0][0], 0);
    EXPECT_EQ(m.CellTexts[5].teacher, kNone);
}

TEST_F(ModelTest, BlockBoundsFromBreaks)
{
    // Breaks are given in periods and 0 means unused; bounds are in half-slots, twice as many.
    // Breaks 2 and 4 in a day of 7 periods give bounds 0, 4, 8, 14, hence three blocks. There is
    // one bound more than blocks, and the remaining entries are -1.
    struct Case { std::array<int32_t, 6> cortes; int periods; int count; std::array<int32_t, 10> bounds; };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, 6, 1, {0, 12, -1, -1, -1, -1, -1, -1, -1, -1}},
        {{3, 0, 0, 0, 0, 0}, 6, 2, {0, 6, 12, -1, -1, -1, -1, -1, -1, -1}},
        {{2, 4, 0, 0, 0, 0}, 7, 3, {0, 4, 8, 14, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        m.Cortes = c.cortes;
        m.Periods = c.periods;
        RecomputeBlocks(m);
        EXPECT_EQ(m.BlockCount, c.count);
        EXPECT_EQ(m.BlockBounds, c.bounds);
    }
}
