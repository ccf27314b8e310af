#pragma once

// Whether a session, and a whole ring, may stand at a cell of the week grid,
// and which other rings would have to leave it. The search asks
// `CheckCellForRing` at every candidate cell; the move drivers and the
// statistics call some of the soft tests on their own.
//
// A session's group, teacher and room are taken in this order: the reassigned
// one, else its own, else (teacher and room, when its own is "several") the
// chosen one; indices outside their table count as none.
//
// Cells are ring cells: a session of the ring starts at
// cell + (ring offset + piece) x unit for the hard tests and at
// cell + ring offset x unit for the soft ones, and spans its length when that
// exceeds one unit, else (pieces - piece) x unit.

#include <array>
#include <cstdint>

#include "generation/run_state.h"

namespace zw {

struct Model;

// Results of CheckCellConflicts beyond the count of displaced rings.
enum ConflictCode : int {
    kEquivalentSession = 31,   // an equal session stands there already
    kOutsideDayOrBreak = 32,   // does not fit in the day, or crosses a break
    kBlockedByFixed = 33,      // a ring that would have to leave is fixed or already moved
    kTeacherDayMaximum = 34,   // the teacher's daily maximum would be exceeded
    kNoRoomFree = 35,          // no room free for a session with several rooms
    kNoTeacher = 36,           // a session with an undetermined teacher has none
};
inline constexpr int kCellImpossible = 11;

// 11 when the ring cannot stand at the cell (also for a cell outside the
// week), else the number of rings in `list` that would have to leave (0..9).
// W, A, C, P: the weighting, alternation, contiguity and preferences levels.
int CheckCellForRing(Model& m, GenerationRun& run, int32_t ring, int32_t cell, int W, int A, int C, int P,
                     DisplacedList& list);

// The hard tests for one member: the number of entries in `list` (0..9) or a
// ConflictCode.
int CheckCellConflicts(Model& m, GenerationRun& run, int32_t session, int32_t cell, DisplacedList& list, int P);

// 0 refused, 1 accepted, 2 accepted on a cell marked obligatory.
int CheckPreferences(Model& m, const GenerationRun& run, int32_t session, int32_t cell, int P);
// Whether a cell the session spans from ring cell `cell` is marked
// obligatory ('o') for its line, group, teacher or room, whatever the
// settings of the run.
bool OnObligatoryCell(const Model& m, int32_t session, int32_t cell);
// Teacher gaps: 1 accepted, 0 refused. Level 0 accepts; level 100 asks
// whether a placed session leaves its teacher without any gap.
int CheckContiguity(Model& m, const GenerationRun& run, int32_t session, int32_t cell, int C);
// The teacher's minimum and maximum hours a day: 1 accepted, 0 refused.
// `teacher` -1 takes the session's; `session` -1 and `cell` -1 test the
// teacher's timetable as it stands. Level 0 accepts.
int CheckMinSessionsPerTeacher(Model& m, GenerationRun& run, int32_t teacher, int32_t session, int32_t cell,
                               int level);
// Subject weighting of the group's day: 1 accepted, 0 refused. Level 0 accepts.
int CheckWeighting(Model& m, const GenerationRun& run, int32_t session, int32_t cell, int W);

// Adds the ring of `session` (as its first piece) to the list: 1 added, 0
// when it is there already (among the first 10 entries) or the list is full.
int AddDisplacedRing(const Model& m, DisplacedList& list, int32_t session);

// For a session with several rooms: the load column of the room choice
// table (0 for the room a placed session of its line already has, else each
// room's occupied cells). 0 when the session's room is not "several".
int RankIndeterminateRooms(Model& m, GenerationRun& run, int32_t session);

// The rooms a session with several rooms may take for `length` half-slots
// from `cell`: first the chosen room of a placed session of its line, then
// every room named by its line; entries that repeat the first, that another
// member of its ring holds or names, or that have no free capacity layer in
// the span become -1. Returns the number of entries written before dropping;
// 0 (and an empty list) for any other session.
inline constexpr int kCandidateRooms = 400;
using CandidateRoomList = std::array<int32_t, kCandidateRooms>;
int ListCandidateRooms(const Model& m, int32_t session, int32_t cell, int length, CandidateRoomList& list);

} // namespace zw
