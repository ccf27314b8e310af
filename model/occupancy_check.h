#pragma once

// A consistency check of the timetable in memory: the occupancy grids of the
// groups, teachers and rooms are recomputed from the sessions and compared
// with the stored ones. Tests call it after every change they make, and the
// benchmarks on every result.

#include <cstddef>
#include <string>
#include <vector>

#include "model/model.h"

namespace zw {

// Returns one readable line per finding; empty when the timetable is sound:
// - the next links of the sessions in use form rings;
// - the real members of a ring are all placed or all unplaced, each placed
//   one at ring cell + (ringOffset + piece) x Unit(), inside the week and in
//   the ring cell's day;
// - every half-slot a placed session covers (up to the end of its day) holds
//   a member of its ring under its group and teacher (layer of its frame) and
//   in a capacity layer of its room, and no other ring is there: a resource is
//   never twice in one cell of one layer;
// - every stored entry is -1 or a placed real session that covers that cell
//   under that resource and layer; room layers are filled from layer 0 up,
//   hold a ring at most once, and hold no more rings than the room's capacity
//   in that cell (per frame where the two time frames do not meet).
// The grids are read for every record below the table's count or referred to
// by a session; others are not examined. At most `maxFindings` lines are
// returned, the last one saying how many more there were.
std::vector<std::string> CheckOccupancy(const Model& m, size_t maxFindings = 100);

} // namespace zw
