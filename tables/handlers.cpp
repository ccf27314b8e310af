/*
 * Keeps the in-memory model and the working dBase tables in step while rows are inserted, deleted
 * and posted. An insert handler finds a free model slot and writes it to the row's ID; a delete
 * handler reads that ID back to find the record to empty. Deleting a subject name, or a resource
 * still in use, first clears the lines and rewrites their tables, and only after that succeeds
 * touches the record and the sessions. Teacher, group, room and department rows are posted in a
 * second step, after the insert event, through pendingPost_ and pendingSlot_. LoadingTables
 * switches the new-row handlers off, and the template handlers refuse duplicate keys on insert.
 */
#include "tables/handlers.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "model/host.h"
#include "model/line_sessions.h"
#include "model/placement.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "tables/dbf_messages.h"
#include "platform/dbf/dbf_filter.h"
#include "tables/copy_common.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_teachers.h"

namespace zw {

namespace {

// The model slot a row mirrors; nothing when its ID is blank or negative.
std::optional<int32_t> RowSlot(dbf::Cursor& c)
{
    const dbf::Field f = c.FieldByName("ID");
    const std::optional<double> v = f ? f.AsNumber() : std::nullopt;
    // The range is tested before the cast, since converting a double that does not fit an int32_t
    // is undefined. A missing field counts as blank, and a fraction is cut off: 12.7 gives slot
    // 12.
    if (!v || *v < 0 || *v > 2147483647.0)
        return std::nullopt;
    return static_cast<int32_t>(*v);
}

// The first slot below `limit` for which `isFree` holds, -1 when none.
template <typename IsFree>
int32_t FirstFree(int32_t limit, IsFree&& isFree)
{
    for (int32_t i = 0; i < limit; ++i)
        if (isFree(i))
            return i;
    return -1;
}

// The highest used slot + 1, looking down from `from` - 1.
template <typename IsUsed>
int32_t CountDown(int32_t from, IsUsed&& isUsed)
{
    int32_t count = from;
    // Gaps below the highest used slot stay counted: with `from` 5 and only slots 0 and 2 used the
    // result is 3. With nothing used it is 0.
    while (count > 0 && !isUsed(count - 1))
        --count;
    return count;
}

// The usable slots are bounded by the fixed limit and by what the vector really holds, so that a
// loop never indexes past a shorter vector.
int32_t Limited(int32_t limit, size_t size) { return std::min<int32_t>(limit, static_cast<int32_t>(size)); }

int32_t ResourceSlots(const ResourceTable& t)
{
    // A table not yet allocated has no slots, so callers then treat every ID as mirroring no
    // record.
    return t.Allocated() ? Limited(t.Limit(), t.Records().size()) : 0;
}

// A whole number written with digits only (a sign allowed), blanks around it
// taken away.
std::optional<int32_t> WholeNumber(std::string text)
{
    TrimLeft(TrimRight(text));
    int32_t value = 0;
    const char* first = text.data();
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over here.
    if (!text.empty() && text[0] == '+')
        ++first;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be consumed: " 12 " gives 12, while "12a", an empty text and a number
    // too large for int32_t give nothing.
    if (text.empty() || ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}

void SetText(dbf::Cursor& c, std::string_view field, std::string_view text)
{
    // A table without the field is left as it is and nothing is reported; SetNumber behaves the
    // same way.
    if (const dbf::Field f = c.FieldByName(field))
        f.SetAsString(text);
}

void SetNumber(dbf::Cursor& c, std::string_view field, int64_t value)
{
    if (const dbf::Field f = c.FieldByName(field))
        f.SetAsInteger(value);
}

// The text of a field of the current row of another cursor; "" when it is
// closed or has no row.
std::string CurrentText(dbf::Cursor& c, std::string_view field)
{
    if (!c.Active() || c.RecNo() < 0)
        return {};
    return FieldText(c, field);
}

void FreeLine(SubjectAssignment& a)
{
    a = SubjectAssignment{}; // every index and connection number 29999
    a.grid.fill('.');
}

void FreeTeacherRow(SubjectTeacherRow& r)
{
    r = SubjectTeacherRow{};
    // Slot 0 is a real teacher, so an unused place must hold kNone and not zero.
    for (int32_t& t : r.teachers)
        t = kNone;
}

void FreeDepartmentLine(DepartmentLine& d)
{
    d = DepartmentLine{};
    for (int32_t& t : d.teachers)
        t = kNone;
}

// The session words that name a resource of the kind, in the order their
// references are cleared.
template <typename Visit>
void SessionWords(Session& s, ResourceKind kind, Visit&& visit)
{
    // The words are passed by reference, so the same walk serves to test them and to clear them.
    // The chosen, saved and reassigned words count too: a teacher named only by savedTeacher is
    // still in use.
    switch (kind) {
    case ResourceKind::Teacher:
        visit(s.teacher), visit(s.chosenTeacher), visit(s.savedTeacher), visit(s.reassignedTeacher);
        break;
    case ResourceKind::Group:
        visit(s.group), visit(s.reassignedGroup);
        break;
    case ResourceKind::Room:
        visit(s.room), visit(s.chosenRoom), visit(s.savedRoom), visit(s.reassignedRoom);
        break;
    }
}

int32_t& LineIndex(SubjectAssignment& a, ResourceKind kind)
{
    // Returns a reference, so callers can both compare the index and set it to kNone. Room is the
    // fallback after the switch, which gives every path a return.
    switch (kind) {
    case ResourceKind::Teacher: return a.teacher;
    case ResourceKind::Group: return a.group;
    case ResourceKind::Room: break;
    }
    return a.room;
}

// The text field of a line that names the resource of the kind.
char* LineText(SubjectAssignment& a, ResourceKind kind, size_t& size)
{
    size = sizeof a.PROF;
    switch (kind) {
    case ResourceKind::Teacher: return a.PROF;
    case ResourceKind::Group: return a.GRUP;
    case ResourceKind::Room: break;
    }
    // Of the room texts only the first is handed out, to go with the single index `room`.
    return a.AULA[0];
}

// The lines and subject-teacher rows below their counts.
int32_t LinesInUse(const Model& m)
{
    // The count is clamped to the vector, so loops over the lines stay in range even when the
    // count does not match it.
    return std::clamp(m.SubjectAssignmentCount, 0, Limited(MaxSubjectAssignments, m.SubjectAssignments.size()));
}
int32_t TeacherRowsInUse(const Model& m)
{
    return std::clamp(m.SubjectTeacherRowCount, 0, Limited(MaxSubjectTeacherRows, m.SubjectTeacherRows.size()));
}

int32_t LastSessionIndex(const Model& m)
{
    // LastSession is an inclusive index, so callers loop with <=. With no sessions the result is
    // negative and those loops do not run.
    return std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
}

} // namespace

WorkingTableHandlers::WorkingTableHandlers(Model& m, DataMod& dm, DataFrameServices& frame)
    : m_(m), dm_(dm), frame_(frame)
{
    // The data module keeps a pointer to this object, so the object must go before the module
    // does; the destructor uses the module again.
    dm_.SetHandlers(this);
    // Teachers, groups, rooms and department lines are posted as soon as the
    // new row has been set up, once the table has finished starting it.
    for (dbf::Cursor* c : {&dm_.TablaProf, &dm_.TablaGrup, &dm_.TablaAula, &dm_.TablaAsigDepart})
        c->AfterInsert = [this](dbf::Cursor& cursor) { AfterNewRow(cursor); };
}

WorkingTableHandlers::~WorkingTableHandlers()
{
    // These callbacks hold `this`. Left in place, the next insert would call into a destroyed
    // object.
    for (dbf::Cursor* c : {&dm_.TablaProf, &dm_.TablaGrup, &dm_.TablaAula, &dm_.TablaAsigDepart})
        c->AfterInsert = nullptr;
    // Another handler object may have been installed since; it must not be replaced by the
    // default.
    if (&dm_.Handlers() == this)
        dm_.SetHandlers(nullptr);
}

bool WorkingTableHandlers::Abandon(dbf::Cursor& c)
{
    // Drops the row just started and goes back to the first one. The false result is passed on by
    // the new-row handlers, which refuses the insert.
    c.Cancel();
    c.First();
    return false;
}

// ---- New rows ----------------------------------------------------------------------

bool WorkingTableHandlers::TablaNomAsgNewRecord(dbf::Cursor& c)
{
    // Code that loads the table supplies the values itself, so the row is let through untouched.
    if (dm_.LoadingTables)
        return true;
    // While this flag is set, subject names, teachers, groups and rooms can be neither added nor
    // deleted; the operation is refused without a message.
    if (m_.NoNuevosNomasgProfGrupAula)
        return false;
    const int32_t slot = FirstFree(Limited(MaxSubjectNames, m_.SubjectNames.size()),
                                   [&](int32_t i) { return m_.SubjectNames[static_cast<size_t>(i)].id == kNone; });
    if (slot < 0)
        return Abandon(c);
    // Here the word only marks that a row is being filled; the slot itself goes to ID. It must
    // return to -1 before the handler ends.
    dm_.NewRecordSlot = 1;
    // With a record count of 12 the row gets N 13, and 13 also picks its background colour from
    // the palette.
    dm_.NextRowNumber = c.RecordCount() + 1;
    SetNumber(c, "N", dm_.NextRowNumber);
    SetNumber(c, "ID", slot);
    SetNumber(c, "POND", 1);
    // Not an activity: shown as the data file gives it back.
    SetNumber(c, "ACTIV", 0);
    SetText(c, "COLORFONDO", std::to_string(PaletteColour(m_, dm_.NextRowNumber)));
    SetNumber(c, "ESTILOFOND", 4);
    SetText(c, "COLORFUENT", "0");
    dm_.NewRecordSlot = -1;
    dm_.EditsPendingRebuild = 1;
    return true;
}

bool WorkingTableHandlers::NewResource(dbf::Cursor& c, ResourceKind kind)
{
    // Cleared before any early return, so that an insert which is refused or belongs to a load
    // leaves nothing for AfterNewRow to post.
    pendingPost_ = nullptr;
    if (dm_.LoadingTables)
        return true;
    if (m_.NoNuevosNomasgProfGrupAula)
        return false;
    ResourceTable& table = ResourcesOf(m_, kind);
    const int32_t slots = ResourceSlots(table);
    const std::vector<int32_t> chosen = ChooseResourceSlots(m_, kind, 1);
    const int32_t slot = chosen.empty() ? -1 : chosen.front();
    // The slot test covers the model and the row count covers the table; either one being full
    // ends the insert.
    if (slot < 0 || c.TableRowCount() >= table.Limit())
        return Abandon(c);
    // Unlike in the line handlers, the slot stays reserved when this method returns; AfterNewRow
    // releases it once the row has been posted.
    dm_.NewRecordSlot = slot;
    // The highest N of the model's records: the pseudo row does not count.
    int32_t highest = 0;
    for (int32_t i = 0; i < slots; ++i) {
        const Resource& r = table[static_cast<size_t>(i)];
        if (r.id != kNone)
            highest = std::max(highest, r.N);
    }
    // Numbers go up in tens: a highest N of 40 gives 50, and a model without records starts at 10.
    // The same number is the provisional abbreviation, so ABREV becomes "50".
    const int32_t n = highest + 10;
    SetNumber(c, "N", n);
    SetNumber(c, "ID", slot);
    SetText(c, "ABREV", std::to_string(n));
    const std::string free(200, '.');
    switch (kind) {
    case ResourceKind::Teacher:
        SetNumber(c, "MAXHDIA", m_.MaxHorasDia);
        SetNumber(c, "MINHDIA", m_.MinHorasDia);
        break;
    case ResourceKind::Group:
        SetNumber(c, "MAXALUM", 0);
        SetText(c, "BANDAH", "0");
        break;
    case ResourceKind::Room:
        SetNumber(c, "MAXALUM", 0);
        break;
    }
    SetText(c, "CUAD1", free);
    SetText(c, "CUAD2", free);
    // Hands the row to AfterNewRow, which the cursor calls when the insert is complete. Posting
    // from here would come before the table has finished starting the row.
    pendingPost_ = &c;
    pendingSlot_ = slot;
    return true;
}

void WorkingTableHandlers::AfterNewRow(dbf::Cursor& c)
{
    // The callback also runs for inserts that were not prepared here, such as those of a load;
    // they are left alone.
    if (pendingPost_ != &c)
        return;
    // Taken back before posting, so that another AfterInsert raised on the way finds nothing to
    // post.
    pendingPost_ = nullptr;
    const int32_t slot = pendingSlot_;
    if (&c == &dm_.TablaAsigDepart) {
        dm_.NewRecordSlot = -1;
        // Posting stores the ID at once, which lets the scan for held slots in
        // TablaAsigDepartNewRecord see it when the next row is added. The row is then reopened so
        // that the user can go on filling it in.
        if (c.Post())
            c.Edit();
        return;
    }
    // Only four cursors are wired to this callback and the department one has already returned, so
    // whatever is neither teacher nor group is a room.
    const ResourceKind kind = &c == &dm_.TablaProf ? ResourceKind::Teacher
                            : &c == &dm_.TablaGrup ? ResourceKind::Group
                                                   : ResourceKind::Room;
    frame_.RefreshPreferencePanel();
    // While the slot is reserved the grids' row handlers leave the posted row
    // alone; it is read here.
    const bool posted = dm_.LoadingTables != 0 || c.Post();
    dm_.NewRecordSlot = -1;
    dm_.EditsPendingCheck = 1;
    dm_.EditsPendingRebuild = 1;
    // The model reads only a row that has really been stored. The state test also covers the case
    // where posting was passed over because a load is running.
    if (posted && c.State() == dbf::CursorState::Browse)
        ReadResourceRecord(m_, dm_, frame_, kind, slot);
}

bool WorkingTableHandlers::TablaProfNewRecord(dbf::Cursor& c) { return NewResource(c, ResourceKind::Teacher); }
bool WorkingTableHandlers::TablaGrupNewRecord(dbf::Cursor& c) { return NewResource(c, ResourceKind::Group); }
bool WorkingTableHandlers::TablaAulaNewRecord(dbf::Cursor& c) { return NewResource(c, ResourceKind::Room); }

// Shared by the two cursors that add subject lines. Without `structures` the row starts from the
// filters typed on the line tab; with it, from the resource or connection current on the active
// tab.
bool WorkingTableHandlers::NewLine(dbf::Cursor& c, bool structures)
{
    if (dm_.LoadingTables)
        return true;
    // A slot that sessions of a line taken out still name goes last.
    const std::vector<int32_t> chosen = ChooseLineSlots(m_, 1);
    const int32_t slot = chosen.empty() ? -1 : chosen.front();
    if (slot < 0)
        return Abandon(c);
    // Stays in scope until the method returns, so the field writes and the change of index below
    // all happen under it.
    ControlsOff off(c);
    dm_.NewRecordSlot = slot;
    // For the structure cursor the number is not worked out here: whoever starts the insert must
    // have put it in NextRowNumber.
    if (!structures)
        dm_.NextRowNumber = c.RecordCount() + 1;
    SetNumber(c, "N", dm_.NextRowNumber);
    SetNumber(c, "ID", slot);
    SetText(c, "ASIG", ".");
    if (!structures) {
        // The line filters of the line tab, as typed.
        const auto filter = [&](LineFilter which, const char* field) {
            // The trimmed copy serves only to tell whether the filter is blank; the field receives
            // the text with its blanks.
            const std::string text = frame_.LineFilterText(which);
            std::string trimmed = text;
            if (!TrimLeft(TrimRight(trimmed)).empty())
                SetText(c, field, text);
        };
        filter(LineFilter::Asig, "ASIG");
        filter(LineFilter::Prof, "PROF");
        filter(LineFilter::Grup, "GRUP");
        filter(LineFilter::Aula, "AULA0");
        const std::string typed = frame_.LineFilterText(LineFilter::Conex);
        // A connection filter that is not a whole number ties the line to no
        // connection.
        if (const std::optional<int32_t> n = WholeNumber(typed); n && *n >= 1 && *n < MaxConnections) {
            // A number beyond the model's connections counts as not flexible and goes to NCON. So
            // "7" goes to NCONFLEX only when connection 7 exists and its kind is not zero.
            const bool flexible = static_cast<size_t>(*n) < m_.Connections.size()
                && m_.Connections[static_cast<size_t>(*n)].kind != 0;
            SetText(c, flexible ? "NCONFLEX" : "NCON", typed);
        }
        if (dm_.NextRowNumber > 1)
            (void)c.SetIndex("N");
    } else {
        switch (frame_.ActiveTab()) {
        case DataTab::Profes: SetText(c, "PROF", CurrentText(dm_.TablaProf, "ABREV")); break;
        case DataTab::Grupos: SetText(c, "GRUP", CurrentText(dm_.TablaGrup, "ABREV")); break;
        case DataTab::Aulas: {
            const std::string room = CurrentText(dm_.TablaAula, "ABREV");
            SetText(c, "AULA0", room);
            for (const char* f : {"AULA1", "AULA2", "AULA3", "AULA4"})
                SetText(c, f, "");
            // The "*" room stands for undetermined rooms, so besides the text in AULA0 the line's
            // AULAN is set to kSeveral.
            if (room == "*")
                SetNumber(c, "AULAN", kSeveral);
            break;
        }
        case DataTab::Conex:
            SetText(c, frame_.FlexibleConnectionShown() ? "NCONFLEX" : "NCON", CurrentText(dm_.TablaConex, "ABREV"));
            break;
        case DataTab::Other: break;
        }
        (void)c.SetIndex("N");
    }
    dm_.NewRecordSlot = -1;
    dm_.EditsPendingCheck = 1;
    dm_.EditsPendingRebuild = 1;
    return true;
}

bool WorkingTableHandlers::TablaAsigNewRecord(dbf::Cursor& c) { return NewLine(c, false); }
bool WorkingTableHandlers::TablaAsigEstructNewRecord(dbf::Cursor& c) { return NewLine(c, true); }

bool WorkingTableHandlers::TablaAsigProfNewRecord(dbf::Cursor& c)
{
    if (dm_.LoadingTables)
        return true;
    if (dm_.TablaNomAsgList.Active())
        dm_.TablaNomAsgList.First();
    // The search takes the lowest free record, so a slot freed by a deletion is used again before
    // higher ones.
    const int32_t slot = FirstFree(Limited(MaxSubjectTeacherRows, m_.SubjectTeacherRows.size()), [&](int32_t i) {
        return m_.SubjectTeacherRows[static_cast<size_t>(i)].id == kNone;
    });
    if (slot < 0)
        return Abandon(c);
    dm_.NewRecordSlot = slot;
    dm_.NextRowNumber = c.RecordCount() + 1;
    SetNumber(c, "N", dm_.NextRowNumber);
    SetNumber(c, "ID", slot);
    SetText(c, "ASIG", ".");
    dm_.NewRecordSlot = -1;
    dm_.EditsPendingCheck = 1;
    dm_.EditsPendingRebuild = 1;
    return true;
}

bool WorkingTableHandlers::TablaAsigDepartNewRecord(dbf::Cursor& c)
{
    pendingPost_ = nullptr;
    if (dm_.LoadingTables)
        return true;
    // A row becomes a model line only once it names a subject; until then
    // its ID holds the slot, so that two new rows never share one.
    std::vector<bool> held(static_cast<size_t>(MaxDepartmentLines), false);
    {
        // A second cursor on the same table does the scan, so that the position and the unfinished
        // row of `c` are not disturbed. If it cannot be opened, nothing is marked as held and the
        // model alone decides.
        dbf::Cursor all(dm_.Engine(), c.DatabaseName(), c.TableName());
        if (all.Open())
            if (const dbf::Field id = all.FieldByName("ID"))
                for (uint32_t rec : all.VisibleRecords()) {
                    const int32_t n = LeadingNumber(all.ValueAt(rec, id.Index()));
                    if (n >= 0 && n < MaxDepartmentLines)
                        held[static_cast<size_t>(n)] = true;
                }
    }
    // A slot must be free in both places. With records 0 to 3 in the model and a stored row
    // holding ID 4, the new row gets 5.
    const int32_t slot = FirstFree(Limited(MaxDepartmentLines, m_.DepartmentLines.size()), [&](int32_t i) {
        return m_.DepartmentLines[static_cast<size_t>(i)].id == kNone && !held[static_cast<size_t>(i)];
    });
    if (slot < 0)
        return Abandon(c);
    dm_.NewRecordSlot = 1;
    // A number of 1 or more set beforehand is kept; only otherwise does the row count supply it.
    if (dm_.NextRowNumber < 1)
        dm_.NextRowNumber = c.RecordCount() + 1;
    SetNumber(c, "N", dm_.NextRowNumber);
    SetNumber(c, "ID", slot);
    if (const dbf::Field f = c.FieldByName("MARCA"))
        f.SetAsBoolean(true);
    SetText(c, "DEPART", CurrentText(dm_.TablaDepart, "DEP"));
    SetText(c, "ASIG", ".");
    dm_.EditsPendingCheck = 1;
    dm_.EditsPendingRebuild = 1;
    // AfterNewRow takes over from here: it resets NewRecordSlot, posts the row and reopens it for
    // editing.
    pendingPost_ = &c;
    pendingSlot_ = slot;
    return true;
}

// ---- Deletions -----------------------------------------------------------------------

bool WorkingTableHandlers::RewriteLineTables(bool rows, const std::vector<SubjectAssignment>& lines,
                                             int32_t lineCount, const std::vector<SubjectTeacherRow>& rowsBefore,
                                             int32_t rowCount)
{
    // A dbf::Result is true on success, so in spite of its name `failure` tests true when the
    // write went through. The second table is written only after the first has succeeded.
    dbf::Result failure = WriteAsigTable(m_, dm_, frame_);
    if (failure && rows)
        failure = WriteAsigProfTable(m_, dm_, frame_);
    if (failure)
        return true;
    // The model is put back first because the writers build the tables from it; writing them again
    // then brings the files back to the former lines. The caller must have taken these copies
    // before its first change.
    m_.SubjectAssignments = lines;
    m_.SubjectAssignmentCount = lineCount;
    m_.SubjectTeacherRows = rowsBefore;
    m_.SubjectTeacherRowCount = rowCount;
    (void)WriteAsigTable(m_, dm_, frame_);
    if (rows)
        (void)WriteAsigProfTable(m_, dm_, frame_);
    (void)dm_.TablaAsig.Open(); // left closed when its file could not be made again
    Host& host = *m_.host;
    // The text reports the write that first failed, not the outcome of the rewriting above.
    host.ShowMessage(FormattedMessage(host, "SNoBorrado", "No se ha borrado: %s", DbfErrorText(host, failure)),
                     CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
    return false;
}

bool WorkingTableHandlers::TablaNomAsgBeforeDelete(dbf::Cursor& c)
{
    if (m_.NoNuevosNomasgProfGrupAula)
        return false;
    const std::optional<int32_t> id = RowSlot(c);
    const int32_t names = Limited(MaxSubjectNames, m_.SubjectNames.size());
    if (!id || *id >= names)
        return true; // the row mirrors no record
    const int32_t slot = *id;

    // The lines and rows are changed and their tables written first: when a
    // table cannot be written, nothing has been deleted yet.
    const std::vector<SubjectAssignment> lines = m_.SubjectAssignments;
    // Copied before the loops below change anything; RewriteLineTables needs the former state to
    // undo them.
    const std::vector<SubjectTeacherRow> rowsBefore = m_.SubjectTeacherRows;
    const int32_t lineCount = m_.SubjectAssignmentCount, rowCount = m_.SubjectTeacherRowCount;
    const int32_t inUse = LinesInUse(m_);
    for (int32_t i = 0; i < inUse; ++i) {
        SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(i)];
        // The lines are kept and only lose the name: "-" replaces the text and kNone the index. A
        // line can name the same record both as subject and as activity, so both are tested.
        if (a.subjectName == slot) {
            CopyText(a.ASIG, "-");
            a.subjectName = kNone;
        }
        if (a.activity == slot) {
            CopyText(a.ACTIV, "-");
            a.activity = kNone;
        }
    }
    const int32_t rows = TeacherRowsInUse(m_);
    for (int32_t i = 0; i < rows; ++i) {
        SubjectTeacherRow& r = m_.SubjectTeacherRows[static_cast<size_t>(i)];
        if (r.subjectName == slot) {
            CopyText(r.ASIG, "-");
            r.subjectName = kNone;
        }
    }
    // Up to here the name's own record and the sessions are untouched, so on failure restoring the
    // lines and rows is enough, and false keeps the row in its table.
    if (!RewriteLineTables(true, lines, lineCount, rowsBefore, rowCount))
        return false;

    m_.SubjectNames[static_cast<size_t>(slot)] = SubjectName{};
    // The record must be emptied first, since the count looks for the highest one still used. If
    // slot 9 was the last and 8 is free, deleting 9 brings the count from 10 to 8.
    m_.SubjectNameCount =
        CountDown(names, [&](int32_t i) { return m_.SubjectNames[static_cast<size_t>(i)].id != kNone; });
    dm_.EditsPendingRebuild = 1;
    for (int32_t s = 0; s <= LastSessionIndex(m_); ++s) {
        Session& session = m_.Sessions[static_cast<size_t>(s)];
        if (session.subjectName == slot)
            session.subjectName = kNone;
    }
    return true;
}

// Looks in the sessions, then in the lines and, for teachers, in the subject-teacher rows. One
// reference anywhere is enough to make DeleteResource ask the user first.
bool WorkingTableHandlers::ResourceInUse(ResourceKind kind, int32_t id) const
{
    for (int32_t s = 0; s <= LastSessionIndex(m_); ++s) {
        bool used = false;
        SessionWords(m_.Sessions[static_cast<size_t>(s)], kind, [&](int32_t& w) { used = used || w == id; });
        if (used)
            return true;
    }
    const int32_t lines = LinesInUse(m_);
    for (int32_t i = 0; i < lines; ++i)
        if (LineIndex(m_.SubjectAssignments[static_cast<size_t>(i)], kind) == id)
            return true;
    if (kind == ResourceKind::Teacher) {
        const int32_t rows = TeacherRowsInUse(m_);
        for (int32_t i = 0; i < rows; ++i) {
            const SubjectTeacherRow& r = m_.SubjectTeacherRows[static_cast<size_t>(i)];
            if (std::find(std::begin(r.teachers), std::end(r.teachers), id) != std::end(r.teachers))
                return true;
        }
    }
    return false;
}

// Takes the resource out of the lines, and a teacher also out of the subject-teacher rows, then
// rewrites their tables. False means that model and tables were put back and the deletion must not
// go on.
bool WorkingTableHandlers::ClearLineReferences(ResourceKind kind, int32_t id)
{
    const std::vector<SubjectAssignment> lines = m_.SubjectAssignments;
    const std::vector<SubjectTeacherRow> rowsBefore = m_.SubjectTeacherRows;
    const int32_t lineCount = m_.SubjectAssignmentCount, rowCount = m_.SubjectTeacherRowCount;
    const int32_t slots = Limited(MaxSubjectAssignments, m_.SubjectAssignments.size());
    const int32_t inUse = LinesInUse(m_);
    for (int32_t i = 0; i < inUse; ++i) {
        SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(i)];
        if (LineIndex(a, kind) != id)
            continue;
        size_t size = 0;
        char* text = LineText(a, kind, size);
        // Text and index are cleared together; a text left behind would still name the deleted
        // resource when the table is written from the model.
        CopyText(text, size, "");
        LineIndex(a, kind) = kNone;
    }
    // No line is freed here. The count is taken afresh from the top of the slots and not from its
    // former value.
    m_.SubjectAssignmentCount =
        CountDown(slots, [&](int32_t i) { return m_.SubjectAssignments[static_cast<size_t>(i)].id != kNone; });
    const bool teacher = kind == ResourceKind::Teacher;
    if (teacher) {
        const int32_t rows = TeacherRowsInUse(m_);
        for (int32_t i = 0; i < rows; ++i) {
            SubjectTeacherRow& r = m_.SubjectTeacherRows[static_cast<size_t>(i)];
            // Each row has ten teacher places, and the teacher is cleared from every place that
            // names it, with no stop at the first match.
            for (int k = 0; k < 10; ++k) {
                if (r.teachers[k] == id) {
                    CopyText(r.PR[k], "");
                    r.teachers[k] = kNone;
                }
            }
        }
    }
    // Only a teacher changes the subject-teacher rows, so only then is that table written. The
    // structure cursor is opened afterwards whether or not the writing succeeded.
    const bool written = RewriteLineTables(teacher, lines, lineCount, rowsBefore, rowCount);
    (void)dm_.TablaAsigEstruct.Open();
    return written;
}

void WorkingTableHandlers::ClearSessionReferences(ResourceKind kind, int32_t id)
{
    // Every ring that holds a session of the resource leaves the timetable
    // before the session lets go of it, so that no grid keeps an entry of it.
    for (int32_t s = 0; s <= LastSessionIndex(m_); ++s) {
        Session& session = m_.Sessions[static_cast<size_t>(s)];
        bool refers = false;
        SessionWords(session, kind, [&](int32_t& w) { refers = refers || w == id; });
        if (!refers)
            continue;
        // UnplaceRing runs while the session still names its resources; with the words already set
        // to kNone, the grids to be cleaned could no longer be found through them.
        UnplaceRing(m_, s);
        SessionWords(session, kind, [&](int32_t& w) {
            if (w == id)
                w = kNone;
        });
    }
}

// The order matters: ask the user, rewrite the line tables, release the sessions, and only then
// empty the record. Each step that can stop the deletion comes before the record is lost.
bool WorkingTableHandlers::DeleteResource(dbf::Cursor& c, ResourceKind kind)
{
    if (m_.NoNuevosNomasgProfGrupAula)
        return false;
    const std::optional<int32_t> id = RowSlot(c);
    // Groups are exempt because the undetermined row is only for teachers and rooms. A blank ID
    // never equals kSeveral, so such a row passes on to the next test.
    if (kind != ResourceKind::Group && id == kSeveral && FieldText(c, "ABREV") == "*")
        return false; // the row of the undetermined teachers or rooms stays
    ResourceTable& table = ResourcesOf(m_, kind);
    if (!id || *id >= ResourceSlots(table))
        return true; // the row mirrors no record
    const int32_t slot = *id;

    const bool used = ResourceInUse(kind, slot);
    if (used) {
        Host& host = *m_.host;
        const std::string text = MessageText(
            host, "SAsigUsada",
            "Hay asignaturas que usan este nombre. Si lo borra, será eliminado de ellas. Puede cambiar la "
            "abreviatura. ¿Borrar?");
        // Any answer other than Yes keeps the row. A resource that nothing uses is deleted without
        // a question.
        if (host.ShowMessage(text, CaptionAtencion(host), MessageButtons::YesNo, MessageIcon::Question) != IDYES)
            return false;
        // The tables first: when one cannot be written nothing is deleted.
        if (!ClearLineReferences(kind, slot))
            return false;
    }

    // The record is emptied; its occupancy grid stays with the table, free.
    if (used)
        ClearSessionReferences(kind, slot);
    table[static_cast<size_t>(slot)] = Resource{};
    // Dots mark a free grid, the same filling a new row gets in CUAD1 and CUAD2.
    table[static_cast<size_t>(slot)].grid.fill('.');
    for (int32_t& cell : table.Occupancy(static_cast<size_t>(slot)))
        cell = kEmptyCell;
    // The search starts at the old count, so the count can only fall or stay; the clamp keeps the
    // start inside the table.
    table.Count = CountDown(std::clamp(table.Count, 0, ResourceSlots(table)),
                            [&](int32_t i) { return table[static_cast<size_t>(i)].id != kNone; });
    // The "*" teachers of the rings taken out no longer have those groups.
    if (used)
        FillWildcardTeachers(m_);
    dm_.EditsPendingCheck = 1;
    dm_.EditsPendingRebuild = 1;
    return true;
}

bool WorkingTableHandlers::TablaProfBeforeDelete(dbf::Cursor& c) { return DeleteResource(c, ResourceKind::Teacher); }
bool WorkingTableHandlers::TablaGrupBeforeDelete(dbf::Cursor& c) { return DeleteResource(c, ResourceKind::Group); }
bool WorkingTableHandlers::TablaAulaBeforeDelete(dbf::Cursor& c) { return DeleteResource(c, ResourceKind::Room); }

bool WorkingTableHandlers::TablaAsigBeforeDelete(dbf::Cursor& c)
{
    const int32_t slots = Limited(MaxSubjectAssignments, m_.SubjectAssignments.size());
    if (const std::optional<int32_t> id = RowSlot(c); id && *id < slots) {
        // Sessions that name the line are not touched here, which is why NewLine takes such slots
        // last. The rebuild flag below records that the sessions no longer match the lines.
        FreeLine(m_.SubjectAssignments[static_cast<size_t>(*id)]);
        m_.SubjectAssignmentCount =
            CountDown(slots, [&](int32_t i) { return m_.SubjectAssignments[static_cast<size_t>(i)].id != kNone; });
        dm_.EditsPendingCheck = 1;
        dm_.EditsPendingRebuild = 1;
    }
    return true;
}

// Rows of the structure cursor mirror the same model lines, so both cursors free them in the same
// way.
bool WorkingTableHandlers::TablaAsigEstructBeforeDelete(dbf::Cursor& c) { return TablaAsigBeforeDelete(c); }

bool WorkingTableHandlers::TablaAsigProfBeforeDelete(dbf::Cursor& c)
{
    const int32_t slots = Limited(MaxSubjectTeacherRows, m_.SubjectTeacherRows.size());
    // A row whose ID is blank or outside the model is still deleted; it has no record to free, so
    // no flag is raised.
    if (const std::optional<int32_t> id = RowSlot(c); id && *id < slots) {
        FreeTeacherRow(m_.SubjectTeacherRows[static_cast<size_t>(*id)]);
        m_.SubjectTeacherRowCount =
            CountDown(slots, [&](int32_t i) { return m_.SubjectTeacherRows[static_cast<size_t>(i)].id != kNone; });
        dm_.EditsPendingCheck = 1;
        dm_.EditsPendingRebuild = 1;
    }
    return true;
}

bool WorkingTableHandlers::TablaAsigDepartBeforeDelete(dbf::Cursor& c)
{
    const int32_t slots = Limited(MaxDepartmentLines, m_.DepartmentLines.size());
    if (const std::optional<int32_t> id = RowSlot(c); id && *id < slots) {
        // Frees the model record if the row had one. A row that never named a subject only held
        // the slot through its ID, and the slot comes free when the row goes.
        FreeDepartmentLine(m_.DepartmentLines[static_cast<size_t>(*id)]);
        m_.DepartmentLineCount =
            CountDown(slots, [&](int32_t i) { return m_.DepartmentLines[static_cast<size_t>(i)].id != kNone; });
        dm_.EditsPendingCheck = 1;
        dm_.EditsPendingRebuild = 1;
    }
    return true;
}

// ---- Template tables -------------------------------------------------------------------

bool WorkingTableHandlers::TablaNomAsgPlNewRecord(dbf::Cursor& c)
{
    if (dm_.LoadingTables)
        return true;
    // Template rows get no ID, as they take no model slot. N is not worked out here, so
    // NextRowNumber must be set before the insert.
    SetNumber(c, "N", dm_.NextRowNumber);
    SetNumber(c, "POND", 1);
    SetText(c, "COLORFONDO", std::to_string(PaletteColour(m_, dm_.NextRowNumber)));
    SetNumber(c, "ESTILOFOND", 4);
    SetText(c, "COLORFUENT", "0");
    return true;
}

bool WorkingTableHandlers::TablaAsigCurPlNewRecord(dbf::Cursor& c)
{
    if (dm_.LoadingTables)
        return true;
    SetNumber(c, "N", dm_.NextRowNumber);
    // Ties the new subject to the course current in TablaNivCurPl; the text is empty when that
    // cursor is closed or has no row.
    SetText(c, "NIVCUR", CurrentText(dm_.TablaNivCurPl, "NIVCUR"));
    return true;
}

namespace {

// Shows "already exists" and refuses the row.
bool RefuseDuplicate(Host& host, std::string_view key, std::string_view text)
{
    host.ShowMessage(MessageText(host, key, text), CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Warning);
    return false;
}

// True when a row of the template table `table` (in the template database)
// has `value` as its key of index `index`, among the rows `only` lets
// through.
bool TemplateKeyExists(DataMod& dm, std::string_view table, std::string_view index, std::string_view value,
                       const dbf::Predicate* only = nullptr)
{
    // The lookup has its own cursor and index, so the position and the unposted row of the calling
    // cursor are kept.
    dbf::Cursor lookup(dm.Engine(), dm.DatabasePlanti.name, std::string(table), std::string(index));
    if (!lookup.Open())
        return false;
    if (only) {
        // The filter is in force before the search, so a key found only in rows it excludes does
        // not count.
        lookup.SetFilter(*only);
        lookup.SetFiltered(true);
    }
    return lookup.FindKey(value);
}

} // namespace

bool WorkingTableHandlers::TablaNivCurPlBeforePost(dbf::Cursor& c)
{
    // Only new rows are checked. An edited row is already in the table, so the search would find
    // the row itself and refuse it as a duplicate.
    if (!c.Active() || c.State() != dbf::CursorState::Insert)
        return true;
    const std::string level = FieldText(c, "NIVEL"), course = FieldText(c, "CURSO");
    // Without both parts there is no key to compare; the row passes and NIVCUR is left as it is.
    if (level.empty() || course.empty())
        return true;
    // The key is level followed by course: "1" and "A" give "1A".
    const std::string key = level + course;
    if (TemplateKeyExists(dm_, "NivCurPl", "NIVCUR", key))
        return RefuseDuplicate(*m_.host, "SCursoExist", "Este curso ya existe.");
    // Stored with the row, so that later lookups through the NIVCUR index find it and new course
    // subjects can copy it.
    SetText(c, "NIVCUR", key);
    return true;
}

bool WorkingTableHandlers::TablaNomAsgPlBeforePost(dbf::Cursor& c)
{
    if (!c.Active() || c.State() != dbf::CursorState::Insert)
        return true;
    const std::string abrev = FieldText(c, "ABREV");
    // Subject abbreviations are unique across the whole table, so no filter is passed; a blank one
    // is not checked.
    if (!abrev.empty() && TemplateKeyExists(dm_, "NomAsgPl", "ABREV", abrev))
        return RefuseDuplicate(*m_.host, "SAsigExist", "Esta asignatura ya existe.");
    return true;
}

bool WorkingTableHandlers::TablaAsigCurPlBeforePost(dbf::Cursor& c)
{
    if (!c.Active() || c.State() != dbf::CursorState::Insert)
        return true;
    const std::string abrev = FieldText(c, "ABREV");
    if (abrev.empty())
        return true;
    // The course is compared as a value, never pasted into a filter text.
    const dbf::Predicate sameCourse =
        dbf::Predicate::Equals("NIVCUR", CurrentText(dm_.TablaNivCurPl, "NIVCUR"));
    // An abbreviation need only be unique within its course: the same subject may appear in two
    // courses, but not twice in one.
    if (TemplateKeyExists(dm_, "AsigCurPl", "ABREV", abrev, &sameCourse))
        return RefuseDuplicate(*m_.host, "SAsigExist", "Esta asignatura ya existe.");
    return true;
}

} // namespace zw
