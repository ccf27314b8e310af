/*
 * Turns menu commands on a grid cell or report row into calls on the editor, the session editor
 * and the generation. Copy, cut and the report commands leave their choice in the model's
 * StoredSession and StoredCellText, from which a later paste or edit picks it up. Cell commands
 * check the cell first, and launchers or a refresh callback that were not set are skipped.
 */
#include "solution/edit_commands.h"

#include "model/placement.h"
#include "model/solution_services.h"
#include "solution/session_flags.h"
#include "solution/solution_editor.h"

namespace zw {

int32_t SessionOfGridCell(const Model& m, const GridCell& c)
{
    if (!c.table || c.day < 0 || c.day >= m.Days || c.halfSlot < 0 || c.halfSlot >= 2 * m.Periods)
        return -1;
    // For teachers and groups the cell's layer is used directly as the grid layer; for rooms it is
    // compared with the session's time frame instead.
    if (c.table->Kind() != ResourceKind::Room)
        return SessionInCell(m, *c.table, c.index, c.layer, c.day, c.halfSlot);
    for (int l = 0; l < c.table->Layers(); ++l) {
        const int32_t s = SessionInCell(m, *c.table, c.index, l, c.day, c.halfSlot);
        if (s >= 0 && s <= m.LastSession && m.Sessions[static_cast<size_t>(s)].timeFrame == c.layer)
            return s;
    }
    return -1;
}

EditCommands::EditCommands(SolutionEditor& editor) : editor_(editor), m_(editor.model()) {}

bool EditCommands::Valid(const GridCell& c) const
{
    // Half-slots count two to a period, so 6 periods allow 0 to 11. The table is tested first
    // because the later tests dereference it.
    return c.table && c.table->At(c.index) && c.index < c.table->Count && c.day >= 0 && c.day < m_.Days &&
           c.halfSlot >= 0 && c.halfSlot < 2 * m_.Periods && c.layer >= 0 && c.layer < c.table->Layers();
}

void EditCommands::Refresh()
{
    if (refresh_)
        refresh_();
}

void EditCommands::Open(std::string_view mode)
{
    if (generation_)
        generation_->OpenGeneration(mode);
}

void EditCommands::Apply(const GridCell& c, FlagCommand command)
{
    if (!Valid(c))
        return;
    // A room's layers are its capacity layers, not time frames: the flag
    // commands take the layer that holds the session of the cell's frame,
    // as copy and cut find it.
    int layer = c.layer;
    if (c.table->Kind() == ResourceKind::Room) {
        const int32_t s = SessionOfGridCell(m_, c);
        // An empty room cell ends the command here without a refresh, while on a teacher's or
        // group's empty cell the command still runs.
        if (s < 0)
            return;
        for (int l = 0; l < c.table->Layers(); ++l) {
            if (SessionInCell(m_, *c.table, c.index, l, c.day, c.halfSlot) == s) {
                layer = l;
                break;
            }
        }
    }
    command(m_, *c.table, c.index, layer, c.day, c.halfSlot);
    Refresh();
}

void EditCommands::Fix(const GridCell& c) { Apply(c, ToggleFixedRing); }
void EditCommands::FixTimetable(const GridCell& c) { Apply(c, FixWholeTimetable); }
void EditCommands::FixSolution(const GridCell& c) { Apply(c, FixAllSessions); }
void EditCommands::Mark(const GridCell& c) { Apply(c, ToggleMarkedRing); }
void EditCommands::MarkTimetable(const GridCell& c) { Apply(c, MarkWholeTimetable); }

void EditCommands::Copy(const GridCell& c)
{
    if (!Valid(c))
        return;
    // Both lookups are stored, but when a cell yields a session and a text, the session is the one
    // selected.
    m_.StoredSession = SessionOfGridCell(m_, c);
    m_.StoredCellText = m_.solution->FindCellText(m_, c.day, c.halfSlot, c.table->KindLetter(), c.index);
    if (m_.StoredSession >= 0)
        editor_.SelectSession(m_.StoredSession);
    else if (m_.StoredCellText >= 0)
        editor_.SelectCellText(m_.StoredCellText);
    Refresh();
}

void EditCommands::Cut(const GridCell& c)
{
    if (!Valid(c))
        return;
    m_.StoredSession = SessionOfGridCell(m_, c);
    m_.StoredCellText = m_.solution->FindCellText(m_, c.day, c.halfSlot, c.table->KindLetter(), c.index);
    if (m_.StoredSession >= 0) {
        // The session index is stored before the removal, so it stays available for a later paste.
        editor_.RemoveFromCell(*c.table, c.index, c.layer, c.day, c.halfSlot, m_.StoredSession);
        editor_.SelectSession(m_.StoredSession);
    } else if (m_.StoredCellText >= 0) {
        editor_.SelectCellText(m_.StoredCellText);
    }
    Refresh();
}

int EditCommands::Paste(const GridCell& c)
{
    if (!Valid(c))
        return kMoveNothingHeld;
    m_.solution->ResetChangeTable(1);
    // The stored index is checked again at the time of pasting; one that no longer names a session
    // counts as nothing stored.
    m_.CurrentSession = IsSessionIndex(m_, m_.StoredSession) ? m_.StoredSession : -1;
    const bool text = m_.StoredCellText >= 0 && static_cast<size_t>(m_.StoredCellText) < m_.CellTexts.size();
    if (text)
        m_.HeldCellText = m_.CellTexts[static_cast<size_t>(m_.StoredCellText)];
    int halfSlot = c.halfSlot;
    if (m_.CurrentSession >= 0) {
        const Session& s = m_.Sessions[static_cast<size_t>(m_.CurrentSession)];
        // Steps back from the clicked piece to the start of its ring. With ringOffset 2, piece 1
        // and Unit() 2, o is 6: half-slot 9 becomes 3, but half-slot 4 would give -2 and therefore
        // stays 4, so the ring then starts on the clicked cell.
        const int o = (s.ringOffset + s.piece) * m_.Unit();
        if (o > 0 && halfSlot - o >= 0)
            halfSlot -= o;
    }
    if (m_.CurrentSession < 0 && !text)
        return kMoveNothingHeld;
    const int r = editor_.PlaceCurrentSession(c.day, halfSlot, TimetableRef{c.table, c.index});
    // A refused move returns before the refresh; every other answer reaches it, after the
    // generation has been opened for displaced sessions.
    if (r == kMoveRefused)
        return r;
    if (r == kMovePlaceDisplaced)
        Open("PonerDesplazadas");
    Refresh();
    return r;
}

void EditCommands::Edit(const GridCell& c)
{
    if (!Valid(c))
        return;
    int32_t s = SessionOfGridCell(m_, c);
    // The stored session stands in only while it is unplaced, so clicking an empty cell never
    // opens a session placed elsewhere. If neither applies, s stays -1 and the editor is still
    // shown.
    if (s < 0 && IsSessionIndex(m_, m_.StoredSession) && m_.Sessions[static_cast<size_t>(m_.StoredSession)].cell == -1)
        s = m_.StoredSession;
    m_.StoredSession = s;
    m_.StoredCellText = m_.solution->FindCellText(m_, c.day, c.halfSlot, c.table->KindLetter(), c.index);
    if (sessionEditor_)
        sessionEditor_->ShowSessionEditor({s, m_.StoredCellText, c.table, c.index, c.day, c.halfSlot});
    Refresh();
}

void EditCommands::EditReportRow(int32_t session, const ResourceTable* table, int32_t index)
{
    if (!IsSessionIndex(m_, session))
        return;
    m_.StoredSession = session;
    m_.StoredCellText = -1;
    if (sessionEditor_)
        sessionEditor_->ShowSessionEditor({session, -1, table, index, 0, 0, false});
    // Runs after the editor call and checks the index again before storing and selecting the
    // session.
    CopyReportRow(session);
}

void EditCommands::CopyReportRow(int32_t session)
{
    if (!IsSessionIndex(m_, session))
        return;
    m_.StoredSession = session;
    m_.StoredCellText = -1;
    editor_.SelectSession(session);
}

void EditCommands::PlaceByGeneration(int32_t session)
{
    if (!IsSessionIndex(m_, session))
        return;
    // OpenGeneration receives only a mode, so the session has to be stored and selected before the
    // window opens.
    m_.StoredSession = session;
    editor_.SelectSession(session);
    Open("PonerEditada");
}

void EditCommands::MoveByGeneration(int32_t reportSession, const std::optional<GridCell>& cell)
{
    int32_t p = IsSessionIndex(m_, reportSession) ? reportSession : -1;
    // A valid report row wins over the cell. Without either, the stored session stays as it was; a
    // valid but empty cell sets it to -1 and opens nothing.
    if (p < 0) {
        if (!cell || !Valid(*cell))
            return;
        p = SessionOfGridCell(m_, *cell);
    }
    m_.StoredSession = p;
    if (p < 0)
        return;
    editor_.SelectSession(p);
    Open("MoverEditada");
}

} // namespace zw
