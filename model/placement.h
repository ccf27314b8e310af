#pragma once

// Placement of rings of sessions in the occupancy grids, and the ring walks
// and comparisons built on them.
//
// Sessions that must be placed together form a ring through their `next`
// links (a single session points to itself). A member whose assignment is not
// below MaxSubjectAssignments is a filler of a connection ring and is passed
// over by everything here. A ring placed at ring cell c puts each member at
// c + (ringOffset + piece) x Unit(); a member's half-slots never spill into
// the next day.
//
// The occupancy grids hold the session index under the session's effective
// group, teacher and room: for groups and teachers in the layer of the
// session's time frame, for rooms in the first capacity layer free at that
// half-slot.
//
// Every index read from a record (next links, resources, cells, time frames)
// is checked before it addresses a table or a grid: a damaged link ends a
// ring walk, a resource outside its table counts as none, a session whose
// cell would leave its day or the week is refused.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "model/model.h"

namespace zw {

// ---- Ring walks -------------------------------------------------------------

// True for an index of a session in use (0..LastSession).
inline bool IsSessionIndex(const Model& m, int32_t i)
{
    return i >= 0 && i <= m.LastSession && i < MaxSessions && static_cast<size_t>(i) < m.Sessions.size();
}
// True for a member that stands for a real session (not a connection filler).
inline bool IsRealMember(const Session& s) { return s.assignment >= 0 && s.assignment < MaxSubjectAssignments; }

// Calls visit(index) for i and each member reached through the next links,
// until the walk comes back to i. The walk also ends at a link outside the
// sessions in use and after as many steps as there are sessions in use (a
// chain that never comes back to i). visit returns false to stop early.
template <typename Visit>
void WalkRing(const Model& m, int32_t i, Visit&& visit)
{
    if (!IsSessionIndex(m, i))
        return;
    const int32_t maxSteps = std::min<int32_t>(m.LastSession, MaxSessions - 1) + 1;
    int32_t k = i;
    for (int32_t steps = 0; steps < maxSteps; ++steps) {
        if (!visit(k))
            return;
        k = m.Sessions[static_cast<size_t>(k)].next;
        if (k == i || !IsSessionIndex(m, k))
            return;
    }
}

// 1 when b belongs to the ring of a: a = b, or b is reached walking from a.
// 0 when either is negative or a is a single session.
int SameRing(const Model& m, int32_t a, int32_t b);
// The real member of i's ring with the smallest ringOffset + piece (the first
// met on ties); i itself when the ring has none; -1 for a negative i.
int32_t RingStartMember(const Model& m, int32_t i);
// The last real member met walking from i; i itself when the ring has no
// other; -1 for a negative i.
int32_t RingEndMember(const Model& m, int32_t i);

// ---- Effective resources ------------------------------------------------------

// The group, teacher and room under which a placement writes the session:
// the reassigned one, else its own, else (teacher and room) the chosen one,
// each only when it names a record in use. -1 when none.
int32_t PlacedGroup(const Model& m, const Session& s);
int32_t PlacedTeacher(const Model& m, const Session& s);
int32_t PlacedRoom(const Model& m, const Session& s);
// The same order for taking a session out, where an index below 29998 (and
// inside the table) is enough: the record may have been emptied since. -1
// when none.
int32_t UnplacedGroup(const Model& m, const Session& s);
int32_t UnplacedTeacher(const Model& m, const Session& s);
int32_t UnplacedRoom(const Model& m, const Session& s);
// The layer of the session's time frame in group and teacher grids (0 for a
// frame outside the table).
int FrameLayer(const Session& s);

// ---- Placement ----------------------------------------------------------------

// Places the ring of session i with its ring cell at c, the start member
// strictly (a cell held by another ring refuses the whole ring), the others
// where they can. Sets SolutionModified. Returns 1 when placed; 0 when
// refused, and then every real member of the ring is unplaced.
int PlaceRing(Model& m, int32_t i, int32_t c);

// Places one member (`session` is Sessions[index]) for ring cell c: the
// member's cell becomes c + (ringOffset + piece) x Unit() and its index is
// written under its group, teacher and room over its length, up to the end of
// the day. Returns 1 when done; 0 when refused, and then the whole ring of
// `index` has been taken out. Refused: an index outside the sessions in use,
// a ring cell outside the week, a member cell outside the ring cell's day,
// and (strict only) a half-slot held by another ring or a room without a free
// capacity layer.
int PlaceSession(Model& m, Session& session, int32_t index, int32_t c, int strict);

// Takes every real member of i's ring out of the grids; sets SolutionModified.
// Returns the former cell of the first placed real member met walking from i,
// -1 when none was placed.
int32_t UnplaceRing(Model& m, int32_t i);

// What PlaceRing and UnplaceRing may keep from one call to the next for a
// caller that places rings and takes them out again and again (the
// generation's search). With it, the ring of each grid entry met is walked
// once per call instead of once per entry (not at all with `rings`), and a
// removal looks through each grid once however many members name it; the
// grids and sessions come out exactly as without it. A ring whose links do
// not close is handled as without it.
struct RingScratch {
    // Per session: 2 x the call that answered whether its walk reaches the
    // ring being placed or taken out, + 1 when it does.
    std::vector<uint32_t> answer;
    uint32_t call = 0;
    std::vector<int32_t> members, path;
    // Per table (groups, teachers, rooms), per record and layer: the call
    // of UnplaceRing that last looked through that grid.
    std::array<std::vector<uint32_t>, 3> looked;
    uint32_t look = 0;
    // Optional, kept true to the links by the caller: for each session in
    // use the smallest member of the closed ring its walk meets, -1 none.
    const std::vector<int32_t>* rings = nullptr;
    // With `rings`: no session outside a ring has its ring's entry (no link
    // leads into a ring from outside).
    bool ringsClosed = false;
};
int PlaceRing(Model& m, int32_t i, int32_t c, RingScratch& scratch);
int32_t UnplaceRing(Model& m, int32_t i, RingScratch& scratch);

// Takes one member out: its cell becomes -1 and its flags 0, and every grid
// entry of its ring under its group, teacher and room is freed (room layers
// above a freed entry move down), under the resources of both the removal
// and the placement rule. Returns `cell`, or the member's former cell when
// `cell` is -1.
int32_t UnplaceSession(Model& m, Session& session, int32_t index, int32_t cell);

// ---- Combinations ---------------------------------------------------------------

inline constexpr int MaxCombinationMoves = 200;

// A ring moved: its first piece, the cell it goes to, the cell it leaves
// (-1 where there is none).
struct CombinationMove {
    int32_t session = -1;
    int32_t newCell = -1;
    int32_t formerCell = -1;
};

// One record of the table of combinations: the moves and the valuation of
// the timetable they lead to.
struct CombinationRecord {
    std::array<CombinationMove, MaxCombinationMoves> moves = {};
    int32_t moveCount = 0;
    float gaps = 0;
    float unwanted = 0;
    float prohibited = 0;
    float brokenRules = 0;
    float minimumFailures = 0;
    float weightingFailures = 0;
    float alternationDeficit = 0;
    float score = 0;
};

// Replays a combination: takes out every ring that has a former cell, then
// places every ring that has a new cell, both passes from the last move to the
// first. Moves whose session is not a session in use (an entry to pass over)
// are skipped.
void ApplyCombination(Model& m, const CombinationRecord& record);

// ---- Comparisons ----------------------------------------------------------------

// Rings compared by the painters hold at most this many members.
inline constexpr int MaxComparedMembers = 200;

// 1 when the real members of ring A at cellA and those of ring B at cellB are
// equally many and every assignment of either set occurs in the other; 0
// otherwise and when an argument is negative.
int SameAssignmentsAtCells(const Model& m, int32_t ringA, int32_t ringB, int32_t cellA, int32_t cellB);

// Compares the members of ring A at cellA and of ring B at cellB that concern
// resource r of `table` (their reassigned, own or chosen resource equals r):
// 1 when both sets are equally many and every member has a partner in the
// other set with the same assignment, effective group and effective teacher,
// and (SameAssignmentsForResource only) effective room.
int SameAssignmentsForResource(const Model& m, int32_t ringA, int32_t ringB, int32_t cellA, int32_t cellB,
                               const ResourceTable& table, int32_t r);
int SameSessionsForResource(const Model& m, int32_t ringA, int32_t ringB, int32_t cellA, int32_t cellB,
                            const ResourceTable& table, int32_t r);

// Whether two sessions run at the same time. With UsarBandas set and
// different frames: 0 on different days, else FrameOverlap of their
// half-slots (0 when a session is unplaced). Otherwise: their cells are equal.
int SameTimeSessions(const Model& m, const Session& a, const Session& b);
// Whether cell c, taken in a's frame, has the half-slot of b's cell (days are
// not compared): FrameOverlap with UsarBandas set and different frames, else
// equal half-slots.
int SameTimeSlotAs(const Model& m, const Session& a, const Session& b, int32_t c);
// Whether half-slot slotA of frameA and slotB of frameB run at the same time.
int SlotsOverlap(const Model& m, int frameA, int slotA, int frameB, int slotB);

// ---- Week geometry ----------------------------------------------------------------

// Half-slots in a day (1..40) and cells in use (at most 280), whatever values
// Days and Periods hold.
int DayLength(const Model& m);
int UsedCells(const Model& m);
// Day and half-slot of a cell (cell >= 0).
inline int DayOf(const Model& m, int32_t cell) { return cell / DayLength(m); }
inline int HalfSlotOf(const Model& m, int32_t cell) { return cell % DayLength(m); }

// The cells a placed member covers: from its cell for its length, cut at the
// end of its day. 0 when it is unplaced or its cell lies outside the week.
int CoveredLength(const Model& m, const Session& s);

} // namespace zw
