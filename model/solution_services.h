#pragma once

// What the model calls in the solution view. The solution view implements
// it; until then, and in tests, the do-nothing implementation stands in.

#include <cstdint>
#include <vector>

namespace zw {

struct Model;

// The displaced list of a manual move: 20 session indices, -1 empty.
inline constexpr int kDisplacedListSize = 20;

class SolutionServices {
public:
    virtual ~SolutionServices() = default;

    // Frees every used cell text whose cell lies outside the week in use or
    // whose teacher, group or room has a session in that cell (layer 0).
    virtual void PurgeCellTexts(Model&) {}
    // Index of the cell text at day/half-slot for a teacher, group or room, or -1.
    virtual int FindCellText(Model&, int /*day*/, int /*halfSlot*/, char /*kindLetter*/, int32_t /*index*/) { return -1; }
    // Empties the change table: mode 1 the move log only, else records 0..200.
    virtual void ResetChangeTable(int /*mode*/) {}
    // Closes every open solution frame.
    virtual void CloseSolutionFrames() {}
    // The sessions were emptied (a new or opened data set, a new run): what
    // the solution view keeps by session index no longer applies.
    virtual void SessionsReset(Model&) {}
    // The sessions were numbered again from the data, their placements
    // carried over (a regeneration): old session i is now newOfOld[i] (-1,
    // or an index past its end, when it is gone).
    virtual void SessionsRenumbered(Model&, const std::vector<int32_t>& /*newOfOld*/) {}
    // The shape of the week changed (model/week_shape.h): what was at cell c
    // is now at newCellOfOld[c] (-1 when its day or period went). What the
    // solution view keeps by cell follows.
    virtual void CellsMoved(Model&, const std::vector<int32_t>& /*newCellOfOld*/) {}

    // ---- What the manual move check asks of the editing core -------------
    // The hard findings of putting the session's ring piece at the cell:
    // flags x 256 + the entries added to `displaced` (kDisplacedListSize
    // entries, -1 empty). Flags: 1 subject already that day, 2 a part does
    // not fit or no room is left, 4 a fixed session in the way, 8 teacher's
    // daily maximum, 16 over a break, 32 teacher changes building, 64 group
    // changes building, 128 too few teachers for the connection.
    virtual int CheckSessionAtCell(Model&, int32_t /*session*/, int /*cell*/, int32_t* /*displaced*/) { return 0; }
    // 1 when the cell suits the session, else -1..-13 (see the editing core).
    virtual int CheckSessionCellPreferences(Model&, int32_t /*session*/, int /*cell*/) { return 1; }
    // The held free text's group, teacher and room conditions at the cell:
    // -1..-6, else 1.
    virtual int CheckCellTextPreferences(Model&, int /*cell*/) { return 1; }
    // Rooms a session whose line names several rooms may take at the cell
    // (-1 entries dropped); returns the entries written before dropping.
    virtual int ListCandidateRooms(Model&, int32_t /*session*/, int /*cell*/, int /*length*/,
                                   std::vector<int32_t>& /*out*/) { return 0; }

    static SolutionServices& Null();
};

} // namespace zw
