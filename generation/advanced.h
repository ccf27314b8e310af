#pragma once

// Advanced generation: instead of taking the first arrangement that places a
// ring, the search runs at every depth with the soft conditions off and
// records every complete arrangement as a combination, with the statistics
// of the timetable it leads to and a score (generation/combinations.h). The
// combinations are sorted by score; the best one is applied, or the user
// chooses one in the changes window.

#include <cstdint>

#include "generation/run_state.h"
#include "generation/search_tree.h"

namespace zw {

struct Model;

// Places the ring by the best (or the chosen) combination. 1 when a
// combination was applied; 0 when none was found, when the user chose not
// to place or to stop, and in the edited-session modes (whose window then
// closes).
int PlaceRingAdvanced(Model& m, GenerationRun& run, int32_t ring, int32_t originCell);

// Stores the moves of the search tree below `node` as a new combination with
// its statistics and score, unless a stored combination begins with the same
// moves or the table is full. A tree of more than 200 moves is not stored.
// Returns 1 when a combination was stored.
int RecordCombination(Model& m, GenerationRun& run, const SearchTreeNode* node);

// Appends to the move log (record 200) the move (ring, new cell, former cell)
// of every entry of `node` and its subtree, an entry before its child.
// false when the log could not hold them all (what fitted is kept).
bool CollectTreeMoves(GenerationRun& run, const SearchTreeNode* node);

// Statistics and score of the timetable in memory into `record`, as for a
// combination: the gaps, prohibited and unwanted cells of every teacher, group
// and room, the broken count rules of the teachers' codes, the prohibited and
// unwanted cells of the sessions' own lines, the teachers below their
// minimum, the sessions failing the weighting and the alternation deficit.
void ComputeCombinationStatistics(Model& m, GenerationRun& run, CombinationRecord& record);

// Record 201: the statistics of the solution in memory, the reference the
// changes window shows beside the combinations. Only the teachers' gaps and
// cells are counted and the lines' own cells are not, so its figures are not
// on the same footing as those of the combinations.
void ComputeSolutionStatistics(Model& m, GenerationRun& run);

} // namespace zw
