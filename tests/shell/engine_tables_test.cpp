/*
 * Runs the generation engine's data checks, feasibility test and weights table against real dbf
 * working tables in a temporary folder. Each test starts from tables rebuilt by the fixture, works
 * on them through the cursors of one data module, and hands that module to the adapter under test.
 * Results are read back from the adapter, from the module's own state, or from the file through a
 * second cursor. For the full check, the expected findings come from the same checks run over
 * in-memory tables, so those must be given the same row orders as the dbf tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "generation/feasibility.h"
#include "generation/incidences.h"
#include "generation/run_state.h"
#include "generation/validation.h"
#include "generation/validation_fixture.h"
#include "generation/weights_table.h"
#include "generation/weights_table_dbf.h"
#include "model/school_builder.h"
#include "model/session_plans.h"
#include "platform/dbf_test_util.h"
#include "shell/engine_tables.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"
#include "tables/schema.h"

namespace zw {
namespace {

using dbf::testing::TempDir;
using test::CheckSchool;

// A start folder with freshly rebuilt working tables.
class WorkTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConfigureDataModule(dm);
        const dbf::Result r = RebuildWorkTables(dm);
        // A fatal failure in SetUp keeps the test body from running, so no test works on tables
        // that were not rebuilt.
        ASSERT_TRUE(r) << r.message();
    }

    // Opens `c` and appends rows of (field, value) pairs, as the model
    // writers do (LoadingTables raised, so that no handler or mask acts).
    static void Fill(DataMod& dm, dbf::Cursor& c,
                     std::initializer_list<std::initializer_list<std::pair<const char*, std::string>>> rows)
    {
        // The table stays open on return. The tests count on this, because a row walk over a
        // closed table returns false.
        ASSERT_TRUE(c.Open()) << c.TableName();
        ++dm.LoadingTables;
        for (const auto& row : rows) {
            ASSERT_TRUE(c.Append()) << c.LastError();
            // A field that a row leaves out stays blank; the row walk test uses this for its
            // teacher without an ID.
            for (const auto& [field, value] : row)
                ASSERT_TRUE(c.FieldByName(field).SetAsString(value)) << field;
            ASSERT_TRUE(c.Post()) << c.LastError();
        }
        --dm.LoadingTables;
    }

    // The rows of errores.dbf as the checks' rows, read through a cursor of
    // its own.
    std::vector<test::Row> ErrorsFileRows()
    {
        // A separate cursor leaves the position and state of dm.TablaErrores alone, so tests can
        // still check them afterwards.
        dbf::Cursor c(dm.Engine(), dm.TablaErrores.DatabaseName(), dm.TablaErrores.TableName());
        EXPECT_TRUE(c.Open());
        std::vector<test::Row> rows;
        for (c.First(); !c.Eof(); c.Next()) {
            // Character columns come back padded with blanks to their width, so both texts are
            // trimmed before they are compared.
            std::string text = c.FieldByName("TEXTO").AsString();
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            std::string table = c.FieldByName("TABLA").AsString();
            while (!table.empty() && table.back() == ' ')
                table.pop_back();
            // The file holds Windows-1252 text, while the expected strings in the tests are UTF-8.
            rows.push_back(test::Row{Cp1252ToUtf8(text), table, static_cast<int>(c.FieldByName("LINEA").AsInteger()),
                                     static_cast<int>(c.FieldByName("ITEM").AsInteger())});
        }
        return rows;
    }

    // Must stay declared before dm: dm is built from its path, and members are destroyed in
    // reverse order, so the folder outlives the module that has files open in it.
    TempDir dir;
    DataMod dm{dir.path()};
};

// Records what the checks ask of the frame.
struct RecordingFrame : ValidationFrame {
    // Null means that the frame has no current table. The row walk test points it at the
    // structures cursor to change the order in which subject lines are listed.
    const dbf::Cursor* current = nullptr;
    int errorPane = 0, linesChecked = 0, teacherTab = 0;
    bool linesInError = false;

    const dbf::Cursor* CurrentTable() override { return current; }
    void AdjustErrorPane() override { ++errorPane; }
    void SubjectLinesChecked(bool inError) override
    {
        // Counting the calls, and not just noting one, lets a test require that the check reports
        // exactly once.
        ++linesChecked;
        linesInError = inError;
    }
    void ShowTeacherAssignmentsTab() override { ++teacherTab; }
};

// The school both runs check: subject LEN with a bad weight, teacher ANA
// with a bad grid code, a line of the unknown subject AAA, and the teachers'
// pseudo row.
void BreakSchool(CheckSchool& s)
{
    s.m.ProfIndet = 1;
    // Weights run from 1 to 5, so 0 is just below the range.
    s.m.SubjectNames[1].POND = 0;
    s.m.Teachers[0].grid[3] = 'Q';
    // These calls fix the slots that kLineOrder refers to: MAT is 0, LEN is 1 and AAA is 2.
    s.Line("MAT");
    s.Line("LEN", "BEA");
    s.Line("AAA");
}

// The working tables' orders: subject names by N (ACT, MAT, LEN), teachers
// by N (pseudo row, BEA, ANA), subject lines by ASIG (AAA, LEN, MAT).
const std::vector<int32_t> kNameOrder = {2, 0, 1};
// The pseudo row has no slot in the model; its ID in the table, 29998, is read back as kSeveral.
const std::vector<int32_t> kTeacherOrder = {kSeveral, 1, 0};
const std::vector<int32_t> kLineOrder = {2, 1, 0};

using DbfValidationTablesTest = WorkTablesTest;

// The tables are filled in an order that differs from the model's slots, so a finding numbered by
// slot instead of by row would show up as a wrong line.
TEST_F(DbfValidationTablesTest, CheckAllDataWritesTheFindingsUnderTheRowsTheUserSees)
{
    CheckSchool s;
    BreakSchool(s);
    Fill(dm, dm.TablaNomAsg, {{{"N", "1"}, {"ID", "2"}, {"ABREV", "ACT"}},
                              {{"N", "2"}, {"ID", "0"}, {"ABREV", "MAT"}},
                              {{"N", "3"}, {"ID", "1"}, {"ABREV", "LEN"}}});
    Fill(dm, dm.TablaProf, {{{"N", "0"}, {"ID", "29998"}, {"ABREV", "*"}},
                            {{"N", "1"}, {"ID", "1"}, {"ABREV", "BEA"}},
                            {{"N", "2"}, {"ID", "0"}, {"ABREV", "ANA"}}});
    Fill(dm, dm.TablaGrup, {{{"N", "1"}, {"ID", "0"}, {"ABREV", "1A"}}});
    Fill(dm, dm.TablaAula, {{{"N", "1"}, {"ID", "0"}, {"ABREV", "AU1"}}, {{"N", "2"}, {"ID", "1"}, {"ABREV", "AU2"}}});
    Fill(dm, dm.TablaAsig, {{{"ID", "0"}, {"ASIG", "MAT"}}, {{"ID", "1"}, {"ASIG", "LEN"}}, {{"ID", "2"}, {"ASIG", "AAA"}}});
    // This table gets no rows but must still be open: an open empty table gives an empty row list,
    // a closed one counts as a failure.
    ASSERT_TRUE(dm.TablaAsigProf.Open());
    // A stale finding of an earlier check goes first.
    Fill(dm, dm.TablaErrores, {{{"TEXTO", "old"}, {"LINEA", "4"}}});

    RecordingFrame frame;
    DbfValidationTables tables(dm, &frame);
    EXPECT_EQ(CheckAllData(s.m, tables), 1);
    EXPECT_EQ(dm.Validating, 0);
    EXPECT_FALSE(dm.TablaErrores.ControlsDisabled());
    EXPECT_EQ(frame.linesChecked, 1);
    EXPECT_TRUE(frame.linesInError);
    EXPECT_EQ(frame.teacherTab, 1);
    EXPECT_EQ(tables.LastError(), "");
    // Rows numbered as the tables list them.
    EXPECT_EQ(tables.positions.Get(WorkingTable::SubjectNames, 1), 3);
    EXPECT_EQ(tables.positions.Get(WorkingTable::Teachers, 0), 2);
    // Subject lines are numbered from 1 by abbreviation: AAA (slot 2) is 1, LEN is 2 and MAT (slot
    // 0) is 3.
    EXPECT_EQ(SessionPlanAt(s.m, 2)->rowNumber, 1);
    EXPECT_EQ(SessionPlanAt(s.m, 0)->rowNumber, 3);

    // The same checks over the same orders in memory write the same rows.
    CheckSchool reference;
    BreakSchool(reference);
    reference.tables.SetRows(WorkingTable::SubjectNames, kNameOrder);
    reference.tables.SetRows(WorkingTable::Teachers, kTeacherOrder);
    reference.tables.SetRows(WorkingTable::Groups, {0});
    reference.tables.SetRows(WorkingTable::Rooms, {0, 1});
    reference.tables.SetRows(WorkingTable::SubjectLines, kLineOrder);
    reference.tables.SetRows(WorkingTable::SubjectTeachers, {});
    EXPECT_EQ(CheckAllData(reference.m, reference.tables), 1);
    std::vector<test::Row> expected = reference.Rows();
    // The column keeps 100 characters, padded with blanks.
    for (test::Row& r : expected) {
        // The cut is made on the Windows-1252 bytes, where an accented letter takes one byte. In
        // UTF-8 it takes two, so the same cut there would keep fewer letters than the column does.
        std::string text = Utf8ToCp1252(r.text).substr(0, kErrorTextSize);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        r.text = Cp1252ToUtf8(text);
    }

    const std::vector<test::Row> rows = ErrorsFileRows();
    EXPECT_EQ(rows, expected);
    // Two findings are also spelled out, because the comparison above would hold if both runs were
    // wrong in the same way.
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        test::Row{"[SErrPond]Ponderación errónea en línea nº 3 (entre 1 y 5)", "NOMASG", 2, 2}),
              rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        test::Row{"[SErrCaracIncorr]Caracter incorrecto en el cuadro horario Nº 3", "PROFES", 2, -1}),
              rows.end());
    // The line of AAA is named by its row 1 in the grid, not by its slot.
    const auto line = std::find_if(rows.begin(), rows.end(), [](const test::Row& r) {
        return r.table == "ASIG" && r.line >= 0;
    });
    ASSERT_NE(line, rows.end());
    // Lines are stored from 0, so row 1 of the grid is 0; the slot of AAA would have given 2.
    EXPECT_EQ(line->line, 0);
}

// Here the program's own writers fill the files from the broken model, and the check must find the
// same rows in them as it does in memory.
TEST_F(DbfValidationTablesTest, ModelWrittenByTheTableWritersChecksAsInMemory)
{
    CheckSchool s;
    BreakSchool(s);
    DataFrameServices frame;
    for (auto write : {WriteNomAsgTable, WriteProfTable, WriteGrupTable, WriteAulaTable, WriteAsigTable,
                       WriteAsigProfTable}) {
        const dbf::Result r = write(s.m, dm, frame);
        ASSERT_TRUE(r) << r.message();
    }
    // The row walks need open tables, so each one is opened before the check starts.
    for (dbf::Cursor* c : {&dm.TablaNomAsg, &dm.TablaProf, &dm.TablaGrup, &dm.TablaAula, &dm.TablaAsig,
                           &dm.TablaAsigProf})
        ASSERT_TRUE(c->Open()) << c->TableName();
    DbfValidationTables tables(dm);
    EXPECT_EQ(CheckAllData(s.m, tables), 1);

    // The writers keep slot order, with the teachers' pseudo row first; the
    // subject lines are listed by abbreviation.
    CheckSchool reference;
    BreakSchool(reference);
    reference.tables.RowsFromModel(reference.m);
    // Set after RowsFromModel so that the order by abbreviation is the one that stands for the
    // subject lines.
    reference.tables.SetRows(WorkingTable::SubjectLines, kLineOrder);
    EXPECT_EQ(CheckAllData(reference.m, reference.tables), 1);
    std::vector<test::Row> expected = reference.Rows();
    for (test::Row& r : expected) {
        while (!r.text.empty() && r.text.back() == ' ')
            r.text.pop_back();
    }
    EXPECT_EQ(ErrorsFileRows(), expected);
    // The pseudo row is 0 and ANA follows it in slot order, so she is 1 here and not 2 as in the
    // test above.
    EXPECT_EQ(tables.positions.Get(WorkingTable::Teachers, 0), 1);
}

TEST_F(DbfValidationTablesTest, ErrorsTableRowsAndStateWords)
{
    DbfValidationTables tables(dm);
    tables.AppendErrorRow(std::string(150, 'x'), "ASIG", 7, 3);   // opens the table
    tables.ClearErrorRows();
    EXPECT_TRUE(dm.TablaErrores.Active());
    // After the clear this is the only row. Its 150 characters are cut to the column's 100, and -1
    // is kept as it is in both number columns.
    tables.AppendErrorRow(std::string(150, 'y'), "AULAS", -1, -1);
    const std::vector<test::Row> rows = ErrorsFileRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (test::Row{std::string(100, 'y'), "AULAS", -1, -1}));

    tables.SuspendErrorList(true);
    EXPECT_TRUE(dm.TablaErrores.ControlsDisabled());
    tables.SuspendErrorList(false);
    EXPECT_FALSE(dm.TablaErrores.ControlsDisabled());

    // A walk inside a check does not lower the word the check raised.
    tables.SetValidating(true);
    tables.SetValidating(true);
    tables.SetValidating(false);
    EXPECT_NE(dm.Validating, 0);
    tables.SetValidating(false);
    // Two raises are followed by three lowerings. The word has to stop at 0, since any other value
    // reads as a check still running.
    tables.SetValidating(false);
    EXPECT_EQ(dm.Validating, 0);
}

TEST_F(DbfValidationTablesTest, RowWalksLeaveTheCursorWhereItWas)
{
    RecordingFrame frame;
    DbfValidationTables tables(dm, &frame);
    // Starts with a leftover value to show that a failed walk empties the list too.
    std::vector<int32_t> ids{42};
    EXPECT_FALSE(tables.RowIds(WorkingTable::Groups, ids));   // closed
    EXPECT_TRUE(ids.empty());
    ASSERT_TRUE(dm.TablaGrup.Open());
    EXPECT_TRUE(tables.RowIds(WorkingTable::Groups, ids));    // open, no rows
    EXPECT_TRUE(ids.empty());

    // A blank ID names no record.
    Fill(dm, dm.TablaProf, {{{"N", "2"}, {"ID", "0"}}, {{"N", "1"}, {"ID", "29998"}}, {{"N", "3"}}});
    // Stands on a row other than the first, so that a walk which failed to restore the position
    // would be noticed.
    ASSERT_TRUE(dm.TablaProf.Last());
    const int64_t row = dm.TablaProf.RecNo();
    EXPECT_TRUE(tables.RowIds(WorkingTable::Teachers, ids));
    // The list follows N, not the order of appending: N 1 holds 29998 and gives kSeveral, N 2
    // gives slot 0, and N 3 has a blank ID and gives kNone.
    EXPECT_EQ(ids, (std::vector<int32_t>{kSeveral, 0, kNone}));
    EXPECT_EQ(dm.TablaProf.RecNo(), row);

    // The structures grid's pending edit is posted first; its order is the
    // subject abbreviations' while it is the frame's current table.
    Fill(dm, dm.TablaAsig, {{{"ID", "0"}, {"ASIG", "MAT"}, {"N", "1"}}, {{"ID", "1"}, {"ASIG", "LEN"}, {"N", "2"}}});
    ASSERT_TRUE(dm.TablaAsig.SetIndex("N"));
    ASSERT_TRUE(dm.TablaAsigEstruct.Open());
    // Raised as in Fill, but no Post follows: the BIO record is still a pending edit when the walk
    // begins.
    ++dm.LoadingTables;
    ASSERT_TRUE(dm.TablaAsigEstruct.Append());
    ASSERT_TRUE(dm.TablaAsigEstruct.FieldByName("ID").SetAsInteger(2));
    ASSERT_TRUE(dm.TablaAsigEstruct.FieldByName("ASIG").SetAsString("BIO"));
    ASSERT_TRUE(dm.TablaAsigEstruct.FieldByName("N").SetAsInteger(3));
    --dm.LoadingTables;
    tables.SetValidating(true);   // as the check does around its walk
    EXPECT_TRUE(tables.RowIds(WorkingTable::SubjectLines, ids));
    // By N the order is MAT, LEN, BIO. The 2 can only appear because the walk posted the record
    // pending on the other cursor.
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2}));
    frame.current = &dm.TablaAsigEstruct;
    EXPECT_TRUE(tables.RowIds(WorkingTable::SubjectLines, ids));
    tables.SetValidating(false);
    // By abbreviation the order is BIO, LEN, MAT, so the same three lines come out reversed.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(dm.TablaAsigEstruct.State(), dbf::CursorState::Browse);
    EXPECT_FALSE(dm.TablaAsig.ControlsDisabled());
    EXPECT_FALSE(dm.TablaAsigEstruct.ControlsDisabled());
}

TEST_F(DbfValidationTablesTest, SubjectLinesNumberedByAbbreviationWhateverTheGridShows)
{
    DbfValidationTables tables(dm);
    std::vector<int32_t> ids;
    EXPECT_FALSE(tables.NumberSubjectLinesByAbbreviation(ids));   // closed

    Fill(dm, dm.TablaAsig, {{{"ID", "0"}, {"ASIG", "MAT"}, {"N", "1"}},
                            {{"ID", "1"}, {"ASIG", "LEN"}, {"N", "2"}},
                            {{"ID", "2"}, {"ASIG", "ZZZ"}, {"N", "3"}},
                            {{"ID", "3"}, {"ASIG", "BIO"}, {"N", "4"}}});
    // The grid shows the lines of MAT only and stands on one.
    ASSERT_TRUE(dm.TablaAsig.SetFilter(dbf::Predicate::Equals("ASIG", "MAT")));
    // With the filter on, only one of the four lines is visible, yet the numbering has to reach
    // all of them.
    dm.TablaAsig.SetFiltered(true);
    ASSERT_TRUE(dm.TablaAsig.First());
    const int64_t row = dm.TablaAsig.RecNo();

    ASSERT_TRUE(tables.NumberSubjectLinesByAbbreviation(ids));
    // The slots in order of abbreviation: BIO is 3, LEN is 1, MAT is 0 and ZZZ is 2.
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 1, 0, 2}));
    EXPECT_EQ(dm.Validating, 0);
    // The numbering goes by abbreviation, but the grid must get back its own index, row and
    // enabled controls.
    EXPECT_EQ(dm.TablaAsig.IndexName(), "N");
    EXPECT_EQ(dm.TablaAsig.RecNo(), row);
    EXPECT_FALSE(dm.TablaAsig.ControlsDisabled());

    // The numbering is stored in the file.
    dbf::Cursor c(dm.Engine(), dm.TablaAsig.DatabaseName(), dm.TablaAsig.TableName());
    ASSERT_TRUE(c.Open());
    ASSERT_TRUE(c.SetIndex("ASIG"));
    std::vector<int64_t> numbers;
    for (c.First(); !c.Eof(); c.Next())
        numbers.push_back(c.FieldByName("N").AsInteger());
    // Walked by abbreviation, the file held 4, 2, 1, 3 in N before the call.
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 3, 4}));
}

// ---- Incidences -------------------------------------------------------------------

using EngineIncidencesTest = WorkTablesTest;

// Two sessions of one subject line meet the same obstacle, so the incidence is raised twice but
// must be stored once.
TEST_F(EngineIncidencesTest, FeasibilityTestWritesItsIncidenceIntoTheTable)
{
    Model m;
    test::SchoolBuilder b{m};
    const int32_t g = b.Group("1A");
    m.Groups[static_cast<size_t>(g)].grid.fill('.');
    const int32_t a = b.Assignment("MAT", g, kSeveral, kNone);
    const int32_t s1 = b.Single(a), s2 = b.Single(a);
    GenerationRun run;
    AllocateRunTables(m, run);
    run.PlacingMode = 1;

    EngineTables engine(dm);
    EngineIncidences& incidences = engine.incidences;
    ASSERT_TRUE(incidences.Table().Empty());
    // The sink has to be in place before the conflict checks below, which report their incidences
    // through the run.
    run.incidences = &incidences.Sink();
    DisplacedList list{};
    for (int32_t s : {s1, s2}) {
        ClearDisplacedList(list);
        EXPECT_EQ(CheckCellConflicts(m, run, s, 0, list, 0), kNoTeacher);
    }
    // Closed first, so that the cursor below reads what has reached the file.
    incidences.Table().Close();

    dbf::Cursor c(dm.Engine(), std::string(dbf::kAliasZentas), std::string(kIncidencesTable));
    ASSERT_TRUE(c.Open());
    ASSERT_EQ(c.RecordCount(), 1);   // one row per line
    ASSERT_TRUE(c.First());
    EXPECT_EQ(c.FieldByName("NASIG").AsInteger(), a);
    // A result of 0 from rfind means that the text begins with this phrase; what follows it is
    // left open.
    EXPECT_EQ(c.FieldByName("TEXTO").AsString().rfind("Compruebe si el profesor de la asignatura MAT", 0), 0u);
}

// ---- The weights table --------------------------------------------------------------

using WeightsTableTest = WorkTablesTest;

// SetUp has already rebuilt the tables once, so the weights file and its default rows exist before
// the test does anything.
TEST_F(WeightsTableTest, RebuildCreatesTheDefaultRowsAndKeepsAnExistingTable)
{
    ASSERT_TRUE(std::filesystem::exists(dm.InStartFolder(kWeightsTableFile)));
    ASSERT_TRUE(dm.TablaConfGen.Open());
    EngineTables engine(dm);
    WeightsTable& table = engine.weights;
    const std::vector<WeightsRow> defaults = DefaultWeightsRows();
    ASSERT_EQ(table.RowCount(), static_cast<int>(defaults.size()));
    for (int i = 0; i < table.RowCount(); ++i)
        EXPECT_EQ(table.Row(i), defaults[static_cast<size_t>(i)]) << i;

    // A row the user added survives the next rebuild.
    ASSERT_TRUE(table.Append(RowOfWeights(GenerationWeights{}, "Mi configuracion")));
    ASSERT_TRUE(RebuildWorkTables(dm));
    ASSERT_TRUE(dm.TablaConfGen.Open());
    // One more than the defaults shows both that the user's row was kept and that the defaults
    // were not added a second time.
    EXPECT_EQ(table.RowCount(), static_cast<int>(defaults.size()) + 1);
    EXPECT_EQ(table.Row(table.RowCount() - 1).DESCRIP, "Mi configuracion");
    dm.TablaConfGen.Close();
}

} // namespace
} // namespace zw
