#pragma once

// Regeneration of the sessions after the data changed while a timetable
// exists. The sessions are prepared afresh from the data (Numerar and Apila,
// model/ordering.h), and every old placement is carried over to the new
// session that matches it: its cell, its fixed and marked flags, its chosen
// teacher and room and its reassignments. The carried sessions are put back
// into the occupancy grids, the clashes the changes caused are removed, and
// the user is told when sessions were lost.
//
// Matching works ring by ring. An old ring is a run of old sessions
// first .. first + size - 1 tied by their next links; a new ring takes it
// when every old member finds a new member that scores well enough against
// it (MatchScore: the same subject, group, teacher and room, and nothing in
// the way of the placement), the rings of the old ring's own line before
// any other. Pass 1 takes perfect matches only, pass 2 any positive one, so
// that a line whose room changed keeps its cells.
// The old sessions without a place are paired afterwards with new sessions
// of their own line only, and keep the reassignments the user gave them.
// Reassignments stay with their own line whichever way they go: a new
// session of another line (another line of the group, or one put in the
// slot of a line taken out) never takes them.
// A carried ring whose line changed (its subject, group, teacher or room is
// not the old one's) is the one that gives way when it clashes with a ring
// the changes left alone.
//
// Typical use, with the engine's preparation seam:
//
//   AssignmentOrder order;
//   if (!Regenerate(m, preparation, order, settings.AutoReorganize != 0))
//       return;   // told the user why; the old timetable is still there

#include <array>
#include <cstdint>
#include <vector>

#include "model/model.h"
#include "model/ordering.h"

namespace zw {

// Entries of the pairing arrays: the largest ring one match handles.
inline constexpr int MaxRingPairing = 1000;

// The pairing of one match: for each position p of the ring being matched,
// the new session there (-1 none) and the position, counted from the old
// ring's first session, of the old session it takes over (-1 none).
struct RingPairing {
    std::array<int32_t, MaxRingPairing> newIndex;
    std::array<int32_t, MaxRingPairing> oldPosition;

    RingPairing() { Reset(); }
    // Every new index -1 and every old position the position itself.
    void Reset();
};

// The copy of the sessions taken before the new ones are built. `last` is
// the old LastSession (-1 when there were none); sessions 0 .. last are held.
struct OldSessionTable {
    std::vector<Session> sessions;
    int32_t last = -1;

    bool Holds(int32_t i) const { return i >= 0 && i <= last && static_cast<size_t>(i) < sessions.size(); }
    Session& operator[](int32_t i) { return sessions[static_cast<size_t>(i)]; }
    const Session& operator[](int32_t i) const { return sessions[static_cast<size_t>(i)]; }
};

// Rebuilds the sessions from the data and carries the old placements over.
// `checks` and `order` serve Numerar; `autoReorganize` adds the reminder of
// the automatic reorganisation to the message about lost sessions.
// 1 when the sessions were rebuilt (SessionsUpToDate set). 0 when the copy of
// the old sessions could not be had (the user was told, nothing changed) or
// when Numerar or Apila failed (they told the user why): the old sessions
// are then put back with their placements, as they were before the call.
// The edited and the stored session follow their sessions to the new indices
// (-1 when a session has no counterpart). With `newOfOld`, it receives the
// new index of each old session (-1 none), for whoever holds old indices.
int Regenerate(Model& m, PreparationChecks& checks, AssignmentOrder& order, bool autoReorganize,
               std::vector<int32_t>* newOfOld = nullptr);

// ---- Scores ----------------------------------------------------------------------
// Each is 0 when the old session is already matched. Otherwise: 1 for the
// same subject name + 2 the same group + 4 the same teacher + 8 the same room,
// or 0 when what they say is listed below. A filler never matches a real
// session.

// 15 for two fillers; 0 when NCON, NCONFLEX, the piece index, the length or
// the time frame differ, or the new session already has a cell.
int MatchScore(const Session& newSession, const Session& oldSession);
// 1 for two fillers; 0 when NCON or NCONFLEX differ or the new session
// already has a cell.
int MatchScoreSplit(const Session& newSession, const Session& oldSession);
// For old sessions of files before the letter 'E', which were whole sessions
// rather than pieces: 1 for two fillers; 0 when NCON or NCONFLEX differ, the
// new session already has a cell, or the new piece does not belong to a
// session as long as the old one (its pieces x length differ from the old
// length).
int MatchScoreLegacy(const Session& newSession, const Session& oldSession);

// ---- Ring matching -----------------------------------------------------------------
// `first` is the old ring's first session and `size` its size on entry. Mode
// 1 asks for perfect scores (15), mode 2 for positive ones. On success the
// pairing is filled, `size` is the number of pairing positions to carry, and
// the result is positive; 0 when no new ring fits.

// Finds the new ring of the same size whose members all pair with the old
// ones, those of the old first session's own line (the slot it names, with
// its subject and group) before the others; each new member is paired with
// the old member it matched. Returns the lowest score of the pairs (255 for
// an empty ring). Hands over to
// MatchOldSessionsSplit when the old first session has the split flag, and
// to MatchOldSessionsLegacy for data of a file before the letter 'E'.
int MatchOldSessions(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode, int32_t& size);
// An old ring that an earlier regeneration split: the candidates are runs of
// `size` consecutive new sessions from a new session that scores against the
// old first one (MatchScoreSplit). Returns the last score computed.
int MatchOldSessionsSplit(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode,
                          int32_t& size);
// Old whole sessions of files before the letter 'E' against new pieces.
// Outside a connection each old session takes the pieces of one new ring;
// in an ordinary connection (old sessions of one unit only) the real new
// members are paired in order with the old ones, fillers with none. `size`
// becomes the new ring's size; 1 on success.
int MatchOldSessionsLegacy(Model& m, OldSessionTable& old, int32_t first, RingPairing& pairing, int mode,
                           int32_t& size);
// Matches the new sessions of flexible connection `connection` with its old
// ones: each new one (index order) takes the first free old one that is a
// filler or scores 15. 1 when every new and every old session found a
// partner and both span the same number of indices; `size` is then the old
// span + 1 and the pairing is positional: the n-th new session of the
// connection with its n-th old one (positions counted from the connection's
// first old session), whose identity it takes over. On failure the matched
// flags of the connection's old sessions are cleared.
int MatchConnectionBlock(Model& m, OldSessionTable& old, int32_t connection, RingPairing& pairing, int32_t& size);

// ---- Occupancy -----------------------------------------------------------------------

// Empties the occupancy grids and writes every placed ring into them again,
// in the order of the rings' lowest indices. A ring whose real members are
// not all placed, not all at their places from one ring cell in one day of
// the week, or that finds a group, teacher or room cell held by a ring put
// back before it (no capacity left in a room), is taken out. Returns the
// number of rings taken out.
int RebuildOccupancy(Model& m);

} // namespace zw
