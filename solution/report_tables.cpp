/*
 * Rebuilds the dBase working tables behind the report pages from the model, writes a subject
 * line's teacher back into its table row, and loads and stores the solution's comments. Each Fill
 * method hands Rebuild a row writer; Rebuild empties and opens the table, runs the writer, then
 * closes and reopens the table. For a session list, SessionListed picks the sessions, ReportRowOf
 * turns each into texts and AppendReportRow writes them. AppendReportRow finds its table through
 * ReportName, which Rebuild sets before the writer runs. The comment functions pass note texts to
 * and from the resource-note services through the shared m.NoteBuffer, so its contents last only
 * until the next note call.
 */
#include "solution/report_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/placement.h"
#include "model/rules.h"
#include "model/solution_services.h"
#include "model/text.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_format.h"
#include "solution/stats.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// strnlen stops at the field's size, so a fixed-width field filled to its last byte, with no
// terminating zero, is still read correctly.
std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The abbreviation of a real record of the table, else empty.
std::string Abbrev(const ResourceTable& t, int32_t i)
{
    if (!IsRealIndex(i))
        return {};
    const Resource* r = t.At(i);
    return r ? Text(r->ABREV, sizeof r->ABREV) : std::string();
}

// kNone becomes an empty text, so the sentinel's number does not appear in a report column.
std::string Number(int32_t v) { return v == kNone ? std::string() : std::to_string(v); }

std::string Printf1(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Stores a text cut to the width of its column.
bool SetText(dbf::Cursor& c, const char* field, std::string_view text)
{
    dbf::Field f = c.FieldByName(field);
    if (!f)
        return false;
    // The width is clamped at 0 before the cast, because a negative size would turn into a huge
    // count and cut nothing.
    return f.SetAsString(text.substr(0, static_cast<size_t>(std::max(0, f.Size()))));
}

} // namespace

bool IsSessionListKey(std::string_view key)
{
    return std::find(std::begin(kSessionListKeys), std::end(kSessionListKeys), key) != std::end(kSessionListKeys);
}

bool SessionListed(Model& m, std::string_view key, int32_t i)
{
    if (!IsSessionIndex(m, i))
        return false;
    const Session& s = m.Sessions[static_cast<size_t>(i)];
    // Later pieces are left out, so a session split into pieces gives one row rather than one per
    // piece.
    if (!IsRealMember(s) || s.piece >= 1)
        return false;
    const bool placed = s.cell != -1;
    if (key == "sincolocar")
        return !placed;
    if (key == "colocadas")
        return placed;
    if (key == "fijas")
        return placed && (s.flags & kFixed);
    if (key == "marcadas")
        return placed && (s.flags & kMarked);
    // Tests the reassignment alone, before the placement check below: a reassigned session is
    // listed whether placed or not. kSeveral and kNone do not count as a reassignment.
    if (key == "libres")
        return s.reassignedTeacher < kSeveral || s.reassignedGroup < kSeveral || s.reassignedRoom < kSeveral;
    // The remaining lists examine the session's cell, so it must lie inside the grid before it is
    // passed on.
    if (!placed || s.cell < 0 || s.cell >= GridCells)
        return false;
    // Both lists share one check and divide its negative codes between them, so a session appears
    // in one of the two at most. Another result, such as 0, puts it in neither.
    if (key == "noprohib" || key == "nopref") {
        const int r = m.solution->CheckSessionCellPreferences(m, i, s.cell);
        if (key == "noprohib")
            return r == -1 || r == -2 || r == -3 || r == -7;
        return r == -4 || r == -5 || r == -6 || r == -8;
    }
    if (key == "noalter") {
        const SessionPlan* plan = SessionPlanAt(m, s.assignment);
        if (!plan)
            return false;
        const int n = plan->sameSubjectAndGroup;
        // The alternation is tested only from 2 sessions up to Days - 2. In a five-day week that
        // means 2 or 3 sessions; a subject with 1 or 4 is not listed, whatever its cells.
        return n >= 2 && n <= m.Days - 2 && CheckDistributionAtCell(m, s, s.cell, 2) < 1;
    }
    return false;
}

std::string SessionLengthText(const Model& m, const Session& s)
{
    const int p = m.Unit();
    // A length above one unit is taken as it stands; otherwise the pieces from this one on are
    // counted. With a unit of 2 half-slots, length 2 and 3 pieces, piece 0 gives 3 * 2 = 6
    // half-slots, "3.0", and piece 1 gives 4, "2.0".
    const int figure = s.length > p ? s.length : (s.pieces - s.piece) * p;
    return figure > 0 ? Printf1("%1.1f", figure * 0.5) : std::string();
}

std::string DayHourText(const Model& m, int32_t cell)
{
    const int perDay = 2 * m.Periods;
    if (cell < 0 || perDay <= 0)
        return ".......";
    // With 6 periods a day has 12 half-slots, so cell 17 is day 1, half-slot 5, shown as (5 + 2) *
    // 0.5 = 3.5. Adding 2 makes half-slot 0 read as period 1.0. A day beyond MaxDays gets an empty
    // name but keeps its hour.
    const int day = cell / perDay, h = cell % perDay;
    const std::string name = day < MaxDays ? Text(m.DayNames[day], sizeof m.DayNames[day]) : std::string();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s (%1.1f)", name.c_str(), (h + 2) * 0.5);
    return buf;
}

SessionReportRow ReportRowOf(Model& m, int32_t i, int32_t row)
{
    SessionReportRow out;
    // Set before the index is checked, so an invalid session still yields a numbered row with the
    // other columns empty.
    out.num = row + 1;
    out.posicion = i;
    if (!IsSessionIndex(m, i))
        return out;
    const Session& s = m.Sessions[static_cast<size_t>(i)];
    if (s.subjectName >= 0 && s.subjectName < MaxSubjectNames) {
        if (const SubjectName* n = SubjectNameAt(m, s.subjectName)) {
            out.asig = Text(n->ABREV, sizeof n->ABREV);
            out.asigl = Text(n->ABREV8, sizeof n->ABREV8);
        }
    }
    // The session's own teacher comes first; the chosen one stands in when the own index is a
    // sentinel, as in a wildcard-teacher session. The room below follows the same rule.
    out.prof = IsRealIndex(s.teacher) ? Abbrev(m.Teachers, s.teacher) : Abbrev(m.Teachers, s.chosenTeacher);
    out.profr = Abbrev(m.Teachers, s.reassignedTeacher);
    out.grup = Abbrev(m.Groups, s.group);
    out.grupr = Abbrev(m.Groups, s.reassignedGroup);
    out.aula = IsRealIndex(s.room) ? Abbrev(m.Rooms, s.room) : Abbrev(m.Rooms, s.chosenRoom);
    out.aular = Abbrev(m.Rooms, s.reassignedRoom);
    out.sesion = SessionLengthText(m, s);
    if (s.TIPO != 0)
        out.tipo = std::string(1, static_cast<char>(s.TIPO));
    if (const SubjectAssignment* a = SubjectAssignmentAt(m, s.assignment)) {
        out.con = Number(a->NCON);
        out.conflex = Number(a->NCONFLEX);
        out.nivelcon = Number(a->NIVELCON);
    }
    out.diahora = DayHourText(m, s.cell);
    return out;
}

// ---- Tables ---------------------------------------------------------------------------

dbf::Cursor* ReportTables::TableOf(std::string_view key)
{
    if (key == "sincolocar") return &dm_.TablaSinColocar;
    if (key == "colocadas") return &dm_.TablaColocadas;
    if (key == "fijas") return &dm_.TablaFijas;
    if (key == "marcadas") return &dm_.TablaMarcadas;
    if (key == "libres") return &dm_.TablaReasig;
    if (key == "noprohib") return &dm_.TablaNoProhib;
    if (key == "nopref") return &dm_.TablaNoPref;
    if (key == "noalter") return &dm_.TablaNoAlter;
    if (key == kTeacherReportKey) return &dm_.TablaInfoProf;
    if (key == kTeacherAvailabilityKey) return &dm_.TablaProfDisp;
    if (key == kRoomAvailabilityKey) return &dm_.TablaAulasDisp;
    return nullptr;
}

// Returns a failure when the key is unknown, or when emptying, opening, filling or reopening
// fails. `fill` gets the open table and returns false to stop. Rows written before a failure stay
// in the file, and the table is then left closed.
template <typename Fill>
dbf::Result ReportTables::Rebuild(std::string_view key, Fill fill)
{
    dbf::Cursor* t = TableOf(key);
    if (!t)
        return dbf::Result::Fail("no report table is named " + std::string(key));
    // Must precede the fill, since AppendReportRow looks up its table by this name. It stays set
    // when a later step fails.
    ReportName = std::string(key);
    t->DisableControls();
    t->Close();
    dbf::Result r = dm_.EmptyTable(*t);
    if (r) {
        t->SetIndexName("NUM");
        r = t->Open();
    }
    // The cursor's error text is taken here, before Close; the fixed text serves when the cursor
    // gives none.
    if (r && !fill(*t))
        r = dbf::Result::Fail(t->LastError().empty() ? "a report row could not be written" : t->LastError());
    // Runs after failures too, so DisableControls above is matched by EnableControls on each path
    // that reaches this point.
    t->Close();
    t->EnableControls();
    if (r)
        r = t->Open();
    return r;
}

// Needs the table of ReportName open, as it is while Rebuild runs the fill. `i` selects the
// session, `r` only gives the row number.
bool ReportTables::AppendReportRow(int32_t i, int32_t r)
{
    dbf::Cursor* t = IsSessionListKey(ReportName) ? TableOf(ReportName) : nullptr;
    if (!t || !t->Active() || !t->Append())
        return false;
    const SessionReportRow row = ReportRowOf(m_, i, r);
    bool ok = t->FieldByName("NUM").SetAsInteger(row.num) && t->FieldByName("POSICION").SetAsInteger(row.posicion);
    // ReportRowOf sets both subject texts or neither, so testing one covers both. When unset, the
    // two columns are not written.
    if (row.asig) {
        ok = ok && SetText(*t, "ASIG", *row.asig);
        ok = ok && SetText(*t, "ASIGL", *row.asigl);
    }
    const std::pair<const char*, const std::string*> texts[] = {
        {"PROF", &row.prof},     {"PROFR", &row.profr},     {"GRUP", &row.grup}, {"GRUPR", &row.grupr},
        {"AULA", &row.aula},     {"AULAR", &row.aular},     {"SESION", &row.sesion}, {"TIPO", &row.tipo},
        {"CON", &row.con},       {"CONFLEX", &row.conflex}, {"NIVELCON", &row.nivelcon},
        {"DIAHORA", &row.diahora},
    };
    for (const auto& [field, value] : texts)
        ok = ok && SetText(*t, field, *value);
    // One failed column gives up the whole row: Cancel drops the appended record instead of
    // posting it half filled.
    if (!ok || !t->Post()) {
        t->Cancel();
        return false;
    }
    return true;
}

dbf::Result ReportTables::FillSessionList(std::string_view key)
{
    if (!IsSessionListKey(key))
        return dbf::Result::Fail("no session list is named " + std::string(key));
    // Raised before Rebuild touches the table and lowered once it returns, on success and failure
    // alike.
    ReportFilling = 1;
    dbf::Result r = Rebuild(key, [&](dbf::Cursor&) {
        int32_t row = 0;
        // Bounded by both LastSession and the vector's size; with no sessions the bound is -1 and
        // the loop does not run.
        const int32_t last = std::min<int32_t>(m_.LastSession, static_cast<int32_t>(m_.Sessions.size()) - 1);
        for (int32_t i = 0; i <= last; ++i) {
            if (!SessionListed(m_, key, i))
                continue;
            if (!AppendReportRow(i, row))
                return false;
            // Counts listed sessions only, so NUM has no gaps: if sessions 4 and 9 are listed,
            // their NUM is 1 and 2 while POSICION keeps 4 and 9.
            ++row;
        }
        return true;
    });
    ReportFilling = 0;
    return r;
}

dbf::Result ReportTables::FillTeacherReport()
{
    return Rebuild(kTeacherReportKey, [&](dbf::Cursor& t) {
        for (const TeacherReportRow& row : TeacherReportRows(m_)) {
            if (!t.Append())
                return false;
            bool ok = t.FieldByName("NUM").SetAsInteger(row.num) && SetText(t, "PROF", row.prof) &&
                      SetText(t, "NOMPROF", row.nomprof);
            const std::pair<const char*, double> figures[] = {{"PUESTAS", row.puestas},   {"SINPONER", row.sinponer},
                                                              {"HUECOS", row.huecos},     {"PERMANEN", row.permanen},
                                                              {"HDISPEXT", row.hdispext}};
            for (const auto& [field, value] : figures)
                ok = ok && t.FieldByName(field).SetAsFloat(value);
            ok = ok && SetText(t, "MAXMIN", row.maxmin);
            if (!ok || !t.Post()) {
                t.Cancel();
                return false;
            }
        }
        return true;
    });
}

namespace {

// Shared by the teacher and room tables, which differ only in the names of their two text columns.
// The first failed row ends the writing and makes Rebuild fail.
bool WriteAvailability(dbf::Cursor& t, const std::vector<AvailabilityRow>& rows, const char* abrevField,
                       const char* nameField)
{
    for (const AvailabilityRow& row : rows) {
        if (!t.Append())
            return false;
        bool ok = t.FieldByName("NUM").SetAsInteger(row.num) && SetText(t, abrevField, row.abrev) &&
                  SetText(t, nameField, row.name);
        // freeFields holds column names: each named column gets "D", and the others stay as Append
        // left them.
        for (const std::string& f : row.freeFields)
            ok = ok && SetText(t, f.c_str(), "D");
        if (!ok || !t.Post()) {
            t.Cancel();
            return false;
        }
    }
    return true;
}

} // namespace

dbf::Result ReportTables::FillTeacherAvailability()
{
    return Rebuild(kTeacherAvailabilityKey,
                   [&](dbf::Cursor& t) { return WriteAvailability(t, TeacherAvailabilityRows(m_), "PROF", "NOMPROF"); });
}

dbf::Result ReportTables::FillRoomAvailability()
{
    return Rebuild(kRoomAvailabilityKey,
                   [&](dbf::Cursor& t) { return WriteAvailability(t, RoomAvailabilityRows(m_), "AULA", "NOMAULA"); });
}

int32_t ReportTables::SessionOfCurrentRow(dbf::Cursor& table) const
{
    if (!table.Active() || table.IsEmpty() || table.RecNo() < 0)
        return -1;
    const dbf::Field f = table.FieldByName("POSICION");
    if (!f || f.IsNull())
        return -1;
    const std::int64_t p = f.AsInteger();
    // The stored index is checked against the sessions now in memory, because the table is a copy
    // made when the list was filled and may name an index that has since gone.
    return p >= 0 && p <= m_.LastSession && static_cast<size_t>(p) < m_.Sessions.size() ? static_cast<int32_t>(p) : -1;
}

// ---- Subject-line table ---------------------------------------------------------------

dbf::Result WriteSubjectLineTeacher(Model& m, DataMod& dm, int32_t line)
{
    const SubjectAssignment* a = SubjectAssignmentAt(m, line);
    if (!a)
        return dbf::Result::Fail("no subject line " + std::to_string(line));
    dbf::Cursor& t = dm.TablaAsig;
    // A closed table is opened here and stays open afterwards.
    if (!t.Active())
        if (dbf::Result r = t.Open(); !r)
            return r;
    const dbf::Field id = t.FieldByName("ID");
    if (!id)
        return dbf::Result::Fail("the subject-line table has no ID field");
    t.Refresh();
    const std::vector<std::uint32_t> rows = t.VisibleRecords();
    for (const std::uint32_t recno : rows) {
        // Reads the ID by record number, so the cursor moves only once the line is found. A row
        // whose ID is not a number is skipped, and the first match ends the search.
        const std::optional<double> v = dbf::ParseNumber(t.ValueAt(recno, id.Index()));
        if (!v || std::lround(*v) != line)
            continue;
        // Held up during the edit and lowered on both outcomes; an early return between the two
        // would leave the count raised.
        ++dm.LoadingTables;
        bool ok = t.GotoRecNo(recno) && t.Edit() && SetText(t, "PROF", Text(a->PROF, sizeof a->PROF));
        // PROF comes from the line's own text, PROFN from the teacher record. A line without a
        // real teacher gets kNone in PROFN.
        const Resource* teacher = IsRealIndex(a->teacher) ? m.Teachers.At(a->teacher) : nullptr;
        ok = ok && t.FieldByName("PROFN").SetAsInteger(teacher ? teacher->N : kNone);
        ok = ok && t.Post();
        if (!ok)
            t.Cancel();
        --dm.LoadingTables;
        return ok ? dbf::Result() : dbf::Result::Fail(t.LastError());
    }
    return dbf::Result::Fail("subject line " + std::to_string(line) + " has no row in the table");
}

// ---- Comments ----------------------------------------------------------------------------

namespace {

std::string WithoutTrailingBreak(std::string s)
{
    // Removes one break at most, "\n" before "\r" because a stored break ends in "\n": "a\r\n\r\n"
    // becomes "a\r\n".
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    if (!s.empty() && s.back() == '\r')
        s.pop_back();
    return s;
}

ResourceTable* KindTable(Model& m, const ResourceTable& table)
{
    switch (table.Kind()) {
    case ResourceKind::Teacher: return &m.Teachers;
    case ResourceKind::Group: return &m.Groups;
    case ResourceKind::Room: return &m.Rooms;
    }
    return nullptr;
}

} // namespace

SolutionComments LoadSolutionComments(Model& m, const ResourceTable& table, int32_t index)
{
    // Called for its effect on the stored notes; the text it leaves in NoteBuffer is not used. The
    // wanted note must therefore be fetched after this loop.
    for (const ResourceTable* t : {&m.Teachers, &m.Groups, &m.Rooms})
        for (int32_t i = 0; i < std::min(t->Count, t->Limit()); ++i)
            GetResourceNote(m, *t, i);
    SolutionComments c;
    c.solution = WithoutTrailingBreak(Text(m.SolutionComment.data(), m.SolutionComment.size()));
    GetResourceNote(m, table, index);
    c.note = WithoutTrailingBreak(Text(m.NoteBuffer.data(), m.NoteBuffer.size()));
    c.applyTo = Abbrev(table, index);
    return c;
}

std::string MemoFromStored(std::string_view stored)
{
    std::string out;
    out.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        // Both "\r\n" and a lone "\r" become one "\n": "a\r\nb\rc" gives "a\nb\nc".
        if (stored[i] == '\r') {
            out += '\n';
            if (i + 1 < stored.size() && stored[i + 1] == '\n')
                ++i;
        } else {
            out += stored[i];
        }
    }
    return out;
}

std::string StoredFromMemo(std::string_view memo, size_t limit)
{
    std::string out;
    out.reserve(std::min(limit, memo.size() * 2));
    for (char c : memo) {
        if (c == '\r')
            continue;
        // A break needs two characters. With limit 4, "abc\nd" stops at the break, as 3 + 2
        // exceeds 4, and gives "abc"; the "d" is not moved up into the free place.
        const size_t len = c == '\n' ? 2 : 1;
        if (out.size() + len > limit)
            break;
        out += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
    }
    return out;
}

void StoreSolutionComments(Model& m, const ResourceTable& table, const SolutionComments& c)
{
    // Copies kept for the comparison at the end, so storing unchanged texts does not mark the
    // solution as modified.
    const std::array<char, CommentSize> oldComment = m.SolutionComment;
    const std::vector<ResourceNote> oldNotes = m.ResourceNotes;

    m.SolutionComment.fill(0);
    std::memcpy(m.SolutionComment.data(), c.solution.data(), std::min(c.solution.size(), kSolutionCommentLimit));
    // SetResourceNote takes its text from this buffer, so it is filled before the loop. Clearing
    // it first removes the tail of a longer earlier note.
    m.NoteBuffer.fill(0);
    std::memcpy(m.NoteBuffer.data(), c.note.data(), std::min(c.note.size(), kResourceNoteLimit));
    const std::string pattern = c.applyTo.substr(0, 10);
    if (const ResourceTable* t = KindTable(m, table)) {
        for (int32_t i = 0; i < std::min(t->Count, t->Limit()); ++i) {
            const Resource& r = (*t)[static_cast<size_t>(i)];
            if (r.id != kNone && WildcardMatch(pattern, Text(r.ABREV, sizeof r.ABREV), false))
                SetResourceNote(m, *t, i);
        }
    }
    if (m.SolutionComment != oldComment || m.ResourceNotes != oldNotes)
        m.SolutionModified = 1;
}

} // namespace zw
