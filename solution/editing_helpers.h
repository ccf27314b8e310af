#pragma once

// Small lookups that the editing core's operations share.

#include <cstdint>

#include "model/model.h"

namespace zw {

// An index that names a record in use of `table`.
bool ResourceInUse(const ResourceTable& table, int32_t i);
// The subject line of a real session, null for a filler or a line outside
// the table.
const SubjectAssignment* LineOfSession(const Model& m, const Session& s);
// The cell at which the ring of s stands (its first member's cell less that
// member's offset), -1 when it is not placed.
int32_t RingCellOf(const Model& m, int32_t s);

// Every real member of the ring of s is placed and stands in the grids of
// its group, teacher and room over every half-slot it covers.
bool RingPlacedWhole(const Model& m, int32_t s);

} // namespace zw
