#pragma once

// The fixed and marked flags of sessions (one ring, one timetable or the whole
// solution at a time), the given-groups counters of the teachers chosen for a
// wildcard-teacher ("*") session, and the resources a session is taught with.
//
// A timetable cell is named by the resource table and index of the timetable,
// the layer of its occupancy grid (the time frame shown; for a room, a
// capacity layer), the day and the half-slot. An empty cell, a cell outside
// the week and a resource outside its table make the flag operations do
// nothing.

#include <array>
#include <cstdint>
#include <vector>

#include "model/model.h"

namespace zw {

// The session at a timetable cell, -1 when there is none (or the cell or the
// resource lies outside its table).
int32_t SessionInCell(const Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot);

// Fixed (1) and marked (2) exclude each other; bit 4 (moved by the current
// search) is never touched here. Every change sets SolutionModified.
//
// Toggles the fixed flag of the ring in the cell: a fixed ring becomes plain,
// any other becomes fixed and unmarked. ToggleMarkedRing is the mirror image.
void ToggleFixedRing(Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot);
void ToggleMarkedRing(Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot);
// Gives every session of the timetable (all layers of its grid) and the rest
// of their rings the fixed (FixWholeTimetable) or marked (MarkWholeTimetable)
// state of the session in the cell; the other flag is cleared on them.
void FixWholeTimetable(Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot);
void MarkWholeTimetable(Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot);
// Gives every placed session of the solution the fixed state of the session
// in the cell (marks are cleared); unplaced sessions keep their flags.
void FixAllSessions(Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot);

// The given-groups count of the chosen teacher of a wildcard-teacher session
// in its subject-teacher row: one more (take) or one fewer (release, never
// below 0). Nothing changes for a session with a teacher of its own or a
// reassigned one, one whose row or chosen teacher is not real, or when a
// placed session of another ring counts the same line for the same chosen
// teacher (a line counts once per teacher), or for a session that is not
// placed. A ring is taken after it is placed and released before it leaves,
// so that the counts stay what a recount of the placed sessions gives
// (FillWildcardTeachers).
void TakeWildcardTeacher(Model& m, int32_t session);
void ReleaseWildcardTeacher(Model& m, int32_t session);
// The same for a whole ring: once for each line and chosen teacher among its
// members.
void TakeWildcardTeachersOfRing(Model& m, int32_t session);
void ReleaseWildcardTeachersOfRing(Model& m, int32_t session);
// Keeps the given-groups counts while teachers are chosen for unplaced "*"
// sessions (ChooseIndeterminateTeachers counts each choice): a ring counts
// for its teachers once it is placed, never by the choice alone. The counts
// are put back as they were when the object goes.
class GivenCountsKept {
public:
    explicit GivenCountsKept(Model& m);
    ~GivenCountsKept();
    GivenCountsKept(const GivenCountsKept&) = delete;
    GivenCountsKept& operator=(const GivenCountsKept&) = delete;

private:
    Model& m_;
    std::vector<std::array<uint8_t, 10>> given_;
};

// The teacher, group and room a session is taught with, -1 none:
// - teacher: the reassigned one, else its own, else (own teacher "*") the
//   chosen one;
// - group: the reassigned one, else its own;
// - room: the reassigned one, else its own, else (several rooms) the chosen
//   one.
// Only indices that lie inside their table are given.
int32_t EffectiveTeacher(const Model& m, const Session& s);
int32_t EffectiveGroup(const Model& m, const Session& s);
int32_t EffectiveRoom(const Model& m, const Session& s);

// For scans that walk the sessions downward: the index just below the run of
// sessions of s's connection that share its cell (s - 1 when its line has no
// connection; s itself when negative).
int32_t SkipConnectionRun(const Model& m, int32_t s);

} // namespace zw
