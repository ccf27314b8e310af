#pragma once

// Rearrangement of flexible connections. In a flexible grid each row holds
// one level of members, and where a level sits against the others is free:
// a new arrangement turns rows 1..9 against row 0, one row inside the other
// like the wheels of an odometer, over the columns that hold no placed
// session. The odometer lives in m.FlexRotations between calls, so that
// successive calls walk through the arrangements; callers zero it before the
// first call for a connection.

#include <cstdint>

#include "model/model.h"

namespace zw {

// Moves a flexible connection's grid to its next valid arrangement and
// renumbers its pattern row (a block ends at the first column where no
// session goes on). Rebuilds m.FlexMovableColumns. Returns 0 at once for an
// ordinary connection or one without a grid; otherwise 1 when its last row
// evaluation rotated something, 0 when none was made (fewer than two rows,
// or row 1 has turned through the whole movable width).
int CompactFlexibleConnection(Model& m, int32_t connection);

// Rotates `row` (with the rows tied to it through an ordinary connection)
// one movable column to the left at a time until the grid is valid again:
// blocks whole and in order, no clash in a column, no session of the same
// subject and group run on beside another row's continuing session. Returns
// the number of rotations done (1 .. W-1, W being the used width), W when
// none of them gave a valid grid or the row is tied to an earlier row, and 0
// when the row does not exist. Uses m.FlexMovableColumns as the last
// CompactFlexibleConnection left it.
int EvaluateFlexibleConnection(Model& m, int32_t connection, int32_t row);

} // namespace zw
