/*
 * Turns grid pixels and key moves into a selected cell, and carries a session or cell text from
 * one cell to another. GridPointToCell writes its hit into the CellLayout; the press and release
 * handlers copy that into the shared GridSelection, and GetSelectedCell then derives the checked
 * day, half-slot and resource from it. DragState links the handlers: 1 is an armed drag, 0 is
 * none, and -1 marks a double click whose next press or release is to be ignored. A drop takes the
 * source out of the timetable first, asks the editor to place it, and puts it back when the
 * placement is refused. The hover mark runs the same hit test on copies, so it leaves the
 * selection alone.
 */
#include "solution/grid_input.h"

#include <algorithm>

#include "generation/combinations.h"
#include "model/placement.h"
#include "solution/cell_texts.h"
#include "solution/session_flags.h"
#include "solution/solution_editor.h"

namespace zw {

namespace {

// Checks the index against both the count and the table's limit before the element is read, so
// negative or stale indexes simply give false.
bool ResourceInUse(const ResourceTable& table, int32_t r)
{
    return r >= 0 && r < table.Count && r < table.Limit() && table[static_cast<size_t>(r)].id != kNone;
}

// Gives -1 for an invalid session, a value that equals neither frame 0 nor frame 1.
int SessionFrame(const Model& m, int32_t s)
{
    return IsSessionIndex(m, s) ? m.Sessions[static_cast<size_t>(s)].timeFrame : -1;
}

int TextFrame(const Model& m, int32_t t)
{
    return t >= 0 && t < static_cast<int32_t>(m.CellTexts.size()) ? m.CellTexts[static_cast<size_t>(t)].timeFrame
                                                                  : -1;
}

// The frame of the group on view, reduced to 0 or 1. It is 0 for other view kinds, when UsarBandas
// is off, or when the resource index is out of range.
int GroupFrame(const Model& m, const TimetableViewState& state)
{
    const ResourceTable& t = m.Groups;
    if (state.ViewKind != ViewGroup || !m.UsarBandas || state.ResourceIndex < 0 || state.ResourceIndex >= t.Count)
        return 0;
    const int f = t[static_cast<size_t>(state.ResourceIndex)].timeFrame;
    return f == 1 ? 1 : 0;
}

// The first shown half-slot of frame f whose box contains v (single views).
int SlotContaining(const GridGeometry& g, const CellLayout& layout, int f, int v)
{
    // Half-slots count from 0, two to a period: periods 2 to 4 cover 2 to 7, and with a step of 2
    // the loop tries 2, 4 and 6. The box includes its start but not its end, so a pixel shared by
    // two adjoining boxes belongs to the later one.
    for (int s = 2 * (layout.FirstPeriod - 1); s < 2 * layout.LastPeriod; s += g.Step) {
        int from = 0, to = 0;
        if (g.AxisSpan(f, s, from, to) && from <= v && v < to)
            return s;
    }
    return -1;
}

// The first overview column whose box of frame f contains v; 0 none.
int ColumnContaining(const GridGeometry& g, int columns, int f, int v)
{
    // Column 0 holds the labels, so data column c stands at axis index (c - 1) * Step; that is why
    // 0 can mean that nothing was found.
    for (int c = 1; c < columns; ++c) {
        int from = 0, to = 0;
        if (g.AxisSpan(f, (c - 1) * g.Step, from, to) && from <= v && v < to)
            return c;
    }
    return 0;
}

// Whether (session x, text t) at a half-slot show something of frame f.
bool HoldsFrame(const Model& m, int32_t x, int32_t t, int f)
{
    return (x >= 0 && SessionFrame(m, x) == f) || (x < 0 && t >= 0 && TextFrame(m, t) == f);
}

// The sessions of a resource's cell in the order the hit test searches them.
template <typename Visit>
void ForEachLayer(const Model& m, const ResourceTable& table, int32_t r, int f, int day, int halfSlot, Visit&& visit)
{
    // A room's sessions are stored by capacity layer, so each layer is visited until the visitor
    // returns true. For the other kinds the frame itself serves as the layer index and there is a
    // single visit.
    if (table.Kind() == ResourceKind::Room) {
        for (int l = 0; l < RoomLayers; ++l)
            if (visit(SessionInCell(m, table, r, l, day, halfSlot)))
                return;
    } else {
        visit(SessionInCell(m, table, r, f, day, halfSlot));
    }
}

// Whether a resource's cell shows something of frame f; `session` is the
// session that does (-1 for a free text).
bool FindFrameHolder(const Model& m, const ResourceTable& table, int32_t r, int f, int day, int halfSlot,
                     int32_t& session)
{
    const int32_t t = FindCellText(m, day, halfSlot, table, r);
    bool found = false;
    // `session` is written only on success, so the caller's -1 survives a failed search. A text
    // found at an empty layer sets it to -1 as well, because x is then negative.
    ForEachLayer(m, table, r, f, day, halfSlot, [&](int32_t x) {
        if (!HoldsFrame(m, x, t, f))
            return false;
        session = x;
        found = true;
        return true;
    });
    return found;
}

} // namespace

ResourceTable& ViewResources(Model& m, int viewKind)
{
    switch (ViewResourceKind(viewKind)) {
    case ResourceKind::Group: return m.Groups;
    case ResourceKind::Room: return m.Rooms;
    default: return m.Teachers;
    }
}

// The other overload only picks a reference and writes nothing, so casting const away here changes
// no state, and the result is const again.
const ResourceTable& ViewResources(const Model& m, int viewKind) { return ViewResources(const_cast<Model&>(m), viewKind); }

int32_t SessionAtCell(const Model& m, const ResourceTable& table, int32_t resource, int frame, int day, int halfSlot)
{
    if (table.Kind() != ResourceKind::Room)
        return SessionInCell(m, table, resource, frame, day, halfSlot);
    // The layer number says nothing about the time frame in a room, so the frame is read from each
    // session found.
    for (int l = 0; l < RoomLayers; ++l) {
        const int32_t s = SessionInCell(m, table, resource, l, day, halfSlot);
        if (s >= 0 && SessionFrame(m, s) == frame)
            return s;
    }
    return -1;
}

// Works in three steps: pixel to grid column and row, then to a half-slot box on the time axis,
// then to the selection fields. Those fields are written only once a box is found, but before the
// check that the resource is in use, so a result of 0 can still leave them changed.
int GridPointToCell(const Model& m, TimetableViewState& state, const GridGeometry& g, CellLayout& layout,
                    int frameHint, int x, int y, const VisibleArea& visible)
{
    const int col = g.ColumnAt(x), row = g.RowAt(y);
    if (col < 0 || row < 0)
        return 0;
    // The left edge of the next column is this column's right edge, and likewise for rows; the
    // cell has to fit completely inside the visible area.
    if (g.ColumnLeft(col + 1) > visible.right || g.RowTop(row + 1) > visible.bottom)
        return 0;
    // Header row 0 and label column 0 are folded onto the first data cell, so both 0 and 1 give
    // the zero-based index 0.
    const int c = std::max(col, 1) - 1, r = std::max(row, 1) - 1;
    const ResourceTable& table = ViewResources(m, state.ViewKind);
    const bool twoFrames = g.FrameLaidOut[1];

    if (IsSingleView(state.ViewKind)) {
        if (c >= std::clamp(m.Days, 1, MaxDays))
            return 0;
        const int32_t res = state.ResourceIndex;
        int v = y;
        if (row == 0) {   // the header stands for the first shown half-slot
            int to = 0;
            g.AxisSpan(0, 2 * (layout.FirstPeriod - 1), v, to);
        }
        int slot = -1, frame = 0;
        int32_t session = -1;
        // With a given frame only its boxes are tried and `session` stays -1; callers that need
        // the session look it up with SessionAtCell.
        if (frameHint >= 0) {
            frame = frameHint;
            slot = SlotContaining(g, layout, frameHint, v);
        } else {
            // The boxes of two frames can overlap in pixels, so one that holds something wins over
            // an empty one. Frame 0 is searched through all its half-slots before frame 1 is
            // tried.
            for (int f = 0; f < TimeFrames && slot < 0; ++f) {
                if (!g.FrameLaidOut[static_cast<size_t>(f)])
                    continue;
                for (int s = 2 * (layout.FirstPeriod - 1); s < 2 * layout.LastPeriod && slot < 0; s += g.Step) {
                    int from = 0, to = 0;
                    if (!g.AxisSpan(f, s, from, to) || v < from || v >= to)
                        continue;
                    if (FindFrameHolder(m, table, res, f, c, s, session)) {
                        slot = s;
                        frame = f;
                    }
                }
            }
            if (slot < 0) {
                // Nothing there: the empty box of the view's own frame, or
                // of the other frame where the first has a break.
                frame = GroupFrame(m, state);
                slot = SlotContaining(g, layout, frame, v);
                // Group views stay in the group's own frame, so only the other single views fall
                // back to the second one.
                if (slot < 0 && twoFrames && state.ViewKind != ViewGroup) {
                    frame = 1 - frame;
                    slot = SlotContaining(g, layout, frame, v);
                }
            }
        }
        if (slot < 0)
            return 0;   // a break between two boxes holds no half-slot
        layout.SelectedDay = c;
        layout.SelectedResource = res;
        layout.SelectedSlot = slot;
        layout.SelectedLayer = frame;
        layout.SelectedSession = session;
        return ResourceInUse(table, res) ? 1 : 0;
    }

    // Overviews: rows are resources, columns half-slots of the days.
    if (state.OverviewRowList.empty() || r >= static_cast<int>(state.OverviewRowList.size()))
        return 0;
    int32_t res = state.OverviewRowList[static_cast<size_t>(r)];
    // A list entry beyond the table is brought back to the last resource, for example 12 to 9 when
    // Count is 10.
    if (res >= table.Count)
        res = table.Count - 1;
    // This is set before the columns are searched, so the view's resource follows the row even
    // when the point then falls in a break. MarkAt passes a copy of the state for this reason.
    state.ResourceIndex = res;
    int v = x;
    if (col == 0) {
        int to = 0;
        g.AxisSpan(0, 0, v, to);
    }
    const int columns = state.GridColumns;
    int hitColumn = 0, frame = 0;
    int32_t session = -1;
    if (frameHint >= 0) {
        frame = frameHint;
        hitColumn = ColumnContaining(g, columns, frameHint, v);
    } else {
        // Here the column is the outer loop, unlike in the single view: the leftmost column
        // holding something wins, and within a column frame 0 comes before frame 1.
        for (int cc = 1; cc < columns && hitColumn == 0; ++cc) {
            int d = 0, h = 0;
            OverviewColumnCell(state, layout, g.Step, cc, d, h);
            for (int f = 0; f < TimeFrames && hitColumn == 0; ++f) {
                int from = 0, to = 0;
                if (!g.FrameLaidOut[static_cast<size_t>(f)] || !g.AxisSpan(f, (cc - 1) * g.Step, from, to) ||
                    v < from || v >= to)
                    continue;
                if (FindFrameHolder(m, table, res, f, d, h, session)) {
                    hitColumn = cc;
                    frame = f;
                }
            }
        }
        // No box under the point holds anything, so an empty one is taken, with frame 0 preferred.
        if (hitColumn == 0) {
            frame = 0;
            hitColumn = ColumnContaining(g, columns, 0, v);
            if (hitColumn == 0 && twoFrames) {
                frame = 1;
                hitColumn = ColumnContaining(g, columns, 1, v);
            }
        }
    }
    if (hitColumn == 0)
        return 0;
    int d = 0, h = 0;
    OverviewColumnCell(state, layout, g.Step, hitColumn, d, h);
    layout.SelectedDay = d;
    layout.SelectedSlot = h;
    layout.SelectedLayer = frame;
    layout.SelectedResource = res;
    layout.SelectedSession = session;
    return ResourceInUse(table, res) ? 1 : 0;
}

// The day comes from the grid's current column and not from `sel`, which supplies just the
// half-slot of a single view. The output arguments are filled before the last checks, so they are
// meaningful only when the result is 1.
int GetSelectedCell(const Model& m, const TimetableViewState& state, const GridSelection& sel, int& day,
                    int& halfSlot, int32_t& resource)
{
    if (!IsViewKind(state.ViewKind) || !state.CurrentLayout)
        return 0;
    const CellLayout& layout = *state.CurrentLayout;
    const int half = m.MediasHoras ? 1 : 0;
    // A unit is one selectable step: a half-slot when MediasHoras is set (step 1), otherwise a
    // whole period (step 2).
    const int step = 2 - half;
    int unit = 0;
    if (IsSingleView(state.ViewKind)) {
        unit = sel.SelectedSlot / step;
        day = state.CurrentColumn - 1;
        resource = state.ResourceIndex;
    } else {
        const int n = std::max(1, (1 + half) * state.PeriodsShown);
        // With MediasHoras set, 6 periods shown and FirstPeriod 2, n is 12. Current column 15
        // gives c = 14, so day 1 and unit 2 + 2 = 4, which is half-slot 4.
        const int c = state.CurrentColumn - 1;
        day = c / n;
        unit = c % n + (layout.FirstPeriod - 1) * (1 + half);
        const int r = state.CurrentRow - 1;
        if (r < 0 || r >= static_cast<int>(state.OverviewRowList.size()))
            return 0;
        resource = state.OverviewRowList[static_cast<size_t>(r)];
    }
    halfSlot = unit * step;
    if (!ResourceInUse(ViewResources(m, state.ViewKind), resource))
        return 0;
    // The last allowed unit includes the second half of the last period: with LastPeriod 7 and
    // half hours it is 6 * 2 + 1 = 13, without them 6.
    if (unit < (layout.FirstPeriod - 1) * (1 + half) || unit > (layout.LastPeriod - 1) * (1 + half) + half)
        return 0;
    return day >= 0 && day < m.Days ? 1 : 0;
}

// Both boxes ticked, or neither, gives -1, as do group views and the overviews, which have no
// boxes here.
int TimetableInput::FrameHint() const
{
    const Model& m = editor.model();
    if (!geometry.FrameLaidOut[1])
        return -1;
    const std::array<bool, TimeFrames>* boxes = nullptr;
    if (state.ViewKind == ViewTeacher)
        boxes = &state.TeacherFrames;
    else if (state.ViewKind == ViewRoom)
        boxes = &state.RoomFrames;
    if (!boxes || !m.UsarBandas)
        return -1;
    if ((*boxes)[0] && !(*boxes)[1])
        return 0;
    if (!(*boxes)[0] && (*boxes)[1])
        return 1;
    return -1;
}

void TimetableInput::MoveCurrentCell(int dc, int dr)
{
    // std::clamp needs its upper bound to be no lower than its lower one; the inner max keeps that
    // true for a grid that has only headings.
    state.CurrentColumn = std::clamp(state.CurrentColumn + dc, 1, std::max(1, state.GridColumns - 1));
    state.CurrentRow = std::clamp(state.CurrentRow + dr, 1, std::max(1, state.GridRows - 1));
}

// The hit test has to come first: it fills the layout that the selection is copied from, and
// GetSelectedCell reads that selection together with the current column and row set here. The drag
// source is recorded before DragState becomes 1, so an armed drag has its source in place.
void TimetableInput::DrawGridMouseDown(int x, int y)
{
    Model& m = editor.model();
    if (state.DragState == -1) {   // the press of a double click
        state.DragState = 0;
        return;
    }
    CellLayout& layout = *state.CurrentLayout;
    if (!GridPointToCell(m, state, geometry, layout, FrameHint(), x, y, visible)) {
        state.DragState = 0;
        return;
    }
    state.CurrentColumn = std::max(1, geometry.ColumnAt(x));
    state.CurrentRow = std::max(1, geometry.RowAt(y));
    selection.SelectedSlot = layout.SelectedSlot;
    selection.SelectedDay = layout.SelectedDay;
    selection.SelectedFrame = layout.SelectedLayer;
    events.RefreshStats();

    int day = 0, slot = 0;
    int32_t res = -1;
    if (!GetSelectedCell(m, state, selection, day, slot, res))
        return;
    const ResourceTable& table = ViewResources(m, state.ViewKind);
    selection.DragSourceDay = day;
    selection.DragSourceSlot = slot;
    selection.DragSourceResource = res;
    // The session is looked up again because the hit test leaves it at -1 when a frame hint is
    // given or an empty box was taken.
    selection.DragSourceSession = SessionAtCell(m, table, res, selection.SelectedFrame, day, slot);
    selection.DragSourceText = FindCellText(m, day, slot, table, res);
    events.SetDragCursor(true);
    state.DragState = 1;
    events.ShowCellInfo(table, res, day, slot, selection.DragSourceSession, selection.DragSourceText);
}

// Runs in a fixed order: validate the target, find the source's real cell, save what a refusal
// must restore, remove, place, and then undo or finish. Each path past the first test ends with
// DragState 0, so no drag stays armed after a release.
void TimetableInput::DrawGridMouseUp(int x, int y)
{
    Model& m = editor.model();
    events.SetDragCursor(false);
    if (state.DragState == 0)
        return;
    if (state.DragState < 0) {
        state.DragState = 0;
        return;
    }
    // The headings stand for the first cell of their row or column when
    // clicked, but a drop there would move a session where nobody pointed.
    if (geometry.ColumnAt(x) == 0 || geometry.RowAt(y) == 0) {
        state.DragState = 0;
        return;
    }
    CellLayout& layout = *state.CurrentLayout;
    // The frame chosen at the press is the hint, so only its boxes are tried and SelectedFrame
    // keeps its value; the source lookup further down relies on that.
    if (!GridPointToCell(m, state, geometry, layout, selection.SelectedFrame, x, y, visible)) {
        state.DragState = 0;
        return;
    }
    state.CurrentColumn = std::max(1, geometry.ColumnAt(x));
    state.CurrentRow = std::max(1, geometry.RowAt(y));
    selection.SelectedSlot = layout.SelectedSlot;
    selection.SelectedDay = layout.SelectedDay;
    selection.SelectedFrame = layout.SelectedLayer;

    int day = 0, slot = 0;
    int32_t targetRes = -1;
    if (!GetSelectedCell(m, state, selection, day, slot, targetRes)) {
        state.DragState = 0;
        return;
    }
    // Checked before anything is removed, so a click or a drag of an empty cell leaves the
    // timetable untouched.
    if ((day == selection.DragSourceDay && slot == selection.DragSourceSlot) ||
        (selection.DragSourceSession < 0 && selection.DragSourceText < 0)) {
        state.DragState = 0;   // a plain click
        return;
    }
    const ResourceTable& table = ViewResources(m, state.ViewKind);
    const int32_t srcRes = selection.DragSourceResource;
    events.ComputeStatistics();
    editor.ResetChangeTable(1);

    int srcDay = selection.DragSourceDay, srcSlot = selection.DragSourceSlot;
    const int32_t dragged = selection.DragSourceSession;
    if (IsSessionIndex(m, dragged)) {
        // A press inside a long session takes the session from its own cell.
        const Session& s = m.Sessions[static_cast<size_t>(dragged)];
        if (s.cell >= 0) {
            srcDay = DayOf(m, s.cell);
            srcSlot = HalfSlotOf(m, s.cell);
        }
        // The move is logged while the session still has its cell, since that original position is
        // what the record keeps. A full log takes no further entry, but the drop goes on.
        CombinationRecord& log = editor.ChangeTable().MoveLog();
        if (log.moveCount < MaxCombinationMoves) {
            log.moves[static_cast<size_t>(log.moveCount)] = {RingEndMember(m, dragged), -1, s.cell};
            ++log.moveCount;
        }
    }
    const int srcCell = srcDay * DayLength(m) + srcSlot;

    // Looked up at the corrected source cell, not at the pressed one, which may lie in a later
    // part of a long session.
    m.StoredCellText = m.EditedCellText = FindCellText(m, srcDay, srcSlot, table, srcRes);
    m.StoredSession = m.EditedSession = SessionAtCell(m, table, srcRes, selection.SelectedFrame, srcDay, srcSlot);
    m.CurrentSession = m.StoredSession;
    // A full copy is kept because the entry itself is emptied below; a refused drop rebuilds the
    // text from it.
    if (m.StoredCellText >= 0)
        m.HeldCellText = m.CellTexts[static_cast<size_t>(m.StoredCellText)];
    const int32_t held = m.StoredSession;
    // A refused drop leaves the timetable, and so its modified flag, as it was.
    const uint8_t modified = m.SolutionModified;
    // A session of several rooms keeps its chosen room in case the drop is
    // refused.
    WalkRing(m, held, [&](int32_t k) {
        Session& x = m.Sessions[static_cast<size_t>(k)];
        if (x.room == kSeveral)
            x.savedRoom = x.chosenRoom;
        return true;
    });
    // A session goes before a text: if the cell has both, only the session is taken out.
    if (held >= 0) {
        editor.RemoveFromCell(table, srcRes, 0, srcDay, srcSlot, held);
    } else if (m.StoredCellText >= 0) {
        EmptyCellText(m.CellTexts[static_cast<size_t>(m.StoredCellText)]);
        m.SolutionModified = 1;
    }

    // The block's first piece lands where the grabbed piece would start.
    int offset = 0;
    if (IsSessionIndex(m, held)) {
        const Session& s = m.Sessions[static_cast<size_t>(held)];
        // With a Unit of 2, grabbing the piece at offset 1 gives 2, so a drop at half-slot 6
        // starts the block at 4. Where that would fall before half-slot 0 the slot is left as it
        // is.
        offset = (s.ringOffset + s.piece) * m.Unit();
    }
    if (offset > 0 && slot - offset >= 0)
        slot -= offset;

    const int r = editor.PlaceCurrentSession(day, slot, TimetableRef{&table, state.ResourceIndex});
    if (r == kMoveRefused && IsSessionIndex(m, held)) {
        // The chosen rooms come back before PlaceRing runs, so the ring is placed again with the
        // rooms it had before the drop.
        WalkRing(m, held, [&](int32_t k) {
            Session& x = m.Sessions[static_cast<size_t>(k)];
            if (x.room == kSeveral)
                x.chosenRoom = x.savedRoom;
            return true;
        });
        // srcSlot is the cell of the grabbed piece, while PlaceRing wants the start of the ring,
        // so the same offset is taken off here: a piece from half-slot 6 with offset 2 goes back
        // with its ring at 4.
        int anchorSlot = srcSlot;
        if (offset > 0 && anchorSlot - offset >= 0)
            anchorSlot -= offset;
        // The ring stands where it was, counted again for its chosen
        // teachers as the removal released it.
        if (PlaceRing(m, held, srcDay * DayLength(m) + anchorSlot))
            TakeWildcardTeachersOfRing(m, held);
        m.CurrentSession = m.StoredSession = -1;
        editor.SelectSession(-1);
    } else if (r == kMoveRefused && m.StoredCellText >= 0) {
        // The text may return under another index, so the stored index is replaced by the new one,
        // or by a negative one when no entry could be had. Its cell is set again from the source
        // position.
        const int t = AllocCellText(m);
        if (t >= 0) {
            m.CellTexts[static_cast<size_t>(t)] = m.HeldCellText;
            m.CellTexts[static_cast<size_t>(t)].cell = static_cast<int16_t>(srcCell);
            editor.SelectCellText(t);
        }
        m.StoredCellText = t;
    } else if (r == kMovePlaceDisplaced) {
        events.StartGeneration("PonerDesplazadas");
    }
    // The old flag is valid only if the timetable really is as before: for a session this means it
    // has a cell again. If putting it back failed, the flag set by the change stays.
    if (r == kMoveRefused && (!IsSessionIndex(m, held) || m.Sessions[static_cast<size_t>(held)].cell >= 0))
        m.SolutionModified = modified;
    if (m.StoredSession >= 0)
        editor.SelectSession(m.StoredSession);
    else if (m.StoredCellText >= 0)
        editor.SelectCellText(m.StoredCellText);
    events.RefreshStats();
    state.DragState = 0;
}

// With DragState back at 0 the coming release stops at its first test. A pending double click (-1)
// is not a drag and is left alone.
bool TimetableInput::CancelDrag()
{
    if (state.DragState != 1)
        return false;
    state.DragState = 0;
    events.SetDragCursor(false);
    return true;
}

// Goes from the grid's current cell to the selection, the reverse of a press, and needs no pixels.
// It expects the current column and row to have been moved already.
void TimetableInput::DrawGridKeyUp()
{
    Model& m = editor.model();
    CellLayout& layout = *state.CurrentLayout;
    const int c = std::max(0, state.CurrentColumn - 1);
    const int r = std::max(1, state.CurrentRow);
    const int step = geometry.Step;
    if (IsSingleView(state.ViewKind)) {
        layout.SelectedDay = c;
        // Row 1 is the first shown half-slot: with FirstPeriod 2 and a step of 2, row 3 gives 2 +
        // 4 = 6.
        layout.SelectedSlot = 2 * (layout.FirstPeriod - 1) + (r - 1) * step;
        layout.SelectedResource = state.ResourceIndex;
    } else {
        // With 6 whole periods shown from period 1, column 9 gives c = 8 and n = 6, hence day 1
        // and half-slot 2 * 2 = 4.
        const int n = std::max(1, state.PeriodsShown * (1 + (m.MediasHoras ? 1 : 0)));
        layout.SelectedDay = c / n;
        layout.SelectedSlot = 2 * (layout.FirstPeriod - 1) + c % n * step;
        if (r - 1 >= static_cast<int>(state.OverviewRowList.size()))
            return;
        layout.SelectedResource = state.OverviewRowList[static_cast<size_t>(r - 1)];
        state.ResourceIndex = layout.SelectedResource;
    }
    // The keyboard commands act on the cell the keys moved to: the selected
    // cell follows, so that a command never takes the day of one cell and
    // the half-slot of another.
    selection.SelectedDay = layout.SelectedDay;
    selection.SelectedSlot = layout.SelectedSlot;
    // The frame of a group is fixed by the group, so moving to another one must switch the frame
    // too, or the session lookup below would search the wrong one. Teacher and room views keep the
    // frame last selected.
    if (state.ViewKind == ViewGroup || state.ViewKind == ViewAllGroups) {
        const ResourceTable& g = m.Groups;
        const int32_t res = layout.SelectedResource;
        if (m.UsarBandas && res >= 0 && res < g.Count)
            selection.SelectedFrame = g[static_cast<size_t>(res)].timeFrame == 1 ? 1 : 0;
    }
    layout.SelectedLayer = selection.SelectedFrame;

    const ResourceTable& table = ViewResources(m, state.ViewKind);
    const int32_t res = layout.SelectedResource;
    if (!ResourceInUse(table, res))
        return;
    layout.SelectedSession = SessionAtCell(m, table, res, selection.SelectedFrame, layout.SelectedDay,
                                           layout.SelectedSlot);
    events.RefreshStats();
    selection.DragSourceText = FindCellText(m, layout.SelectedDay, layout.SelectedSlot, table, res);
    events.ShowCellInfo(table, res, layout.SelectedDay, layout.SelectedSlot, layout.SelectedSession,
                        selection.DragSourceText);
}

void TimetableInput::DrawGridDblClick()
{
    events.EditSelectedCell();
    events.SetDragCursor(false);
    // Set last, after the edit command has returned, so that the next press or release clears it
    // without starting a drag or a drop.
    state.DragState = -1;
}

// Finds the cell under the pointer, computes the mark's place in that cell's box, and hit-tests
// that place too. A default HoverMark, with `shown` false, is returned as soon as one step fails.
HoverMark TimetableInput::MarkAt(int x, int y)
{
    const Model& m = editor.model();
    HoverMark mark;
    // The test writes into a copy: the real selection is not touched.
    CellLayout probe = *state.CurrentLayout;
    TimetableViewState probeState = state;
    int hint = selection.SelectedFrame;
    // A group is tested in its own frame, since SelectedFrame may still come from another view.
    if (state.ViewKind == ViewGroup)
        hint = GroupFrame(m, state);
    if (!GridPointToCell(m, probeState, geometry, probe, hint, x, y, visible))
        return mark;
    const int d = probe.SelectedDay, s = probe.SelectedSlot, f = probe.SelectedLayer;
    const ResourceTable& table = ViewResources(m, state.ViewKind);
    const int32_t res = probe.SelectedResource;
    int cf = f;
    const int32_t session = SessionAtCell(m, table, res, f, d, s);
    const int32_t text = FindCellText(m, d, s, table, res);
    if (session >= 0)
        cf = SessionFrame(m, session);
    else if (text >= 0)
        cf = TextFrame(m, text);
    // What the cell holds may belong to the other frame, whose box lies elsewhere; no mark is then
    // shown. An empty cell keeps cf equal to f.
    if (cf != f)
        return mark;
    int mx = 0, my = 0, from = 0, to = 0;
    if (IsSingleView(state.ViewKind)) {
        if (!geometry.AxisSpan(cf, s, from, to))
            return mark;
        // Day d is zero-based and column 0 holds the labels, hence d + 1.
        mx = geometry.ColumnLeft(d + 1) + 6;
        my = from + 5;
    } else {
        if (session >= 0 && m.Sessions[static_cast<size_t>(session)].piece > 0)
            return mark;   // not on the later pieces of a block
        const int i = OverviewIndex(state, probe, d, s);
        if (i < 0 || !geometry.AxisSpan(cf, i, from, to))
            return mark;
        const auto& rows = state.OverviewRowList;
        const auto pos = std::find(rows.begin(), rows.end(), res);
        if (pos == rows.end())
            return mark;
        mx = from + 6;
        // The position in the row list gives the grid row, with 1 added for the header row; a
        // resource listed twice gets the mark at its first row.
        my = geometry.RowTop(static_cast<int>(pos - rows.begin()) + 1) + 5;
    }
    // The mark's own point can lie in a partly visible cell or in a different frame than the
    // pointer's, so it has to pass the same test.
    if (!GridPointToCell(m, probeState, geometry, probe, hint, mx, my, visible) || probe.SelectedLayer != cf)
        return mark;
    if (my <= geometry.RowHeights[0])
        return mark;
    mark.shown = true;
    // The area starts one pixel outside the frame: for mx 106 and my 45 it runs from 105 to 110
    // and from 44 to 52, which makes 5 by 8.
    mark.left = mx - 1;
    mark.top = my - 1;
    mark.right = mx + 4;
    mark.bottom = my + 7;
    return mark;
}

} // namespace zw
