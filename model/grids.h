#pragma once

// Condition grids: merging the per-cell conditions of a subject line and its
// teacher, group and room by code precedence, counting usable cells, reading a
// room's capacity, and the weekly loads and difficulty of resources.
//
// Code precedence is the character value:
// '.' < '1'..'9' < 'a' < 'd' < 'o' < 'p' < 'x' < 'z'.

#include <array>
#include <cstdint>

#include "model/model.h"
#include "model/records.h"

namespace zw {

// The number of sessions a room takes at once over the half-slots
// cell .. cell + length - 1 of its condition grid: 'z' none, a digit 2..8 that
// many, '9' (or an unknown code) no limit (9), any other code one. An empty
// span gives 9; half-slots outside the grid are ignored.
int RoomCapacityAt(const Model& m, const PreferenceGrid& grid, int cell, int length);

// Merges `source` into `target` over the used cells (Days x Periods x 2).
// Mode 0: the prohibition codes '.', 'p', 'x', 'z' only, the stronger wins.
// Mode 1: the interval and obligation codes 'a', 'd', 'o' only.
// Mode 2: both. Returns the number of cells changed.
int MergeGrid(const Model& m, PreferenceGrid& target, const PreferenceGrid& source, int mode);

// Counters of AvailabilityCounts: [day x Periods + period][4]: 0 first
// half-slot usable, 1 first half-slot prohibited, 2 and 3 the same for the
// second half-slot.
using AvailabilityCounter = std::array<int32_t, 4>;

// Adds the codes of the used cells of `grid` to `counters` (at least
// Days x Periods entries; extra entries are left alone).
void CountCellCodes(const Model& m, const PreferenceGrid& grid, AvailabilityCounter* counters, int counterCount);

} // namespace zw
