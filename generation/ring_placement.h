#pragma once

// Placement of one ring of sessions, the single entry through which the mode
// drivers place rings. Before the search runs, the sessions whose line names
// the undetermined teacher "*" get a teacher: the one of an equivalent ring
// already placed, or one chosen from the subject's course-teacher row, with
// which the following rings of the same line are then placed in one trial.
// A ring of a flexible connection that finds no place gets the connection's
// sessions re-arranged and is tried again.
//
// Rings sit at consecutive session indices: the ring at a..b links
// a -> b -> b-1 -> ... -> a+1 -> a. The drivers name a ring by its top
// index and walk downward.

#include <cstdint>

#include "generation/rings.h"
#include "generation/run_state.h"

namespace zw {

struct Model;

// Rings one trial of undetermined teachers keeps track of (an assignment has
// at most 15 sessions).
inline constexpr int kPlacedListSize = 20;

// Places the ring at `ring` (its top index); `originCell` is the cell it must
// not go back to (-1 in the Poner modes). 1 placed; 0 not placed, and then
// StopRequest is 1. May set CurrentSessionIndex to tell the driver where to
// go on: after a trial it names a point from which the driver's next step
// down reaches the first ring the trial did not place.
int PlaceSessionRing(Model& m, GenerationRun& run, int32_t ring, int32_t originCell);

// Chooses teachers for the sessions with the undetermined teacher in the
// scope of the ring's line (or of its whole connection): the first teacher of
// the subject-teacher row who still has groups to take and is free in the
// session's ring, given to every unplaced session of the line. Placed
// sessions keep the teacher the grids hold them under. Attempt 0 clears the
// earlier choice of the unplaced sessions and chooses again, returning 1; any
// other attempt offers nothing more and returns 0.
int ChooseIndeterminateTeachers(Model& m, int32_t ring, int attempt);

// Only while placing all sessions: re-arranges the sessions of the ring's
// flexible connection, up to six arrangements, until another ring stands at
// the failed ring's place. 1 when that happened, else 0 (also for an
// ordinary connection, one whose arrangement the user fixed, one with pieces
// of blocks, and an arrangement the connection's sessions cannot express).
int RearrangeFlexibleConnection(Model& m, GenerationRun& run, int32_t ring);

// The top index of the next ring down from i (i itself when negative).
int32_t PrevRingStart(const Model& m, int32_t i);
// The index one above the ring of j: stepping down from it with
// PrevRingStart reaches j's ring again or lands just above it (j itself when
// negative).
int32_t NextRingStart(const Model& m, int32_t j);

} // namespace zw
