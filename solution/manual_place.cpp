// Taking what lies in a timetable cell out of the grids, and putting the held
// session or text into a cell after the check and the user's answer.

#include <algorithm>

#include "model/host.h"
#include "model/placement.h"
#include "model/snapshot.h"
#include "solution/cell_texts.h"
#include "solution/editing_helpers.h"
#include "solution/session_flags.h"
#include "solution/solution_editor.h"

namespace zw {

namespace {

// Drops kMovedBySearch from the sessions in use and leaves their other flags alone.
void ClearMovedBits(Model& m)
{
    for (int32_t i = 0; i <= m.LastSession && IsSessionIndex(m, i); ++i)
        m.Sessions[static_cast<size_t>(i)].flags &= static_cast<uint8_t>(~kMovedBySearch);
}

bool TargetInUse(const TimetableRef& target)
{
    // The index and the allocation are tested before the record is read; a record whose id is
    // kNone or above counts as not in use.
    if (!target.table || !IsRealIndex(target.index) || !target.table->Allocated())
        return false;
    const Resource* r = target.table->At(target.index);
    return r && r->id < kNone;
}

} // namespace

// A negative s means that the session has to be looked up from the cell. With none found, the text
// of this timetable at the cell is emptied instead; otherwise the whole ring leaves the grids, not
// only the piece in this cell.
void SolutionEditor::RemoveFromCell(const ResourceTable& table, int32_t index, int layer, int day, int halfSlot,
                                    int32_t s)
{
    Model& m = m_;
    if (s < 0)
        s = SessionInCell(m, table, index, layer, day, halfSlot);
    if (s < 0 || !IsSessionIndex(m, s)) {
        const int t = zw::FindCellText(m, day, halfSlot, table, index);
        if (t >= 0) {
            EmptyCellText(m.CellTexts[static_cast<size_t>(t)]);
            m.SolutionModified = 1;
        }
        return;
    }
    m.SolutionModified = 1;
    // Read before the ring is taken out and then given to the members walked below, so the ring
    // ends with the flags s had.
    const uint8_t flags = m.Sessions[static_cast<size_t>(s)].flags;
    ReleaseWildcardTeachersOfRing(m, s);
    UnplaceRing(m, s);
    WalkRing(m, s, [&](int32_t k) {
        Session& x = m.Sessions[static_cast<size_t>(k)];
        x.chosenRoom = kNone;
        x.flags = flags;
        return true;
    });
}

// Puts a copy of the held text into a record owned by the target alone. When no record can be had,
// the old text has already been emptied, so the caller must restore its snapshot, as
// PlaceCurrentSession does.
bool SolutionEditor::PlaceHeldText(int cell, const TimetableRef& target)
{
    Model& m = m_;
    if (!TargetInUse(target) || CellTextEmpty(m.HeldCellText))
        return false;
    const ResourceKind kind = target.table->Kind();
    const int32_t id = (*target.table)[static_cast<size_t>(target.index)].id;
    // The text that stood at that cell of that timetable gives way.
    for (CellText& t : m.CellTexts) {
        if (t.cell == cell && CellTextResource(t, kind) == id)
            EmptyCellText(t);
    }
    const int i = AllocCellText(m);
    if (i < 0)
        return false;
    CellText& t = m.CellTexts[static_cast<size_t>(i)];
    t = m.HeldCellText;
    t.cell = static_cast<int16_t>(cell);
    // The copy brings its former owner along; all three fields are cleared so that only the one
    // for `kind` names a resource.
    t.teacher = t.group = t.room = kNone;
    CellTextResource(t, kind) = id;
    m.SolutionModified = 1;
    return true;
}

// Tests what it can before touching the model, then takes a snapshot, asks for confirmation, takes
// out the displaced rings and places the held ring or text. A refusal after the snapshot goes
// through refuse().
int SolutionEditor::PlaceCurrentSession(int day, int halfSlot, const TimetableRef& text)
{
    Model& m = m_;
    Host& h = *m.host;
    int32_t s = m.CurrentSession;
    if (!IsSessionIndex(m, s) || !IsRealMember(m.Sessions[static_cast<size_t>(s)]))
        s = -1;
    if (s < 0 && m.HeldCellText.cell < 0)
        return kMoveNothingHeld;
    const int dayLen = DayLength(m);
    if (day < 0 || halfSlot < 0 || halfSlot >= dayLen || day * dayLen + halfSlot >= UsedCells(m))
        return kMoveRefused;
    // With 12 half-slots a day, day 2 and half-slot 5 give cell 29.
    const int cell = day * dayLen + halfSlot;

    if (s >= 0 && m.Sessions[static_cast<size_t>(s)].cell != -1) {
        // Another, still unplaced session of the same line or connection.
        const Session& x = m.Sessions[static_cast<size_t>(s)];
        int32_t other = -1;
        for (int32_t i = 0; i <= m.LastSession && IsSessionIndex(m, i) && other < 0; ++i) {
            const Session& y = m.Sessions[static_cast<size_t>(i)];
            // Without an NCON the assignment decides, with one the NCON does. The current session
            // cannot find itself, since its cell is not -1.
            if (y.cell == -1 && IsRealMember(y)
                && (x.NCON == kNone ? y.assignment == x.assignment : y.NCON == x.NCON))
                other = i;
        }
        if (other < 0) {
            h.ShowMessage(MessageText(h, "STodasColoc",
                                      "Todas las sesiones idénticas a la editada\\n o de la misma conexión están "
                                      "colocadas"),
                          CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Warning);
            return kMovePlaced;
        }
        s = other;
    }
    if (s < 0) {
        // A text that cannot be placed (no timetable, five empty lines, every
        // record in use) is refused before anything moves.
        if (!TargetInUse(text) || CellTextEmpty(m.HeldCellText))
            return kMoveRefused;
        bool room = false;
        // A record counts as available when it has no cell or no text, or when it stands at this
        // cell and may give way.
        for (const CellText& t : m.CellTexts)
            room = room || t.cell == -1 || CellTextEmpty(t) || t.cell == cell;
        if (!room)
            return kMoveRefused;
    }

    SolutionSnapshot& before = *undo_;
    before.Capture(m);
    if (s >= 0) {
        WalkRing(m, s, [&](int32_t k) {
            m.Sessions[static_cast<size_t>(k)].chosenRoom = kNone;
            return true;
        });
        m.CurrentSession = s;
    }
    h.ShowStatus(h.Translate("STrabajando", " - Trabajando . . ."));
    h.SetBusy(true);
    DisplacementList.fill(-1);
    ClearMovedBits(m);
    AnyRoomChoice = -1;
    bool impossible = false;
    int answer = confirmation_->ConfirmMove(m, cell, DisplacementList.data(), impossible);
    if (answer == 1)
        answer = kMovePlaced;   // the modal OK of "&Poner"
    h.ShowStatus("");
    h.SetBusy(false);

    // The snapshot was captured before the moved bits were cleared, so they are cleared again
    // after the restore. CurrentSession is set to s, which may be the sibling found above rather
    // than the session held at first.
    auto refuse = [&] {
        before.Restore(m);
        ClearMovedBits(m);
        if (s >= 0)
            m.CurrentSession = s;
        return static_cast<int>(kMoveRefused);
    };
    if (impossible || answer == kMoveRefused)
        return refuse();

    // Displaced rings leave before the new one goes in, to free its cells. The cell test skips a
    // ring already taken out through an earlier entry.
    for (int k = 0; k < kDisplacedListSize; ++k) {
        const int32_t e = DisplacementList[static_cast<size_t>(k)];
        if (IsSessionIndex(m, e) && m.Sessions[static_cast<size_t>(e)].cell >= 0) {
            ReleaseWildcardTeachersOfRing(m, e);
            UnplaceRing(m, e);
        }
    }
    if (s >= 0) {
        // A ring that does not stand whole where the check let it go is not
        // left half placed.
        if (!PlaceRing(m, s, cell) || !RingPlacedWhole(m, s) || RingCellOf(m, s) != cell)
            return refuse();
        TakeWildcardTeachersOfRing(m, s);
        m.SolutionModified = 1;
    } else if (!PlaceHeldText(cell, text)) {
        return refuse();
    }
    return answer;
}

} // namespace zw
