#pragma once

// The data checks and the errors table they fill. Every finding is one row
// of the errors table (TEXTO the translated message, TABLA the section code,
// LINEA the 0-based row of the offending record in its working table or -1,
// ITEM a column code or -1); the data-entry frame lists the rows and jumps
// from one to the offending cell. A finding tied to a row raises
// m.DataErrors, and no generation starts while it is set.
//
// The checks read and repair the model (trailing blanks trimmed, bad grid
// characters replaced by '.', the subject-line count recounted); they reach
// the working tables only to learn in which order the user sees the rows, so
// that every message names the row by the number the user sees. They do so
// through `ValidationTables`, which the working tables implement (tests use
// `InMemoryValidationTables`).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generation/pre_generation_check.h"
#include "model/model.h"

namespace zw {

// The working tables whose rows the checks number.
enum class WorkingTable { SubjectNames, Groups, Teachers, Rooms, SubjectLines, SubjectTeachers };
inline constexpr size_t kWorkingTables = 6;

// Section codes of the errors table.
inline constexpr const char* kSectionSubjectNames = "NOMASG";
inline constexpr const char* kSectionSubjectLines = "ASIG";
inline constexpr const char* kSectionSubjectTeachers = "ASIGPROF";
inline constexpr const char* kSectionGroups = "GRUPOS";
inline constexpr const char* kSectionTeachers = "PROFES";
inline constexpr const char* kSectionRooms = "AULAS";
inline constexpr const char* kSectionTimeFrames = "MARCOSHORARIOS";

// The errors table keeps this many characters of a text.
inline constexpr size_t kErrorTextSize = 100;

// The row of every record in its working table, counted from 1 in the
// table's current order, per record slot (0: never numbered). Pseudo rows
// (the '*' teacher and room) have no record and no position, so the real
// rows after them keep positions one below the row the user sees (see
// TableRow). Subject lines keep their row in their SessionPlan instead.
struct RowPositions {
    std::vector<int32_t> SubjectNameTableRows;
    std::vector<int32_t> GroupTableRows;
    std::vector<int32_t> TeacherTableRows;
    std::vector<int32_t> RoomTableRows;
    std::vector<int32_t> SubjectTeacherTableRows;

    // The array of a table (sized to the table's limit on first use); null
    // for the subject lines.
    std::vector<int32_t>* Of(WorkingTable table);
    // The position of `slot`, 0 when it has none.
    int32_t Get(WorkingTable table, int32_t slot) const;
    void Set(WorkingTable table, int32_t slot, int32_t position);
};

// What the checks need of the working tables and the data-entry frame.
// Implemented over the dBase working tables by the data-entry side; every
// call comes from the GUI thread.
class ValidationTables {
public:
    virtual ~ValidationTables() = default;

    // ---- The errors table (errores.dbf) ----------------------------------
    // Empties the table (it is closed, emptied and reopened).
    virtual void ClearErrorRows() = 0;
    // Appends and posts one row: TEXTO = text (Windows-1252; the table keeps
    // its first 100 characters), TABLA = section, LINEA = line, ITEM = item.
    virtual void AppendErrorRow(std::string_view text, std::string_view section, int line, int item) = 0;
    // Suspends (true) or resumes (false) the controls of the errors table
    // while a check writes its findings. Calls come in pairs.
    virtual void SuspendErrorList(bool suspend) = 0;
    // Lets the data-entry frame show or hide its error pane.
    virtual void AdjustErrorPane() = 0;

    // ---- Walking the working tables ---------------------------------------
    // Raises (true) or lowers (false) the data module's Validating flag, so
    // that the frame's data-change handlers ignore the cursor moves of a
    // walk. Calls come in pairs, on every way out of a check.
    virtual void SetValidating(bool on) = 0;
    // The ID field of every row of `table`, from its first row to its end in
    // its current order, pseudo rows (ID 29998) included; the table is left
    // on the row it was on, its controls suspended during the walk. False
    // (ids empty) when the table is not open; true with no ids when it has
    // no rows. For the subject lines the pending edits of both table
    // components on asig.dbf are posted and saved first, and the rows are
    // walked in the order of the index "ASIG" when the frame's current table
    // is the structures grid's.
    virtual bool RowIds(WorkingTable table, std::vector<int32_t>& ids) = 0;
    // Numbers the rows of the subject-line table 1, 2, 3 ... (field N,
    // through N2) in the order of their subject abbreviations, leaves the
    // table ordered by N and gives the line ids of its rows in that order.
    // False, doing nothing, when the table is not open.
    virtual bool NumberSubjectLinesByAbbreviation(std::vector<int32_t>& ids) = 0;

    // ---- The data-entry frame ---------------------------------------------
    // After the subject lines were checked: shows the filter panel of the
    // subject-line grid and enables its three filter commands; with
    // `linesInError` then empties the five filter combos and hides the panel,
    // and when the subject-line table is the current one and filtered, clears
    // and applies the filter dialog, switches the filter off, disables the
    // filter commands, orders the table by "ASIG" and renumbers its rows;
    // finally makes the subject-line tab the active page.
    virtual void SubjectLinesChecked(bool linesInError) = 0;
    // Shows the tab of the subject-teacher rows when it is hidden.
    virtual void ShowTeacherAssignmentsTab() = 0;

    // The positions of the records, numbered by the checks; the working-table
    // writers and readers set them too.
    RowPositions positions;
    // The headings waiting for a finding while the check before a
    // generation runs.
    HeldHeadings heldHeadings;
    // The warnings that alone stopped the last generation
    // (EntityChecks::StoppingWarnings); 0 none.
    int32_t stoppingWarnings = 0;
};

// The errors table and the frame kept in memory, for tests and benchmarks.
// Texts are kept whole (the dBase table cuts them to 100 characters).
class InMemoryValidationTables : public ValidationTables {
public:
    void ClearErrorRows() override { Rows.clear(); }
    void AppendErrorRow(std::string_view text, std::string_view section, int line, int item) override;
    void SuspendErrorList(bool suspend) override { errorListSuspended += suspend ? 1 : -1; }
    void AdjustErrorPane() override { ++errorPaneAdjustments; }
    void SetValidating(bool on) override;
    bool RowIds(WorkingTable table, std::vector<int32_t>& ids) override;
    bool NumberSubjectLinesByAbbreviation(std::vector<int32_t>& ids) override;
    void SubjectLinesChecked(bool linesInError) override;
    void ShowTeacherAssignmentsTab() override { teacherAssignmentsTabShown = true; }

    // The IDs of the rows of each table in their order; an absent table is
    // taken as closed.
    void SetRows(WorkingTable table, std::vector<int32_t> ids);
    // The rows of tables 0..count-1 of each kind in slot order, with a
    // pseudo row first in the teachers' table while ProfIndet is set and in
    // the rooms' table while AulaIndet or AulasAlter is set.
    void RowsFromModel(const Model& m);

    std::vector<ErrorRow> Rows;
    std::array<std::vector<int32_t>, kWorkingTables> tableRows;
    std::array<bool, kWorkingTables> tableOpen{};
    int validating = 0;             // raised minus lowered
    int maxValidating = 0;
    int errorListSuspended = 0;     // suspended minus resumed
    int errorPaneAdjustments = 0;
    int subjectLineChecks = 0;
    bool filtersDropped = false;
    bool teacherAssignmentsTabShown = false;
    const Model* model = nullptr;   // for the numbering by abbreviation
};

// ---- The errors table -------------------------------------------------------

// Empties the errors table and clears m.DataErrors.
void ClearErrorsTable(Model& m, ValidationTables& tables);

// Appends one row. A row with line >= 0 sets m.DataErrors; a row of section
// "ASIG" other than that section's heading sets m.SubjectLineErrors.
void AddDataError(Model& m, ValidationTables& tables, std::string_view text, std::string_view section, int line,
                  int item);

// The row (from 1) that the user sees for a group, teacher or room: its
// position, or its slot + 1 when it has none, plus 1 for the pseudo row
// that heads the teachers' table while ProfIndet is set and the rooms'
// table while AulaIndet or AulasAlter is set.
int32_t TableRow(const Model& m, const RowPositions& positions, ResourceKind kind, int32_t index);

// ---- The checks --------------------------------------------------------------
// Each writes a heading row (LINEA -1) and then its findings. All but
// CheckTimeFrames do nothing while m.ChecksEnabled is 0.

// Subject names: abbreviation missing or repeated, weight outside 1..5.
void CheckSubjectNames(Model& m, ValidationTables& tables);
// Every subject line with the rules of generation/subject_line_rules.h;
// recounts m.SubjectAssignmentCount and sets m.SubjectLineErrors.
void CheckSubjectLines(Model& m, ValidationTables& tables);
// Subject-teacher rows (only while ProfIndet is set): names, groups,
// teachers and the group counts against the lines with teacher '*'.
void CheckTeacherAssignments(Model& m, ValidationTables& tables);
// kind "Grup", "Prof" or "Aula" (any case); index -1 checks every record,
// another index that record only. Clears m.DataErrors first; returns 1 when
// a finding with a row was written, 0 otherwise, also when the kind's table
// has no rows or is not open (nothing is written then) or the kind is
// unknown. Rows of teachers and rooms after a pseudo row are named as the
// user sees them (TableRow).
int CheckGroupsTeachersRooms(Model& m, ValidationTables& tables, std::string_view kind, int index);
// Period times: overlapping periods within a time frame in use, frame 1
// starting before frame 0. Clears m.DataErrors first and sets it for every
// finding.
void CheckTimeFrames(Model& m, ValidationTables& tables);

// For every subject line with teacher '*' and a group, makes sure a
// subject-teacher row exists for its subject name and its group's level and
// course (first free slot; none added once the table is full); then sets
// SubjectTeacherRowCount to the highest used slot + 1. Writes no table.
void AddMissingAsigProfRows(Model& m);

// Empties the errors table and runs every check: subject names; teachers,
// groups, rooms; subject lines; AsignaClav; AddMissingAsigProfRows;
// subject-teacher rows; period times. Returns m.DataErrors, set to 1 when
// any check wrote a finding with a row.
int CheckAllData(Model& m, ValidationTables& tables);

// The checks as the check before a generation reaches them.
class ValidationEntityChecks final : public EntityChecks {
public:
    explicit ValidationEntityChecks(ValidationTables& tables) : tables_(tables) {}

    void AddHeading(Model& m, std::string_view text, int level) override;
    void HoldEmptyHeadings(bool on) override;
    void SetStoppingWarnings(int32_t count) override { tables_.stoppingWarnings = count; }
    int32_t StoppingWarnings() const override { return tables_.stoppingWarnings; }

    void ClearErrorsTable(Model& m) override;
    void AdjustErrorPane(Model& m) override;
    void AddDataError(Model& m, std::string_view text, std::string_view table, int line, int item) override;
    void CheckSubjectNames(Model& m) override;
    void CheckSubjectLines(Model& m) override;
    void AddMissingAsigProfRows(Model& m) override;
    void CheckTeacherAssignments(Model& m) override;
    int CheckGroupsTeachersRooms(Model& m, std::string_view kind, int index) override;
    bool NumberSubjectLines(Model& m, std::vector<int32_t>& rowIds) override;
    int32_t ResourceRow(const Model& m, ResourceKind kind, int32_t index) override;

private:
    ValidationTables& tables_;
};

// ---- Messages of the entity checks --------------------------------------------

// A message: key, Spanish default (UTF-8) and column code.
struct CheckMessage {
    const char* key;
    const char* text;
    int item;
};

// Headings of the sections.
inline constexpr CheckMessage kHeadingSubjectNames{"SErrNomAsig", "EN NOMBRES DE ASIGNATURAS", -1};
inline constexpr CheckMessage kHeadingSubjectLines{"SErrAsig", "EN ASIGNATURAS", -1};
inline constexpr CheckMessage kHeadingSubjectTeachers{"SErrAsigProf", "EN ASIGNATURAS DE PROFESORES", -1};
inline constexpr CheckMessage kHeadingGroups{"SErrGrup", "EN GRUPOS:", -1};
inline constexpr CheckMessage kHeadingTeachers{"SErrProf", "EN PROFESORES:", -1};
inline constexpr CheckMessage kHeadingRooms{"SErrAula", "EN AULAS:", -1};
inline constexpr CheckMessage kHeadingTimeFrames{"SErrMarcos", "EN MARCOS HORARIOS", -1};

// Subject names ("%d" = row).
inline constexpr CheckMessage kNameWithoutAbbreviation{"SErrSinNomAsig", "Sin abreviatura en línea nº %d", 0};
inline constexpr CheckMessage kNameRepeated{"SErrAbrevRep", "Abreviatura repetida en nº %d", 0};
inline constexpr CheckMessage kNameWeight{"SErrPond", "Ponderación errónea en línea nº %d (entre 1 y 5)", 2};

// Subject-teacher rows ("%d" = row unless said otherwise).
inline constexpr CheckMessage kRowWithoutSubject{"SErrSinAsig", "Sin asignatura en línea nº %d", 0};
inline constexpr CheckMessage kRowWithoutLevel{"SErrSinNivel", "Sin nivel en línea nº %d", 1};
inline constexpr CheckMessage kRowWithoutCourse{"SErrSinCurso", "Sin curso en línea nº %d", 2};
inline constexpr CheckMessage kRowUnknownSubject{"SErrNoExistAsig", "No existe asignatura de línea nº %d", 0};
inline constexpr CheckMessage kRowUnknownLevel{"SErrNoExistNivCur", "No existe Nivel/Curso de línea nº %d", 1};
inline constexpr CheckMessage kRowNoGroups{"SErrSinNGrup", "No se ha asignado ningún Nº de grupos en línea nº %d", 0};
inline constexpr CheckMessage kRowNoTeachers{"SErrSinProf", "No se ha asignado ningún profesor en línea nº %d", 0};
// No "%d": the text, a blank, the connection number and a full stop.
inline constexpr CheckMessage kRowTooFewTeachers{"SNoSufProfes", "No hay suficientes profesores para la conexión", 0};
// Column, row.
inline constexpr CheckMessage kColumnWithoutTeacher{"SErrSinProfCol", "Sin profesor en columna %d, línea %d.", 0};
inline constexpr CheckMessage kColumnUnknownTeacher{"SErrProfDescCol", "Profesor desconocido en columna %d línea %d.", 1};
// Row, groups put, lines counted.
inline constexpr CheckMessage kRowGroupSum{
    "SErrSimGrupIncorr", "Suma de grupos en línea %d incorrecto (puestos: %d; en asignaturas:%d)", 0};

// Groups, teachers and rooms ("%d" = row; ITEM -1).
inline constexpr CheckMessage kResourceWithoutAbbreviation{"SErrSinAbrev", "Nº %d sin abreviatura", -1};
inline constexpr CheckMessage kGroupWithoutLevel{"SErrGrupSinNivel", "Grupo nº %d sin nivel", -1};
inline constexpr CheckMessage kGroupWithoutCourse{"SErrGrupSinCurso", "Grupo nº %d sin curso", -1};
inline constexpr CheckMessage kGroupWithoutGroup{"SErrGrupSinGrupo", "Grupo nº %d sin grupo", -1};
inline constexpr CheckMessage kResourceRepeated{"SErrAbrevRep", "Abreviatura repetida en nº %d", -1};
inline constexpr CheckMessage kResourceBadCharacter{
    "SErrCaracIncorr", "Caracter incorrecto en el cuadro horario Nº %d", -1};

// Period times.
inline constexpr CheckMessage kFrameOneFirst{
    "SErr2Marco", "La primera hora del marco 1 empieza antes que la primera hora del marco 0", -1};
// Period, next period, frame.
inline constexpr CheckMessage kFrameOverlap{"SErr1Marco", "Superposición de hora %d con hora %d en marco %d", -1};

} // namespace zw
