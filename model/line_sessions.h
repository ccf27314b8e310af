#pragma once

// The line a session names. A session names the line it was made from by
// its slot. A line taken out of the data frees its slot and leaves its
// sessions naming the free slot until the sessions are made again; a line
// put back (recovered, pasted, the copies of a duplicated line, a group
// made again from a template) takes another slot, and its sessions follow
// it there.
//
// Slots are handed out by one rule, whichever road makes the record (the
// line commands, the cross table, the grids' new rows, a group from a
// template, teachers and rooms in blocks, the subject lines made from the
// department lines): the lowest free slot, except that a free slot which
// sessions still name comes after every other. A record put there would
// take those sessions over: with the automatic reorganisation off they
// would be saved as the new record's.

#include <cstdint>
#include <functional>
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

// Which slots may be handed out: true for a slot that is free (and promised
// to no other new record). Called with slots below the table's capacity.
using SlotAvailable = std::function<bool(int32_t)>;

// The slot rule: up to `wanted` slots of 0 .. capacity - 1 that `available`
// accepts, lowest first, those that `named` marks (sessions name them)
// after all the others.
std::vector<int32_t> ChooseSlots(int32_t capacity, size_t wanted, const std::vector<bool>& named,
                                 const SlotAvailable& available);
// New subject lines: `available` defaults to a free line slot of the model.
// A slot counts as named while any session names it, so that a caller may
// also offer the slots of lines it is about to take out.
std::vector<int32_t> ChooseLineSlots(const Model& m, size_t wanted, const SlotAvailable& available = {});
// New groups, teachers or rooms: named by a session as its group, teacher
// or room, chosen, saved or reassigned.
std::vector<int32_t> ChooseResourceSlots(const Model& m, ResourceKind kind, size_t wanted,
                                         const SlotAvailable& available = {});

} // namespace zw
