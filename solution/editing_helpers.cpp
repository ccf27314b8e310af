/*
 * Answers questions about a resource, a session's subject line and a ring's position without
 * changing the model. The ring functions work from any member: one goes back to the ring's start,
 * the other walks its members and compares them with the occupancy grids.
 */
#include "solution/editing_helpers.h"

#include "model/placement.h"

namespace zw {

bool ResourceInUse(const ResourceTable& table, int32_t i)
{
    if (!IsRealIndex(i) || !table.Allocated())
        return false;
    const Resource* r = table.At(i);
    return r && r->id < kNone;
}

const SubjectAssignment* LineOfSession(const Model& m, const Session& s)
{
    // A negative assignment turns into a huge value in the cast, so the same bound rejects it.
    if (!IsRealMember(s) || static_cast<size_t>(s.assignment) >= m.SubjectAssignments.size())
        return nullptr;
    return &m.SubjectAssignments[static_cast<size_t>(s.assignment)];
}

int32_t RingCellOf(const Model& m, int32_t s)
{
    const int32_t f = RingStartMember(m, s);
    if (f < 0)
        return -1;
    const Session& x = m.Sessions[static_cast<size_t>(f)];
    // With cell 14, ringOffset 1, piece 1 and Unit() 2, the ring stands at 14 - 4 = 10.
    return x.cell < 0 ? -1 : x.cell - (x.ringOffset + x.piece) * m.Unit();
}

// Every real member of the ring of s is placed and stands in the grids of
// its group, teacher and room over every half-slot it covers.
bool RingPlacedWhole(const Model& m, int32_t s)
{
    bool whole = true;
    // Any member of the same ring is accepted as occupant, not just the one being checked.
    auto ours = [&](int32_t e) { return e >= 0 && SameRing(m, e, s); };
    WalkRing(m, s, [&](int32_t k) {
        const Session& x = m.Sessions[static_cast<size_t>(k)];
        if (!IsRealMember(x))
            return true;
        if (x.cell < 0) {
            whole = false;
            return false;
        }
        const int32_t g = PlacedGroup(m, x), t = PlacedTeacher(m, x), r = PlacedRoom(m, x);
        const int layer = FrameLayer(x);
        // The end is exclusive: cell 10 with length 4 checks 10 to 13.
        const int end = x.cell + CoveredLength(m, x);
        for (int p = x.cell; p < end && whole; ++p) {
            if (g >= 0 && !ours(m.Groups.Occ(static_cast<size_t>(g), layer, p)))
                whole = false;
            if (t >= 0 && !ours(m.Teachers.Occ(static_cast<size_t>(t), layer, p)))
                whole = false;
            if (r >= 0) {
                bool found = false;
                // Unlike groups and teachers, a room may hold the ring in any of its layers, so
                // one match is enough.
                for (int l = 0; l < RoomLayers && !found; ++l)
                    found = ours(m.Rooms.Occ(static_cast<size_t>(r), l, p));
                whole = whole && found;
            }
        }
        return whole;
    });
    return whole;
}

} // namespace zw
