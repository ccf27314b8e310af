/*
 * Exercises what adding and deleting rows through the cursors of the working tables does to the
 * in-memory model. The fixture builds WorkingTableHandlers on the shared model, data module and
 * frame, so a plain Append, Post or Delete on a cursor runs the behaviour under test. Where a test
 * needs records it fills the model first and then writes the tables from it, because row and
 * record are matched by the ID field. The deletion tests start from a small placed timetable and
 * mostly end with CheckOccupancy, which must report nothing. The template tests work on tables
 * they create themselves under the alias ZentasPl.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "copy_fixture.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/session_plans.h"
#include "platform/ascii.h"
#include "platform/dbf/dbf_cursor.h"
#include "tables/copy_common.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"
#include "tables/handlers.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using testing::AppendRow;
using testing::TablesTest;

// An empty list gives an empty string, so comparing with "" both asserts that there are no
// problems and prints them when there are some.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// What a deletion can change in the model: the names, lines and
// subject-teacher rows with their counts, the resource records and their
// grids, and the sessions.
struct DeletionImage {
    std::vector<SubjectName> names;
    std::vector<SubjectAssignment> lines;
    std::vector<SubjectTeacherRow> rows;
    std::vector<Resource> resources;
    std::vector<int32_t> grids;
    std::vector<Session> sessions;
    std::vector<int32_t> counts;

    // LastSession is an index and not a count, hence the + 1: with LastSession 2 three sessions
    // are copied, with -1 none. Names, lines and subject-teacher rows are copied whole, so a
    // change in a slot past their counts also makes two images differ.
    explicit DeletionImage(const Model& m)
        : names(m.SubjectNames), lines(m.SubjectAssignments), rows(m.SubjectTeacherRows),
          sessions(m.Sessions.begin(), m.Sessions.begin() + (m.LastSession + 1)),
          counts{m.SubjectNameCount, m.SubjectAssignmentCount, m.SubjectTeacherRowCount, m.LastSession}
    {
        // Records and grids of the three tables are laid end to end in a fixed order. The Count of
        // each table is stored as well, so a record that drops off the end of one table shows up
        // there too. Slots at or past Count are not looked at.
        for (const ResourceTable* t : {&m.Groups, &m.Teachers, &m.Rooms}) {
            counts.push_back(t->Count);
            for (int32_t i = 0; i < t->Count; ++i) {
                resources.push_back((*t)[static_cast<size_t>(i)]);
                const auto grid = t->Occupancy(static_cast<size_t>(i));
                grids.insert(grids.end(), grid.begin(), grid.end());
            }
        }
    }
    // Compares member by member, so each element type needs an equality of its own; a new field in
    // one of them is covered without a change here.
    bool operator==(const DeletionImage&) const = default;
};

class HandlersTest : public TablesTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because dm is dereferenced in the next statement.
        TablesTest::SetUp();
        handlers = std::make_unique<WorkingTableHandlers>(m, *dm, frame);
    }
    // The handlers go while the model, the tables and the frame they were built on still exist.
    void TearDown() override { handlers.reset(); }

    // Moves `c` to the row whose ID is `id`.
    static bool GoToId(dbf::Cursor& c, int32_t id)
    {
        // Walks the rows from the first in whatever order the cursor has, so no index on ID is
        // needed. On a match the cursor stays on that row, ready for Delete or for a handler that
        // reads the current row. With no match, or when a move fails, the result is false and the
        // position is wherever the scan stopped.
        for (bool ok = c.First(); ok && !c.Eof(); ok = c.Next())
            if (FieldInteger(c, "ID") == id)
                return true;
        return false;
    }

    std::unique_ptr<WorkingTableHandlers> handlers;
};

// ---- New rows -------------------------------------------------------------------------

TEST_F(HandlersTest, NewTeachersGroupsAndRoomsArePostedAndReadAtOnce)
{
    // These two become the daily limits of a new teacher: 6 is read back below from MAXHDIA in the
    // table and 1 from MINHDIA in the model, so both sides are covered.
    m.MaxHorasDia = 6;
    m.MinHorasDia = 1;
    m.ProfIndet = 1; // the pseudo row's N does not count
    for (ResourceKind kind : {ResourceKind::Teacher, ResourceKind::Group, ResourceKind::Room}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ASSERT_TRUE(WriteResourceTable(m, *dm, frame, kind).ok());
        dbf::Cursor& t = ResourceCursor(*dm, kind);
        const ResourceTable& table = ResourcesOf(m, kind);
        // Two rounds show the step of the numbering. The first row gets N 10, ABREV "10" and ID 0,
        // the second N 20, ABREV "20" and ID 1; the ID is also the index of the record in the
        // model.
        for (int k = 1; k <= 2; ++k) {
            // Cleared in each round, so that the 1 expected in both comes from this Append and not
            // from the one before.
            dm->EditsPendingCheck = dm->EditsPendingRebuild = 0;
            ASSERT_TRUE(t.Append()) << t.LastError();
            // Browse right after Append means the row has already been posted. That is why the
            // record can be checked below without a Post in the test.
            EXPECT_EQ(t.State(), dbf::CursorState::Browse);
            EXPECT_EQ(FieldInteger(t, "N"), 10 * k);
            EXPECT_EQ(FieldText(t, "ABREV"), std::to_string(10 * k));
            EXPECT_EQ(FieldInteger(t, "ID"), k - 1);
            EXPECT_EQ(FieldText(t, "CUAD1"), std::string(200, '.'));
            const Resource& r = table[static_cast<size_t>(k - 1)];
            EXPECT_EQ(r.id, k - 1);
            EXPECT_EQ(r.N, 10 * k);
            EXPECT_EQ(TextOf(r.ABREV), std::to_string(10 * k));
            EXPECT_EQ(table.Count, k);
            EXPECT_EQ(dm->NewRecordSlot, -1);
            EXPECT_EQ(dm->EditsPendingCheck, 1);
            EXPECT_EQ(dm->EditsPendingRebuild, 1);
        }
        if (kind == ResourceKind::Teacher) {
            EXPECT_EQ(FieldInteger(t, "MAXHDIA"), 6);
            EXPECT_EQ(m.Teachers[1].MINHDIA, 1);
        }
        if (kind == ResourceKind::Group) {
            EXPECT_EQ(FieldText(t, "BANDAH"), "0");
        }
    }
    EXPECT_TRUE(frame.Called("preference panel"));
}

// A free slot that a session still names goes after every other: a new
// group, teacher, room or line there would take the session over.
TEST_F(HandlersTest, NewRowsLeaveASlotThatASessionStillNames)
{
    // LastSession 0 makes session 0 the one session in use. It names slot 0 as line, group,
    // teacher and room although those slots are all free, so a search that looked at the records
    // alone would hand out slot 0 where 1 is expected.
    m.LastSession = 0;
    Session& s = m.Sessions[0];
    s.assignment = 0;
    s.group = 0;
    s.reassignedTeacher = 0;
    s.chosenRoom = 0;
    for (ResourceKind kind : {ResourceKind::Teacher, ResourceKind::Group, ResourceKind::Room}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ASSERT_TRUE(WriteResourceTable(m, *dm, frame, kind).ok());
        dbf::Cursor& t = ResourceCursor(*dm, kind);
        ASSERT_TRUE(t.Append()) << t.LastError();
        EXPECT_EQ(FieldInteger(t, "ID"), 1);
        // The slot was passed over, not filled: its record is still free.
        EXPECT_EQ(ResourcesOf(m, kind)[0].id, kNone);
    }
    ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
    dbf::Cursor& asig = dm->TablaAsig;
    ASSERT_TRUE(asig.Append());
    EXPECT_EQ(FieldInteger(asig, "ID"), 1);
    // A new line is not posted by Append, unlike the three kinds above, so the pending row has to
    // be dropped here.
    asig.Cancel();
}

TEST_F(HandlersTest, NewRowsRefusedOrAbandoned)
{
    ASSERT_TRUE(WriteProfTable(m, *dm, frame).ok());
    ASSERT_TRUE(WriteNomAsgTable(m, *dm, frame).ok());
    dbf::Cursor& prof = dm->TablaProf;
    dbf::Cursor& names = dm->TablaNomAsg;

    // Barred: no row, nothing reserved.
    m.NoNuevosNomasgProfGrupAula = 1;
    EXPECT_FALSE(prof.Append());
    EXPECT_FALSE(names.Append());
    EXPECT_EQ(prof.State(), dbf::CursorState::Browse);
    EXPECT_EQ(prof.TableRowCount(), 0);
    m.NoNuevosNomasgProfGrupAula = 0;

    // While code fills the table the handler leaves the row alone.
    dm->LoadingTables = 1;
    ASSERT_TRUE(prof.Append());
    EXPECT_EQ(prof.State(), dbf::CursorState::Insert);
    EXPECT_EQ(FieldText(prof, "ABREV"), "");
    prof.Cancel();
    dm->LoadingTables = 0;
    EXPECT_EQ(m.Teachers.Count, 0);

    // No free slot: the row is dropped and the table is on its first row.
    AppendRow(names, {{"ID", "0"}, {"ABREV", "A"}, {"N", "1"}});
    AppendRow(names, {{"ID", "1"}, {"ABREV", "B"}, {"N", "2"}});
    // Starts on row B, so that standing on A after the refusal proves the move to the first row.
    ASSERT_TRUE(names.Last());
    // A slot is free while its id is kNone. Giving the whole array one other value leaves nothing
    // to hand out, whatever the table holds.
    for (SubjectName& s : m.SubjectNames)
        s.id = 1;
    EXPECT_FALSE(names.Append());
    EXPECT_EQ(names.State(), dbf::CursorState::Browse);
    EXPECT_EQ(FieldText(names, "ABREV"), "A");
    EXPECT_EQ(names.TableRowCount(), 2);
    // The same for teachers, this time with an empty table: the refused row must not be left
    // behind as its first one.
    for (Resource& r : m.Teachers.Records())
        r.id = 1;
    EXPECT_FALSE(prof.Append());
    EXPECT_EQ(prof.TableRowCount(), 0);
}

TEST_F(HandlersTest, NewSubjectNameIsNumberedAndLeftForTheGrid)
{
    ASSERT_TRUE(WriteNomAsgTable(m, *dm, frame).ok());
    dbf::Cursor& t = dm->TablaNomAsg;
    AppendRow(t, {{"ID", "0"}, {"ABREV", "A"}, {"N", "1"}}); // slot 0 still free in the model
    dm->EditsPendingCheck = dm->EditsPendingRebuild = 0;
    ASSERT_TRUE(t.Append());
    EXPECT_EQ(t.State(), dbf::CursorState::Insert);
    // One row is in the table, so the new one is number 2, both in the counter and in N. The ID
    // comes from the model instead, where slot 0 is still free, so here it repeats the ID of row
    // A.
    EXPECT_EQ(dm->NextRowNumber, 2);
    EXPECT_EQ(FieldInteger(t, "N"), 2);
    EXPECT_EQ(FieldInteger(t, "ID"), 0);
    EXPECT_EQ(FieldInteger(t, "POND"), 1);
    EXPECT_EQ(FieldText(t, "ACTIV"), "0");   // as a reopened data file shows it
    EXPECT_EQ(FieldText(t, "COLORFONDO"), std::to_string(PaletteColour(m, 2)));
    EXPECT_EQ(FieldInteger(t, "ESTILOFOND"), 4);
    EXPECT_EQ(FieldText(t, "COLORFUENT"), "0");
    EXPECT_EQ(dm->NewRecordSlot, -1);
    // A pending name counts for the rebuild alone. New teachers, groups and rooms, which are
    // posted at once, raise both counters.
    EXPECT_EQ(dm->EditsPendingRebuild, 1);
    EXPECT_EQ(dm->EditsPendingCheck, 0);
    EXPECT_EQ(m.SubjectNames[0].id, kNone); // read when the grid posts it
    t.Cancel();
}

TEST_F(HandlersTest, NewLinesTakeTheLineFiltersOrTheTabsEntity)
{
    test::SchoolBuilder b(m);
    b.Teacher("PEP");
    b.Room("A1");
    m.AulaIndet = 1;
    // Connection 7 with a line in it gives the connection table a row to stand on in the last
    // part, where the number is written with three digits, 007.
    m.Connections[7].kind = 1;
    m.Connections[7].assignments = {0};
    // The tables are written before slot 0 is marked as taken below, so the line table is empty.
    // ID follows the model and N the table, which is why the new row has ID 1 and also N 1.
    ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
    ASSERT_TRUE(WriteProfTable(m, *dm, frame).ok());
    ASSERT_TRUE(WriteAulaTable(m, *dm, frame).ok());
    ASSERT_TRUE(WriteConexTable(m, *dm, frame).ok());
    m.SubjectAssignments[0].id = 0; // slot 0 taken: the new line gets 1

    dbf::Cursor& asig = dm->TablaAsig;
    struct Case {
        // In the order subject, teacher, group, room and connection. An empty subject becomes ".",
        // and a group filter of two blanks counts as no group. The connection ends up in one of
        // two fields: "5" in NCON, " 7" in NCONFLEX with its blank kept.
        std::array<std::string, 5> filters;
        std::vector<std::pair<const char*, std::string>> expected;
    };
    const std::vector<Case> cases = {
        {{"", "ABC", "  ", "A1", ""}, {{"ASIG", "."}, {"PROF", "ABC"}, {"GRUP", ""}, {"AULA0", "A1"}, {"NCON", ""}}},
        {{"MAT", "", "1A", "", " 7"}, {{"ASIG", "MAT"}, {"GRUP", "1A"}, {"NCONFLEX", " 7"}, {"NCON", ""}}},
        {{"", "", "", "", "5"}, {{"NCON", "5"}, {"NCONFLEX", ""}}},
        {{"", "", "", "", "x7"}, {{"NCON", ""}, {"NCONFLEX", ""}}}, // not a number: no connection
        {{"", "", "", "", "1000"}, {{"NCON", ""}, {"NCONFLEX", ""}}},
    };
    for (const Case& c : cases) {
        frame.filters = c.filters;
        ASSERT_TRUE(asig.Append());
        EXPECT_EQ(FieldInteger(asig, "ID"), 1);
        EXPECT_EQ(FieldInteger(asig, "N"), 1);
        for (const auto& [field, value] : c.expected)
            EXPECT_EQ(FieldText(asig, field), value) << field << " with " << c.filters[4];
        // Dropping the row puts the table back as it was, so the next case gets ID 1 and N 1
        // again.
        asig.Cancel();
    }

    // Under the room tab on the pseudo room "*"; under the teacher tab; under
    // the connection tab of a flexible connection. N is the row number the
    // grid set.
    ASSERT_TRUE(dm->TablaAsigEstruct.Open());
    dbf::Cursor& estruct = dm->TablaAsigEstruct;
    // The table is empty and would give 1, so an N of 17 can only come from this value.
    dm->NextRowNumber = 17;
    // The row handler reads the room from the current row of the room table, so the cursor has to
    // be on the pseudo room before the line is appended. Its ID is kSeveral, and that value ends
    // up in AULAN next to the "*" in AULA0.
    ASSERT_TRUE(GoToId(dm->TablaAula, kSeveral));
    frame.tab = DataTab::Aulas;
    ASSERT_TRUE(estruct.Append());
    EXPECT_EQ(FieldInteger(estruct, "N"), 17);
    EXPECT_EQ(FieldText(estruct, "ASIG"), ".");
    EXPECT_EQ(FieldText(estruct, "AULA0"), "*");
    EXPECT_EQ(FieldInteger(estruct, "AULAN"), kSeveral);
    estruct.Cancel();
    frame.tab = DataTab::Profes;
    ASSERT_TRUE(dm->TablaProf.First());
    ASSERT_TRUE(estruct.Append());
    EXPECT_EQ(FieldText(estruct, "PROF"), "PEP");
    estruct.Cancel();
    frame.tab = DataTab::Conex;
    // With the flexible flag set the number goes to NCONFLEX and NCON stays empty; the two fields
    // exclude each other here as they do with the filters.
    frame.flexible = true;
    ASSERT_TRUE(dm->TablaConex.First());
    ASSERT_TRUE(estruct.Append());
    EXPECT_EQ(FieldText(estruct, "NCONFLEX"), "007");
    EXPECT_EQ(FieldText(estruct, "NCON"), "");
    estruct.Cancel();
    // Eight rows were begun in this test and the value is still 1, so appends do not add up in it.
    EXPECT_EQ(dm->EditsPendingCheck, 1);
}

// A new line orders its grid by row number; the change of order neither
// posts nor drops the row being inserted.
TEST_F(HandlersTest, NewLinesOrderTheGridByRowNumberAndStayPending)
{
    test::SchoolBuilder::Small(m);
    ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
    dbf::Cursor& asig = dm->TablaAsig;
    ASSERT_TRUE(asig.Active());
    // The grid has to start in another order than N, or the change checked after Append would
    // prove nothing.
    ASSERT_EQ(asig.IndexName(), "ASIG");
    const int rows = asig.RecordCount();
    ASSERT_GT(rows, 1);
    ASSERT_TRUE(asig.Append());
    EXPECT_EQ(asig.IndexName(), "N");
    // A posted row would have left the Insert state and raised the record count, a dropped one
    // would have left the state too. State and count together show that the row is still pending.
    EXPECT_EQ(asig.State(), dbf::CursorState::Insert);
    EXPECT_EQ(asig.RecordCount(), rows);
    EXPECT_EQ(FieldInteger(asig, "N"), rows + 1);
    ASSERT_TRUE(asig.FieldByName("ASIG").SetAsString("ZZZ"));
    ASSERT_TRUE(asig.Post()) << asig.LastError();
    EXPECT_EQ(asig.RecordCount(), rows + 1);
    // In the order of N the new line comes last, since its number, rows + 1, is the highest.
    ASSERT_TRUE(asig.Last());
    EXPECT_EQ(FieldText(asig, "ASIG"), "ZZZ");

    ASSERT_TRUE(dm->TablaAsigEstruct.Open());
    dbf::Cursor& estruct = dm->TablaAsigEstruct;
    ASSERT_NE(estruct.IndexName(), "N");
    frame.tab = DataTab::Other;
    dm->NextRowNumber = 40;
    ASSERT_TRUE(estruct.Append());
    EXPECT_EQ(estruct.IndexName(), "N");
    EXPECT_EQ(estruct.State(), dbf::CursorState::Insert);
    EXPECT_EQ(FieldInteger(estruct, "N"), 40);
    estruct.Cancel();
    // Both cursors show the same line table: the row posted through TablaAsig is counted here, the
    // one just cancelled is not.
    EXPECT_EQ(estruct.TableRowCount(), rows + 1);
}

TEST_F(HandlersTest, NewSubjectTeacherRowAndDepartmentLine)
{
    ASSERT_TRUE(WriteAsigProfTable(m, *dm, frame).ok());
    ASSERT_TRUE(dm->TablaAsigProf.Append());
    EXPECT_EQ(FieldText(dm->TablaAsigProf, "ASIG"), ".");
    EXPECT_EQ(FieldInteger(dm->TablaAsigProf, "N"), 1);
    dm->TablaAsigProf.Cancel();

    ASSERT_TRUE(dm->TablaDepart.Open());
    // The new department line takes its DEPART from the current row of this table, which is the
    // row appended here.
    AppendRow(dm->TablaDepart, {{"DEP", "CIENCIAS"}});
    ASSERT_TRUE(dm->TablaAsigDepart.Open());
    // With no number from the grid the line must still get N 1, not 0.
    dm->NextRowNumber = 0;
    ASSERT_TRUE(dm->TablaAsigDepart.Append());
    // Posted at once and back in edit.
    EXPECT_EQ(dm->TablaAsigDepart.State(), dbf::CursorState::Edit);
    EXPECT_EQ(dm->TablaAsigDepart.TableRowCount(), 1);
    EXPECT_EQ(FieldText(dm->TablaAsigDepart, "DEPART"), "CIENCIAS");
    EXPECT_TRUE(dm->TablaAsigDepart.FieldByName("MARCA").AsBoolean());
    EXPECT_EQ(FieldInteger(dm->TablaAsigDepart, "N"), 1);
    EXPECT_EQ(dm->NewRecordSlot, -1);
}

// ---- Deletions ------------------------------------------------------------------------

// The small school with every ring placed and every table written.
class DeleteTest : public HandlersTest {
protected:
    void SetUp() override
    {
        HandlersTest::SetUp();
        rings = test::SchoolBuilder::Small(m);
        m.host = &host;
        int cell = 0;
        // Each ring starts four cells after the one before: the first at 0, the second at 4, the
        // third at 8. The tests rely on these places, for example on session 0 in cell 0 and
        // session 1 in cell 4.
        for (int32_t r : rings) {
            ASSERT_EQ(PlaceRing(m, r, cell), 1);
            cell += 4;
        }
        // The timetable must be sound before anything is deleted; otherwise the same check after a
        // deletion would say nothing about the handlers.
        ASSERT_EQ(Joined(CheckOccupancy(m)), "");
        // Written after the rings are placed, so that the tables mirror the finished model.
        ASSERT_TRUE(WriteNomAsgTable(m, *dm, frame).ok());
        for (ResourceKind kind : {ResourceKind::Teacher, ResourceKind::Group, ResourceKind::Room})
            ASSERT_TRUE(WriteResourceTable(m, *dm, frame, kind).ok());
        ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
        ASSERT_TRUE(WriteAsigProfTable(m, *dm, frame).ok());
    }

    // Opens a cursor of its own on the line table, so TablaAsig keeps its position and the answer
    // is what the table holds, not the model. A missing line gives "<no row>", which cannot be
    // confused with an empty field.
    std::string LineRow(int32_t id, const char* field)
    {
        dbf::Cursor c(dm->Engine(), "Zentas", "asig");
        EXPECT_TRUE(c.Open());
        for (bool ok = c.First(); ok && !c.Eof(); ok = c.Next())
            if (FieldInteger(c, "ID") == id)
                return FieldText(c, field);
        return "<no row>";
    }

    std::vector<int32_t> rings;
};

TEST_F(DeleteTest, UsedGroupIsDeletedAfterYesAndItsSessionsLeaveTheTimetable)
{
    dbf::Cursor& grup = dm->TablaGrup;
    ASSERT_TRUE(GoToId(grup, 0)); // 1A

    // No: nothing changes.
    host.answer = IDNO;
    // The image is taken before the question is asked, so the comparison covers the whole model
    // and not just the group.
    const DeletionImage before(m);
    EXPECT_FALSE(grup.Delete());
    EXPECT_TRUE(DeletionImage(m) == before);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], "Hay asignaturas que usan este nombre. Si lo borra, será eliminado de ellas. Puede "
                             "cambiar la abreviatura. ¿Borrar?");
    EXPECT_EQ(host.captions[0], "Atención");
    EXPECT_EQ(m.Groups[0].id, 0);
    EXPECT_EQ(grup.TableRowCount(), 3);
    EXPECT_EQ(m.Sessions[0].cell, 0);

    host.answer = IDYES;
    dm->EditsPendingCheck = dm->EditsPendingRebuild = 0;
    ASSERT_TRUE(grup.Delete());
    EXPECT_EQ(grup.TableRowCount(), 2);
    EXPECT_EQ(m.Groups[0].id, kNone);
    // A deleted record leaves a hole and the others keep their index, since lines and sessions
    // refer to it. Count reaches up to the last used slot, so freeing slot 0 of three leaves it at
    // 3.
    EXPECT_EQ(m.Groups.Count, 3);
    EXPECT_EQ(dm->EditsPendingCheck, 1);
    for (int32_t c : m.Groups.Occupancy(0))
        ASSERT_EQ(c, kEmptyCell);
    // Lines MAT, EF (1A) and FRA name no group now, in the model and the table.
    for (int32_t line : {0, 3, 7}) {
        EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(line)].group, kNone) << line;
        EXPECT_EQ(TextOf(m.SubjectAssignments[static_cast<size_t>(line)].GRUP), "") << line;
        EXPECT_EQ(LineRow(line, "GRUP"), "") << line;
    }
    EXPECT_EQ(LineRow(1, "GRUP"), "1B");
    // The line table is rewritten during the deletion, and this second cursor on it has to be open
    // afterwards.
    EXPECT_TRUE(dm->TablaAsigEstruct.Active());
    // Every ring with a session of 1A is out; the others stay.
    for (int32_t s = 0; s <= m.LastSession; ++s) {
        const Session& session = m.Sessions[static_cast<size_t>(s)];
        EXPECT_NE(session.group, 0);
        // A ring leaves the timetable as a whole. In the last one FRA is the line that named 1A,
        // yet the sessions of ALE go out with it.
        const bool of1A = s <= 2 || (s >= 9 && s <= 11) || s >= 21; // MAT, EF 1A rings and the FRA/ALE ring
        EXPECT_EQ(session.cell == -1, of1A) << s;
    }
    EXPECT_EQ(Joined(CheckOccupancy(m)), "");

    // The last group: the count drops.
    ASSERT_TRUE(GoToId(grup, 2));
    ASSERT_TRUE(grup.Delete());
    EXPECT_EQ(m.Groups.Count, 2);
    EXPECT_EQ(Joined(CheckOccupancy(m)), "");
}

TEST_F(DeleteTest, EveryUsedKindLeavesASoundTimetable)
{
    // LAB holds FRA and ALE at once (two layers); CAR teaches FIS and FRA.
    struct Case {
        dbf::Cursor* table;
        int32_t id;
        ResourceKind kind;
    };
    // The deletions follow one another on the same model, so the second and third start from a
    // timetable already thinned out by those before.
    for (const Case& c : {Case{&dm->TablaAula, 1, ResourceKind::Room}, Case{&dm->TablaProf, 2, ResourceKind::Teacher},
                          Case{&dm->TablaGrup, 1, ResourceKind::Group}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ASSERT_TRUE(GoToId(*c.table, c.id));
        ASSERT_TRUE(c.table->Delete());
        EXPECT_EQ(ResourcesOf(m, c.kind)[static_cast<size_t>(c.id)].id, kNone);
        // The grid of the freed slot must be empty as well, or a record that takes the slot later
        // would start with cells occupied by others.
        for (int32_t cell : ResourcesOf(m, c.kind).Occupancy(static_cast<size_t>(c.id)))
            ASSERT_EQ(cell, kEmptyCell);
        EXPECT_EQ(Joined(CheckOccupancy(m)), "");
    }
    EXPECT_EQ(m.Sessions[21].cell, -1);
    // One question for each of the three deletions, and no failure message among them.
    EXPECT_EQ(host.shown.size(), 3u);
}

TEST_F(DeleteTest, UnusedTeacherAndThePseudoRows)
{
    // The new builder starts the model afresh: ANA gets ID 0 and NEW ID 1, in place of the
    // teachers of the small school. Neither has a line, so no question is expected, and deleting
    // NEW brings the count from 2 to 1.
    test::SchoolBuilder b(m);
    b.Teacher("ANA");
    b.Teacher("NEW");
    b.Room("R1");
    m.ProfIndet = 1;
    m.AulaIndet = 1;
    ASSERT_TRUE(WriteProfTable(m, *dm, frame).ok());
    ASSERT_TRUE(WriteAulaTable(m, *dm, frame).ok());

    ASSERT_TRUE(GoToId(dm->TablaProf, 1));
    ASSERT_TRUE(dm->TablaProf.Delete());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(m.Teachers.Count, 1);
    EXPECT_EQ(m.Teachers[1].id, kNone);

    // The rows of the undetermined teacher and room have ID kSeveral, which is no index of a
    // record. Deleting them is refused without a message, and the row must still be found
    // afterwards.
    for (dbf::Cursor* c : {&dm->TablaProf, &dm->TablaAula}) {
        ASSERT_TRUE(GoToId(*c, kSeveral));
        EXPECT_FALSE(c->Delete());
        EXPECT_TRUE(GoToId(*c, kSeveral));
    }
    // The flag that bars new rows bars deletions too, even of a teacher that nothing uses.
    m.NoNuevosNomasgProfGrupAula = 1;
    ASSERT_TRUE(GoToId(dm->TablaProf, 0));
    EXPECT_FALSE(dm->TablaProf.Delete());
    EXPECT_EQ(m.Teachers[0].id, 0);
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(DeleteTest, UsedTeacherLeavesLinesRowsAndSessions)
{
    // BEA teaches LEN 1B, ING 2A and ALE; she also stands in a subject-teacher row.
    SubjectTeacherRow& row = m.SubjectTeacherRows[0];
    row.id = 0;
    row.subjectName = 1;
    CopyText(row.ASIG, "LEN");
    // The model counts the teacher columns from 0 and the table from 1: PR[2] here is the field
    // PR3 read back below. Name and index of the teacher are set together, because the deletion
    // has to clear both.
    CopyText(row.PR[2], "BEA");
    row.teachers[2] = 1;
    row.NGR[2] = 1;
    m.SubjectTeacherRowCount = 1;
    ASSERT_TRUE(WriteAsigProfTable(m, *dm, frame).ok());

    ASSERT_TRUE(GoToId(dm->TablaProf, 1));
    ASSERT_TRUE(dm->TablaProf.Delete());
    // She is used by several lines and by a subject-teacher row, but the question comes once.
    EXPECT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(m.SubjectAssignments[1].teacher, kNone);
    EXPECT_EQ(LineRow(1, "PROF"), "");
    EXPECT_EQ(TextOf(m.SubjectTeacherRows[0].PR[2]), "");
    EXPECT_EQ(m.SubjectTeacherRows[0].teachers[2], kNone);
    ASSERT_TRUE(dm->TablaAsigProf.First());
    EXPECT_EQ(FieldText(dm->TablaAsigProf, "PR3"), "");
    // Her sessions are spread over the rings of three lines, so the whole range is searched for
    // her index.
    for (int32_t s = 0; s <= m.LastSession; ++s)
        EXPECT_NE(m.Sessions[static_cast<size_t>(s)].teacher, 1);
    EXPECT_EQ(m.Sessions[3].cell, -1); // LEN 1B
    EXPECT_EQ(Joined(CheckOccupancy(m)), "");
}

TEST_F(DeleteTest, RoomOfALineWithSeveralRoomsIsNotInUse)
{
    // Only line 1 (LEN) names GYM, together with AU1: the line does not use it
    // as its one room.
    const int32_t gym = 2;
    // Lines with GYM as their one room move to AU1, index and name together. What is left of GYM
    // after this is the second room of LEN, set further down.
    for (int32_t line = 0; line < m.SubjectAssignmentCount; ++line) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(line)];
        if (a.room == gym) {
            a.room = 0;
            CopyText(a.AULA[0], "AU1");
        }
    }
    for (int32_t s = 0; s <= m.LastSession; ++s) {
        if (m.Sessions[static_cast<size_t>(s)].room == gym) {
            // The ring comes out while the session still names GYM, so that the cells it holds are
            // given back in the grid of that room. Changing the room first would leave them
            // occupied there.
            UnplaceRing(m, s);
            m.Sessions[static_cast<size_t>(s)].room = 0;
        }
    }
    SubjectAssignment& len = m.SubjectAssignments[1];
    CopyText(len.AULA[1], "GYM");
    // With two names in AULA no single index can stand for the room, so the line has kSeveral.
    // This is what keeps GYM from counting as used.
    len.room = kSeveral;
    ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());

    ASSERT_TRUE(GoToId(dm->TablaAula, gym));
    ASSERT_TRUE(dm->TablaAula.Delete());
    EXPECT_TRUE(host.shown.empty());
    // The name stays in the line although its record is gone, and no question was asked.
    EXPECT_EQ(TextOf(len.AULA[1]), "GYM");
    EXPECT_EQ(m.Rooms[static_cast<size_t>(gym)].id, kNone);
}

TEST_F(DeleteTest, SubjectNameUsedAsActivity)
{
    // Index and abbreviation are set as a pair, and the deletion must clear both of them.
    m.SubjectAssignments[2].activity = 0; // FIS 2A has MAT as its activity
    CopyText(m.SubjectAssignments[2].ACTIV, "MAT");
    ASSERT_TRUE(GoToId(dm->TablaNomAsg, 0));
    ASSERT_TRUE(dm->TablaNomAsg.Delete());
    // A subject name goes without a question even though lines use it. They get "-" as their text
    // and kNone as their index, both for the subject and for the activity.
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(m.SubjectNames[0].id, kNone);
    EXPECT_EQ(TextOf(m.SubjectAssignments[2].ACTIV), "-");
    EXPECT_EQ(m.SubjectAssignments[2].activity, kNone);
    EXPECT_EQ(TextOf(m.SubjectAssignments[0].ASIG), "-");
    // The line table was not rewritten after the activity was set above, so reading "-" here shows
    // that the deletion wrote the lines out from the model.
    EXPECT_EQ(LineRow(2, "ACTIV"), "-");
    EXPECT_EQ(LineRow(0, "ASIG"), "-");
    // The sessions of MAT stay where they are, without their subject name.
    EXPECT_EQ(m.Sessions[0].subjectName, kNone);
    EXPECT_EQ(m.Sessions[0].cell, 0);
    EXPECT_EQ(m.Sessions[1].cell, 4);
    EXPECT_EQ(Joined(CheckOccupancy(m)), "");
}

// When the line or subject-teacher table cannot be rewritten the failure is
// shown and nothing is deleted: the model, the tables and the timetable stay.
TEST_F(DeleteTest, RingsTakenOutGiveBackTheirUndeterminedTeachersGroups)
{
    // EF of 1A (sessions 9-11) taught by "*", DAN chosen through the
    // subject-teacher row; deleting 1A takes the ring out.
    const int32_t dan = m.Sessions[9].teacher;
    SubjectTeacherRow& row = m.SubjectTeacherRows[0];
    row.id = 0;
    row.subjectName = m.SubjectAssignments[3].subjectName;
    CopyText(row.ASIG, "EF");
    CopyText(row.PR[0], "DAN");
    row.teachers[0] = dan;
    row.NGR[0] = 2;
    std::copy_n(m.Groups[0].NIVEL(), sizeof row.NIVEL, row.NIVEL);
    std::copy_n(m.Groups[0].CURSO(), sizeof row.CURSO, row.CURSO);
    m.SubjectTeacherRowCount = 1;
    CopyText(m.SubjectAssignments[3].PROF, "*");
    // An undetermined teacher is written as "*" in the text and kSeveral in the index.
    m.SubjectAssignments[3].teacher = kSeveral;
    for (int32_t s = 9; s <= 11; ++s) {
        Session& x = m.Sessions[static_cast<size_t>(s)];
        ASSERT_EQ(x.assignment, 3);
        // The sessions keep their cells. DAN moves from teacher to chosenTeacher, so the cells in
        // his grid still belong to him, and subjectTeacherRow ties the choice to row 0.
        x.teacher = kSeveral;
        x.chosenTeacher = dan;
        x.subjectTeacherRow = 0;
    }
    // Brings the given counters into line with the sessions changed by hand. The three sessions
    // belong to one group, so DAN's counter is 1, and that is the value the deletion has to bring
    // back to 0.
    FillWildcardTeachers(m);
    ASSERT_EQ(row.given[0], 1);
    ASSERT_TRUE(WriteAsigProfTable(m, *dm, frame).ok());

    host.answer = IDYES;
    ASSERT_TRUE(GoToId(dm->TablaGrup, 0)); // 1A
    ASSERT_TRUE(dm->TablaGrup.Delete());
    EXPECT_EQ(m.Sessions[9].cell, -1);
    // Taking the ring out must lower the counter as well; otherwise DAN would still appear to have
    // a group that is gone.
    EXPECT_EQ(row.given[0], 0);
    EXPECT_EQ(Joined(CheckOccupancy(m)), "");
}

TEST_F(DeleteTest, AFailedRewriteDeletesNothing)
{
    // BEA stands in two subject-teacher rows: LEN in the first column of
    // the first row, MAT in the third column of the second.
    auto teacherRow = [&](int32_t i, int32_t subject, const char* name, int column) {
        SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(i)];
        row.id = i;
        row.subjectName = subject;
        CopyText(row.ASIG, name);
        CopyText(row.PR[column], "BEA");
        row.teachers[column] = 1;
        row.NGR[column] = 1;
    };
    teacherRow(0, 1, "LEN", 0);
    teacherRow(1, 0, "MAT", 2);
    m.SubjectTeacherRowCount = 2;
    ASSERT_TRUE(WriteAsigProfTable(m, *dm, frame).ok());
    // Taken once both rows are in the model; the two failed attempts below are compared with this
    // same image.
    const DeletionImage before(m);

    // The subject-teacher table is gone: MAT stays.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (UpperAscii(entry.path().filename().string()) == "ASIGPROF.DBF")
            fs::remove(entry.path());
    const int names = dm->TablaNomAsg.TableRowCount();
    ASSERT_TRUE(GoToId(dm->TablaNomAsg, 0));
    EXPECT_FALSE(dm->TablaNomAsg.Delete());
    ASSERT_EQ(host.shown.size(), 1u);
    // Looking for the prefix at position 0 is a test for "starts with"; the rest of the message
    // holds the path of the table, which differs from run to run.
    EXPECT_EQ(host.shown[0].rfind("No se ha borrado: No existe la tabla ", 0), 0u) << host.shown[0];
    EXPECT_EQ(dm->TablaNomAsg.TableRowCount(), names);
    EXPECT_EQ(m.SubjectNames[0].id, 0);
    EXPECT_EQ(TextOf(m.SubjectAssignments[0].ASIG), "MAT");
    EXPECT_EQ(m.SubjectAssignments[0].subjectName, 0);
    EXPECT_EQ(LineRow(0, "ASIG"), "MAT");
    EXPECT_EQ(m.Sessions[0].subjectName, 0);
    EXPECT_TRUE(m.SubjectTeacherRows == before.rows);
    // The whole model is compared, so a half-done deletion that changed a line, a count or a grid
    // would be seen even where no single check looks.
    EXPECT_TRUE(DeletionImage(m) == before);

    // The line table is held open elsewhere, so it cannot be made again: the
    // group 1A stays, with its lines and its sessions in the timetable, and
    // BEA with her lines and her subject-teacher rows.
    host.shown.clear();
    host.answer = IDYES;
    {
        // While this cursor is open the line table counts as in use. The block ends its life
        // before the final checks.
        dbf::Cursor held(dm->Engine(), "Zentas", "asig");
        ASSERT_TRUE(held.Open());
        dbf::Cursor& grup = dm->TablaGrup;
        ASSERT_TRUE(GoToId(grup, 0));
        EXPECT_FALSE(grup.Delete());
        // The question answered with yes comes first and the failure second, so the failure is at
        // index 1. The teacher adds another pair, which puts hers at index 3.
        ASSERT_EQ(host.shown.size(), 2u);
        EXPECT_EQ(host.shown[1].rfind("No se ha borrado: La tabla ", 0), 0u) << host.shown[1];
        EXPECT_NE(host.shown[1].find("en uso"), std::string::npos) << host.shown[1];
        EXPECT_EQ(grup.TableRowCount(), 3);
        ASSERT_TRUE(GoToId(dm->TablaProf, 1));
        EXPECT_FALSE(dm->TablaProf.Delete());
        ASSERT_EQ(host.shown.size(), 4u);   // the question and the failure
        EXPECT_EQ(host.shown[3].rfind("No se ha borrado: La tabla ", 0), 0u) << host.shown[3];
    }
    EXPECT_EQ(m.Teachers[1].id, 1);
    EXPECT_EQ(m.SubjectAssignments[1].teacher, 1);
    EXPECT_EQ(LineRow(1, "PROF"), "BEA");
    EXPECT_TRUE(m.SubjectTeacherRows == before.rows);
    EXPECT_TRUE(DeletionImage(m) == before);
    EXPECT_EQ(m.Groups[0].id, 0);
    EXPECT_EQ(m.SubjectAssignments[0].group, 0);
    EXPECT_EQ(TextOf(m.SubjectAssignments[0].GRUP), "1A");
    EXPECT_EQ(LineRow(0, "GRUP"), "1A");
    EXPECT_EQ(m.Sessions[0].cell, 0);
    EXPECT_EQ(Joined(CheckOccupancy(m)), "");
}

TEST_F(DeleteTest, LinesRowsAndBlankIds)
{
    const int32_t last = m.SubjectAssignmentCount - 1;
    dbf::Cursor& asig = dm->TablaAsig;
    ASSERT_TRUE(GoToId(asig, last));
    ASSERT_TRUE(asig.Delete());
    EXPECT_EQ(m.SubjectAssignments[static_cast<size_t>(last)].id, kNone);
    // The last slot was freed, so the count falls by one and now equals the index of the deleted
    // line.
    EXPECT_EQ(m.SubjectAssignmentCount, last);
    // A middle line: the count stays.
    ASSERT_TRUE(GoToId(asig, 2));
    ASSERT_TRUE(asig.Delete());
    EXPECT_EQ(m.SubjectAssignmentCount, last);
    EXPECT_EQ(m.SubjectAssignments[2].activity, kNone);

    // A row without an ID mirrors no record: slot 0 stays.
    {
        ScopedFlag loading(dm->LoadingTables); // a row as other code appends it
        AppendRow(asig, {{"ASIG", "X"}});
    }
    ASSERT_TRUE(asig.FieldByName("ID").IsNull());
    ASSERT_TRUE(asig.Delete());
    EXPECT_EQ(m.SubjectAssignments[0].id, 0);
}

// ---- Template tables ------------------------------------------------------------------

class TemplateTest : public HandlersTest {
protected:
    void SetUp() override
    {
        HandlersTest::SetUp();
        // The folder has to be there before the first template table is created in it.
        fs::create_directories(dir.File("plantillas/general"));
        dbf::Engine& e = dm->Engine();
        using dbf::CharField, dbf::ShortIntField;
        ASSERT_TRUE(e.CreateTable("ZentasPl", "NomAsgPl",
                                  {{ShortIntField("N"), CharField("ABREV", 10), CharField("ABREV8", 10),
                                    CharField("NOMBRE", 80), ShortIntField("POND"), CharField("COLORFUENT", 10),
                                    CharField("COLORFONDO", 10), ShortIntField("ESTILOFOND")},
                                   {{"N", "N"}, {"ABREV", "ABREV"}}}));
        // NIVCUR is the key of a course, its level and course joined. At 5 and 3 characters the
        // two parts fill its 8 exactly.
        ASSERT_TRUE(e.CreateTable("ZentasPl", "NivCurPl",
                                  {{CharField("NIVCUR", 8), CharField("NIVEL", 5), CharField("CURSO", 3)},
                                   {{"NIVCUR", "NIVCUR"}}}));
        // NIVCUR ties each subject to its course, and SubjectsAreUniqueWithinACourse depends on
        // it: ABREV may repeat as long as NIVCUR differs.
        ASSERT_TRUE(e.CreateTable("ZentasPl", "AsigCurPl",
                                  {{ShortIntField("N"), CharField("NOMBRE", 80), CharField("ABREV", 10),
                                    CharField("NIVCUR", 8), CharField("BLOQUE", 2), CharField("NHORAS", 3),
                                    CharField("SESIONES", 14)},
                                   {{"NIVCUR", "NIVCUR"}, {"ABREV", "ABREV"}}}));
        for (dbf::Cursor* c : {&dm->TablaNomAsgPl, &dm->TablaNivCurPl, &dm->TablaAsigCurPl})
            ASSERT_TRUE(c->Open());
    }
};

TEST_F(TemplateTest, CoursesAreUnique)
{
    dbf::Cursor& t = dm->TablaNivCurPl;
    AppendRow(t, {{"NIVEL", "ESO"}, {"CURSO", "1"}});
    // The key is not given by the test; it is made from the two parts when the row is posted,
    // "ESO" and "1" giving "ESO1".
    EXPECT_EQ(FieldText(t, "NIVCUR"), "ESO1");
    // The same course again is refused and stays in insert.
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.FieldByName("NIVEL").SetAsString("ESO"));
    ASSERT_TRUE(t.FieldByName("CURSO").SetAsString("1"));
    EXPECT_FALSE(t.Post());
    // The refused row is still pending with its values, so the test changes the course in it and
    // posts it again instead of appending another.
    EXPECT_EQ(t.State(), dbf::CursorState::Insert);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], "Este curso ya existe.");
    // An empty course is posted with no check and no key.
    ASSERT_TRUE(t.FieldByName("CURSO").SetAsString(""));
    ASSERT_TRUE(t.Post());
    EXPECT_EQ(FieldText(t, "NIVCUR"), "");
    // One row for ESO1 and one with an empty course; the refused attempt left no extra row.
    EXPECT_EQ(t.TableRowCount(), 2);
    // Rows being edited are not checked.
    ASSERT_TRUE(t.Edit());
    ASSERT_TRUE(t.FieldByName("CURSO").SetAsString("1"));
    EXPECT_TRUE(t.Post());
}

TEST_F(TemplateTest, SubjectsAreUniqueWithinACourse)
{
    dbf::Cursor& courses = dm->TablaNivCurPl;
    AppendRow(courses, {{"NIVEL", "ESO"}, {"CURSO", "1"}});
    AppendRow(courses, {{"NIVEL", "ESO"}, {"CURSO", "2"}});
    dbf::Cursor& subjects = dm->TablaAsigCurPl;
    dm->NextRowNumber = 4;
    // A new subject belongs to the course on which the course table stands, so the cursor is moved
    // before Append.
    ASSERT_TRUE(courses.FindKey("ESO1"));
    ASSERT_TRUE(subjects.Append());
    EXPECT_EQ(FieldText(subjects, "NIVCUR"), "ESO1");
    EXPECT_EQ(FieldInteger(subjects, "N"), 4);
    ASSERT_TRUE(subjects.FieldByName("ABREV").SetAsString("MAT"));
    ASSERT_TRUE(subjects.Post());
    // MAT in another course is fine ...
    ASSERT_TRUE(courses.FindKey("ESO2"));
    AppendRow(subjects, {{"ABREV", "MAT"}});
    EXPECT_TRUE(host.shown.empty());
    // ... a second MAT in the same course is not.
    ASSERT_TRUE(subjects.Append());
    ASSERT_TRUE(subjects.FieldByName("ABREV").SetAsString("MAT"));
    EXPECT_FALSE(subjects.Post());
    // Comparing the whole list also shows that the two accepted rows gave no message.
    EXPECT_EQ(host.shown, std::vector<std::string>{"Esta asignatura ya existe."});
    subjects.Cancel();
}

TEST_F(TemplateTest, TemplateSubjectNames)
{
    dbf::Cursor& t = dm->TablaNomAsgPl;
    dm->NextRowNumber = 23;
    ASSERT_TRUE(t.Append());
    EXPECT_EQ(FieldInteger(t, "N"), 23);
    EXPECT_EQ(FieldInteger(t, "POND"), 1);
    EXPECT_EQ(FieldText(t, "COLORFONDO"), std::to_string(m.Palette[2]));
    EXPECT_EQ(FieldInteger(t, "ESTILOFOND"), 4);
    ASSERT_TRUE(t.FieldByName("ABREV").SetAsString("MAT"));
    ASSERT_TRUE(t.Post());
    AppendRow(t, {{"ABREV", "LEN"}});
    ASSERT_TRUE(t.Append());
    // MAT is already stored, so this insert is refused although LEN was posted in between.
    ASSERT_TRUE(t.FieldByName("ABREV").SetAsString("MAT"));
    EXPECT_FALSE(t.Post());
    t.Cancel();
    // Renaming an existing row to a stored abbreviation is not refused.
    ASSERT_TRUE(t.SetIndex("ABREV"));
    ASSERT_TRUE(t.FindKey("LEN"));
    ASSERT_TRUE(t.Edit());
    ASSERT_TRUE(t.FieldByName("ABREV").SetAsString("MAT"));
    EXPECT_TRUE(t.Post());
    // The one message is that of the refused insert; the renaming added none.
    EXPECT_EQ(host.shown.size(), 1u);
}

} // namespace
} // namespace zw
