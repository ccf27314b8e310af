/*
 * Keeps the session editor's state and decides what its pages show, all on top of the
 * SolutionEditor and its Model. Load copies StoredSession into EditorSession and sets
 * ShownConnection, which the grid methods then read, so it has to run before they are asked to
 * paint. The search criteria are the names shared with the SolutionEditor: the stepping and search
 * methods write or test them, look a session up by them and put the result back into StoredSession
 * for the next Load. The free-text methods work in the same way through StoredCellText, and the
 * functions at the end position the dbf tables behind the editor.
 */
#include "solution/session_editing.h"

#include <algorithm>
#include <string>

#include "generation/ring_placement.h"
#include "model/duration.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "model/ring_split.h"
#include "model/text.h"
#include "solution/cell_texts.h"
#include "solution/editing_helpers.h"
#include "solution/session_flags.h"

namespace zw {

namespace {

const ConnectionCell* CellOf(const Model& m, int32_t connection, int32_t row, int32_t column)
{
    // ConnectionCellAt takes a model it may write to, hence the cast. The cell goes back as const,
    // so the painting methods that call this can only read it.
    return ConnectionCellAt(const_cast<Model&>(m), connection, row, column);
}

int32_t SubjectColour(const Model& m, int32_t subject)
{
    // The sign and range are tested before the cast to size_t, so a negative or special number
    // never becomes a subscript. Such a subject is painted white.
    if (!IsRealIndex(subject) || subject >= MaxSubjectNames || static_cast<size_t>(subject) >= m.SubjectNames.size())
        return kWhite;
    return m.SubjectNames[static_cast<size_t>(subject)].COLORFONDO;
}

// A resource of the table by index, its abbreviation; empty when it is not
// a real resource in use.
std::string AbbrevOf(const ResourceTable& table, int32_t i)
{
    if (!IsRealIndex(i) || !ResourceInUse(table, i))
        return {};
    return std::string(TextOf(table[static_cast<size_t>(i)].ABREV));
}

// The record of a resource whose id a cell text keeps (ids and indices
// coincide for records in use; the id is checked all the same).
int32_t IndexOfId(const ResourceTable& table, int32_t id)
{
    if (!IsRealIndex(id))
        return -1;
    // Tries the record at position id first, then falls back to a scan. The scan compares ids
    // alone, which is why AbbrevOf tests again that the record is in use before it reads the
    // abbreviation.
    if (ResourceInUse(table, id) && table[static_cast<size_t>(id)].id == id)
        return id;
    for (int32_t i = 0; i < table.Count && i < table.Limit(); ++i) {
        if (table[static_cast<size_t>(i)].id == id)
            return i;
    }
    return -1;
}

// Cuts first and trims afterwards, so leading blanks use up the width: two blanks followed by
// "Mates" with width 4 leave "Ma".
std::string Cut(std::string_view text, size_t width)
{
    std::string s(text.substr(0, std::min(width, text.size())));
    return TrimRight(TrimLeft(s));
}

// The four names that are the criteria of a search, each cut to an
// abbreviation and trimmed.
void SetNames(SessionNames& n, std::string_view subject, std::string_view teacher, std::string_view group,
              std::string_view room)
{
    n.subject = Cut(subject, 10);
    n.teacher = Cut(teacher, 10);
    n.group = Cut(group, 10);
    n.room = Cut(room, 10);
}

} // namespace

bool IsShownConnection(const Model& m, int32_t connection)
{
    // Number 0 is refused as well as anything past the vector. GridColumns, GridRows and PaintCell
    // subscript Connections directly once this has passed.
    return connection >= 1 && connection < MaxConnections && static_cast<size_t>(connection) < m.Connections.size();
}

SessionEditing::SessionEditing(SolutionEditor& editor, EditorCell cell) : editor_(editor), cell_(cell) {}

bool SessionEditing::ValidSession(int32_t s) const
{
    const Model& m = editor_.model();
    // LastSession is the index of the last session, not a count, hence the <=. An EditorSession of
    // -1 fails here, which is how "no session" is represented.
    return s >= 0 && s <= m.LastSession && static_cast<size_t>(s) < m.Sessions.size();
}

const Session* SessionEditing::EditedRecord() const
{
    // The pointer reaches into the Sessions vector and belongs to the EditorSession of this
    // moment; ask again after changing EditorSession, as NextIdentical does.
    return ValidSession(EditorSession) ? &editor_.model().Sessions[static_cast<size_t>(EditorSession)] : nullptr;
}

bool SessionEditing::NamesEmpty()
{
    const SessionNames& n = Names();
    // Duration, type and position do not count: a search with a duration alone has nothing to look
    // for.
    return n.subject.empty() && n.group.empty() && n.teacher.empty() && n.room.empty();
}

bool SessionEditing::Load()
{
    Model& m = model();
    // A stored number outside the sessions becomes -1, and Load then returns with the names and
    // ShownConnection as they were.
    EditorSession = ValidSession(m.StoredSession) ? m.StoredSession : -1;
    if (EditorSession < 0)
        return false;
    SessionNames& n = Names();
    SetNames(n, {}, {}, {}, {});
    n.duration.clear();
    n.type.clear();
    n.position.clear();
    // Reads the record through EditorSession, so it must follow the assignment above.
    RefreshFlexibleCells();
    return true;
}

EditorSummary SessionEditing::ShowSessionSummary()
{
    Model& m = model();
    Host& h = *m.host;
    // A stored session takes precedence; the stored text is described only when there is no stored
    // session.
    if (m.StoredSession >= 0)
        editor_.SelectSession(m.StoredSession);
    else if (m.StoredCellText >= 0)
        editor_.SelectCellText(m.StoredCellText);
    const SessionNames& n = Names();
    // The names were selected through StoredSession, while this record comes from EditorSession.
    // Load makes the two agree; after Clear they can differ, and then the fields taken from the
    // record stay empty.
    const Session* s = EditedRecord();

    EditorSummary out;
    out.subject = n.subject;
    out.teacher = n.teacher;
    out.group = n.group;
    out.room = n.room;
    if (s) {
        out.reTeacher = AbbrevOf(m.Teachers, s->reassignedTeacher);
        out.reGroup = AbbrevOf(m.Groups, s->reassignedGroup);
        out.reRoom = AbbrevOf(m.Rooms, s->reassignedRoom);
    }
    out.reassignEnabled = s && s->cell < 0;
    out.duration = n.duration;
    out.type = n.type;
    out.position = n.position;
    if (!s)
        out.position.clear();
    else if (s->split)
        out.lengthLine = h.Translate("SSesActDisg", "Sesión actual disgregada - Duración :") + " " + n.duration;
    else
        out.lengthLine = h.Translate("SSesAct", "Sesión actual - Duración :") + " " + n.duration;
    out.teacherMark = n.wildcard;
    out.roomMark = n.lineRoom;
    // A block of 3 pieces outside any flexible connection can be split, one of a single piece
    // cannot. Split does not repeat this test, so the flag is what holds the command back.
    out.splitEnabled = s && s->pieces > 1 && s->NCONFLEX == kNone;
    return out;
}

void SessionEditing::RefreshFlexibleCells()
{
    Model& m = model();
    const Session* s = EditedRecord();
    // Set before the early return, so a session without a flexible connection, or no session at
    // all, also resets the grid to a line's own.
    ShownConnection = s ? s->NCONFLEX : kNone;
    if (ShownConnection == kNone)
        return;
    for (int32_t i = 0; i <= m.LastSession && static_cast<size_t>(i) < m.Sessions.size(); ++i) {
        const Session& x = m.Sessions[static_cast<size_t>(i)];
        if (x.NCONFLEX != ShownConnection)
            continue;
        ConnectionCell* c = ConnectionCellAt(m, ShownConnection, x.connectionRow, x.connectionColumn);
        if (!c)
            continue;
        // These copies are what GridColumns and PaintCell later read. Cells that no session points
        // at keep their former contents, and if two sessions name the same row and column, the one
        // with the higher index stays.
        c->assignment = x.assignment;
        c->length = x.length;
        c->piece = x.piece;
        c->pieces = x.pieces;
        c->ringOffset = x.ringOffset;
        c->block = x.block;
        c->placedCell = x.cell;
        c->session = i;
    }
}

int SessionEditing::GridColumns() const
{
    const Model& m = editor_.model();
    const Session* s = EditedRecord();
    int columns = 0;
    if (!IsShownConnection(m, ShownConnection)) {
        if (s) {
            // The integer division drops any part of a unit: a line lasting six units gets six
            // columns. Unit must not be zero.
            if (const SubjectAssignment* a = LineOfSession(m, *s))
                columns = ParseDuration(a->NHORAS) / m.Unit();
        }
    } else {
        const Connection& c = m.Connections[static_cast<size_t>(ShownConnection)];
        for (int32_t r = 0; r < c.rows; ++r) {
            for (int32_t col = 0; col < c.columns; ++col) {
                const ConnectionCell* cell = CellOf(m, ShownConnection, r, col);
                // The width is the highest used column plus one, gaps included: used cells in
                // columns 0 and 3 give 4 columns.
                if (cell && cell->assignment >= 0 && cell->assignment < MaxSubjectAssignments)
                    columns = std::max(columns, col + 1);
            }
        }
    }
    return std::max(columns, 1);
}

int SessionEditing::GridRows() const
{
    const Model& m = editor_.model();
    if (!IsShownConnection(m, ShownConnection))
        return 1;
    // The extra row is the pattern stripe at the top. A connection of 2 rows gives 3 grid rows,
    // and grid row 1 shows connection row 0.
    return std::max(m.Connections[static_cast<size_t>(ShownConnection)].rows + 1, 1);
}

int SessionEditing::FirstRowHeight() const
{
    return IsShownConnection(editor_.model(), ShownConnection) ? 3 : 9;
}

// Has two modes. Without a shown connection the columns stand for the sessions of the line, in
// index order; with one, row 0 is the pattern stripe and the rows below are the connection's
// cells. Whatever has nothing to show keeps the default, white and not widened.
ConnectionPaint SessionEditing::PaintCell(int column, int row) const
{
    const Model& m = editor_.model();
    ConnectionPaint p;
    const Session* s = EditedRecord();
    if (!s || s->assignment == kNone || column < 0 || row < 0)
        return p;
    if (!IsShownConnection(m, ShownConnection)) {
        const SubjectAssignment* a = LineOfSession(m, *s);
        p.colour = a ? SubjectColour(m, a->subjectName) : kWhite;
        int seen = 0;
        for (int32_t i = 0; i <= m.LastSession && static_cast<size_t>(i) < m.Sessions.size(); ++i) {
            const Session& x = m.Sessions[static_cast<size_t>(i)];
            if (x.assignment != s->assignment)
                continue;
            // The count is compared before it is raised, so column 2 finds the third session of
            // the line. Pieces number from 0: in a block of 3, pieces 0 and 1 reach into the next
            // cell and piece 2 ends the bar.
            if (seen++ == column) {
                p.widen = x.piece < x.pieces - 1;
                break;
            }
        }
        return p;
    }
    const int32_t conn = ShownConnection;
    const Connection& c = m.Connections[static_cast<size_t>(conn)];
    const int columns = GridColumns(), rows = GridRows();
    if (row == 0) {
        p.colour = kGrey;
        // The pattern is kept in the connection row just past the last real one, at index c.rows.
        const ConnectionCell* pattern = column < columns ? CellOf(m, conn, c.rows, column) : nullptr;
        // A length of 255 leaves the cell grey; otherwise odd lengths are white and even ones
        // black. Lengths 1, 1, 2 give white, white, black, and only the first cell widens into its
        // neighbour.
        if (pattern && pattern->length != 255)
            p.colour = (pattern->length % 2) ? kWhite : 0;
        const ConnectionCell* next = CellOf(m, conn, c.rows, column + 1);
        p.widen = pattern && next && next->length == pattern->length;
        return p;
    }
    // Grid rows are one ahead of connection rows because of the stripe.
    const ConnectionCell* cell = CellOf(m, conn, row - 1, column);
    if (row < rows && column < columns && cell && cell->assignment >= 0 && cell->assignment < MaxSubjectAssignments
        && static_cast<size_t>(cell->assignment) < m.SubjectAssignments.size()) {
        const int32_t subject = m.SubjectAssignments[static_cast<size_t>(cell->assignment)].subjectName;
        if (subject != kNone)
            p.colour = SubjectColour(m, subject);
    }
    p.widen = cell && cell->piece < cell->pieces - 1;
    return p;
}

void SessionEditing::LineChosen(std::string_view subject, std::string_view teacher, std::string_view group,
                                std::string_view room, std::string_view sesi, std::string_view type)
{
    Model& m = model();
    SessionNames& n = Names();
    SetNames(n, subject, teacher, group, room);
    // Keeps only the first character of sesi; an empty text stays empty.
    n.duration = std::string(sesi.substr(0, std::min<size_t>(1, sesi.size())));
    n.type = Cut(type, 4);
    // Dropped before the search, so when nothing matches the editor is left without a session,
    // with the new names in place and StoredSession untouched. ShownConnection still belongs to
    // the earlier session until RefreshFlexibleCells runs.
    EditorSession = -1;
    const int32_t f = editor_.FindSessionByNames(0);
    if (f >= 0) {
        EditorSession = f;
        m.StoredSession = f;
    }
}

void SessionEditing::NextIdentical(const ReassignmentFields& fields)
{
    Model& m = model();
    // The fields were filled in for the session now shown, so they are applied before
    // EditorSession moves, and even when the names are empty and no step follows.
    ApplyReassignment(m, Names(), EditorSession, fields);
    if (NamesEmpty())
        return;
    // An editor without a session holds -1, which is raised to 0 for the search.
    const int32_t f = editor_.FindSessionByNames(std::max(EditorSession, 0));
    if (f >= 0)
        EditorSession = f;
    // Without a session of its own the editor steps only from a session
    // that matches the names.
    if (!EditedRecord())
        return;
    const int32_t next = editor_.NextIdenticalSession(EditorSession);
    // When there is no further identical session, the one found by the names stays and is stored
    // all the same.
    if (next >= 0)
        EditorSession = next;
    m.StoredSession = EditorSession;
}

void SessionEditing::Clear()
{
    Model& m = model();
    m.CurrentSession = -1;
    EditorSession = -1;
    SessionNames& n = Names();
    SetNames(n, {}, {}, {}, {});
    // The two marks go as well, because the summary copies them into its teacher and room marks.
    // Duration, type and position are left as they are.
    n.wildcard.clear();
    n.lineRoom.clear();
}

void SessionEditing::Close(const ReassignmentFields& fields)
{
    Model& m = model();
    ApplyReassignment(m, Names(), EditorSession, fields);
    // Without any name there is nothing to search for: closing says nothing.
    if (!NamesEmpty()) {
        const int32_t f = editor_.FindSessionByNames(EditorSession);
        if (f >= 0)
            EditorSession = f;
    }
    if (!EditedRecord())
        return;
    std::vector<int32_t> ring;
    WalkRing(m, EditorSession, [&](int32_t k) {
        // The members are collected first, so the walk over the ring is finished before any
        // teacher is chosen and sessions change.
        ring.push_back(k);
        return true;
    });
    // The teachers are chosen here; the ring counts for them once placed.
    const GivenCountsKept kept(m);
    for (int32_t k : ring) {
        Session& x = m.Sessions[static_cast<size_t>(k)];
        if (!IsRealMember(x))
            continue;
        // A negative value is turned into kNone first, so that the comparison with kSeveral below
        // treats it as no teacher chosen.
        if (x.chosenTeacher < 0)
            x.chosenTeacher = kNone;
        // Only members whose own teacher is kSeveral qualify, and only while neither the chosen
        // nor the reassigned teacher is a number below kSeveral; a teacher already settled is not
        // replaced.
        if (x.teacher == kSeveral && x.chosenTeacher >= kSeveral && x.reassignedTeacher >= kSeveral)
            ChooseIndeterminateTeachers(m, k, 0);
    }
}

bool SessionEditing::Split()
{
    if (!EditedRecord())
        return false;
    // Works on the whole ring of the session, not just the piece shown.
    SplitSessionRing(model(), EditorSession);
    return true;
}

bool SessionEditing::Search(std::string_view subject, std::string_view teacher, std::string_view group,
                            std::string_view room, std::string_view duration, const ReassignmentFields& fields)
{
    Model& m = model();
    SessionNames& n = Names();
    SetNames(n, subject, teacher, group, room);
    n.duration = Cut(duration, 4);
    // Applied to the session shown until now, before the search moves EditorSession. The names
    // passed along are already the new search texts.
    ApplyReassignment(m, n, EditorSession, fields);
    if (NamesEmpty())
        return false;
    const int32_t f = editor_.FindSessionByNames(std::max(EditorSession, 0));
    // A search that finds nothing (after its message) keeps the editor's
    // session as it is.
    if (f < 0 || !ValidSession(f))
        return false;
    const int32_t next = m.Sessions[static_cast<size_t>(f)].next;
    // Shows the member after the match: if session 12 matches and its next is 13, the editor goes
    // to 13. If next is not a valid session, the match itself is shown. Storing it lets the
    // following Load pick it up.
    EditorSession = ValidSession(next) ? next : f;
    m.StoredSession = EditorSession;
    return true;
}

// ---- The free text -----------------------------------------------------------------------

bool SessionEditing::LoadCellTexts(CellTextPage& page)
{
    Model& m = model();
    Host& h = *m.host;
    if (m.StoredCellText < 0 || static_cast<size_t>(m.StoredCellText) >= m.CellTexts.size())
        m.StoredCellText = AllocCellText(m);
    if (m.StoredCellText < 0) {
        h.ShowMessage(FormattedMessage(h, "SLimTextLib", "Se ha alcanzado el límite de textos libres disponible (%d)",
                                       MaxCellTexts),
                      CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    editor_.SelectCellText(m.StoredCellText);
    const CellText& t = m.CellTexts[static_cast<size_t>(m.StoredCellText)];
    for (int l = 0; l < 5; ++l)
        page.lines[static_cast<size_t>(l)] = std::string(CellTextLine(t, l));
    // The text keeps owners by id, so each is turned into an index before its abbreviation is
    // read; an owner that is not found gives an empty field.
    page.teacher = AbbrevOf(m.Teachers, IndexOfId(m.Teachers, t.teacher));
    page.group = AbbrevOf(m.Groups, IndexOfId(m.Groups, t.group));
    page.room = AbbrevOf(m.Rooms, IndexOfId(m.Rooms, t.room));
    // The view's table is recognised by address, so the EditorCell must point at this model's own
    // tables. With a null table all three stored owners stay on the page.
    if (cell_.table == &m.Teachers)
        page.teacher = AbbrevOf(m.Teachers, cell_.index);
    else if (cell_.table == &m.Groups)
        page.group = AbbrevOf(m.Groups, cell_.index);
    else if (cell_.table == &m.Rooms)
        page.room = AbbrevOf(m.Rooms, cell_.index);
    return true;
}

CellTextWrite SessionEditing::WriteCellTexts(const CellTextPage& page)
{
    Model& m = model();
    Host& h = *m.host;
    // A local copy: StoredCellText changes only once the text is written or freed, not when an
    // owner name is refused.
    int idx = m.StoredCellText;
    if (idx < 0 || static_cast<size_t>(idx) >= m.CellTexts.size())
        idx = AllocCellText(m);
    if (idx < 0) {
        h.ShowMessage(FormattedMessage(h, "SLimTextLib", "Se ha alcanzado el límite de textos libres disponible (%d)",
                                       MaxCellTexts),
                      CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Error);
        return CellTextWrite::NoRecord;
    }
    // This array and the ones below share one order, teacher, group, room, and are all indexed by
    // k.
    const std::string texts[3] = {Cut(page.teacher, 10), Cut(page.group, 10), Cut(page.room, 10)};
    const ResourceTable* tables[3] = {&m.Teachers, &m.Groups, &m.Rooms};
    struct Unknown {
        const char* key;
        const char* text;
    };
    const Unknown unknown[3] = {{"SProfDesc", "Profesor desconocido"},
                                {"SGrupDesc", "Grupo desconocido"},
                                {"SAulaDesc", "Aula desconocido"}};
    int32_t owners[3] = {kNone, kNone, kNone};
    // Every owner is resolved before the record is touched, so an unknown name leaves the text and
    // SolutionModified as they were. An empty field is allowed and leaves kNone.
    for (int k = 0; k < 3; ++k) {
        if (texts[k].empty())
            continue;
        const int32_t i = FindResourceByName(m, *tables[k], texts[k], -1);
        if (!IsRealIndex(i) || !ResourceInUse(*tables[k], i)) {
            h.ShowMessage(MessageText(h, unknown[k].key, unknown[k].text), CaptionAtencion(h), MessageButtons::Ok,
                          MessageIcon::Error);
            return CellTextWrite::UnknownOwner;
        }
        // Stores the id rather than the index, matching the lookup in LoadCellTexts.
        owners[k] = (*tables[k])[static_cast<size_t>(i)].id;
    }

    CellText& t = m.CellTexts[static_cast<size_t>(idx)];
    m.SolutionModified = 1;
    if (texts[0].empty() && texts[1].empty() && texts[2].empty()) {
        // A text that belongs to no timetable is no text: the record is
        // freed and nothing holds it any more.
        EmptyCellText(t);
        m.StoredCellText = -1;
        // References to the freed record are dropped, so that no later edit writes into a record
        // that may be reserved again.
        if (m.EditedCellText == idx)
            m.EditedCellText = -1;
        EmptyCellText(m.HeldCellText);
        return CellTextWrite::Freed;
    }
    int cell = 0;
    // Day and half-slot become one running number: with 20 half-slots a day, day 2 and half-slot 5
    // give 2 * 20 + 5 = 45. A negative day or a half-slot outside the day leaves 0. The result
    // must fit in 16 bits.
    if (cell_.day >= 0 && cell_.halfSlot >= 0 && cell_.halfSlot < m.HalfSlotsPerDay())
        cell = cell_.day * m.HalfSlotsPerDay() + cell_.halfSlot;
    t.cell = static_cast<int16_t>(cell);
    for (int l = 0; l < 5; ++l)
        SetCellTextLine(t, l, page.lines[static_cast<size_t>(l)]);
    t.teacher = owners[0];
    t.group = owners[1];
    t.room = owners[2];
    m.StoredCellText = idx;
    editor_.SelectCellText(idx);
    return CellTextWrite::Written;
}

// ---- The subject-line table ------------------------------------------------------------

int32_t RestrictEditorLines(dbf::Cursor& table, const Model& m, int32_t s)
{
    if (!table.Active())
        return kNone;
    // A range left from an earlier session would hide rows from the FindKey below.
    table.CancelRange();
    if (s < 0 || s > m.LastSession || static_cast<size_t>(s) >= m.Sessions.size()) {
        table.SetIndex("ID");
        table.SetRange({"-1"}, {"-1"});
        return kNone;
    }
    const Session& x = m.Sessions[static_cast<size_t>(s)];
    table.SetIndex("ID");
    if (!table.FindKey(std::to_string(x.assignment)))
        return x.NCONFLEX;
    // A field the table lacks reads as empty, and blanks are trimmed, so a column of blanks counts
    // as no connection.
    auto text = [&](const char* field) {
        dbf::Field f = table.FieldByName(field);
        std::string v = f ? f.AsString() : std::string();
        return TrimRight(TrimLeft(v));
    };
    const std::string id = text("ID"), ncon = text("NCON"), flex = text("NCONFLEX");
    auto number = [](const std::string& v) {
        int32_t n = 0;
        for (char c : v) {
            // Any non-digit gives kNone. The size test runs before each further digit, so n is at
            // most 100000 when multiplied and cannot overflow; an eight-digit number without
            // leading zeros is refused.
            if (c < '0' || c > '9' || n > 100000)
                return kNone;
            n = n * 10 + (c - '0');
        }
        return n;
    };
    // The flexible connection is tried first, so a line that has both numbers is listed with its
    // flexible one.
    if (!flex.empty()) {
        table.SetIndex("NCONFLEX");
        table.SetRange({flex}, {flex});
        return number(flex);
    }
    if (!ncon.empty()) {
        table.SetIndex("NCON");
        table.SetRange({ncon}, {ncon});
        return number(ncon);
    }
    // The ID index is still active here, since neither branch that changes it was taken.
    table.SetRange({id}, {id});
    return kNone;
}

void FindSessionLine(dbf::Cursor& table, const SessionNames& names)
{
    if (!table.Active())
        return;
    auto text = [&](const char* field) {
        dbf::Field f = table.FieldByName(field);
        std::string v = f ? f.AsString() : std::string();
        return TrimRight(v);
    };
    // Display is suspended while the cursor runs through the rows. The loop leaves with break
    // rather than return so that EnableControls is always reached.
    table.DisableControls();
    for (bool ok = table.First(); ok && !table.Eof(); ok = table.Next()) {
        const std::string prof = text("PROF"), aula = text("AULA0");
        if (text("ASIG") == names.subject && text("GRUP") == names.group
            && (prof.find('*') != std::string::npos || prof == names.teacher)
            && (aula.find('*') != std::string::npos || aula == names.room))
            break;
    }
    table.EnableControls();
}

bool AddLineText(dbf::Cursor& texts, std::string_view text)
{
    // The cut comes before the duplicate check, so two texts that differ only after the 25th
    // character count as the same one.
    std::string t = Cut(text, 25);
    if (t.empty() || !texts.Active())
        return false;
    // FindKey searches the active index, so it has to be the one on the text.
    texts.SetIndex("TEXTO");
    if (texts.FindKey(t))
        return false;
    if (!texts.Append())
        return false;
    dbf::Field f = texts.FieldByName("TEXTO");
    if (!f || !f.SetAsString(t)) {
        // Gives up the row just appended, so that no blank row stays behind when the text cannot
        // be set.
        texts.Cancel();
        return false;
    }
    return texts.Post();
}

} // namespace zw
