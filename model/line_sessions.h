#pragma once

// The line a session names. A session names the line it was made from by
// its slot. A line taken out of the data frees its slot and leaves its
// sessions naming the free slot until the sessions are made again; a line
// put back (recovered, pasted, the copies of a duplicated line) takes
// another slot, and its sessions follow it there.

#include <cstdint>
#include <vector>

#include "model/model.h"

namespace zw {

// For each line slot: whether it is free while a real session names it.
std::vector<bool> FreeLineSlotsNamedBySessions(const Model& m);
// The sessions that name a free line slot follow their line to the slot it
// now has: the sessions of one slot all go to the first line in use made of
// the same subject, group, teacher, room and connections, one that no
// session names yet before any other. Sessions whose line is nowhere keep
// naming the free slot. Returns the number of sessions that followed.
int32_t FollowMovedLines(Model& m);

} // namespace zw
