#pragma once

// Splitting a ring of sessions so that every piece becomes a session of its
// own ("Disgregar"). The pieces stay where they are placed: only their ring
// links and block data change, and each is flagged as split.

#include <cstdint>

#include "model/model.h"

namespace zw {

// Splits the ring of session `session` (a negative index does nothing):
// - a session without a connection: every member of its ring becomes a ring
//   of one (piece 0 of a block of 1, no block id, ring offset 0, split);
// - a session of a connection (NCON): every session of that connection,
//   fillers included, gets the same block data, and each column of the
//   connection becomes a ring of its own (row 0 leads to the last row, every
//   other row to the row before it); the connection cells follow. A column
//   whose sessions do not stand at consecutive indices, row 0 first, is left
//   as it is, so that no ring is ever broken open;
// - a session with only a flexible connection: nothing changes.
// Sets SolutionModified in every case. No grid and no cell changes.
void SplitSessionRing(Model& m, int32_t session);

} // namespace zw
