/*
 * Checks the data entered for a timetable and lists what it finds in the errors table. Each check
 * numbers the rows of its working table, writes a heading, walks the records and sends its
 * findings through AddDataError, which also raises the error flags of the model. CheckAllData runs
 * the whole series in an order the later steps rely on; ValidationEntityChecks offers the same
 * checks one by one. The tables are reached through ValidationTables, of which
 * InMemoryValidationTables is a version kept in vectors. Some checks reset m.DataErrors, so a
 * caller that wants the overall answer has to collect it between calls.
 */
#include "generation/validation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "generation/subject_line_rules.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/session_plans.h"
#include "model/text.h"

namespace zw {

namespace {

size_t TableIndex(WorkingTable t) { return static_cast<size_t>(t); }

// The limit of the record slots of a table: rows whose ID is not below it
// (the pseudo rows) get no position.
int32_t SlotLimit(WorkingTable t)
{
    switch (t) {
    case WorkingTable::SubjectNames: return MaxSubjectNames;
    case WorkingTable::Groups: return MaxGroups;
    case WorkingTable::Teachers: return MaxTeachers;
    case WorkingTable::Rooms: return MaxRooms;
    case WorkingTable::SubjectLines: return MaxSubjectAssignments;
    case WorkingTable::SubjectTeachers: return MaxSubjectTeacherRows;
    }
    return 0;
}

// Writes zeros over trailing blanks in the record itself, so that later comparisons and look-ups
// see the same text the checks saw.
template <size_t N>
void TrimField(char (&field)[N])
{
    size_t n = strnlen(field, N);
    while (n > 0 && field[n - 1] == ' ')
        field[--n] = '\0';
}

// Leaves the field as it is. It is used for counting teachers before CheckGroupSums trims those
// fields, so that a name made of blanks does not count as a teacher.
std::string_view TrimmedView(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Both views point into the group's record and hold only while that record is unchanged. The size
// limit keeps the read inside the field when it has no terminator.
std::string_view GroupLevel(const Resource& g) { return TextOf(g.NIVEL(), kNivelSize - 1); }
std::string_view GroupCourse(const Resource& g) { return TextOf(g.CURSO(), kCursoSize - 1); }

int32_t RecordCount(const ResourceTable& t)
{
    // An unallocated table counts as empty, so loops bounded by this number need no test of their
    // own before they index it. The clamp guards against a stored count beyond the table.
    return t.Allocated() ? std::clamp<int32_t>(t.Count, 0, t.Limit()) : 0;
}

// Turns a switch of the tables on for the life of a check and off after it.
template <void (ValidationTables::*Set)(bool)>
class TablesSwitch {
public:
    // The setter is a template argument, so one class serves both switches. It is turned on here
    // and turned off in the destructor, however the check is left, early return and exception
    // included.
    explicit TablesSwitch(ValidationTables& t) : t_(t) { (t_.*Set)(true); }
    ~TablesSwitch() { (t_.*Set)(false); }
    // Not copyable, because a second object would turn the switch off twice.
    TablesSwitch(const TablesSwitch&) = delete;
    TablesSwitch& operator=(const TablesSwitch&) = delete;

private:
    ValidationTables& t_;
};

// Raises Validating for the life of a check.
using ValidatingScope = TablesSwitch<&ValidationTables::SetValidating>;
// Keeps the error list from repainting while findings are written.
using ErrorListScope = TablesSwitch<&ValidationTables::SuspendErrorList>;

// Gives every row of a table whose ID names a record the next position;
// returns the number of rows the table has (pseudo rows included).
size_t NumberRows(ValidationTables& t, WorkingTable table)
{
    std::vector<int32_t> ids;
    // A table that cannot give its rows counts as having none, and positions stored earlier stay
    // as they were.
    if (!t.RowIds(table, ids))
        return 0;
    const int32_t limit = SlotLimit(table);
    int32_t position = 0;
    // For row IDs 2, 0, -1, 1 the records get positions 1, 2 and 4: the negative ID uses up
    // position 3 without storing it, whereas an ID at or above the limit is passed over without
    // using one.
    for (const int32_t id : ids) {
        if (id >= limit)
            continue;
        ++position;
        if (id >= 0)
            t.positions.Set(table, id, position);
    }
    // Pseudo rows are included, so a table that shows just its pseudo row is not taken for an
    // empty one by CheckGroupsTeachersRooms.
    return ids.size();
}

// The row (from 1) of a record: its position, or its slot + 1 without one.
int32_t RowOf(const ValidationTables& t, WorkingTable table, int32_t slot)
{
    // Positions count from 1, which leaves 0 free to mean that the record has none.
    const int32_t position = t.positions.Get(table, slot);
    return position > 0 ? position : slot + 1;
}

void Heading(Model& m, ValidationTables& t, const CheckMessage& msg, const char* section, bool blank = false)
{
    std::string text = MessageText(*m.host, msg.key, msg.text);
    if (blank)
        text += ' ';
    // While headings are being held, Keep takes this one and AddDataError writes it when the first
    // entry after it arrives; otherwise it is written at once. Line -1 keeps a heading from
    // counting as a data error.
    if (!t.heldHeadings.Keep(ErrorRow{text, section, -1, -1}, 1))
        AddDataError(m, t, text, section, -1, -1);
}

// The arguments fill the %d places of the message in order, so their number and sequence must fit
// the text. A line of 0 or more makes the finding count in m.DataErrors; callers that pass -1 have
// to raise the flag themselves.
template <typename... Args>
void Finding(Model& m, ValidationTables& t, const CheckMessage& msg, const char* section, int line,
             const Args&... args)
{
    AddDataError(m, t, FormattedMessage(*m.host, msg.key, msg.text, args...), section, line, msg.item);
}

// ---- Subject names -------------------------------------------------------------

void CheckSubjectName(Model& m, ValidationTables& t, int32_t slot)
{
    SubjectName& s = m.SubjectNames[static_cast<size_t>(slot)];
    if (s.id == kNone)
        return;
    // Trimmed before the abbreviation is read, so that "MAT " and "MAT" count as the same name.
    TrimField(s.ABREV);
    TrimField(s.NOMBRE);
    const int32_t row = RowOf(t, WorkingTable::SubjectNames, slot);
    const std::string_view abbrev = TextOf(s.ABREV);
    if (abbrev.empty())
        Finding(m, t, kNameWithoutAbbreviation, kSectionSubjectNames, row - 1, row);
    if (FindSubjectName(m, abbrev, slot) != kNone)
        Finding(m, t, kNameRepeated, kSectionSubjectNames, row - 1, row);
    // The weight has to lie from 1 to 5, both ends included.
    if (s.POND < 1 || s.POND > 5)
        Finding(m, t, kNameWeight, kSectionSubjectNames, row - 1, row);
}

// ---- Subject-teacher rows ------------------------------------------------------

// The first group in use whose ABREV is `abbrev`; null when none.
const Resource* FirstGroupNamed(const Model& m, std::string_view abbrev)
{
    // The comparison is exact, capitals included. When several groups share the abbreviation, the
    // one in the lowest slot is returned.
    const int32_t n = RecordCount(m.Groups);
    for (int32_t g = 0; g < n; ++g) {
        const Resource& group = m.Groups[static_cast<size_t>(g)];
        if (group.id != kNone && TextOf(group.ABREV) == abbrev)
            return &group;
    }
    return nullptr;
}

bool RowMatchesGroup(const SubjectTeacherRow& row, const Resource& group)
{
    // Level and course must both agree; the group's own letter or number plays no part, so one row
    // serves all groups of a course.
    return TextOf(row.NIVEL) == GroupLevel(group) && TextOf(row.CURSO) == GroupCourse(group);
}

// Looks at the first character alone, so an empty teacher field is not undetermined and neither is
// "P*".
bool UndeterminedTeacher(const SubjectAssignment& a) { return a.PROF[0] == '*'; }

void CheckTeacherAssignmentRow(Model& m, ValidationTables& t, int32_t slot)
{
    SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(slot)];
    if (row.id == kNone)
        return;
    // These three fields form the key that the look-ups below and CheckGroupSums compare, so they
    // are trimmed before anything reads them.
    TrimField(row.ASIG);
    TrimField(row.NIVEL);
    TrimField(row.CURSO);
    const int32_t number = RowOf(t, WorkingTable::SubjectTeachers, slot);
    const int line = number - 1;
    const char* section = kSectionSubjectTeachers;
    const std::string_view asig = TextOf(row.ASIG), level = TextOf(row.NIVEL), course = TextOf(row.CURSO);

    if (asig.empty())
        Finding(m, t, kRowWithoutSubject, section, line, number);
    if (level.empty())
        Finding(m, t, kRowWithoutLevel, section, line, number);
    if (course.empty())
        Finding(m, t, kRowWithoutCourse, section, line, number);
    // A missing subject was reported above, so the look-up is left out for it and one mistake does
    // not give two rows.
    if (!asig.empty() && FindSubjectName(m, asig, -1) == kNone)
        Finding(m, t, kRowUnknownSubject, section, line, number);

    // Level and course are looked for together in the same group: a level from one group and a
    // course from another do not make the row valid.
    bool groupExists = false;
    const int32_t groups = RecordCount(m.Groups);
    for (int32_t g = 0; g < groups && !groupExists; ++g) {
        const Resource& group = m.Groups[static_cast<size_t>(g)];
        groupExists = group.id != kNone && RowMatchesGroup(row, group);
    }
    if (!groupExists)
        Finding(m, t, kRowUnknownLevel, section, line, number);

    // The counts are read as signed bytes, so a stored 255 counts as -1 and a sum of zero or less
    // means that the row serves no group.
    int groupSum = 0;
    for (const uint8_t n : row.NGR)
        groupSum += static_cast<int8_t>(n);
    if (groupSum <= 0)
        Finding(m, t, kRowNoGroups, section, line, number);

    int teachers = 0;
    for (const auto& pr : row.PR)
        teachers += TrimmedView(TextOf(pr)).empty() ? 0 : 1;
    if (teachers == 0)
        Finding(m, t, kRowNoTeachers, section, line, number);

    // Lines of this subject, level and course with teacher '*', per
    // ordinary connection: each needs a teacher of its own.
    std::array<int, MaxConnections> perConnection{};
    // The line's group is looked up to learn its level and course, since the line carries just the
    // abbreviation. A line whose group is unknown is not counted.
    const int32_t lines = SubjectLinesInUse(m);
    for (int32_t i = 0; i < lines; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id == kNone || !UndeterminedTeacher(a) || a.NCON == kNone || TextOf(a.ASIG) != asig)
            continue;
        // The number is used as an index into perConnection, so values outside the records are
        // dropped here.
        if (a.NCON < 0 || a.NCON >= MaxConnections)
            continue;
        const Resource* group = FirstGroupNamed(m, TextOf(a.GRUP));
        if (group && RowMatchesGroup(row, *group))
            ++perConnection[static_cast<size_t>(a.NCON)];
    }
    // If three such lines share connection 7 and the row names two teachers, connection 7 is
    // reported. Each connection short of teachers gives a row of its own.
    for (int c = 0; c < MaxConnections; ++c) {
        if (perConnection[static_cast<size_t>(c)] > teachers) {
            // This message has no place for a number, so the connection is added behind the text,
            // giving an ending such as " 7.".
            const std::string text = MessageText(*m.host, kRowTooFewTeachers.key, kRowTooFewTeachers.text) + " "
                + std::to_string(c) + ".";
            AddDataError(m, t, text, section, line, kRowTooFewTeachers.item);
        }
    }
}

// The group counts of the rows against the lines with teacher '*' that
// each row serves.
void CheckGroupSums(Model& m, ValidationTables& t)
{
    // Works in two passes: the first credits each undetermined line to the row that serves it, the
    // second compares those credits with the group counts entered in the rows.
    const int32_t rows = SubjectTeacherRowsInUse(m);
    std::vector<int> counted(static_cast<size_t>(MaxSubjectTeacherRows), 0);
    const int32_t lines = SubjectLinesInUse(m);
    const int32_t groups = RecordCount(m.Groups);
    for (int32_t i = 0; i < lines; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id == kNone || !UndeterminedTeacher(a))
            continue;
        const std::string_view asig = TextOf(a.ASIG), grup = TextOf(a.GRUP);
        // Stops both loops at the first matching row, so a line is counted once even if several
        // rows or groups would fit.
        bool found = false;
        for (int32_t g = 0; g < groups && !found; ++g) {
            const Resource& group = m.Groups[static_cast<size_t>(g)];
            if (group.id == kNone || TextOf(group.ABREV) != grup)
                continue;
            for (int32_t k = 0; k < rows && !found; ++k) {
                const SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(k)];
                if (row.id != kNone && TextOf(row.ASIG) == asig && RowMatchesGroup(row, group)) {
                    ++counted[static_cast<size_t>(k)];
                    found = true;
                }
            }
        }
    }

    for (int32_t k = 0; k < rows; ++k) {
        SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(k)];
        if (row.id == kNone)
            continue;
        const int32_t number = RowOf(t, WorkingTable::SubjectTeachers, k);
        int sum = 0;
        for (int j = 0; j < 10; ++j) {
            // Trimmed before the tests below, so that a teacher of blanks is reported as missing
            // and not as unknown.
            TrimField(row.PR[j]);
            const int groupCount = static_cast<int8_t>(row.NGR[j]);
            // Added before the skip, so a negative count lowers the sum even though its column is
            // not examined further.
            sum += groupCount;
            // A teacher is required just where the column has groups to give; a name next to a
            // count of zero is not looked up.
            if (groupCount <= 0)
                continue;
            const std::string_view teacher = TextOf(row.PR[j]);
            if (teacher.empty())
                Finding(m, t, kColumnWithoutTeacher, kSectionSubjectTeachers, number - 1, j + 1, number);
            else if (FindResourceByName(m, m.Teachers, teacher, -1) == kNone)
                Finding(m, t, kColumnUnknownTeacher, kSectionSubjectTeachers, number - 1, j + 1, number);
        }
        // Counts of 2 and 1 give a sum of 3; if four lines were credited to the row, the message
        // shows row number, 3 and 4. A row that no line uses is reported too unless its sum is 0.
        if (counted[static_cast<size_t>(k)] != sum)
            Finding(m, t, kRowGroupSum, kSectionSubjectTeachers, number - 1, number, sum,
                    counted[static_cast<size_t>(k)]);
    }
}

// ---- Groups, teachers, rooms ---------------------------------------------------------

bool AllowedGridCode(char c, bool room)
{
    // Digits are accepted for rooms and refused for groups and teachers. Codes are lower case, so
    // a capital counts as a bad character.
    switch (c) {
    case '.': case 'p': case 'x': case 'z': case 'o': case 'a': case 'd':
        return true;
    default:
        return room && c >= '0' && c <= '9';
    }
}

void CheckResource(Model& m, ValidationTables& t, ResourceTable& table, int32_t index, const char* section)
{
    Resource& r = table[static_cast<size_t>(index)];
    if (r.id == kNone)
        return;
    TrimField(r.ABREV);
    // TableRow is used instead of RowOf because teachers and rooms may have a pseudo row on top
    // that shifts the numbers.
    const int32_t number = TableRow(m, t.positions, table.Kind(), index);
    const int line = number - 1;
    const bool group = table.Kind() == ResourceKind::Group;
    const std::string_view abbrev = TextOf(r.ABREV);

    if (abbrev.empty())
        Finding(m, t, kResourceWithoutAbbreviation, section, line, number);
    if (group) {
        if (GroupLevel(r).empty())
            Finding(m, t, kGroupWithoutLevel, section, line, number);
        if (GroupCourse(r).empty())
            Finding(m, t, kGroupWithoutCourse, section, line, number);
        if (r.GRUPO()[0] == '\0')
            Finding(m, t, kGroupWithoutGroup, section, line, number);
    }
    // An abbreviation of '*' would clash with the wildcard, so it is reported with the message for
    // a repeated name.
    if (abbrev == "*")
        Finding(m, t, kResourceRepeated, section, line, number);
    // The look-up can answer with an index that is not a record, so IsRealIndex has to confirm it
    // before the name counts as repeated.
    if (IsRealIndex(FindResourceByName(m, table, abbrev, index)))
        Finding(m, t, kResourceRepeated, section, line, number);

    const bool room = table.Kind() == ResourceKind::Room;
    // The grid is checked in half periods for the days and periods in use: 5 days of 6 periods
    // give 60 cells. Cells beyond that are not looked at.
    const int cells = std::clamp(m.Days * m.Periods * 2, 0, GridCells);
    for (int c = 0; c < cells; ++c) {
        char& code = r.grid[static_cast<size_t>(c)];
        if (!AllowedGridCode(code, room)) {
            // The bad code is replaced as it is reported, so the same cell does not come up again
            // in the next check. A grid with three bad cells gives three rows.
            code = '.';
            Finding(m, t, kResourceBadCharacter, section, line, number);
        }
    }
}

} // namespace

// ---- Row positions ----------------------------------------------------------------

std::vector<int32_t>* RowPositions::Of(WorkingTable table)
{
    // Subject lines have no vector here: their row numbers are kept in the session plans, where
    // CheckSubjectLines writes them.
    std::vector<int32_t>* v = nullptr;
    switch (table) {
    case WorkingTable::SubjectNames: v = &SubjectNameTableRows; break;
    case WorkingTable::Groups: v = &GroupTableRows; break;
    case WorkingTable::Teachers: v = &TeacherTableRows; break;
    case WorkingTable::Rooms: v = &RoomTableRows; break;
    case WorkingTable::SubjectTeachers: v = &SubjectTeacherTableRows; break;
    case WorkingTable::SubjectLines: return nullptr;
    }
    // The vector is sized on first use, and new places hold 0, the mark for a record without a
    // position. It grows when needed and is not cut back.
    const size_t size = static_cast<size_t>(SlotLimit(table) + SpareRecords);
    if (v && v->size() < size)
        v->resize(size, 0);
    return v;
}

int32_t RowPositions::Get(WorkingTable table, int32_t slot) const
{
    // Being const, this does not size the vector as Of does; a vector not yet filled or a slot
    // outside it gives 0, and the callers then fall back on the slot number.
    const std::vector<int32_t>* v = nullptr;
    switch (table) {
    case WorkingTable::SubjectNames: v = &SubjectNameTableRows; break;
    case WorkingTable::Groups: v = &GroupTableRows; break;
    case WorkingTable::Teachers: v = &TeacherTableRows; break;
    case WorkingTable::Rooms: v = &RoomTableRows; break;
    case WorkingTable::SubjectTeachers: v = &SubjectTeacherTableRows; break;
    case WorkingTable::SubjectLines: return 0;
    }
    return v && slot >= 0 && static_cast<size_t>(slot) < v->size() ? (*v)[static_cast<size_t>(slot)] : 0;
}

void RowPositions::Set(WorkingTable table, int32_t slot, int32_t position)
{
    // Positions for subject lines or for slots outside the table are dropped without effect.
    std::vector<int32_t>* v = Of(table);
    if (v && slot >= 0 && static_cast<size_t>(slot) < v->size())
        (*v)[static_cast<size_t>(slot)] = position;
}

// ---- The errors table -------------------------------------------------------------------

void ClearErrorsTable(Model& m, ValidationTables& tables)
{
    // The flags are reset along with the rows so that they describe the table's content.
    // m.SubjectLineErrors is left alone; CheckSubjectLines resets it.
    tables.ClearErrorRows();
    m.DataErrors = 0;
    tables.stoppingWarnings = 0;
}

// The entry point for what the checks write. Besides appending the row it keeps the two error
// flags of the model, which later steps read in place of the table.
void AddDataError(Model& m, ValidationTables& tables, std::string_view text, std::string_view section, int line,
                  int item)
{
    // Headings held back so far go in first, so they stand above the entry that made them
    // necessary. A section without entries thus leaves no heading behind.
    for (const ErrorRow& heading : tables.heldHeadings.Release())
        tables.AppendErrorRow(heading.text, heading.table, heading.line, heading.item);
    tables.AppendErrorRow(text, section, line, item);
    // Headings, and the findings on time frames, carry line -1 and do not raise the flag here.
    if (line >= 0)
        m.DataErrors = 1;
    // The heading of the subject lines has the same section as their findings and is told apart by
    // its text. It must therefore be written exactly as translated, without the added blank other
    // headings get.
    if (section == kSectionSubjectLines
        && text != MessageText(*m.host, kHeadingSubjectLines.key, kHeadingSubjectLines.text))
        m.SubjectLineErrors = 1;
}

// NumberRows leaves the pseudo rows out of the positions, so they are added back here. Teacher
// index 4 without a stored position is row 5, and row 6 when undetermined teachers put a pseudo
// row on top.
int32_t TableRow(const Model& m, const RowPositions& positions, ResourceKind kind, int32_t index)
{
    WorkingTable table = WorkingTable::Groups;
    int32_t shift = 0;
    switch (kind) {
    case ResourceKind::Group: break;
    case ResourceKind::Teacher:
        table = WorkingTable::Teachers;
        shift = m.ProfIndet ? 1 : 0;
        break;
    case ResourceKind::Room:
        table = WorkingTable::Rooms;
        shift = m.AulaIndet || m.AulasAlter ? 1 : 0;
        break;
    }
    const int32_t position = positions.Get(table, index);
    return (position > 0 ? position : index + 1) + shift;
}

// ---- The checks ----------------------------------------------------------------------------

void CheckSubjectNames(Model& m, ValidationTables& tables)
{
    if (!m.ChecksEnabled)
        return;
    // The two scopes end in reverse order: the error list may repaint again before Validating is
    // lowered.
    ValidatingScope validating(tables);
    NumberRows(tables, WorkingTable::SubjectNames);
    ErrorListScope errorList(tables);
    Heading(m, tables, kHeadingSubjectNames, kSectionSubjectNames);
    const int32_t n = SubjectNamesInUse(m);
    for (int32_t slot = 0; slot < n; ++slot)
        CheckSubjectName(m, tables, slot);
}

void CheckSubjectLines(Model& m, ValidationTables& tables)
{
    if (!m.ChecksEnabled)
        return;
    ValidatingScope validating(tables);

    std::vector<int32_t> ids;
    // Stores the displayed row number in each plan, where the line check reads it. If the table
    // gives no rows or there are no plans, this step is skipped and earlier numbers stand.
    if (tables.RowIds(WorkingTable::SubjectLines, ids) && !m.SessionPlans.empty()) {
        int32_t row = 0;
        for (const int32_t id : ids) {
            if (id >= MaxSubjectAssignments)
                continue;
            ++row;
            if (SessionPlan* plan = SessionPlanAt(m, id))
                plan->rowNumber = row;
        }
    }

    // Reset before the lines are checked, as the value handed to SubjectLinesChecked must describe
    // this run alone.
    m.SubjectLineErrors = 0;
    {
        ErrorListScope errorList(tables);
        Heading(m, tables, kHeadingSubjectLines, kSectionSubjectLines);

        // The count is rebuilt as the highest used slot plus one: with slots 0, 1 and 5 in use it
        // becomes 6. Free slots in between are included, and CheckSubjectLine passes over them.
        const int32_t slots = SubjectLineSlots(m);
        int32_t count = 0;
        for (int32_t i = 0; i < slots; ++i) {
            if (m.SubjectAssignments[static_cast<size_t>(i)].id != kNone)
                count = i + 1;
        }
        m.SubjectAssignmentCount = count;

        for (int32_t line = 0; line < count; ++line)
            CheckSubjectLine(m, tables, line);

        tables.SubjectLinesChecked(m.SubjectLineErrors != 0);
    }
}

void CheckTeacherAssignments(Model& m, ValidationTables& tables)
{
    // Subject-teacher rows matter just for undetermined teachers, so without that option the check
    // does nothing.
    if (!m.ProfIndet || !m.ChecksEnabled)
        return;
    ValidatingScope validating(tables);
    NumberRows(tables, WorkingTable::SubjectTeachers);
    {
        // The inner block lets the error list repaint before the tab is shown.
        ErrorListScope errorList(tables);
        Heading(m, tables, kHeadingSubjectTeachers, kSectionSubjectTeachers);
        const int32_t rows = SubjectTeacherRowsInUse(m);
        bool anyRow = false;
        for (int32_t slot = 0; slot < rows; ++slot) {
            CheckTeacherAssignmentRow(m, tables, slot);
            anyRow = anyRow || m.SubjectTeacherRows[static_cast<size_t>(slot)].id != kNone;
        }
        // Comes after the loop because it compares subject, level and course of all rows, and
        // these are trimmed while the rows are checked one by one.
        if (anyRow)
            CheckGroupSums(m, tables);
    }
    tables.ShowTeacherAssignmentsTab();
}

int CheckGroupsTeachersRooms(Model& m, ValidationTables& tables, std::string_view kind, int index)
{
    if (!m.ChecksEnabled)
        return 0;
    // The kind is compared in capitals, so "Prof" and "PROF" select the same table. An unknown
    // kind returns 0, the same answer as a table without errors.
    const std::string upper = UpperAscii(kind);
    ResourceTable* table = nullptr;
    WorkingTable working = WorkingTable::Groups;
    const CheckMessage* heading = nullptr;
    const char* section = nullptr;
    if (upper == "GRUP") {
        table = &m.Groups;
        heading = &kHeadingGroups;
        section = kSectionGroups;
    } else if (upper == "PROF") {
        table = &m.Teachers;
        working = WorkingTable::Teachers;
        heading = &kHeadingTeachers;
        section = kSectionTeachers;
    } else if (upper == "AULA") {
        table = &m.Rooms;
        working = WorkingTable::Rooms;
        heading = &kHeadingRooms;
        section = kSectionRooms;
    } else {
        return 0;
    }

    ValidatingScope validating(tables);
    // Returns before m.DataErrors is reset, so after an empty table the flag still holds the
    // result of an earlier check.
    if (NumberRows(tables, working) == 0)
        return 0;
    ErrorListScope errorList(tables);
    Heading(m, tables, *heading, section, true);
    // Reset so that the return value speaks for this table alone; what earlier checks found has to
    // be saved by the caller.
    m.DataErrors = 0;

    const int32_t n = RecordCount(*table);
    // A negative index means the whole table. An index past the last record checks nothing, though
    // the heading has been written by then.
    if (index < 0) {
        for (int32_t i = 0; i < n; ++i)
            CheckResource(m, tables, *table, i, section);
    } else if (index < n) {
        CheckResource(m, tables, *table, index, section);
    }
    return m.DataErrors ? 1 : 0;
}

void CheckTimeFrames(Model& m, ValidationTables& tables)
{
    // The period rows are stored in half periods, so whole periods use every second row.
    const int step = m.MediasHoras ? 1 : 2;
    Heading(m, tables, kHeadingTimeFrames, "");
    m.DataErrors = 0;

    // Frame 1 must not begin before frame 0; starting at the same minute is accepted.
    if (m.UsarBandas && m.PeriodTexts[1][0].startMinutes < m.PeriodTexts[0][0].startMinutes) {
        AddDataError(m, tables, MessageText(*m.host, kFrameOneFirst.key, kFrameOneFirst.text), kSectionTimeFrames,
                     -1, kFrameOneFirst.item);
        // The finding carries line -1, for which AddDataError leaves the flag alone, so it is
        // raised by hand here and below.
        m.DataErrors = 1;
    }
    const int rows = std::clamp(m.Periods, 0, MaxPeriods) * 2;
    for (int f = 0; f < TimeFrames; ++f) {
        // Without time frames in use, frame 0 alone holds the times of the day.
        const bool inUse = m.UsarBandas ? m.TimeFrameUsed[static_cast<size_t>(f)] != 0 : f == 0;
        if (!inUse)
            continue;
        // Stops one step early because each row is compared with the next. Six whole periods give
        // 12 rows, so n runs 0, 2, 4, 6, 8 and the last pair is 8 and 10.
        for (int n = 0; n < rows - step; n += step) {
            const PeriodRow& here = m.PeriodTexts[f][n];
            const PeriodRow& next = m.PeriodTexts[f][n + step];
            // A period that starts at minute 480 and lasts 55 ends at 535: a next start of 530 is
            // reported, while 535 passes. With step 2, n = 4 is shown as periods 3 and 4.
            if (next.startMinutes < here.startMinutes + here.durationMinutes) {
                Finding(m, tables, kFrameOverlap, kSectionTimeFrames, -1, n / step + 1, n / step + 2, f);
                m.DataErrors = 1;
            }
        }
    }
}

void AddMissingAsigProfRows(Model& m)
{
    // Searches all slots, not just those in use, since a new row may go into a free slot behind
    // the last used one.
    const int32_t slots = SubjectTeacherRowSlots(m);
    const int32_t lines = SubjectLinesInUse(m);
    bool full = false;
    for (int32_t i = 0; i < lines && !full; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id == kNone || !UndeterminedTeacher(a) || a.group == kNone)
            continue;
        // The line's group is taken by index here, not by abbreviation, and a line whose index
        // names no record is passed over.
        const Resource* group = IsRealIndex(a.group) ? m.Groups.At(a.group) : nullptr;
        if (!group || !m.Groups.Allocated())
            continue;
        const std::string_view level = GroupLevel(*group), course = GroupCourse(*group);
        bool exists = false;
        for (int32_t k = 0; k < slots && !exists; ++k) {
            const SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(k)];
            // An existing row is recognised by subject index, level and course. A row added for
            // one line is found again for the next line of the same course, so no duplicate
            // arises.
            exists = row.id != kNone && row.subjectName == a.subjectName && TextOf(row.NIVEL) == level
                && TextOf(row.CURSO) == course;
        }
        if (exists)
            continue;
        // Assumes that no slot is free until one is found. If the search ends without one, the
        // flag stays set and ends the outer loop, as further lines could not be stored either.
        full = true;
        for (int32_t k = 0; k < slots; ++k) {
            SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(k)];
            if (row.id != kNone)
                continue;
            // Setting the identifier takes the slot. Just the key fields are filled in; teachers
            // and group counts are left as they stand in the slot.
            row.id = k;
            row.subjectName = a.subjectName;
            CopyText(row.ASIG, TextOf(a.ASIG));
            CopyText(row.NIVEL, level);
            CopyText(row.CURSO, course);
            full = false;
            break;
        }
    }
    // Recounted as the highest used slot plus one, even if no row was added, so that the count
    // covers a row placed behind the old end.
    int32_t count = 0;
    for (int32_t k = 0; k < slots; ++k) {
        if (m.SubjectTeacherRows[static_cast<size_t>(k)].id != kNone)
            count = k + 1;
    }
    m.SubjectTeacherRowCount = count;
}

int CheckAllData(Model& m, ValidationTables& tables)
{
    // The results are gathered in found after each step, because the checks of resources and time
    // frames reset m.DataErrors and would wipe out earlier findings.
    ClearErrorsTable(m, tables);
    bool found = false;
    CheckSubjectNames(m, tables);
    found = found || m.DataErrors;
    for (const char* kind : {"Prof", "Grup", "Aula"}) {
        CheckGroupsTeachersRooms(m, tables, kind, -1);
        found = found || m.DataErrors;
    }
    CheckSubjectLines(m, tables);
    found = found || m.DataErrors;
    // Runs ahead of AddMissingAsigProfRows, which works with the subject and group indices of the
    // lines. The missing rows are then added before CheckTeacherAssignments so that they are
    // checked as well.
    AsignaClav(m);
    AddMissingAsigProfRows(m);
    CheckTeacherAssignments(m, tables);
    found = found || m.DataErrors;
    CheckTimeFrames(m, tables);
    found = found || m.DataErrors;
    // The last check leaves the flag with its own result, so the overall one is written back for
    // the return value and for later readers of the model.
    if (found)
        m.DataErrors = 1;
    return m.DataErrors;
}

// ---- The checks behind the check before a generation -------------------------------

void ValidationEntityChecks::AddHeading(Model& m, std::string_view text, int level)
{
    // Differs from the headings of the checks in that the caller supplies finished text and a
    // level, and no section is stored.
    if (!tables_.heldHeadings.Keep(ErrorRow{std::string(text), std::string(), -1, -1}, level))
        zw::AddDataError(m, tables_, text, "", -1, -1);
}
void ValidationEntityChecks::HoldEmptyHeadings(bool on) { tables_.heldHeadings.Hold(on); }
void ValidationEntityChecks::ClearErrorsTable(Model& m) { zw::ClearErrorsTable(m, tables_); }
void ValidationEntityChecks::AdjustErrorPane(Model&) { tables_.AdjustErrorPane(); }
void ValidationEntityChecks::AddDataError(Model& m, std::string_view text, std::string_view table, int line,
                                          int item)
{
    zw::AddDataError(m, tables_, text, table, line, item);
}
void ValidationEntityChecks::CheckSubjectNames(Model& m) { zw::CheckSubjectNames(m, tables_); }
void ValidationEntityChecks::CheckSubjectLines(Model& m) { zw::CheckSubjectLines(m, tables_); }
void ValidationEntityChecks::AddMissingAsigProfRows(Model& m) { zw::AddMissingAsigProfRows(m); }
void ValidationEntityChecks::CheckTeacherAssignments(Model& m) { zw::CheckTeacherAssignments(m, tables_); }
int ValidationEntityChecks::CheckGroupsTeachersRooms(Model& m, std::string_view kind, int index)
{
    return zw::CheckGroupsTeachersRooms(m, tables_, kind, index);
}
bool ValidationEntityChecks::NumberSubjectLines(Model&, std::vector<int32_t>& rowIds)
{
    return tables_.NumberSubjectLinesByAbbreviation(rowIds);
}
int32_t ValidationEntityChecks::ResourceRow(const Model& m, ResourceKind kind, int32_t index)
{
    return TableRow(m, tables_.positions, kind, index);
}

// ---- The tables in memory ---------------------------------------------------------------

void InMemoryValidationTables::AppendErrorRow(std::string_view text, std::string_view section, int line, int item)
{
    Rows.push_back(ErrorRow{std::string(text), std::string(section), line, item});
}

void InMemoryValidationTables::SetValidating(bool on)
{
    // Counts instead of storing a flag, so nested checks do not end the state too early: it is
    // over when the count is back at 0. The deepest nesting is remembered in maxValidating.
    validating += on ? 1 : -1;
    maxValidating = std::max(maxValidating, validating);
}

void InMemoryValidationTables::SetRows(WorkingTable table, std::vector<int32_t> ids)
{
    // Giving a table its rows also opens it. An open table with no rows is thus different from one
    // that was never set, for which RowIds returns false.
    tableRows[TableIndex(table)] = std::move(ids);
    tableOpen[TableIndex(table)] = true;
}

bool InMemoryValidationTables::RowIds(WorkingTable table, std::vector<int32_t>& ids)
{
    // Cleared before the test, so a caller does not go on with old IDs when the table is closed.
    ids.clear();
    if (!tableOpen[TableIndex(table)])
        return false;
    ids = tableRows[TableIndex(table)];
    return true;
}

void InMemoryValidationTables::RowsFromModel(const Model& m)
{
    // The pointer is kept for NumberSubjectLinesByAbbreviation, so the model has to outlive these
    // tables or be replaced by another call.
    model = &m;
    auto slots = [](int32_t count, int32_t limit, bool pseudo) {
        std::vector<int32_t> ids;
        // The pseudo row stands first, under the same conditions for which TableRow shifts its
        // numbers by one.
        if (pseudo)
            ids.push_back(kSeveral);
        // Slots are listed in order up to the count, free ones included.
        for (int32_t i = 0; i < std::clamp(count, 0, limit); ++i)
            ids.push_back(i);
        return ids;
    };
    SetRows(WorkingTable::SubjectNames, slots(m.SubjectNameCount, MaxSubjectNames, false));
    SetRows(WorkingTable::Groups, slots(m.Groups.Count, MaxGroups, false));
    SetRows(WorkingTable::Teachers, slots(m.Teachers.Count, MaxTeachers, m.ProfIndet != 0));
    SetRows(WorkingTable::Rooms, slots(m.Rooms.Count, MaxRooms, m.AulaIndet || m.AulasAlter));
    SetRows(WorkingTable::SubjectLines, slots(m.SubjectAssignmentCount, MaxSubjectAssignments, false));
    SetRows(WorkingTable::SubjectTeachers, slots(m.SubjectTeacherRowCount, MaxSubjectTeacherRows, false));
}

bool InMemoryValidationTables::NumberSubjectLinesByAbbreviation(std::vector<int32_t>& ids)
{
    if (!model || !tableOpen[TableIndex(WorkingTable::SubjectLines)])
        return false;
    ids = SubjectLinesByAbbreviation(*model);
    // The new order replaces the stored one, so a later CheckSubjectLines numbers the plans by it.
    tableRows[TableIndex(WorkingTable::SubjectLines)] = ids;
    return true;
}

void InMemoryValidationTables::SubjectLinesChecked(bool linesInError)
{
    ++subjectLineChecks;
    filtersDropped = linesInError;
}

} // namespace zw
