#pragma once

// The mode drivers of a generation run: which sessions a run treats, in
// which order, and what it does after each ring. Every driver walks the
// session table downward from run.CurrentSessionIndex (the preparation
// stacks the hardest rings last, so they come first), hands the rings it
// selects to PlaceSessionRing and reacts to run.StopRequest after each one:
// 1 reports the ring and returns (the run pauses or stays stopped), 2 skips
// the ring, 3 returns quietly.
//
// Poner drivers place unplaced rings: every one, those of marked lines, or
// those the changes window listed. A ring that could not be placed is not
// tried again at once, nor the rings of the same make after it (the repeat
// guard on LastRingTried), which is also how a resume passes it by.
// Mover drivers take placed rings out and look for a better place, putting
// a ring back where it was when none is found.

#include <cstdint>

#include "generation/run_state.h"

namespace zw {

struct Model;

// "PonerTodas": every unplaced ring that is not fixed; at the end the review
// passes and FinishGeneration.
void DrivePlaceAll(Model& m, GenerationRun& run);
// "PonerNoColocadas", and review pass 1.
void DrivePlaceUnplaced(Model& m, GenerationRun& run);
// "PonerAsigMarcadas": the unplaced rings of lines whose MARCA is set.
void DrivePlaceMarked(Model& m, GenerationRun& run);
// "PonerDesplazadas": the sessions of run.DisplacedSessions, fixed or not.
void DrivePlaceDisplaced(Model& m, GenerationRun& run);
// "MoverNoCondic", and review pass 2: the placed rings, not fixed and off
// obligatory cells, that break a condition (every one of them with the
// advanced generation on).
void DriveMoveUnconditioned(Model& m, GenerationRun& run);
// "MoverMarcadas": the placed marked sessions.
void DriveMoveMarked(Model& m, GenerationRun& run);
// "PonerEditada": the ring of `session` (or another unplaced session of its
// line when it is placed).
void PlaceEditedSession(Model& m, GenerationRun& run, int32_t session);
// "MoverEditada": the ring of `session` moves, or stays where it was.
void MoveEditedSession(Model& m, GenerationRun& run, int32_t session);

// After a place-all walk: when at most a tenth of the sessions (LastSession
// / 10) stayed unplaced, pass 1 places the unplaced ones again and pass 2
// moves those breaking conditions, both with search power 1.
void RunReviewPasses(Model& m, GenerationRun& run);

// The driver of run.GenerationMode (the edited-session drivers with
// RunStoredSession and RunEditedSession); an unknown mode does nothing.
void RunModeDriver(Model& m, GenerationRun& run);

// The cell a placed ring starts at: the session's cell minus its ring offset
// and piece in placement units; -1 for an unplaced or unknown session.
int32_t RingOriginCell(const Model& m, int32_t session);

} // namespace zw
