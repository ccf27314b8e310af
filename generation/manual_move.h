#pragma once

// The check of a manual move: before the user's session or free text goes
// into a cell by hand, what the move would do. Findings become lines of the
// changes window, the planned moves entries of the move log, and the answer
// says whether the move is blocked or only carries warnings. The solution
// view's own checks are reached through `Model::solution`.

#include <cstdint>

#include "generation/changes.h"

namespace zw {

struct Model;

// Checks putting the held session (`m.CurrentSession`) or, when there is
// none, the held free text (`m.HeldCellText`) at `targetCell`. Sets
// `state.MoveBlocked` (0 on entry), adds lines to `state.messages`, appends
// to `moveLog` (the caller empties it first) and fills `displaced` (20
// session indices, -1 empty) through the solution view. `blocked` and
// `warned` are set to 1 by a blocking finding and by a warning; never
// cleared here.
void CheckManualMove(Model& m, ChangesState& state, CombinationRecord& moveLog, int targetCell, int& blocked,
                     int& warned, int32_t* displaced);

} // namespace zw
