#pragma once

// What the manual-move check asks about one session at one cell beside the
// hard findings of SolutionEditor::CheckSessionAtCell: the rooms a session
// with several rooms may take, and the cell conditions of the resources
// involved.

#include <cstdint>
#include <vector>

#include "model/model.h"

namespace zw {

// The session's own cell and the half-slots the check covers for a ring
// anchored at `anchor`: cell = anchor + ring offset x unit; length = its own
// length when that exceeds one unit, else the rest of its block.
struct SessionSpan {
    int cell = 0;
    int length = 0;
};
SessionSpan SpanAtAnchor(const Model& m, const Session& s, int anchor);

// The rooms a session whose line names several rooms may take for `length`
// half-slots from `cell`. `out` receives first the chosen room of a placed
// session of the same line, then, room by room, each room in use whose
// abbreviation one of the line's room names matches as a pattern (once per
// matching name). Entries are then set to -1 when they repeat the first
// entry, when another member of the ring at the same time (same connection
// column) holds the room as chosen or reassigned room with another teacher,
// when another member of the ring has it as its own room, or when the room
// has no free capacity layer at some half-slot of the span. Returns the
// number of entries written before they were dropped; 0 (and an empty list)
// for a session whose room is not "several".
int ListCandidateRooms(const Model& m, int32_t session, int cell, int length, std::vector<int32_t>& out);

// 1 when the cell suits session s anchored at `anchor`, else the code of the
// first condition broken: prohibited ('x', 'z') for its group -1, teacher -2,
// room -3, line -7; a distribution rule broken for the group -10, teacher
// -11, room -12, line -13; not wanted ('p') for the group -4, teacher -5,
// room -6, line -8. A connection filler is always allowed.
int CheckSessionCellPreferences(const Model& m, int32_t session, int anchor);

// The conditions of the held text's group, teacher and room at the cell:
// prohibited -1, -2, -3; not wanted -4, -5, -6; else 1.
int CheckCellTextPreferences(const Model& m, const CellText& held, int cell);

// Whether room r has a capacity layer free at every half-slot of
// [cell, cell + span), for a session of `sessionLength` half-slots. Never for
// a span that leaves the week or a cell where the room takes nobody ('z').
bool RoomFreeOver(const Model& m, int32_t r, int cell, int span, int sessionLength);

} // namespace zw
