/*
 * Runs a panel with two pages, one for a session and one for the free text of a timetable cell.
 * Its state is held in pairs of model indices: the edited session or text is the one being worked
 * on, the stored one is the clipboard. An action typically changes these indices, lets the editor
 * or the model do the work and calls Refresh, which derives the shown session, labels, enabled
 * buttons and the size of the small grid from them. CellAt and SelectConexCell then serve that
 * grid from ShownSession, so they depend on an up-to-date Refresh. Text typed into the fields has
 * to be applied or stored before a refresh, which fills the fields again from the model.
 */
#include "solution/session_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/host.h"
#include "model/connections.h"
#include "model/duration.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "model/ring_split.h"
#include "model/text.h"
#include "solution/cell_texts.h"
#include "solution/editing_helpers.h"
#include "solution/solution_editor.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The cut comes before the trim, so leading blanks use up part of n: two blanks followed by ten
// letters, cut to 10, leave eight letters.
std::string CutTrim(std::string s, size_t n)
{
    if (s.size() > n)
        s.resize(n);
    TrimLeft(s);
    return TrimRight(s);
}

// The value kSeveral stands for an undetermined resource and is kept out even if the table is
// large enough to reach it.
bool RealIndex(const ResourceTable& t, int32_t i) { return i >= 0 && i < kSeveral && i < t.Limit(); }

} // namespace

std::string PanelPositionText(Model& m, int32_t cell)
{
    Host& h = *m.host;
    if (cell < 0)
        return h.Translate("SSinColocar", "Sin colocar");
    // At least one period is assumed, so that the divisions below never divide by zero.
    const int perDay = 2 * std::max(1, m.Periods);
    char hour[32];
    // Half-slots are shown as periods counted from 1.0. With 6 periods a day, cell 27 is half-slot
    // 3 of the third day: (3 + 2) * 0.5 gives day 3, hour 2.5.
    std::snprintf(hour, sizeof hour, "%1.1f", (cell % perDay + 2) * 0.5);
    return h.Translate("SDia", "Día") + ": " + std::to_string(cell / perDay + 1) + ", " + h.Translate("SHora", "Hora")
           + ": " + hour;
}

std::string PanelDurationText(Model& m, const Session& s)
{
    Host& h = *m.host;
    // The duration is counted in half periods. Three pieces of unit 1 give d = 3, shown as 1
    // followed by the one-half sign, which is the single byte BD in Latin-1.
    const int d = std::max<int>(0, s.pieces) * m.Unit();
    std::string text = s.split ? h.Translate("SSesActDisg", "Sesión actual disgregada - Duración :")
                               : h.Translate("SSesAct", "Sesión actual - Duración :");
    text += " " + std::to_string(d / 2);
    if (d % 2)
        text += '\xBD';
    return text;
}

SessionPanel::SessionPanel(SolutionEditor& editor) : editor_(editor), m_(editor.model())
{
    // Until a cell is remembered here, PlaceText stores the typed lines and places nothing.
    CellDay = -1;
    CellHalfSlot = -1;
}

std::string SessionPanel::Abbrev(const ResourceTable& t, int32_t i) const
{
    // A resource not in use gives an empty text, so callers can pass an index without checking it
    // first.
    if (!ResourceInUse(t, i))
        return {};
    return std::string(TextOf(t[static_cast<size_t>(i)].ABREV));
}

bool SessionPanel::SelectedCell(GridCell& cell)
{
    // The caller's cell may already have been written when the answer is false, so it must not be
    // used then. After true, the table pointer is set and day and half-slot lie inside the week,
    // which Cut, Paste and RemoveText rely on.
    if (!window_ || !window_->SelectedCell(cell) || !cell.table)
        return false;
    return cell.day >= 0 && cell.day < m_.Days && cell.halfSlot >= 0 && cell.halfSlot < m_.HalfSlotsPerDay()
           && ResourceInUse(*cell.table, cell.index);
}

void SessionPanel::RefreshStats()
{
    if (window_)
        window_->RefreshStats();
}

void SessionPanel::RecordLine(const std::string& text)
{
    if (!text.empty() && recordLine_)
        recordLine_(text);
}

void SessionPanel::LimitMessage()
{
    Host& h = *m_.host;
    h.ShowMessage(FormattedMessage(h, "SLimTextLib", "Se ha alcanzado el límite de textos libres disponible (%d)",
                                   MaxCellTexts),
                  CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Error);
}

// ---- The session tab -----------------------------------------------------------------

void SessionPanel::Show(int32_t session, int32_t cellText, const ResourceTable* table)
{
    // The indices are taken over unchecked; Refresh drops a session that does not exist and
    // ShowCellText a text index outside the list. All three values are set before Refresh because
    // it reads them.
    m_.EditedCellText = cellText;
    m_.EditedSession = session;
    CellResourceTable = table;
    Refresh();
}

const Connection* SessionPanel::ShownConnectionRecord() const
{
    if (ShownConnection < 0 || ShownConnection >= kSeveral
        || static_cast<size_t>(ShownConnection) >= m_.Connections.size())
        return nullptr;
    return &m_.Connections[static_cast<size_t>(ShownConnection)];
}

void SessionPanel::Refresh()
{
    // Sessions can disappear between two refreshes, so stale indices are reset before anything
    // below uses them to index the list.
    if (!IsSessionIndex(m_, m_.EditedSession))
        m_.EditedSession = -1;
    if (m_.StoredSession >= 0 && !IsSessionIndex(m_, m_.StoredSession))
        m_.StoredSession = -1;
    // The edited session wins. The stored one is shown only while no text is being edited;
    // otherwise a session on the clipboard would cover the text page.
    if (m_.EditedSession >= 0)
        ShownSession = m_.EditedSession;
    else if (m_.StoredSession >= 0 && m_.EditedCellText < 0)
        ShownSession = m_.StoredSession;
    else
        ShownSession = -1;

    // Without a session the session tab still follows the clipboard, so
    // that it never shows a session that is gone.
    if (ShownSession < 0)
        FillSessionTab();
    if (m_.EditedCellText >= 0 || m_.StoredCellText >= 0)
        ShowCellText();
    if (ShownSession >= 0) {
        SessionNames& n = editor_.CurrentSessionNames;
        n.subject.clear();
        n.group.clear();
        n.teacher.clear();
        n.room.clear();
        n.duration.clear();
        n.type.clear();
        n.position.clear();
        n.positionCell = 255;
        ShowCellSession();
    }
    // Decided last, because ShowCellText switches the text page on and ShowCellSession switches it
    // off, and both may have run above. Any shown session brings the session page to the front.
    TextPage = ShownSession < 0 && (m_.EditedCellText >= 0 || m_.StoredCellText >= 0);

    Grid = {};
    // The small grid belongs to the edited session; a session that is shown only because it is
    // stored gets none.
    if (m_.EditedSession < 0) {
        ShownConnection = kNone;
        return;
    }
    const Session& s = m_.Sessions[static_cast<size_t>(m_.EditedSession)];
    // The connection cells learn where their sessions stand.
    for (const int32_t number : {static_cast<int32_t>(s.NCONFLEX), static_cast<int32_t>(s.NCON)}) {
        if (number != kNone)
            RefreshConnectionPlacements(m_, number);
    }
    // When a session has both numbers, NCONFLEX takes precedence. SelectConexCell chooses in the
    // same order, and the two must agree or a click would pick from another connection than the
    // one drawn.
    ShownConnection = s.NCONFLEX != kNone ? s.NCONFLEX : s.NCON != kNone ? s.NCON : kNone;

    if (ShownConnection == kNone) {
        if (const SubjectAssignment* line = LineOfSession(m_, s)) {
            // One column for each piece of the line: a parsed duration of 8 with a unit of 2 gives
            // 4 columns. A duration shorter than the unit still gives one.
            Grid.columns = std::max(1, ParseDuration(line->NHORAS) / m_.Unit());
            Grid.visible = true;
        }
        return;
    }
    Grid.connection = true;
    const Connection* c = ShownConnectionRecord();
    if (!c)
        return;
    // Finds the last column that holds a line, so that empty columns at the right end are not
    // shown. With lines in columns 0, 1 and 3 the grid gets 4 columns, the gap included; with no
    // line at all it is hidden.
    int highest = -1;
    for (int32_t r = 0; r < c->rows; ++r) {
        for (int32_t col = 0; col < c->columns; ++col) {
            const ConnectionCell* cell = ConnectionCellAt(m_, ShownConnection, r, col);
            if (cell && cell->assignment >= 0 && cell->assignment < MaxSubjectAssignments)
                highest = std::max<int>(highest, col);
        }
    }
    Grid.columns = highest + 1;
    // The extra row is the pattern row, which CellAt draws as row 0 above the rows of the
    // connection.
    Grid.rows = c->rows + 1;
    Grid.visible = highest >= 0;
    if (!Grid.visible)
        Grid.columns = 1;
}

void SessionPanel::ShowCellSession()
{
    TextPage = false;
    // The editor selects the clipboard session, while FillSessionTab takes its labels from the
    // edited one; the two can be different sessions.
    editor_.SelectSession(m_.StoredSession > -1 ? m_.StoredSession : -1);
    FillSessionTab();
}

void SessionPanel::FillSessionTab()
{
    // Everything is reset first, so that nothing of the previous session stays on the tab when the
    // new one lacks a value or there is no session at all.
    Labels = {};
    Reassign.teacher.clear();
    Reassign.group.clear();
    Reassign.room.clear();
    Enables.limpiar = Enables.disgregar = Enables.copiar = Enables.quitar = Enables.poner = Enables.editar = false;
    Enables.reassign = false;

    const Session* s = IsSessionIndex(m_, m_.EditedSession) ? &m_.Sessions[static_cast<size_t>(m_.EditedSession)]
                                                             : nullptr;
    if (s) {
        if (s->subjectName >= 0 && s->subjectName < MaxSubjectNames)
            if (const SubjectName* n = SubjectNameAt(m_, s->subjectName))
                Labels.subject = std::string(TextOf(n->ABREV));
        // The labels show the session's own resources, with the chosen one standing in when its
        // own is undetermined. Reassigned resources are not mixed in; they go to the Reassign
        // fields below.
        Labels.teacher = RealIndex(m_.Teachers, s->teacher) ? Abbrev(m_.Teachers, s->teacher)
                         : s->teacher == kSeveral         ? Abbrev(m_.Teachers, s->chosenTeacher)
                                                          : std::string();
        Labels.group = RealIndex(m_.Groups, s->group) ? Abbrev(m_.Groups, s->group) : std::string();
        Labels.room = RealIndex(m_.Rooms, s->room) ? Abbrev(m_.Rooms, s->room)
                      : s->room == kSeveral       ? Abbrev(m_.Rooms, s->chosenRoom)
                                                  : std::string();
        if (s->NCON != kNone)
            Labels.connection = std::to_string(s->NCON);
        if (s->NCONFLEX != kNone)
            Labels.flexConnection = std::to_string(s->NCONFLEX);
        Labels.frame = std::to_string(s->timeFrame);
        // This overwrites whatever was typed into the reassignment fields, which is why Copy
        // applies them before it refreshes.
        Reassign.teacher = Abbrev(m_.Teachers, s->reassignedTeacher);
        Reassign.group = Abbrev(m_.Groups, s->reassignedGroup);
        Reassign.room = Abbrev(m_.Rooms, s->reassignedRoom);
        Labels.position = PanelPositionText(m_, s->cell);
        Labels.duration = PanelDurationText(m_, *s);
        if (s->teacher == kSeveral)
            Labels.wildcardTeacher = "*";
        // An undetermined room also lists the room codes of the line, each followed by a blank.
        if (s->room == kSeveral) {
            if (const SubjectAssignment* line = LineOfSession(m_, *s)) {
                for (const auto& code : line->AULA)
                    Labels.rooms += std::string(TextOf(code)) + " ";
            }
        }
    }
    Reassign.teacherLabel = Labels.teacher;
    Reassign.groupLabel = Labels.group;
    Reassign.roomLabel = Labels.room;

    Enables.textTab = true;
    // The labels above are complete without a window; only the buttons depend on which tab it
    // shows.
    if (!window_)
        return;
    const bool edited = s != nullptr;
    if (!window_->TimetableTab()) {
        // A report row: the session can be copied, nothing placed, and the
        // free texts belong to cells.
        Enables.textTab = false;
        Enables.limpiar = Enables.copiar = edited;
        if (m_.StoredSession >= 0)
            Enables.editar = Enables.limpiar = true;
        return;
    }
    if (edited) {
        Enables.limpiar = Enables.copiar = Enables.poner = true;
        // Only a placed session can be taken out, and only one of several pieces without an
        // NCONFLEX connection can be split.
        Enables.quitar = s->cell >= 0;
        Enables.disgregar = s->pieces > 1 && s->NCONFLEX == kNone;
        Enables.reassign = true;
    }
    // A stored session is enough to enable these even with nothing edited, since Paste falls back
    // on it.
    if (m_.StoredSession > -1)
        Enables.editar = Enables.poner = Enables.limpiar = true;
}

int32_t SessionPanel::ColumnSession(int column) const
{
    if (column < 0 || !IsSessionIndex(m_, ShownSession))
        return -1;
    const int32_t line = m_.Sessions[static_cast<size_t>(ShownSession)].assignment;
    int n = 0;
    for (int32_t i = 0; i <= m_.LastSession; ++i) {
        // The counter advances only on sessions of the shown line, because the test on its left
        // fails for the others. If the line has sessions 4, 9 and 10, column 1 gives 9; a column
        // past the last one gives -1.
        if (m_.Sessions[static_cast<size_t>(i)].assignment == line && n++ == column)
            return i;
    }
    return -1;
}

// Computes how one cell of the small grid is drawn. Without a connection a column is a session of
// the line and the row is not looked at; with one, row 0 is the length pattern and the rows below
// are those of the connection. A cell outside the grid comes back with default values.
ConexCell SessionPanel::CellAt(int column, int row)
{
    ConexCell out;
    if (!IsSessionIndex(m_, ShownSession) || !IsRealMember(m_.Sessions[static_cast<size_t>(ShownSession)]))
        return out;
    // Leaves the cell's colours and text untouched when the subject name cannot be found.
    auto paint = [&](int32_t subjectName) {
        if (const SubjectName* n = subjectName >= 0 && subjectName < MaxSubjectNames ? SubjectNameAt(m_, subjectName)
                                                                                    : nullptr) {
            out.brush = n->COLORFONDO;
            out.font = n->COLORFUENT;
            out.text = std::string(TextOf(n->ABREV)).substr(0, 2);
        }
    };
    if (ShownConnection == kNone) {
        const Session& shown = m_.Sessions[static_cast<size_t>(ShownSession)];
        if (const SubjectAssignment* line = LineOfSession(m_, shown))
            paint(line->subjectName);
        const int32_t k = ColumnSession(column);
        if (k >= 0) {
            const Session& x = m_.Sessions[static_cast<size_t>(k)];
            // Set on every piece but the last of its session: with 3 pieces, on pieces 0 and 1.
            out.widen = x.piece < x.pieces - 1;
            out.placed = x.cell >= 0;
        }
        return out;
    }
    out.height = 3;
    const Connection* c = ShownConnectionRecord();
    // A row equal to c->rows is still valid, because the pattern row on top shifts the
    // connection's rows down by one: grid row 1 is row 0 of the record.
    if (!c || column < 0 || column >= c->columns || row < 0 || row > c->rows)
        return out;
    if (row >= 1) {
        const ConnectionCell* cell = ConnectionCellAt(m_, ShownConnection, row - 1, column);
        if (!cell)
            return out;
        if (cell->assignment >= 0 && cell->assignment < MaxSubjectAssignments)
            if (const SubjectAssignment* line = SubjectAssignmentAt(m_, cell->assignment);
                line && line->subjectName != kNone)
                paint(line->subjectName);
        out.widen = cell->piece < cell->pieces - 1;
        out.placed = cell->placedCell >= 0;
        return out;
    }
    out.brush = 0x808080;
    // The pattern is kept in the row after the connection's last one. A length of 255 leaves the
    // cell grey; other lengths are white when odd and black when even. Lengths 2, 2, 1 give black,
    // black, white, and only the first cell is widened, since its right neighbour has the same
    // length.
    const ConnectionCell* pattern = ConnectionCellAt(m_, ShownConnection, c->rows, column);
    if (pattern && pattern->length != 255) {
        out.brush = pattern->length % 2 ? 0xFFFFFF : 0x000000;
        const ConnectionCell* next = ConnectionCellAt(m_, ShownConnection, c->rows, column + 1);
        out.widen = next && column + 1 < c->columns && next->length == pattern->length;
    }
    return out;
}

void SessionPanel::SelectConexCell(int column, int row)
{
    if (!IsSessionIndex(m_, ShownSession))
        return;
    const Session& shown = m_.Sessions[static_cast<size_t>(ShownSession)];
    if (!IsRealMember(shown))
        return;
    if (shown.NCON == kNone && shown.NCONFLEX == kNone) {
        if (const int32_t k = ColumnSession(column); k >= 0)
            m_.EditedSession = k;
    } else {
        // The pattern row holds lengths, not sessions, so a click on it changes nothing.
        if (row == 0)
            return;
        const int32_t number = shown.NCONFLEX != kNone ? shown.NCONFLEX : shown.NCON;
        const ConnectionCell* cell = ConnectionCellAt(m_, number, row - 1, column);
        if (row > 0 && column >= 0 && cell && cell->assignment >= 0 && cell->assignment < MaxSubjectAssignments) {
            const SubjectAssignment* line = SubjectAssignmentAt(m_, cell->assignment);
            // Only a cell whose line has a subject and whose session exists moves the selection;
            // otherwise the edited session stays.
            if (line && line->subjectName != kNone && IsSessionIndex(m_, cell->session))
                m_.EditedSession = cell->session;
        }
    }
    // The edited session also becomes the stored one, so it can be pasted without a separate copy.
    if (m_.EditedSession > -1)
        m_.StoredSession = m_.EditedSession;
    Refresh();
}

void SessionPanel::ApplyReassignment()
{
    // Works on ShownSession, not on the edited session, so Copy and Paste set ShownSession before
    // they call it.
    ApplyPanelReassignment(m_, editor_.CurrentSessionNames, ShownSession, Reassign);
}

void SessionPanel::Copy()
{
    m_.StoredSession = m_.EditedSession;
    ShownSession = m_.EditedSession;
    // Must come before Refresh, which would replace the typed reassignment with the names held in
    // the session.
    ApplyReassignment();
    Refresh();
}

void SessionPanel::Cut()
{
    GridCell cell;
    if (!SelectedCell(cell))
        return;
    // Looked up while the session still stands in the cell; after the removal below the cell would
    // no longer lead to it.
    m_.StoredSession = SessionOfGridCell(m_, cell);
    m_.StoredCellText = FindCellText(m_, cell.day, cell.halfSlot, *cell.table, cell.index);
    // An edited session goes before the one found in the cell. If it is not placed, it only goes
    // to the clipboard and nothing is taken out of the timetable.
    if (m_.EditedSession > -1) {
        m_.StoredSession = m_.EditedSession;
        if (m_.Sessions[static_cast<size_t>(m_.EditedSession)].cell >= 0)
            editor_.RemoveFromCell(*cell.table, cell.index, cell.layer, cell.day, cell.halfSlot, m_.EditedSession);
    } else if (m_.StoredSession > -1) {
        editor_.RemoveFromCell(*cell.table, cell.index, cell.layer, cell.day, cell.halfSlot, m_.StoredSession);
    }
    if (m_.StoredSession > -1)
        editor_.SelectSession(m_.StoredSession);
    else if (m_.StoredCellText > -1)
        editor_.SelectCellText(m_.StoredCellText);
    Refresh();
    RefreshStats();
}

int SessionPanel::Paste()
{
    GridCell cell;
    if (!SelectedCell(cell))
        return kMoveNothingHeld;
    // The target is remembered beyond this call: PlaceText puts a text into the same day and
    // half-slot, and the text page names its owner from the resource index.
    CellDay = cell.day;
    CellHalfSlot = cell.halfSlot;
    CellResourceIndex = cell.index;
    // With nothing edited the stored session is pasted. Refresh loads its names into the Reassign
    // fields before ReassignmentPending reads them.
    if (m_.EditedSession < 0 && m_.StoredSession >= 0) {
        m_.EditedSession = m_.StoredSession;
        Refresh();
    }
    if (!IsSessionIndex(m_, m_.EditedSession))
        return kMoveNothingHeld;
    GenerationLauncher* generation = window_ ? window_->Generation() : nullptr;
    int answer = kMoveNothingHeld;
    // With no reassignment pending, the ring keeps the resources under which the grids hold it,
    // and the ordinary paste is enough.
    if (!ReassignmentPending(m_, m_.EditedSession, Reassign)) {
        ShownSession = m_.EditedSession;
        ApplyReassignment();
        EditCommands commands(editor_);
        commands.SetGeneration(generation);
        answer = commands.Paste(cell);
        Refresh();
        RefreshStats();
        return answer;
    }
    // The grids hold a placed session under the resources it was placed
    // with: the ring is taken out, reassigned and put back where it stood
    // (an unplaced ring at the selected cell) through the move check.
    ShownSession = m_.EditedSession;
    m_.solution->ResetChangeTable(1);
    // The cell number is built as elsewhere: day 2 and half-slot 3 with 12 half-slots a day give
    // 27.
    answer = PlaceWithPendingReassignment(editor_, m_.EditedSession, Reassign,
                                          cell.day * m_.HalfSlotsPerDay() + cell.halfSlot);
    if (answer == kMoveRefused) {
        ShowCellSession();
    } else {
        // The generation is opened only when the placement pushed other sessions out and the
        // window offers a launcher.
        if (answer == kMovePlaceDisplaced && generation)
            generation->OpenGeneration("PonerDesplazadas");
        PurgeCellTexts(m_);
    }
    RefreshStats();
    Refresh();
    return answer;
}

void SessionPanel::Clear()
{
    // All session indices go to -1 before ShowCellSession, which then leaves an empty tab. The
    // free-text indices are not touched. Refresh is not called, so the small grid has to be hidden
    // by hand below.
    m_.CurrentSession = -1;
    ShownSession = -1;
    m_.StoredSession = -1;
    m_.EditedSession = -1;
    SessionNames& n = editor_.CurrentSessionNames;
    n.subject.clear();
    n.teacher.clear();
    n.group.clear();
    n.room.clear();
    n.wildcard.clear();
    n.lineRoom.clear();
    ShowCellSession();
    Grid.visible = false;
}

void SessionPanel::EditStored()
{
    // Both indices are copied even when they are -1, so an empty clipboard also ends the current
    // editing.
    m_.EditedSession = m_.StoredSession;
    m_.EditedCellText = m_.StoredCellText;
    Refresh();
}

void SessionPanel::Split()
{
    ShownSession = m_.EditedSession;
    // The number of pieces and the split state appear in the labels, the buttons and the grid, so
    // the panel is refreshed after the split.
    SplitSessionRing(m_, ShownSession);
    Refresh();
}

void SessionPanel::ReassignFieldChanged()
{
    // Makes the session being reassigned the one on the clipboard. No refresh here: it would wipe
    // out what is being typed.
    if (m_.EditedSession > -1)
        m_.StoredSession = m_.EditedSession;
}

void SessionPanel::Search(const std::optional<Criteria>& criteria)
{
    // No criteria means there is nothing to search for, and the panel stays as it was.
    if (!criteria)
        return;
    SessionNames& n = editor_.CurrentSessionNames;
    // The names are cut to ten characters and the duration to four before they are compared with
    // anything.
    n.subject = CutTrim(criteria->subject, 10);
    n.teacher = CutTrim(criteria->teacher, 10);
    n.group = CutTrim(criteria->group, 10);
    n.room = CutTrim(criteria->room, 10);
    n.duration = CutTrim(criteria->duration, 4);
    ApplyReassignment();
    // A duration alone does not start a search; at least one of the four names is needed.
    if (n.subject.empty() && n.group.empty() && n.teacher.empty() && n.room.empty())
        return;
    // The search starts from the shown session, or from the first one when none is shown.
    if (ShownSession < 0)
        ShownSession = 0;
    const int32_t found = editor_.FindSessionByNames(ShownSession);
    if (found >= 0)
        ShownSession = found;
    if (IsSessionIndex(m_, ShownSession)) {
        const int32_t next = m_.Sessions[static_cast<size_t>(ShownSession)].next;
        if (IsSessionIndex(m_, next))
            ShownSession = next;
    } else {
        ShownSession = -1;
    }
    // The result becomes both edited and stored, so Paste can place it at once. Set before
    // Refresh, which derives the shown session from these two.
    m_.EditedSession = m_.StoredSession = ShownSession;
    // The session found comes into view in the window's timetable.
    if (found >= 0 && window_)
        window_->ShowSessionTimetable(ShownSession);
    Refresh();
}

// ---- The free-text tab -----------------------------------------------------------------

namespace {

CellText* TextAt(Model& m, int32_t i)
{
    // The pointer leads into the vector and may dangle once the vector changes its size, so it is
    // fetched afresh instead of being kept.
    return i >= 0 && static_cast<size_t>(i) < m.CellTexts.size() ? &m.CellTexts[static_cast<size_t>(i)] : nullptr;
}

} // namespace

void SessionPanel::ShowCellText()
{
    // Entering the tab keeps it shown, also on an empty cell where the
    // edited text is reserved only now.
    TextPage = true;
    editor_.SelectCellText(m_.StoredCellText >= 0 ? m_.StoredCellText : -1);
    Text = {};
    Enables.limpiarTexto = Enables.copiarTexto = Enables.ponerTexto = Enables.quitarTexto = false;
    Enables.textFrame = true;
    // Fills in the resource whose timetable is being viewed. It runs twice: here, so that the
    // owner shows even if no text can be reserved, and again after the text's own owners are
    // loaded, where it replaces the one of the viewed kind.
    auto ownerOfView = [&] {
        if (!CellResourceTable)
            return;
        const std::string name = Abbrev(*CellResourceTable, CellResourceIndex);
        switch (CellResourceTable->Kind()) {
        case ResourceKind::Teacher: Text.teacher = name; break;
        case ResourceKind::Group: Text.group = name; break;
        case ResourceKind::Room: Text.room = name; break;
        }
    };
    ownerOfView();
    if (m_.EditedCellText >= 0 && !TextAt(m_, m_.EditedCellText))
        m_.EditedCellText = -1;
    if (m_.StoredCellText >= 0 && !TextAt(m_, m_.StoredCellText))
        m_.StoredCellText = -1;
    // A record is reserved only when neither an edited nor a stored text is left after the checks
    // above. If the list is full, the user is told and the text buttons stay disabled.
    if (m_.EditedCellText == -1 && m_.StoredCellText == -1) {
        m_.EditedCellText = AllocCellText(m_);
        if (m_.EditedCellText < 0) {
            LimitMessage();
            return;
        }
        SetCellTextLine(m_.CellTexts[static_cast<size_t>(m_.EditedCellText)], 0, " ");
    }
    if (CellText* t = TextAt(m_, m_.EditedCellText)) {
        for (int i = 0; i < 5; ++i)
            Text.lines[static_cast<size_t>(i)] = std::string(CellTextLine(*t, i));
        Text.frame = t->timeFrame ? 1 : 0;
        // In a group's timetable the frame is that of the group, so the choice is locked.
        // PlaceText writes the group's frame in the same case.
        if (CellResourceTable && CellResourceTable->Kind() == ResourceKind::Group) {
            if (const Resource* g = m_.Groups.At(CellResourceIndex))
                Text.frame = g->timeFrame ? 1 : 0;
            Enables.textFrame = false;
        }
        Text.teacher = Abbrev(m_.Teachers, t->teacher);
        Text.group = Abbrev(m_.Groups, t->group);
        Text.room = Abbrev(m_.Rooms, t->room);
        ownerOfView();
        Enables.limpiarTexto = Enables.copiarTexto = Enables.ponerTexto = true;
        // Only a text that stands in a cell can be removed.
        Enables.quitarTexto = t->cell >= 0;
    }
    if (m_.StoredCellText > -1)
        Enables.editar = Enables.ponerTexto = Enables.limpiarTexto = true;
}

void SessionPanel::StoreTextLines()
{
    for (int i = 0; i < 5; ++i) {
        const std::string& text = Text.lines[static_cast<size_t>(i)];
        // Empty lines are passed over here; TextLineLeft and PlaceText write them too.
        if (text.empty())
            continue;
        // A changed line means the stored text no longer matches what is shown, so it leaves the
        // clipboard. The comparison must come before the write below: stored and edited text can
        // be the same record, and afterwards they would always agree.
        if (const CellText* stored = TextAt(m_, m_.StoredCellText); stored && text != CellTextLine(*stored, i))
            m_.StoredCellText = -1;
        if (CellText* edited = TextAt(m_, m_.EditedCellText))
            SetCellTextLine(*edited, i, text);
        RecordLine(text);
    }
}

void SessionPanel::TextLineLeft(int line)
{
    if (line < 0 || line >= 5)
        return;
    // Unlike StoreTextLines, this also writes an emptied line, so deleting a line's content
    // reaches the record.
    const std::string& text = Text.lines[static_cast<size_t>(line)];
    RecordLine(text);
    if (CellText* edited = TextAt(m_, m_.EditedCellText))
        SetCellTextLine(*edited, line, text);
}

void SessionPanel::TextListDropped()
{
    // What was typed goes into the edited text first, so that showing it
    // again loses nothing.
    StoreTextLines();
    m_.StoredCellText = -1;
    ShowCellText();
}

void SessionPanel::CopyText()
{
    // Comes first because it may set the stored index to -1, which the next line then replaces
    // with the edited text.
    StoreTextLines();
    m_.StoredCellText = m_.EditedCellText;
    Refresh();
}

void SessionPanel::ClearText()
{
    Text.lines = {};
    // With both indices at -1, ShowCellText reserves a new record. The text edited before is not
    // erased by this, only left.
    m_.StoredCellText = -1;
    m_.EditedCellText = -1;
    ShowCellText();
}

void SessionPanel::RemoveText()
{
    GridCell cell;
    if (!SelectedCell(cell))
        return;
    // The text is looked up by the selected cell, not taken from the one being edited. The cell's
    // session becomes the stored one as well, and is selected below if there is one.
    m_.StoredSession = SessionOfGridCell(m_, cell);
    m_.StoredCellText = FindCellText(m_, cell.day, cell.halfSlot, *cell.table, cell.index);
    if (CellText* t = TextAt(m_, m_.StoredCellText)) {
        // The record becomes free, and a free record is nothing to paste.
        *t = CellText{};
        m_.StoredCellText = -1;
        m_.SolutionModified = 1;
    }
    if (m_.StoredSession >= 0)
        editor_.SelectSession(m_.StoredSession);
    else if (m_.StoredCellText > -1)
        editor_.SelectCellText(m_.StoredCellText);
    Refresh();
    RefreshStats();
}

void SessionPanel::PlaceText()
{
    // Done before the cell is checked, so the typed lines are kept even when there is nowhere to
    // place them.
    StoreTextLines();
    // The remembered cell is checked against the current week, whose size may have changed since
    // it was set.
    if (CellDay < 0 || CellDay >= m_.Days || CellHalfSlot < 0 || CellHalfSlot >= m_.HalfSlotsPerDay())
        return;
    const int target = CellDay * m_.HalfSlotsPerDay() + CellHalfSlot;
    if (m_.EditedCellText == -1 && m_.StoredCellText >= 0) {
        m_.EditedCellText = m_.StoredCellText;
        Refresh();
    }
    const CellText* edited = TextAt(m_, m_.EditedCellText);
    // With a text at cell 27 and target 30, a new record is reserved and the one at 27 stays. A
    // text already at the target, or not placed yet, is reused.
    if (!edited || (edited->cell >= 0 && edited->cell != target)) {
        // A text placed elsewhere is copied, not moved.
        m_.EditedCellText = AllocCellText(m_);
        if (m_.EditedCellText < 0) {
            LimitMessage();
            return;
        }
    }
    m_.StoredCellText = m_.EditedCellText;

    Host& h = *m_.host;
    // Each entry refers to the typed field itself, without copying it. The order teacher, group,
    // room matters, because the results are read back by position further down.
    struct Owner {
        const std::string& text;
        const ResourceTable& table;
        const char* key;
        const char* message;
        int32_t index = kNone;
    } owners[] = {{Text.teacher, m_.Teachers, "SProfDesc", "Profesor desconocido"},
                  {Text.group, m_.Groups, "SGrupDesc", "Grupo desconocido"},
                  {Text.room, m_.Rooms, "SAulaDesc", "Aula desconocido"}};
    bool any = false;
    // All names are resolved before the record is written, so an unknown one leaves its cell and
    // owners as they were. A blank field is allowed and leaves its index at kNone.
    for (Owner& o : owners) {
        const std::string name = CutTrim(o.text, 10);
        if (name.empty())
            continue;
        any = true;
        o.index = FindResourceByName(m_, o.table, name, -1);
        if (o.index < 0 || o.index >= kSeveral) {
            h.ShowMessage(MessageText(h, o.key, o.message), CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Error);
            return;
        }
    }
    // Taken only now, after the last point at which a record may have been reserved.
    CellText& t = m_.CellTexts[static_cast<size_t>(m_.EditedCellText)];
    if (!any) {
        // Without an owner the text belongs to no timetable: the record is
        // freed, and with it the stored text.
        t = CellText{};
        m_.StoredCellText = -1;
    } else {
        t.cell = static_cast<int16_t>(target);
        for (int i = 0; i < 5; ++i)
            SetCellTextLine(t, i, Text.lines[static_cast<size_t>(i)]);
        t.teacher = owners[0].index;
        t.group = owners[1].index;
        t.room = owners[2].index;
        t.timeFrame = static_cast<uint8_t>(Text.frame ? 1 : 0);
        if (CellResourceTable && CellResourceTable->Kind() == ResourceKind::Group)
            if (const Resource* g = m_.Groups.At(CellResourceIndex))
                t.timeFrame = static_cast<uint8_t>(g->timeFrame ? 1 : 0);
    }
    m_.SolutionModified = 1;
    // Shows the page again from the record just written, so that fields and buttons match what was
    // stored.
    ShowCellText();
    RefreshStats();
}

// ---- The list of reusable lines -------------------------------------------------------

bool RecordTextLine(DataMod& dm, const std::string& text)
{
    // True means the line needs no further action, because it was empty, already listed or has
    // just been added; false means that the table could not be opened or written.
    if (text.empty())
        return true;
    dbf::Cursor& table = dm.TablaTextosCelda;
    if (!table.Active() && !table.Open())
        return false;
    // Only the first 25 bytes are kept, so two texts that agree up to there share one row.
    const std::string key = text.substr(0, 25);
    for (bool row = table.First(); row && !table.Eof(); row = table.Next()) {
        std::string value = table.FieldByName("TEXTO").AsString();
        // Trailing blanks of the stored value are removed first, as they would make an equal line
        // look different and add it twice.
        if (TrimRight(value) == key)
            return true;
    }
    // The steps stop at the first failure, and Cancel then drops the unfinished row so that the
    // table is not left in the middle of an insert.
    if (!table.Append() || !table.FieldByName("TEXTO").SetAsString(key) || !table.Post()) {
        table.Cancel();
        return false;
    }
    return true;
}

} // namespace zw
