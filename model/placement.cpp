#include "model/placement.h"

#include <algorithm>

#include "model/grids.h"
#include "model/time_frames.h"

namespace zw {

// ---- Week geometry ----------------------------------------------------------

int DayLength(const Model& m)
{
    return 2 * std::clamp<int>(m.Periods, 1, MaxPeriods);
}

int UsedCells(const Model& m)
{
    return std::clamp<int>(m.Days, 1, MaxDays) * DayLength(m);
}

int CoveredLength(const Model& m, const Session& s)
{
    if (s.cell < 0 || s.cell >= UsedCells(m))
        return 0;
    const int dayEnd = (DayOf(m, s.cell) + 1) * DayLength(m);
    return std::min<int>(s.length, dayEnd - s.cell);
}

// ---- Ring walks -------------------------------------------------------------

int SameRing(const Model& m, int32_t a, int32_t b)
{
    if (a < 0 || b < 0)
        return 0;
    if (a == b)
        return 1;
    if (!IsSessionIndex(m, a) || !IsSessionIndex(m, b))
        return 0;
    if (m.Sessions[static_cast<size_t>(a)].next == a)
        return 0;
    bool found = false;
    WalkRing(m, a, [&](int32_t k) {
        found = (k == b);
        return !found;
    });
    return found ? 1 : 0;
}

int32_t RingStartMember(const Model& m, int32_t i)
{
    if (i < 0 || !IsSessionIndex(m, i))
        return -1;
    int32_t best = -1;
    int bestPosition = 0;
    WalkRing(m, i, [&](int32_t k) {
        const Session& s = m.Sessions[static_cast<size_t>(k)];
        if (IsRealMember(s)) {
            const int position = s.ringOffset + s.piece;
            if (best < 0 || position < bestPosition) {
                best = k;
                bestPosition = position;
            }
        }
        return true;
    });
    return best >= 0 ? best : i;
}

int32_t RingEndMember(const Model& m, int32_t i)
{
    if (i < 0 || !IsSessionIndex(m, i))
        return -1;
    int32_t last = i;
    WalkRing(m, i, [&](int32_t k) {
        if (IsRealMember(m.Sessions[static_cast<size_t>(k)]))
            last = k;
        return true;
    });
    return last;
}

// ---- Effective resources ------------------------------------------------------

namespace {

// An index that names a record in use of `table`.
bool InUse(const ResourceTable& table, int32_t i)
{
    if (!IsRealIndex(i))
        return false;
    const Resource* r = table.At(i);
    return r && r->id < kNone;
}

// An index below 29998 that lies inside `table`.
bool Inside(const ResourceTable& table, int32_t i)
{
    return IsRealIndex(i) && i < table.Limit() && table.Allocated();
}

template <typename Test>
int32_t FirstOf(Test test, std::initializer_list<int32_t> candidates)
{
    for (int32_t c : candidates) {
        if (test(c))
            return c;
    }
    return -1;
}

} // namespace

int32_t PlacedGroup(const Model& m, const Session& s)
{
    return FirstOf([&](int32_t i) { return InUse(m.Groups, i); }, {s.reassignedGroup, s.group});
}

int32_t PlacedTeacher(const Model& m, const Session& s)
{
    return FirstOf([&](int32_t i) { return InUse(m.Teachers, i); }, {s.reassignedTeacher, s.teacher, s.chosenTeacher});
}

int32_t PlacedRoom(const Model& m, const Session& s)
{
    return FirstOf([&](int32_t i) { return InUse(m.Rooms, i); }, {s.reassignedRoom, s.room, s.chosenRoom});
}

int32_t UnplacedGroup(const Model& m, const Session& s)
{
    return FirstOf([&](int32_t i) { return Inside(m.Groups, i); }, {s.reassignedGroup, s.group});
}

int32_t UnplacedTeacher(const Model& m, const Session& s)
{
    return FirstOf([&](int32_t i) { return Inside(m.Teachers, i); }, {s.reassignedTeacher, s.teacher, s.chosenTeacher});
}

int32_t UnplacedRoom(const Model& m, const Session& s)
{
    return FirstOf([&](int32_t i) { return Inside(m.Rooms, i); }, {s.reassignedRoom, s.room, s.chosenRoom});
}

int FrameLayer(const Session& s)
{
    return s.timeFrame < TimeFrames ? s.timeFrame : 0;
}

// ---- Placement ----------------------------------------------------------------

namespace {

// Session v held in a grid entry belongs to the ring of `index`.
bool HeldBySameRing(const Model& m, int32_t v, int32_t index)
{
    return v == index || SameRing(m, v, index);
}

// Writes `index` into one group or teacher entry: free or held by the same
// ring. False when another ring holds it.
bool TakeEntry(const Model& m, int32_t& entry, int32_t index)
{
    if (entry < 0 || HeldBySameRing(m, entry, index)) {
        entry = index;
        return true;
    }
    return false;
}

// Writes `index` into a capacity layer of room r at position p. `capacity`
// is the room's capacity over the member's span. False when no layer may take
// it.
bool TakeRoomLayer(Model& m, int32_t r, int p, int32_t index, int frame, int capacity)
{
    ResourceTable& rooms = m.Rooms;
    const size_t ri = static_cast<size_t>(r);
    if (!m.UsarBandas) {
        if (capacity <= 0)
            return true;                  // the room takes nobody here: nothing is written
        const int layers = std::min(capacity, RoomLayers);
        for (int l = 0; l < layers; ++l) {
            int32_t& e = rooms.Occ(ri, l, p);
            if (e < 0 || HeldBySameRing(m, e, index)) {
                e = index;
                return true;
            }
        }
        return false;
    }
    const int slot = HalfSlotOf(m, p);
    const bool framesMeet = FrameOverlapAt(m, 0, 1, slot, slot) != 0;
    int occupied = 0;
    int perFrame[TimeFrames] = {};
    for (int l = 0; l < RoomLayers; ++l) {
        const int32_t e = rooms.Occ(ri, l, p);
        if (e < 0)
            continue;
        ++occupied;
        // An entry that names no session counts against the member's own frame.
        const int f = IsSessionIndex(m, e) ? FrameLayer(m.Sessions[static_cast<size_t>(e)]) : frame;
        ++perFrame[f];
    }
    const int held = framesMeet ? occupied : perFrame[frame];
    for (int l = 0; l < RoomLayers; ++l) {
        int32_t& e = rooms.Occ(ri, l, p);
        if ((e >= 0 && HeldBySameRing(m, e, index)) || (e < 0 && held < capacity)) {
            e = index;
            return true;
        }
    }
    return false;
}

} // namespace

int PlaceSession(Model& m, Session& session, int32_t index, int32_t c, int strict)
{
    if (index < 0 || !IsSessionIndex(m, index))
        return 0;
    const int used = UsedCells(m);
    const int offset = (session.ringOffset + session.piece) * m.Unit();
    const int32_t memberCell = c + offset;
    // The ring cell inside the week and the member inside the ring cell's day.
    if (c < 0 || c >= used || memberCell < 0 || memberCell >= used || DayOf(m, memberCell) != DayOf(m, c)) {
        UnplaceRing(m, index);
        return 0;
    }
    session.cell = memberCell;
    const int length = CoveredLength(m, session);
    const int frame = FrameLayer(session);
    const int32_t g = PlacedGroup(m, session);
    const int32_t t = PlacedTeacher(m, session);
    const int32_t r = PlacedRoom(m, session);
    const int capacity = r >= 0 ? RoomCapacityAt(m, m.Rooms[static_cast<size_t>(r)].grid, memberCell, length) : 0;

    for (int p = memberCell; p < memberCell + length; ++p) {
        if (g >= 0 && !TakeEntry(m, m.Groups.Occ(static_cast<size_t>(g), frame, p), index) && strict) {
            UnplaceRing(m, index);
            return 0;
        }
        if (t >= 0 && !TakeEntry(m, m.Teachers.Occ(static_cast<size_t>(t), frame, p), index) && strict) {
            UnplaceRing(m, index);
            return 0;
        }
        if (r >= 0 && !TakeRoomLayer(m, r, p, index, frame, capacity) && strict) {
            UnplaceRing(m, index);
            return 0;
        }
    }
    return 1;
}

int PlaceRing(Model& m, int32_t i, int32_t c)
{
    const int32_t start = RingStartMember(m, i);
    int result = start >= 0 ? 1 : 0;
    int strict = 1;
    WalkRing(m, start, [&](int32_t k) {
        Session& s = m.Sessions[static_cast<size_t>(k)];
        if (IsRealMember(s) && !PlaceSession(m, s, k, c, strict)) {
            result = 0;
            return false;
        }
        strict = 0;
        return true;
    });
    m.SolutionModified = 1;
    return result;
}

namespace {

// Frees the entries of the ring of `index` in layer 0 and the layer of
// `frame` of a group or teacher.
void FreeRingEntries(Model& m, ResourceTable& table, int32_t res, int frame, int32_t index)
{
    const int used = UsedCells(m);
    const int layers[2] = {0, frame};
    for (int k = 0; k < (frame == 0 ? 1 : 2); ++k) {
        const int layer = layers[k];
        int32_t last = -1;
        bool lastSame = false;
        for (int p = 0; p < used; ++p) {
            int32_t& e = table.Occ(static_cast<size_t>(res), layer, p);
            if (e < 0)
                continue;
            if (e != last) {
                last = e;
                lastSame = HeldBySameRing(m, e, index);
            }
            if (lastSame)
                e = kEmptyCell;
        }
    }
}

// Removes the entries of the ring of `index` from every capacity layer of a
// room; the layers above a removed entry move down, the top ones become free.
void FreeRoomEntries(Model& m, int32_t room, int32_t index)
{
    const int used = UsedCells(m);
    ResourceTable& rooms = m.Rooms;
    const size_t ri = static_cast<size_t>(room);
    for (int p = 0; p < used; ++p) {
        int kept = 0;
        for (int l = 0; l < RoomLayers; ++l) {
            const int32_t e = rooms.Occ(ri, l, p);
            if (e >= 0 && HeldBySameRing(m, e, index))
                continue;
            if (kept != l)
                rooms.Occ(ri, kept, p) = e;
            ++kept;
        }
        for (int l = kept; l < RoomLayers; ++l)
            rooms.Occ(ri, l, p) = kEmptyCell;
    }
}

} // namespace

int32_t UnplaceSession(Model& m, Session& session, int32_t index, int32_t cell)
{
    const int32_t result = cell == -1 ? session.cell : cell;
    session.cell = -1;
    session.flags = 0;
    const int frame = FrameLayer(session);
    // The entries are looked for under the resource a removal names and, when
    // it differs, under the one a placement would have used (a reassigned
    // record that was not in use when the session was placed): no entry is
    // left behind either way.
    const int32_t g = UnplacedGroup(m, session), pg = PlacedGroup(m, session);
    for (int32_t x : {g, pg != g ? pg : -1}) {
        if (x >= 0)
            FreeRingEntries(m, m.Groups, x, frame, index);
    }
    const int32_t t = UnplacedTeacher(m, session), pt = PlacedTeacher(m, session);
    for (int32_t x : {t, pt != t ? pt : -1}) {
        if (x >= 0)
            FreeRingEntries(m, m.Teachers, x, frame, index);
    }
    const int32_t r = UnplacedRoom(m, session), pr = PlacedRoom(m, session);
    for (int32_t x : {r, pr != r ? pr : -1}) {
        if (x >= 0)
            FreeRoomEntries(m, x, index);
    }
    return result;
}

int32_t UnplaceRing(Model& m, int32_t i)
{
    int32_t result = -1;
    WalkRing(m, i, [&](int32_t k) {
        Session& s = m.Sessions[static_cast<size_t>(k)];
        if (IsRealMember(s))
            result = UnplaceSession(m, s, k, result);
        return true;
    });
    m.SolutionModified = 1;
    return result;
}

// ---- Combinations ---------------------------------------------------------------

void ApplyCombination(Model& m, const CombinationRecord& record)
{
    const int n = std::clamp<int>(record.moveCount, 0, MaxCombinationMoves);
    for (int j = n - 1; j >= 0; --j) {
        const CombinationMove& mv = record.moves[static_cast<size_t>(j)];
        if (IsSessionIndex(m, mv.session) && mv.formerCell >= 0)
            UnplaceRing(m, mv.session);
    }
    for (int j = n - 1; j >= 0; --j) {
        const CombinationMove& mv = record.moves[static_cast<size_t>(j)];
        if (IsSessionIndex(m, mv.session) && mv.newCell >= 0)
            PlaceRing(m, mv.session, mv.newCell);
    }
}

// ---- Comparisons ----------------------------------------------------------------

namespace {

// Up to MaxComparedMembers session indices, on the stack.
struct MemberSet {
    std::array<int32_t, MaxComparedMembers> items;
    int count = 0;
    bool overflow = false;
    void Add(int32_t k)
    {
        if (count < MaxComparedMembers)
            items[static_cast<size_t>(count++)] = k;
        else
            overflow = true;
    }
};

// The real members of the ring of `ring` at `cell` that `keep` accepts.
template <typename Keep>
MemberSet Collect(const Model& m, int32_t ring, int32_t cell, Keep keep)
{
    MemberSet set;
    WalkRing(m, ring, [&](int32_t k) {
        const Session& s = m.Sessions[static_cast<size_t>(k)];
        if (IsRealMember(s) && s.cell == cell && keep(s))
            set.Add(k);
        return true;
    });
    return set;
}

// Every member of `a` has a partner in `b`.
template <typename Same>
bool AllHavePartners(const Model& m, const MemberSet& a, const MemberSet& b, Same same)
{
    for (int i = 0; i < a.count; ++i) {
        const Session& x = m.Sessions[static_cast<size_t>(a.items[static_cast<size_t>(i)])];
        bool partner = false;
        for (int j = 0; j < b.count && !partner; ++j)
            partner = same(x, m.Sessions[static_cast<size_t>(b.items[static_cast<size_t>(j)])]);
        if (!partner)
            return false;
    }
    return true;
}

int32_t FirstBelowSeveral(std::initializer_list<int32_t> candidates)
{
    for (int32_t c : candidates) {
        if (IsRealIndex(c))
            return c;
    }
    return kNone;
}

int32_t ComparedGroup(const Session& s) { return FirstBelowSeveral({s.reassignedGroup, s.group}); }
int32_t ComparedTeacher(const Session& s) { return FirstBelowSeveral({s.reassignedTeacher, s.teacher, s.chosenTeacher}); }
int32_t ComparedRoom(const Session& s) { return FirstBelowSeveral({s.reassignedRoom, s.room, s.chosenRoom}); }

bool Concerns(const Session& s, ResourceKind kind, int32_t r)
{
    auto is = [r](int32_t v) { return IsRealIndex(v) && v == r; };
    switch (kind) {
    case ResourceKind::Teacher: return is(s.reassignedTeacher) || is(s.teacher) || is(s.chosenTeacher);
    case ResourceKind::Group: return is(s.reassignedGroup) || is(s.group);
    case ResourceKind::Room: return is(s.reassignedRoom) || is(s.room) || is(s.chosenRoom);
    }
    return false;
}

int CompareForResource(const Model& m, int32_t ringA, int32_t ringB, int32_t cellA, int32_t cellB,
                       const ResourceTable& table, int32_t r, bool withRoom)
{
    if (ringA < 0 || ringB < 0 || cellA < 0 || cellB < 0 || r < 0)
        return 0;
    const ResourceKind kind = table.Kind();
    auto concerns = [&](const Session& s) { return Concerns(s, kind, r); };
    const MemberSet a = Collect(m, ringA, cellA, concerns);
    const MemberSet b = Collect(m, ringB, cellB, concerns);
    if (a.overflow || b.overflow || a.count != b.count)
        return 0;
    auto same = [withRoom](const Session& x, const Session& y) {
        return x.assignment == y.assignment && ComparedGroup(x) == ComparedGroup(y)
               && ComparedTeacher(x) == ComparedTeacher(y) && (!withRoom || ComparedRoom(x) == ComparedRoom(y));
    };
    return AllHavePartners(m, a, b, same) && AllHavePartners(m, b, a, same) ? 1 : 0;
}

} // namespace

int SameAssignmentsAtCells(const Model& m, int32_t ringA, int32_t ringB, int32_t cellA, int32_t cellB)
{
    if (ringA < 0 || ringB < 0 || cellA < 0 || cellB < 0)
        return 0;
    auto all = [](const Session&) { return true; };
    const MemberSet a = Collect(m, ringA, cellA, all);
    const MemberSet b = Collect(m, ringB, cellB, all);
    if (a.overflow || b.overflow || a.count != b.count)
        return 0;
    auto same = [](const Session& x, const Session& y) { return x.assignment == y.assignment; };
    return AllHavePartners(m, a, b, same) && AllHavePartners(m, b, a, same) ? 1 : 0;
}

int SameAssignmentsForResource(const Model& m, int32_t ringA, int32_t ringB, int32_t cellA, int32_t cellB,
                               const ResourceTable& table, int32_t r)
{
    return CompareForResource(m, ringA, ringB, cellA, cellB, table, r, true);
}

int SameSessionsForResource(const Model& m, int32_t ringA, int32_t ringB, int32_t cellA, int32_t cellB,
                            const ResourceTable& table, int32_t r)
{
    return CompareForResource(m, ringA, ringB, cellA, cellB, table, r, false);
}

int SlotsOverlap(const Model& m, int frameA, int slotA, int frameB, int slotB)
{
    if (m.UsarBandas && frameA != frameB)
        return FrameOverlapAt(m, frameA, frameB, slotA, slotB);
    return slotA == slotB ? 1 : 0;
}

int SameTimeSessions(const Model& m, const Session& a, const Session& b)
{
    if (m.UsarBandas && a.timeFrame != b.timeFrame) {
        if (a.cell < 0 || b.cell < 0 || DayOf(m, a.cell) != DayOf(m, b.cell))
            return 0;
        return FrameOverlapAt(m, a.timeFrame, b.timeFrame, HalfSlotOf(m, a.cell), HalfSlotOf(m, b.cell));
    }
    return a.cell == b.cell ? 1 : 0;
}

int SameTimeSlotAs(const Model& m, const Session& a, const Session& b, int32_t c)
{
    if (c < 0 || b.cell < 0)
        return 0;
    return SlotsOverlap(m, a.timeFrame, HalfSlotOf(m, c), b.timeFrame, HalfSlotOf(m, b.cell));
}

} // namespace zw
