/*
 * Keeps sessions and the slots they name in step: it re-points sessions whose line slot has become
 * free, and picks the slots that new records may take. Both jobs start by marking, in a vector
 * indexed by slot, what the sessions name. FollowMovedLines then writes new slot numbers into the
 * sessions, while the Choose functions change nothing in the model and return slot numbers.
 * ChooseLineSlots and ChooseResourceSlots gather their own marks and leave the ordering to
 * ChooseSlots.
 */
#include "model/line_sessions.h"

#include <algorithm>

namespace zw {

namespace {

bool MadeOf(const Session& s, const SubjectAssignment& a)
{
    // A free slot has the id kNone and is never a match, whatever its other fields hold.
    return a.id != kNone && s.subjectName == a.subjectName && s.group == a.group && s.teacher == a.teacher
           && s.room == a.room && s.NCON == a.NCON && s.NCONFLEX == a.NCONFLEX;
}

// The last session a loop may visit.
int32_t LastSessionHeld(const Model& m)
{
    // LastSession is an inclusive index, so it is held to size - 1. With no sessions stored the
    // result is below zero and loops up to it do not run.
    return std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
}

const ResourceTable& TableOf(const Model& m, ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Group: return m.Groups;
    case ResourceKind::Teacher: return m.Teachers;
    case ResourceKind::Room: break;
    }
    return m.Rooms;
}

} // namespace

std::vector<bool> FreeLineSlotsNamedBySessions(const Model& m)
{
    const int32_t slots = SubjectLineSlots(m);
    std::vector<bool> named(static_cast<size_t>(std::max(slots, 0)), false);
    const int32_t last = LastSessionHeld(m);
    for (int32_t i = 0; i <= last; ++i) {
        const int32_t a = m.Sessions[static_cast<size_t>(i)].assignment;
        // The range test must come before the indexing, since a session may hold a value that is
        // no slot.
        if (a >= 0 && a < slots && m.SubjectAssignments[static_cast<size_t>(a)].id == kNone)
            named[static_cast<size_t>(a)] = true;
    }
    return named;
}

int32_t FollowMovedLines(Model& m)
{
    const int32_t slots = SubjectLineSlots(m);
    const int32_t last = LastSessionHeld(m);
    const std::vector<bool> orphaned = FreeLineSlotsNamedBySessions(m);
    if (std::find(orphaned.begin(), orphaned.end(), true) == orphaned.end())
        return 0;
    // Counted before any session moves, so the search below can tell lines that already have
    // sessions from those that have none.
    std::vector<int32_t> sessionsOf(static_cast<size_t>(std::max(slots, 0)), 0);
    for (int32_t i = 0; i <= last; ++i) {
        const int32_t a = m.Sessions[static_cast<size_t>(i)].assignment;
        if (a >= 0 && a < slots)
            ++sessionsOf[static_cast<size_t>(a)];
    }
    // The slot each orphaned slot's sessions go to (-1: nowhere), chosen once
    // by the first of its sessions.
    std::vector<int32_t> target(static_cast<size_t>(std::max(slots, 0)), -2);
    const int32_t lines = SubjectLinesInUse(m);
    int32_t followed = 0;
    for (int32_t i = 0; i <= last; ++i) {
        Session& s = m.Sessions[static_cast<size_t>(i)];
        const int32_t from = s.assignment;
        if (from < 0 || from >= slots || !orphaned[static_cast<size_t>(from)])
            continue;
        int32_t& to = target[static_cast<size_t>(from)];
        // -2 means not decided yet. `to` refers into `target`, so the choice made here also serves
        // the later sessions of the same slot and keeps them together.
        if (to == -2) {
            to = -1;
            for (int32_t k = 0; k < lines; ++k) {
                if (!MadeOf(s, m.SubjectAssignments[static_cast<size_t>(k)]))
                    continue;
                // The first match is only a fallback; the search goes on for a match without
                // sessions and stops at the first one.
                if (to < 0)
                    to = k;
                if (sessionsOf[static_cast<size_t>(k)] == 0) {
                    to = k;
                    break;
                }
            }
            // Counting the arrivals makes the next orphaned slot prefer another twin. With
            // identical lines in slots 2 and 5, both without sessions, the sessions of orphaned
            // slot 7 go to 2 and those of slot 8 then go to 5.
            if (to >= 0)
                sessionsOf[static_cast<size_t>(to)] += sessionsOf[static_cast<size_t>(from)];
        }
        if (to >= 0) {
            s.assignment = to;
            ++followed;
        }
    }
    return followed;
}

// Goes over the slots twice, unnamed ones first. With capacity 5, slots 1, 2 and 4 available, 1
// named and 3 wanted, the result is 2, 4, 1. It is shorter than `wanted` when too few slots are
// available.
std::vector<int32_t> ChooseSlots(int32_t capacity, size_t wanted, const std::vector<bool>& named,
                                 const SlotAvailable& available)
{
    std::vector<int32_t> slots;
    // A slot past the end of `named` counts as unnamed.
    const auto isNamed = [&](int32_t i) {
        return static_cast<size_t>(i) < named.size() && named[static_cast<size_t>(i)];
    };
    for (bool takeNamed : {false, true}) {
        for (int32_t i = 0; i < capacity && slots.size() < wanted; ++i)
            if (isNamed(i) == takeNamed && available(i))
                slots.push_back(i);
    }
    return slots;
}

std::vector<int32_t> ChooseLineSlots(const Model& m, size_t wanted, const SlotAvailable& available)
{
    const int32_t slots = SubjectLineSlots(m);
    std::vector<bool> named(static_cast<size_t>(std::max(slots, 0)), false);
    for (int32_t i = 0; i <= LastSessionHeld(m); ++i) {
        const int32_t a = m.Sessions[static_cast<size_t>(i)].assignment;
        if (a >= 0 && a < slots)
            named[static_cast<size_t>(a)] = true;
    }
    // An empty std::function tests false, which selects the default rule below.
    if (available)
        return ChooseSlots(slots, wanted, named, available);
    return ChooseSlots(slots, wanted, named,
                       [&](int32_t i) { return m.SubjectAssignments[static_cast<size_t>(i)].id == kNone; });
}

std::vector<int32_t> ChooseResourceSlots(const Model& m, ResourceKind kind, size_t wanted,
                                         const SlotAvailable& available)
{
    const ResourceTable& table = TableOf(m, kind);
    // Held to the record count as well as the limit, so the default test below never indexes past
    // the table.
    const int32_t slots = std::min<int32_t>(table.Limit(), static_cast<int32_t>(table.Records().size()));
    std::vector<bool> named(static_cast<size_t>(std::max(slots, 0)), false);
    const auto name = [&](int32_t r) {
        if (r >= 0 && r < slots)
            named[static_cast<size_t>(r)] = true;
    };
    for (int32_t i = 0; i <= LastSessionHeld(m); ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        switch (kind) {
        case ResourceKind::Group:
            for (int32_t r : {s.group, s.reassignedGroup})
                name(r);
            break;
        case ResourceKind::Teacher:
            // All four fields count, because a slot is still referred to when only a saved or
            // reassigned teacher points at it.
            for (int32_t r : {s.teacher, s.chosenTeacher, s.savedTeacher, s.reassignedTeacher})
                name(r);
            break;
        case ResourceKind::Room:
            for (int32_t r : {s.room, s.chosenRoom, s.savedRoom, s.reassignedRoom})
                name(r);
            break;
        }
    }
    if (available)
        return ChooseSlots(slots, wanted, named, available);
    return ChooseSlots(slots, wanted, named, [&](int32_t i) { return table[static_cast<size_t>(i)].id == kNone; });
}

} // namespace zw
