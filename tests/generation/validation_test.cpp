/*
 * Tests the checks of the school's tables, from single ones such as CheckSubjectNames up to
 * CheckAllData and the check made before a generation. The usual pattern is to build a
 * CheckSchool, break one thing, tell the in-memory tables which rows are shown, run the check and
 * compare the complete list of error rows. Order matters: table rows are set after records are
 * added, or new records would have no position. Besides the rows, the tests watch the DataErrors
 * and SubjectLineErrors flags and the counters the tables keep for validating and suspending the
 * error list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "generation/pre_generation_check.h"
#include "generation/run_state.h"
#include "generation/validation.h"
#include "model/ordering.h"
#include "model/text.h"
#include "validation_fixture.h"

using namespace zw;
using zw::test::CheckSchool;
using zw::test::Row;

namespace {

Row Heading(const char* key, const char* text, const char* section)
{
    return Row{std::string("[") + key + "]" + text, section, -1, -1};
}

// A check that gets as far as looking at its data writes its heading even when nothing is wrong,
// so the expected lists of clean data hold just one of these. No rows at all means the check did
// not run.
const Row kNamesHeading = Heading("SErrNomAsig", "EN NOMBRES DE ASIGNATURAS", "NOMASG");
const Row kLinesHeading = Heading("SErrAsig", "EN ASIGNATURAS", "ASIG");
const Row kRowsHeading = Heading("SErrAsigProf", "EN ASIGNATURAS DE PROFESORES", "ASIGPROF");
const Row kGroupsHeading = Heading("SErrGrup", "EN GRUPOS: ", "GRUPOS");
const Row kTeachersHeading = Heading("SErrProf", "EN PROFESORES: ", "PROFES");
const Row kRoomsHeading = Heading("SErrAula", "EN AULAS: ", "AULAS");
const Row kFramesHeading = Heading("SErrMarcos", "EN MARCOS HORARIOS", "");

Row Finding(const char* key, const char* text, const char* section, int line, int item)
{
    return Row{std::string("[") + key + "]" + text, section, line, item};
}

// Checks that raise Validating and suspend the error list leave both as
// they found them.
void ExpectBalanced(const InMemoryValidationTables& t)
{
    // Both counters start at zero and go up and down with the checks, so zero here means each
    // raise was undone. That Validating was raised at all is tested through maxValidating.
    EXPECT_EQ(t.validating, 0);
    EXPECT_EQ(t.errorListSuspended, 0);
}

// ---- The errors table ----------------------------------------------------------

TEST(AddDataError, RowsWithALineRaiseDataErrorsAndSubjectLineFindingsTheirFlag)
{
    CheckSchool s;
    AddDataError(s.m, s.tables, "[SErrAsig]EN ASIGNATURAS", "ASIG", -1, -1);
    EXPECT_EQ(s.m.DataErrors, 0);
    EXPECT_EQ(s.m.SubjectLineErrors, 0);
    // Section, line and item equal those of the heading above; only the text differs. That is
    // enough to raise SubjectLineErrors, while DataErrors waits for a row with a real line number.
    AddDataError(s.m, s.tables, "general", "ASIG", -1, -1);
    EXPECT_EQ(s.m.DataErrors, 0);
    EXPECT_EQ(s.m.SubjectLineErrors, 1);
    s.m.SubjectLineErrors = 0;
    AddDataError(s.m, s.tables, "finding", "NOMASG", 3, 0);
    EXPECT_EQ(s.m.DataErrors, 1);
    EXPECT_EQ(s.m.SubjectLineErrors, 0);
    EXPECT_EQ(s.Rows(), (std::vector<Row>{{"[SErrAsig]EN ASIGNATURAS", "ASIG", -1, -1},
                                           {"general", "ASIG", -1, -1},
                                           {"finding", "NOMASG", 3, 0}}));
    ClearErrorsTable(s.m, s.tables);
    EXPECT_TRUE(s.tables.Rows.empty());
    EXPECT_EQ(s.m.DataErrors, 0);
}

// ---- Subject names -------------------------------------------------------------

TEST(CheckSubjectNames, FindingsCarryTheRowTheUserSees)
{
    struct Case {
        const char* name;
        std::function<void(CheckSchool&)> setup;
        std::vector<Row> findings;
    };
    // The loop shows the slots in the order 2, 0, 1, so slot 2 is row 1, slot 0 is row 2 and slot
    // 1 is row 3. Row numbers in the texts therefore differ from slot + 1, and a check that used
    // the slot would fail.
    const std::vector<Case> cases = {
        {"clean", [](CheckSchool&) {}, {}},
        {"no abbreviation", [](CheckSchool& s) { CopyText(s.m.SubjectNames[1].ABREV, "  "); },
         {Finding("SErrSinNomAsig", "Sin abreviatura en línea nº 3", "NOMASG", 2, 0)}},
        {"repeated abbreviation: both rows",
         [](CheckSchool& s) { CopyText(s.m.SubjectNames[1].ABREV, "MAT"); },
         {Finding("SErrAbrevRep", "Abreviatura repetida en nº 2", "NOMASG", 1, 0),
          Finding("SErrAbrevRep", "Abreviatura repetida en nº 3", "NOMASG", 2, 0)}},
        {"weight 0", [](CheckSchool& s) { s.m.SubjectNames[2].POND = 0; },
         {Finding("SErrPond", "Ponderación errónea en línea nº 1 (entre 1 y 5)", "NOMASG", 0, 2)}},
        {"weight 6", [](CheckSchool& s) { s.m.SubjectNames[2].POND = 6; },
         {Finding("SErrPond", "Ponderación errónea en línea nº 1 (entre 1 y 5)", "NOMASG", 0, 2)}},
        {"weight as a signed byte", [](CheckSchool& s) { s.m.SubjectNames[2].POND = -128; },
         {Finding("SErrPond", "Ponderación errónea en línea nº 1 (entre 1 y 5)", "NOMASG", 0, 2)}},
        {"weights 1 and 5 pass",
         [](CheckSchool& s) {
             s.m.SubjectNames[0].POND = 1;
             s.m.SubjectNames[1].POND = 5;
         },
         {}},
        {"free slot skipped",
         [](CheckSchool& s) {
             s.m.SubjectNames[1].id = kNone;
             s.m.SubjectNames[1].POND = 0;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckSchool s;
        // The grid shows ACT, MAT, LEN.
        s.tables.SetRows(WorkingTable::SubjectNames, {2, 0, 1});
        c.setup(s);
        CheckSubjectNames(s.m, s.tables);
        std::vector<Row> expected{kNamesHeading};
        expected.insert(expected.end(), c.findings.begin(), c.findings.end());
        EXPECT_EQ(s.Rows(), expected);
        EXPECT_EQ(s.m.DataErrors, c.findings.empty() ? 0 : 1);
        ExpectBalanced(s.tables);
        EXPECT_EQ(s.tables.maxValidating, 1);
    }
}

TEST(CheckSubjectNames, TrimsAndDoesNothingWhileChecksAreOff)
{
    CheckSchool s;
    s.tables.RowsFromModel(s.m);
    CopyText(s.m.SubjectNames[0].NOMBRE, "Matemáticas   ");
    // The bad weight is in place before the first call, so the empty result comes from the switch
    // and not from clean data. Validating must not be raised either.
    s.m.ChecksEnabled = 0;
    s.m.SubjectNames[0].POND = 0;
    CheckSubjectNames(s.m, s.tables);
    EXPECT_TRUE(s.tables.Rows.empty());
    EXPECT_EQ(s.tables.maxValidating, 0);
    s.m.ChecksEnabled = 1;
    CheckSubjectNames(s.m, s.tables);
    EXPECT_EQ(TextOf(s.m.SubjectNames[0].NOMBRE), "Matemáticas");
    EXPECT_EQ(s.tables.Rows.size(), 2u);
    // A record not in the table keeps the position it last had.
    s.tables.SetRows(WorkingTable::SubjectNames, {1, 2});
    s.tables.Rows.clear();
    CheckSubjectNames(s.m, s.tables);
    // MAT, slot 0, is no longer among the shown rows but is still checked. It is reported at row
    // 1, its position from RowsFromModel, even though LEN now stands there.
    EXPECT_EQ(s.Rows().back(), Finding("SErrPond", "Ponderación errónea en línea nº 1 (entre 1 y 5)", "NOMASG", 0, 2));
}

// ---- Groups, teachers, rooms ---------------------------------------------------------

TEST(CheckGroupsTeachersRooms, RulesAndRowsPerKind)
{
    struct Case {
        const char* name;
        const char* kind;
        std::function<void(CheckSchool&)> setup;
        std::vector<Row> rows;   // the heading included
    };
    // The kind is accepted in any mix of upper and lower case, as the three spellings for groups
    // show. Expected rows are in record order, and a record with several faults gets one row for
    // each.
    const std::vector<Case> cases = {
        {"clean groups", "Grup", [](CheckSchool&) {}, {kGroupsHeading}},
        {"group without level, course, group", "grup",
         [](CheckSchool& s) { s.Group("2B", "", "", ""); },
         {kGroupsHeading, Finding("SErrGrupSinNivel", "Grupo nº 2 sin nivel", "GRUPOS", 1, -1),
          Finding("SErrGrupSinCurso", "Grupo nº 2 sin curso", "GRUPOS", 1, -1),
          Finding("SErrGrupSinGrupo", "Grupo nº 2 sin grupo", "GRUPOS", 1, -1)}},
        {"a second group passes", "GRUP",
         [](CheckSchool& s) { s.Group("2B", "2ESO", "2", "B"); },
         {kGroupsHeading}},
        {"group rows never shifted", "Grup",
         [](CheckSchool& s) {
             s.m.ProfIndet = s.m.AulaIndet = s.m.AulasAlter = 1;
             CopyText(s.m.Groups[0].ABREV, "");
         },
         {kGroupsHeading, Finding("SErrSinAbrev", "Nº 1 sin abreviatura", "GRUPOS", 0, -1)}},
        {"teacher without abbreviation", "Prof", [](CheckSchool& s) { CopyText(s.m.Teachers[1].ABREV, " "); },
         {kTeachersHeading, Finding("SErrSinAbrev", "Nº 2 sin abreviatura", "PROFES", 1, -1)}},
        {"teacher after the '*' pseudo row", "Prof",
         [](CheckSchool& s) {
             s.m.ProfIndet = 1;
             s.Teacher("");
         },
         {kTeachersHeading, Finding("SErrSinAbrev", "Nº 4 sin abreviatura", "PROFES", 3, -1)}},
        {"repeated teachers: both", "Prof", [](CheckSchool& s) { CopyText(s.m.Teachers[1].ABREV, "ANA"); },
         {kTeachersHeading, Finding("SErrAbrevRep", "Abreviatura repetida en nº 1", "PROFES", 0, -1),
          Finding("SErrAbrevRep", "Abreviatura repetida en nº 2", "PROFES", 1, -1)}},
        {"abbreviation '*'", "Aula", [](CheckSchool& s) { CopyText(s.m.Rooms[0].ABREV, "*"); },
         {kRoomsHeading, Finding("SErrAbrevRep", "Abreviatura repetida en nº 1", "AULAS", 0, -1)}},
        {"two bad cells in a teacher grid", "Prof",
         [](CheckSchool& s) {
             // The week has 5 days × 6 periods × 2 half slots = 60 cells, numbered 0 to 59, so 59
             // is the last one checked. A digit is wrong in a teacher's grid but passes in a
             // room's. Each bad cell gives its own row, although the texts are equal.
             s.m.Teachers[0].grid[3] = 'q';
             s.m.Teachers[0].grid[59] = '2';
             s.m.Teachers[0].grid[60] = 'q';   // beyond the week: not checked
         },
         {kTeachersHeading, Finding("SErrCaracIncorr", "Caracter incorrecto en el cuadro horario Nº 1", "PROFES", 0, -1),
          Finding("SErrCaracIncorr", "Caracter incorrecto en el cuadro horario Nº 1", "PROFES", 0, -1)}},
        {"digits pass in a room grid", "Aula",
         [](CheckSchool& s) {
             s.m.Rooms[1].grid[0] = '0';
             s.m.Rooms[1].grid[1] = '9';
             s.m.Rooms[1].grid[2] = 'z';
         },
         {kRoomsHeading}},
        {"room after the pseudo row of alternative rooms", "Aula",
         [](CheckSchool& s) {
             s.m.AulasAlter = 1;
             s.m.Rooms[1].grid[5] = 'k';
         },
         {kRoomsHeading, Finding("SErrCaracIncorr", "Caracter incorrecto en el cuadro horario Nº 3", "AULAS", 2, -1)}},
        {"room after the pseudo row of undetermined rooms", "Aula",
         [](CheckSchool& s) {
             s.m.AulaIndet = 1;
             CopyText(s.m.Rooms[0].ABREV, "");
         },
         {kRoomsHeading, Finding("SErrSinAbrev", "Nº 2 sin abreviatura", "AULAS", 1, -1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckSchool s;
        c.setup(s);
        s.tables.RowsFromModel(s.m);
        // A flag left over from an earlier check must not survive: clean data has to bring it back
        // to 0, and the return value has to agree with it.
        s.m.DataErrors = 1;
        const int result = CheckGroupsTeachersRooms(s.m, s.tables, c.kind, -1);
        EXPECT_EQ(s.Rows(), c.rows);
        EXPECT_EQ(result, c.rows.size() > 1 ? 1 : 0);
        EXPECT_EQ(s.m.DataErrors, result);
        ExpectBalanced(s.tables);
    }
}

TEST(CheckGroupsTeachersRooms, RepairsGridsAndTrims)
{
    CheckSchool s;
    s.tables.RowsFromModel(s.m);
    CopyText(s.m.Teachers[0].ABREV, "ANA  ");
    s.m.Teachers[0].grid[3] = 'q';
    s.m.Teachers[0].grid[4] = 'x';
    CheckGroupsTeachersRooms(s.m, s.tables, "Prof", -1);
    // The bad mark is replaced by a point, the value the fixture fills grids with, while a valid x
    // is kept. A second run would therefore find nothing in this cell.
    EXPECT_EQ(s.m.Teachers[0].grid[3], '.');
    EXPECT_EQ(s.m.Teachers[0].grid[4], 'x');
    EXPECT_EQ(TextOf(s.m.Teachers[0].ABREV), "ANA");
}

TEST(CheckGroupsTeachersRooms, EmptyTableUnknownKindOneRecordAndChecksOff)
{
    CheckSchool s;
    s.tables.RowsFromModel(s.m);
    // The teacher table shows no rows. The missing abbreviation set next must then go unreported
    // and not even the heading is written.
    s.tables.SetRows(WorkingTable::Teachers, {});
    CopyText(s.m.Teachers[0].ABREV, "");
    EXPECT_EQ(CheckGroupsTeachersRooms(s.m, s.tables, "Prof", -1), 0);
    EXPECT_TRUE(s.tables.Rows.empty());
    ExpectBalanced(s.tables);

    EXPECT_EQ(CheckGroupsTeachersRooms(s.m, s.tables, "Depart", -1), 0);
    EXPECT_TRUE(s.tables.Rows.empty());

    CopyText(s.m.Rooms[0].ABREV, "");
    CopyText(s.m.Rooms[1].ABREV, "");
    // The last argument limits the check to one record. Both rooms lack an abbreviation, but only
    // slot 1 is reported; -1 asks for all of them.
    EXPECT_EQ(CheckGroupsTeachersRooms(s.m, s.tables, "Aula", 1), 1);
    EXPECT_EQ(s.Rows(), (std::vector<Row>{kRoomsHeading, Finding("SErrSinAbrev", "Nº 2 sin abreviatura", "AULAS", 1, -1)}));
    EXPECT_EQ(CheckGroupsTeachersRooms(s.m, s.tables, "Aula", 7), 0);

    s.tables.Rows.clear();
    s.m.ChecksEnabled = 0;
    EXPECT_EQ(CheckGroupsTeachersRooms(s.m, s.tables, "Aula", -1), 0);
    EXPECT_TRUE(s.tables.Rows.empty());
}

TEST(TableRow, PseudoRowsShiftTeachersAndRooms)
{
    CheckSchool s;
    RowPositions positions;
    // Arguments are the table, the slot and the row counted from 1. Slot 4 is row 2 as long as no
    // pseudo row is shown; either room flag moves it to 3, and the teachers' flag moves teachers
    // but not groups.
    positions.Set(WorkingTable::Rooms, 4, 2);
    EXPECT_EQ(TableRow(s.m, positions, ResourceKind::Room, 4), 2);
    EXPECT_EQ(TableRow(s.m, positions, ResourceKind::Room, 5), 6);   // no position: slot + 1
    s.m.AulasAlter = 1;
    EXPECT_EQ(TableRow(s.m, positions, ResourceKind::Room, 4), 3);
    s.m.AulasAlter = 0;
    s.m.AulaIndet = 1;
    EXPECT_EQ(TableRow(s.m, positions, ResourceKind::Room, 4), 3);
    s.m.ProfIndet = 1;
    EXPECT_EQ(TableRow(s.m, positions, ResourceKind::Teacher, 0), 2);
    EXPECT_EQ(TableRow(s.m, positions, ResourceKind::Group, 0), 1);
    EXPECT_EQ(positions.Get(WorkingTable::Rooms, -1), 0);
    positions.Set(WorkingTable::Rooms, MaxRooms + SpareRecords, 9);   // ignored
    EXPECT_EQ(positions.Get(WorkingTable::Rooms, MaxRooms + SpareRecords), 0);
}

// ---- Subject-teacher rows -----------------------------------------------------------------

// ProfIndet set; row MAT / 1ESO / 1 with ANA for one group; one line of MAT
// in 1A with teacher '*'.
struct TeacherRowsSchool {
    CheckSchool s;
    SubjectTeacherRow* row = nullptr;

    // Sets up the smallest state without findings: the row promises one group to ANA, and exactly
    // one line of that subject, level and course has a '*' teacher. Tests then change one side so
    // that the other no longer fits.
    TeacherRowsSchool()
    {
        s.m.ProfIndet = 1;
        row = &s.TeacherRow("MAT", "1ESO", "1");
        CopyText(row->PR[0], "ANA");
        row->NGR[0] = 1;
        s.Line("MAT", "*");
    }
    std::vector<Row> CheckRows()
    {
        s.tables.RowsFromModel(s.m);
        CheckTeacherAssignments(s.m, s.tables);
        return s.Rows();
    }
};

struct TeacherRowsTest : ::testing::Test, TeacherRowsSchool {};

TEST(TeacherRows, RulesOfARow)
{
    const char* A = "ASIGPROF";
    struct Case {
        const char* name;
        std::function<void(CheckSchool&, SubjectTeacherRow&)> setup;
        std::vector<Row> findings;
    };
    // Without a matching subject, level and course no line can be counted for the row, while its
    // one promised group remains: 1 put, 0 counted. Cases that break those fields expect this row
    // last.
    const Row sumPut1Counted0 =
        Finding("SErrSimGrupIncorr", "Suma de grupos en línea 1 incorrecto (puestos: 1; en asignaturas:0)", A, 0, 0);
    const std::vector<Case> cases = {
        {"clean", [](CheckSchool&, SubjectTeacherRow&) {}, {}},
        {"teacher with trailing blanks", [](CheckSchool&, SubjectTeacherRow& r) { CopyText(r.PR[0], "ANA  "); }, {}},
        {"no subject", [](CheckSchool&, SubjectTeacherRow& r) { CopyText(r.ASIG, ""); },
         {Finding("SErrSinAsig", "Sin asignatura en línea nº 1", A, 0, 0), sumPut1Counted0}},
        {"no level", [](CheckSchool&, SubjectTeacherRow& r) { CopyText(r.NIVEL, ""); },
         {Finding("SErrSinNivel", "Sin nivel en línea nº 1", A, 0, 1),
          Finding("SErrNoExistNivCur", "No existe Nivel/Curso de línea nº 1", A, 0, 1), sumPut1Counted0}},
        {"no course", [](CheckSchool&, SubjectTeacherRow& r) { CopyText(r.CURSO, ""); },
         {Finding("SErrSinCurso", "Sin curso en línea nº 1", A, 0, 2),
          Finding("SErrNoExistNivCur", "No existe Nivel/Curso de línea nº 1", A, 0, 1), sumPut1Counted0}},
        {"unknown subject", [](CheckSchool&, SubjectTeacherRow& r) { CopyText(r.ASIG, "XX"); },
         {Finding("SErrNoExistAsig", "No existe asignatura de línea nº 1", A, 0, 0), sumPut1Counted0}},
        {"unknown level and course", [](CheckSchool&, SubjectTeacherRow& r) { CopyText(r.NIVEL, "2ESO"); },
         {Finding("SErrNoExistNivCur", "No existe Nivel/Curso de línea nº 1", A, 0, 1), sumPut1Counted0}},
        {"no group count", [](CheckSchool&, SubjectTeacherRow& r) { r.NGR[0] = 0; },
         {Finding("SErrSinNGrup", "No se ha asignado ningún Nº de grupos en línea nº 1", A, 0, 0),
          Finding("SErrSimGrupIncorr", "Suma de grupos en línea 1 incorrecto (puestos: 0; en asignaturas:1)", A, 0,
                  0)}},
        {"no teacher", [](CheckSchool&, SubjectTeacherRow& r) { CopyText(r.PR[0], ""); },
         {Finding("SErrSinProf", "No se ha asignado ningún profesor en línea nº 1", A, 0, 0),
          Finding("SErrSinProfCol", "Sin profesor en columna 1, línea 1.", A, 0, 0)}},
        {"column 2 without teacher",
         [](CheckSchool& s, SubjectTeacherRow& r) {
             // The second line raises the lines counted to 2, matching 1 + 1 promised groups. The
             // missing teacher in column 2 is then the only finding.
             r.NGR[1] = 1;
             s.Line("MAT", "*");
         },
         {Finding("SErrSinProfCol", "Sin profesor en columna 2, línea 1.", A, 0, 0)}},
        {"unknown teacher in a column", [](CheckSchool&, SubjectTeacherRow& r) { CopyText(r.PR[0], "ZOE"); },
         {Finding("SErrProfDescCol", "Profesor desconocido en columna 1 línea 1.", A, 0, 1)}},
        {"too few teachers for a connection",
         [](CheckSchool& s, SubjectTeacherRow& r) {
             // Two '*' lines of the row are tied together by connection 5, but ANA is its only
             // teacher. Two promised groups keep the sum right, so the finding is about the number
             // of teachers and not about the groups.
             s.m.SubjectAssignments[0].NCON = 5;
             s.Line("MAT", "*").NCON = 5;
             r.NGR[0] = 2;
         },
         {Row{"[SNoSufProfes]No hay suficientes profesores para la conexión 5.", A, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeacherRowsSchool t;
        c.setup(t.s, *t.row);
        std::vector<Row> expected{kRowsHeading};
        expected.insert(expected.end(), c.findings.begin(), c.findings.end());
        EXPECT_EQ(t.CheckRows(), expected);
        EXPECT_TRUE(t.s.tables.teacherAssignmentsTabShown);
        ExpectBalanced(t.s.tables);
    }
}

TEST_F(TeacherRowsTest, GroupSumsAreCheckedEvenWhenTheLastSlotIsFree)
{
    SubjectTeacherRow& spare = s.TeacherRow("LEN", "1ESO", "1");
    CopyText(spare.PR[0], "BEA");
    spare.NGR[0] = 1;
    s.Line("LEN", "*");
    row->NGR[0] = 3;
    // Freed only after the second row was filled in, so the table ends with an unused slot. The
    // first row must still have its sum compared: 3 promised against the single MAT line with '*'.
    spare.id = kNone;   // the last slot is free
    const std::vector<Row> rows = CheckRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].text, "[SErrSimGrupIncorr]Suma de grupos en línea 1 incorrecto (puestos: 3; en asignaturas:1)");
}

TEST_F(TeacherRowsTest, NothingWithoutUndeterminedTeachers)
{
    s.m.ProfIndet = 0;
    CopyText(row->ASIG, "");
    EXPECT_TRUE(CheckRows().empty());
    EXPECT_FALSE(s.tables.teacherAssignmentsTabShown);
    EXPECT_EQ(s.tables.maxValidating, 0);
}

TEST(AddMissingAsigProfRows, AddsARowPerSubjectLevelAndCourseIntoFreeSlots)
{
    CheckSchool s;
    // Line() fills in texts and leaves the indices alone, while this function is given lines whose
    // subject and group are already resolved. The test sets both by hand.
    SubjectAssignment& a = s.Line("MAT", "*");
    a.subjectName = 0;
    a.group = 0;
    SubjectAssignment& b = s.Line("MAT", "*");   // the same subject and group: one row
    b.subjectName = 0;
    b.group = 0;
    SubjectAssignment& c = s.Line("LEN", "ANA");   // a named teacher: none
    c.subjectName = 1;
    c.group = 0;
    s.TeacherRow("LEN", "1ESO", "1").subjectName = 1;
    s.TeacherRow("ACT", "1ESO", "1").subjectName = 2;
    s.TeacherRow("X", "9", "9").subjectName = 2;
    // Slots 0 and 2 stay in use around the hole. The new MAT row must land in slot 1 and leave its
    // neighbours alone; slot 3 staying free shows that two equal lines produce one row.
    s.m.SubjectTeacherRows[1].id = kNone;   // a free slot between two used ones
    s.m.SubjectTeacherRowCount = 2;

    AddMissingAsigProfRows(s.m);
    const SubjectTeacherRow& added = s.m.SubjectTeacherRows[1];
    EXPECT_EQ(added.id, 1);
    EXPECT_EQ(added.subjectName, 0);
    EXPECT_EQ(TextOf(added.ASIG), "MAT");
    EXPECT_EQ(TextOf(added.NIVEL), "1ESO");
    EXPECT_EQ(TextOf(added.CURSO), "1");
    EXPECT_EQ(s.m.SubjectTeacherRowCount, 3);
    EXPECT_EQ(s.m.SubjectTeacherRows[3].id, kNone);

    AddMissingAsigProfRows(s.m);
    EXPECT_EQ(s.m.SubjectTeacherRows[3].id, kNone);
    EXPECT_EQ(s.m.SubjectTeacherRowCount, 3);
}

// ---- Period times --------------------------------------------------------------

struct TimeFramesTest : ::testing::Test {
    CheckSchool s;

    void SetUp() override
    {
        // Periods of 60 minutes from 8:00, two half-slot rows each.
        for (int f = 0; f < TimeFrames; ++f)
            for (int n = 0; n < PeriodRowsPerFrame; ++n) {
                s.m.PeriodTexts[f][n].startMinutes = 480 + 30 * n;
                s.m.PeriodTexts[f][n].durationMinutes = n % 2 == 0 ? 60 : 30;
            }
    }
    std::vector<Row> Run()
    {
        CheckTimeFrames(s.m, s.tables);
        return s.Rows();
    }
};

TEST_F(TimeFramesTest, PeriodsComparedInPairsOfTheFramesInUse)
{
    EXPECT_EQ(Run(), std::vector<Row>{kFramesHeading});
    EXPECT_EQ(s.m.DataErrors, 0);

    s.tables.Rows.clear();
    // Period 2 is row 2, from 540 to 600 minutes, and period 3 is row 4, now starting at 500. In
    // the untouched table each period starts exactly when the one before ends, which is not an
    // overlap.
    s.m.PeriodTexts[0][4].startMinutes = 500;   // period 3 starts inside period 2
    s.m.PeriodTexts[1][2].startMinutes = 330;   // frame 1 ignored without time frames
    s.m.PeriodTexts[1][0].startMinutes = 300;
    s.m.ChecksEnabled = 0;                      // not consulted
    EXPECT_EQ(Run(), (std::vector<Row>{kFramesHeading, Finding("SErr1Marco", "Superposición de hora 2 con hora 3 en marco 0",
                                                               "MARCOSHORARIOS", -1, -1)}));
    EXPECT_EQ(s.m.DataErrors, 1);

    s.tables.Rows.clear();
    s.m.UsarBandas = 1;
    // One flag per frame: frame 0 is off and frame 1 on. The overlap in frame 0 is still in the
    // data but no longer reported, yet its first period still serves as the start that frame 1 is
    // measured against: 300 lies before 480. Within frame 1, period 1 ends at 360, after period 2
    // starts at 330.
    s.m.TimeFrameUsed = {0, 1};
    EXPECT_EQ(Run(), (std::vector<Row>{kFramesHeading,
                                       Finding("SErr2Marco",
                                               "La primera hora del marco 1 empieza antes que la primera hora del marco 0",
                                               "MARCOSHORARIOS", -1, -1),
                                       Finding("SErr1Marco", "Superposición de hora 1 con hora 2 en marco 1",
                                               "MARCOSHORARIOS", -1, -1)}));
}

TEST_F(TimeFramesTest, HalfPeriodsCompareEveryRow)
{
    s.m.MediasHoras = 1;
    for (int n = 0; n < PeriodRowsPerFrame; ++n)
        s.m.PeriodTexts[0][n].durationMinutes = 30;
    // With half periods each row is an hour of its own, so index 10 and 11 are named hours 11 and
    // 12. In pairs, as without half periods, the odd row 11 would not be compared.
    s.m.PeriodTexts[0][11].startMinutes = 700;   // before row 10 ends (780 + 30)
    EXPECT_EQ(Run(), (std::vector<Row>{kFramesHeading, Finding("SErr1Marco", "Superposición de hora 11 con hora 12 en marco 0",
                                                               "MARCOSHORARIOS", -1, -1)}));
    s.tables.Rows.clear();
    s.m.DataErrors = 1;
    s.m.PeriodTexts[0][11].startMinutes = 810;
    EXPECT_EQ(Run(), std::vector<Row>{kFramesHeading});
    EXPECT_EQ(s.m.DataErrors, 0);
}

// ---- Subject lines -----------------------------------------------------------------

TEST(CheckSubjectLines, NumbersLinesInTableOrderAndRecountsThem)
{
    CheckSchool s;
    s.Line();
    s.Line("XXX");
    SubjectAssignment& late = s.Line("YYY");
    s.m.SubjectAssignments[1].id = kNone;   // free: skipped
    // The check must not trust this count, or it would miss slot 2. It sets the count to 3, one
    // past the last used slot, and not to the two lines in use.
    s.m.SubjectAssignmentCount = 1;         // stale count
    s.m.SubjectLineErrors = 0;
    // Slot 2 is shown first and slot 0 last, with a row between them that belongs to no single
    // line. That row takes no number, so slot 0 becomes row 2 and not 3.
    s.tables.SetRows(WorkingTable::SubjectLines, {2, kSeveral, 0});
    (void)late;

    CheckSubjectLines(s.m, s.tables);
    EXPECT_EQ(s.m.SubjectAssignmentCount, 3);
    EXPECT_EQ(s.m.SessionPlans[2].rowNumber, 1);
    EXPECT_EQ(s.m.SessionPlans[0].rowNumber, 2);
    EXPECT_EQ(s.Rows(), (std::vector<Row>{kLinesHeading, Finding("SErrAsigDesc", "Asignatura desconocida en línea nº 1",
                                                                 "ASIG", 0, 0)}));
    EXPECT_EQ(s.m.SubjectLineErrors, 1);
    EXPECT_EQ(s.m.DataErrors, 1);
    EXPECT_EQ(s.tables.subjectLineChecks, 1);
    EXPECT_TRUE(s.tables.filtersDropped);
    ExpectBalanced(s.tables);

    // Clean lines: the flag is cleared and the filters stay.
    CopyText(s.m.SubjectAssignments[2].ASIG, "MAT");
    s.tables.Rows.clear();
    CheckSubjectLines(s.m, s.tables);
    EXPECT_EQ(s.m.SubjectLineErrors, 0);
    EXPECT_FALSE(s.tables.filtersDropped);
    EXPECT_EQ(s.Rows(), std::vector<Row>{kLinesHeading});
}

TEST(CheckSubjectLines, ClosedTableKeepsThePlanRowsAndChecksOffDoNothing)
{
    CheckSchool s;
    s.Line("XXX");
    s.m.SessionPlans[0].rowNumber = 9;
    CheckSubjectLines(s.m, s.tables);   // no table open
    EXPECT_EQ(s.m.SessionPlans[0].rowNumber, 9);
    EXPECT_EQ(s.Rows().back().text, "[SErrAsigDesc]Asignatura desconocida en línea nº 9");

    s.tables.Rows.clear();
    s.m.ChecksEnabled = 0;
    CheckSubjectLines(s.m, s.tables);
    EXPECT_TRUE(s.tables.Rows.empty());
    EXPECT_EQ(s.tables.subjectLineChecks, 1);
}

// ---- All checks ---------------------------------------------------------------------

TEST(CheckAllData, RunsEveryCheckInOrderAndKeepsEarlierFindings)
{
    CheckSchool s;
    s.m.ProfIndet = 1;
    s.TeacherRow("MAT", "1ESO", "1");
    SubjectAssignment& a = s.Line();
    s.tables.RowsFromModel(s.m);
    s.m.SubjectNames[0].POND = 0;   // found first; the later checks clear DataErrors
    s.tables.Rows.push_back(ErrorRow{"old", "", -1, -1});

    // The result is 1 when something was found. The weight is reported by the first check and
    // later ones reset DataErrors, so the outcome of each check has to be carried along and not
    // read from the flag at the end.
    EXPECT_EQ(CheckAllData(s.m, s.tables), 1);
    std::vector<std::string> headings;
    // A negative line picks out the headings. The old row also has one, so its absence shows that
    // the table was emptied first. Time frame findings would appear here too, and none is
    // expected.
    for (const Row& r : s.Rows())
        if (r.line < 0)
            headings.push_back(r.text);
    EXPECT_EQ(headings, (std::vector<std::string>{kNamesHeading.text, kTeachersHeading.text, kGroupsHeading.text,
                                                  kRoomsHeading.text, kLinesHeading.text, kRowsHeading.text,
                                                  kFramesHeading.text}));

    s.m.SubjectNames[0].POND = 1;
    CopyText(s.m.SubjectTeacherRows[0].PR[0], "ANA");
    s.m.SubjectTeacherRows[0].NGR[0] = 0;
    CopyText(s.m.SubjectTeacherRows[0].PR[1], "BEA");
    // BEA is promised one group, but the only MAT line has a named teacher: 1 put against 0
    // counted. Later ProfIndet is switched off, which skips the subject-teacher check altogether.
    s.m.SubjectTeacherRows[0].NGR[1] = 1;
    CopyText(a.PROF, "ANA");
    // The row of MAT is not needed now, but its sums do not match: an error.
    EXPECT_EQ(CheckAllData(s.m, s.tables), 1);
    s.m.SubjectTeacherRows[0].NGR[1] = 0;
    s.m.SubjectTeacherRows[0].NGR[0] = 0;
    s.m.ProfIndet = 0;
    EXPECT_EQ(CheckAllData(s.m, s.tables), 0);
    EXPECT_EQ(s.m.DataErrors, 0);
}

// ---- The check before a generation through these checks ---------------------------

TEST(ValidationEntityChecks, DrivesTheCheckBeforeAGeneration)
{
    CheckSchool s;
    s.Line("MAT");
    s.Line("LEN", "BEA");
    s.Line("ZZZ");   // unknown subject, third by abbreviation
    s.m.AulasAlter = 1;
    s.tables.RowsFromModel(s.m);
    s.tables.positions.Set(WorkingTable::Rooms, 0, 1);
    ValidationEntityChecks checks(s.tables);
    EXPECT_EQ(checks.ResourceRow(s.m, ResourceKind::Room, 0), 2);

    GenerationRun run;
    AllocateRunTables(s.m, run);
    AssignmentOrder order(static_cast<size_t>(MaxSubjectAssignments + SpareRecords));
    OrderingWeights weights;
    weights.GroupWeights.assign(MaxGroups + SpareRecords, 0.0f);
    weights.TeacherWeights.assign(MaxTeachers + SpareRecords, 0.0f);
    weights.RoomWeights.assign(MaxRooms + SpareRecords, 0.0f);
    weights.ConnectionWeights.assign(MaxConnections, 0.0f);
    s.m.FullChecksPending = 0;
    s.m.DataChanged = 1;

    // Here 0 means the generation may not start and 1 that the data passed, the reverse of
    // CheckAllData. The unknown subject blocks it, and the corrected one lets it through below.
    EXPECT_EQ(CheckDataBeforeGeneration(s.m, run, checks, order, weights), 0);
    const std::vector<Row> rows = s.Rows();
    // Looked up in the list instead of comparing all of it, so other rows may stand beside it. ZZZ
    // is third both by slot and by abbreviation.
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        Finding("SErrAsigDesc", "Asignatura desconocida en línea nº 3", "ASIG", 2, 0)),
              rows.end());
    EXPECT_EQ(s.tables.errorPaneAdjustments, 1);
    ExpectBalanced(s.tables);

    CopyText(s.m.SubjectAssignments[2].ASIG, "MAT");
    EXPECT_EQ(CheckDataBeforeGeneration(s.m, run, checks, order, weights), 1);
}

} // namespace
