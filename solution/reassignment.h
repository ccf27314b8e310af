#pragma once

// Reassigning a session to another teacher, group or room than its subject
// line names, from the session editor and from the session panel, and the
// list of rooms free over a session's span.
//
// A reassignment is written only into unplaced sessions: a placed ring is
// taken out and placed again through the manual-move check when its
// reassignment changes (PlaceWithPendingReassignment), so that the grids
// always hold a session under the resources it is placed with.

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "solution/solution_editor.h"

namespace zw {

class DataMod;

// The texts of the three "Reasignar a:" fields and of the labels that show
// the session's own teacher, group and room (as SelectSession names them),
// and the type label of the session editor.
struct ReassignmentFields {
    std::string teacher, group, room;
    std::string teacherLabel, groupLabel, roomLabel;
    std::string typeLabel;
};

// The session editor's reassignment of session s. For an unplaced session,
// each kind (teacher, group, room) whose field differs from its label is
// resolved (an empty or unknown text: none; a pattern: 29998) and written
// into s and the pieces of its block (a room also into the members taught by
// the same teacher, within s's column in a flexible connection), after a
// Yes/No question for every other ring member that already uses that
// resource. No keeps s's reassignment of that kind as it was and leaves the
// kinds not yet processed alone. Finally the duration criterion is emptied
// when it begins with "." and the type criterion becomes the type label (4
// characters, trimmed).
void ApplyReassignment(Model& m, SessionNames& names, int32_t s, const ReassignmentFields& fields);

// The session panel's reassignment of session s (the panel's shown session):
// as above, except that an empty room field never reassigns the room, that
// the room question concerns only the members of s's connection column, and
// that the type criterion is left alone.
void ApplyPanelReassignment(Model& m, SessionNames& names, int32_t s, const ReassignmentFields& fields);

// Whether the fields ask for a reassignment other than the one session s has
// (a field resolves with FindResourceByName, 29999 for an empty text).
bool ReassignmentPending(Model& m, int32_t s, const ReassignmentFields& fields);

// The panel's paste of a session whose reassignment is pending: the ring is
// taken out, reassigned (ApplyPanelReassignment) and put back where it stood
// through the manual-move check (PlaceCurrentSession); a ring that is not
// placed goes to `fallbackCell` (day x 2 x Periods + half-slot) through the
// same check. Returns PlaceCurrentSession's answer; on 2 (refused) every
// session, reassignment and grid is exactly as it was.
int PlaceWithPendingReassignment(SolutionEditor& editor, int32_t s, const ReassignmentFields& fields,
                                 int fallbackCell);

// The rooms free over `span` half-slots from `cell` for session s: `list`
// receives the index of every room in use (in index order), and those that
// have no free capacity layer at some half-slot of the span (capacity over
// the session's length) become -1. Without a cell (-1) every room is free.
// Returns the number of rooms listed.
int FindFreeRooms(const Model& m, int32_t s, int cell, int span, std::vector<int32_t>& list);

// Rebuilds stocup.dbf for the edited session s: one row per room in use (N
// from 1, ID, OCUP "X" for a room that is not free over the rest of s's
// block, ABREV, NOMBRE), opened in the order of its tag OCUP. False with
// `error` when the table could not be written.
bool FillFreeRoomTable(DataMod& dm, const Model& m, int32_t s, std::string* error = nullptr);

} // namespace zw
