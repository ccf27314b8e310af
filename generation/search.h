#pragma once

// The placement search: finds a cell for one ring of sessions, displacing
// other rings when it does not fit and finding new cells for those in turn,
// to a bounded depth.
//
// `PlaceRingRelaxing` tries every depth (iterative deepening) before it
// relaxes a soft condition: the minimum sessions per teacher first, then the
// preferences, the contiguity, the alternation and the weighting last; the
// prohibitions are never relaxed. Each try builds a tree of `SearchTreeNode`s
// (generation/search_tree.h): the root holds the ring, each child the rings
// that its parent entry's placement displaced. A ring already in the tree is
// never displaced again, and a displaced ring never goes back to the cell it
// left.
//
// Whether a ring may stand at a cell, and which rings it would displace,
// is decided by CheckCellForRing (generation/feasibility.h), which also lets
// the window's buttons act at every candidate cell; a stop, skip or leave
// request (StopRequest) ends every walk at its next cell.

#include <array>
#include <cstdint>

#include "generation/run_state.h"
#include "generation/search_tree.h"
#include "model/records.h"

namespace zw {

struct Model;

// CurrentSessionIndex of a search that was aborted.
inline constexpr int32_t kSearchAborted = -111;

// The cells to try for a ring, best first; -1 = no candidate. Only the first
// Days x Periods x 2 entries are used.
using CandidateList = std::array<int32_t, GridCells>;

// The advanced search when AdvancedGeneration is set, else the relaxing one.
int PlaceRingDispatch(Model& m, GenerationRun& run, int32_t ring, int32_t originCell);

// Places the ring of `ring` (any member) at a cell other than `originCell`
// (-1 none). 1 when placed, and also when the search was aborted by a stop
// (CurrentSessionIndex -111), so that the driver reacts to the request; 0
// when not placed. The placements of the successful try stay, with the moved
// flag on the rings that moved.
int PlaceRingRelaxing(Model& m, GenerationRun& run, int32_t ring, int32_t originCell);

// One try of a search: clears the moved flags, tidies the room grids, puts
// the ring's first piece in a fresh root (with `originCell` as the cell it
// may not go back to) and searches it at depth D. Returns the search's 1 or
// 0; -1 when no memory was left for the root (reported; the run is stopped
// and marked aborted); -2 when the ring has no first piece.
int SearchFromRoot(Model& m, GenerationRun& run, int32_t ring, int32_t originCell, int D, int W, int A, int C,
                   int P);

// Places every ring of `node` at depth `depth` under the levels W, A, C, P.
// 1 when every non-empty entry got a cell. On 0 the entries that succeeded
// before the failed one stay placed: the caller takes them back with
// UndoSearchNode.
int SearchDisplacements(Model& m, GenerationRun& run, SearchTreeNode* node, int depth, int W, int A, int C,
                        int P);

// Takes back everything `node` and its subtree did: first every new
// placement leaves, then every displaced ring returns to its former cell with
// its saved room and teacher.
void UndoSearchNode(Model& m, GenerationRun& run, SearchTreeNode* node);
// Frees the node and its subtree (clearing the child links).
void FreeSearchTree(const Model& m, GenerationRun& run, SearchTreeNode* node);
// A zero-filled node from the run's pool, counted in SearchMemory; null when
// memory ran out.
SearchTreeNode* NewSearchNode(GenerationRun& run);

// Sets run.RingInTreeFound to 1 when `session` belongs to the ring of an
// entry of `node` or of a node below it; leaves it unchanged otherwise.
void RingInSearchTree(const Model& m, GenerationRun& run, const SearchTreeNode* node, int32_t session);

// Taking a ring out clears every flag of its members. The search keeps the
// user's (fixed, marked) aside before it takes a ring out and gives them back
// wherever it places the ring again, at its former cell or a new one.
void SaveUserFlags(Model& m, GenerationRun& run, int32_t ring);
void RestoreUserFlags(Model& m, const GenerationRun& run, int32_t ring);

// Flag 4 (moved in this search) on, or every flag of 4 and above off, on
// every real member of the ring.
void MarkRingMoved(Model& m, int32_t ring);
void UnmarkRingMoved(Model& m, int32_t ring);

// The cells to try for the ring whose anchor is `session`, in order: days
// from the teacher's least loaded one in steps of two, and within each day
// the obligatory cells, the free ones from a random start, the interval
// starts, the interval ends from the end of the day, the unwanted and the
// prohibited-if-possible cells. Absolutely prohibited cells and cells from
// which a member would run past the day are left out. Returns the number of
// candidates.
int OrderCandidateCells(Model& m, GenerationRun& run, int32_t session, CandidateList& list);
// Appends day/halfSlot when its code in `merged` is `code` and every real
// member of the ring fits from there; either way the cell is not considered
// again (its code becomes 0).
void AppendCandidateCell(const Model& m, int32_t session, int day, int halfSlot, PreferenceGrid& merged, char code,
                         CandidateList& list, int& count);
// Whether the member (with its whole block, when it is a piece of one) ends
// within the day when its ring starts at halfSlot.
bool RingFitsFromSlot(const Model& m, int32_t session, int day, int halfSlot);
// The first day with the fewest cells taken in the timetable of the
// session's teacher (layer 0); 0 without a teacher or when every day is full.
int LeastLoadedDay(const Model& m, int32_t session);

} // namespace zw
