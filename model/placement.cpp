#include "model/placement.h"

#include <algorithm>
#include <bit>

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
// ring (`held` answers for an entry in use). False when another ring holds it.
template <typename Held>
bool TakeEntry(int32_t& entry, int32_t index, Held&& held)
{
    if (entry < 0 || held(entry)) {
        entry = index;
        return true;
    }
    return false;
}

// Writes `index` into a capacity layer of room r at position p. `capacity`
// is the room's capacity over the member's span. False when no layer may take
// it.
template <typename Held>
bool TakeRoomLayer(Model& m, int32_t r, int p, int32_t index, int frame, int capacity, Held&& heldBySameRing)
{
    ResourceTable& rooms = m.Rooms;
    const size_t ri = static_cast<size_t>(r);
    if (!m.UsarBandas) {
        if (capacity <= 0)
            return true;                  // the room takes nobody here: nothing is written
        const int layers = std::min(capacity, RoomLayers);
        for (int l = 0; l < layers; ++l) {
            int32_t& e = rooms.Occ(ri, l, p);
            if (e < 0 || heldBySameRing(e)) {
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
        if ((e >= 0 && heldBySameRing(e)) || (e < 0 && held < capacity)) {
            e = index;
            return true;
        }
    }
    return false;
}

// PlaceSession, with `held` telling the entries of the member's own ring.
template <typename Held>
int PlaceMember(Model& m, Session& session, int32_t index, int32_t c, int strict, Held&& held)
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
        if (g >= 0 && !TakeEntry(m.Groups.Occ(static_cast<size_t>(g), frame, p), index, held) && strict) {
            UnplaceRing(m, index);
            return 0;
        }
        if (t >= 0 && !TakeEntry(m.Teachers.Occ(static_cast<size_t>(t), frame, p), index, held) && strict) {
            UnplaceRing(m, index);
            return 0;
        }
        if (r >= 0 && !TakeRoomLayer(m, r, p, index, frame, capacity, held) && strict) {
            UnplaceRing(m, index);
            return 0;
        }
    }
    return 1;
}

// Walks the ring from i into w.members; true when the walk came back to i.
bool CollectClosedRing(const Model& m, int32_t i, RingScratch& w)
{
    w.members.clear();
    bool closed = false;
    WalkRing(m, i, [&](int32_t k) {
        w.members.push_back(k);
        closed = m.Sessions[static_cast<size_t>(k)].next == i;
        return true;
    });
    return closed;
}

// Whether a grid entry belongs to the closed ring in w.members, as
// HeldBySameRing answers it for any member: the walk from the entry meets
// the ring exactly when it reaches every member (it goes round the whole ring
// within the walk's bound). By the caller's rings when they cover the
// sessions and agree with the members, else by walking each ring met once
// and giving every session the walk passes the same answer (its own walk
// follows the same links).
class HeldByRing {
public:
    HeldByRing(const Model& m, RingScratch& w, int32_t i) : m_(m), w_(w)
    {
        last_ = std::min<int32_t>({m.LastSession, MaxSessions - 1, static_cast<int32_t>(m.Sessions.size()) - 1});
        if (w.rings && w.rings->size() == static_cast<size_t>(last_) + 1) {
            rings_ = w.rings->data();
            ringId_ = rings_[i];
            for (int32_t k : w.members) {
                if (rings_[k] != ringId_)
                    ringId_ = -1;
            }
            if (ringId_ < 0)
                rings_ = nullptr;
        }
        if (rings_) {
            // Only the members themselves can hold the ring: none outside
            // the range of their indices.
            if (w.ringsClosed) {
                const auto [lo, hi] = std::minmax_element(w.members.begin(), w.members.end());
                low_ = static_cast<uint32_t>(*lo);
                span_ = static_cast<uint32_t>(*hi - *lo);
            }
            return;
        }
        if (w.answer.size() < m.Sessions.size())
            w.answer.resize(m.Sessions.size(), 0);
        if (++w.call >= 0x7fffffffu) {
            std::fill(w.answer.begin(), w.answer.end(), 0);
            w.call = 1;
        }
        yes_ = 2 * w.call + 1;
        for (int32_t k : w.members)
            w.answer[static_cast<size_t>(k)] = yes_;
    }

    // False for entries that cannot hold the ring (negative ones included);
    // true says nothing.
    bool MayHold(int32_t e) const { return static_cast<uint32_t>(e) - low_ <= span_; }

    // e is not negative.
    bool operator()(int32_t e)
    {
        if (e > last_)
            return false;
        if (rings_)
            return rings_[e] == ringId_;
        uint32_t a = w_.answer[static_cast<size_t>(e)];
        if (a >> 1 == w_.call)
            return a == yes_;
        w_.path.clear();
        a = 2 * w_.call;
        WalkRing(m_, e, [&](int32_t k) {
            const uint32_t known = w_.answer[static_cast<size_t>(k)];
            if (known >> 1 == w_.call) {
                a = known;
                return false;
            }
            w_.path.push_back(k);
            return true;
        });
        for (int32_t k : w_.path)
            w_.answer[static_cast<size_t>(k)] = a;
        return a == yes_;
    }

private:
    const Model& m_;
    RingScratch& w_;
    int32_t last_ = -1;   // entries above name no session in use
    const int32_t* rings_ = nullptr;
    int32_t ringId_ = -1;
    uint32_t yes_ = 0;
    uint32_t low_ = 0, span_ = 0x7fffffffu;
};

} // namespace

int PlaceSession(Model& m, Session& session, int32_t index, int32_t c, int strict)
{
    return PlaceMember(m, session, index, c, strict, [&](int32_t e) { return HeldBySameRing(m, e, index); });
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

int PlaceRing(Model& m, int32_t i, int32_t c, RingScratch& w)
{
    const int32_t start = RingStartMember(m, i);
    if (start < 0 || !CollectClosedRing(m, start, w))
        return PlaceRing(m, i, c);
    HeldByRing held(m, w, start);
    int result = 1;
    int strict = 1;
    for (int32_t k : w.members) {
        Session& s = m.Sessions[static_cast<size_t>(k)];
        if (IsRealMember(s) && !PlaceMember(m, s, k, c, strict, held)) {
            result = 0;
            break;
        }
        strict = 0;
    }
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

// The resources whose grids a removal of `session` looks through: the one
// the removal rule names and, when it differs, the one the placement used.
struct RemovalResources {
    std::array<int32_t, 2> groups, teachers, rooms;
};

RemovalResources RemovalResourcesOf(const Model& m, const Session& session)
{
    auto pair = [](int32_t x, int32_t placed) { return std::array<int32_t, 2>{x, placed != x ? placed : -1}; };
    return {pair(UnplacedGroup(m, session), PlacedGroup(m, session)),
            pair(UnplacedTeacher(m, session), PlacedTeacher(m, session)),
            pair(UnplacedRoom(m, session), PlacedRoom(m, session))};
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
    const RemovalResources res = RemovalResourcesOf(m, session);
    for (int32_t x : res.groups) {
        if (x >= 0)
            FreeRingEntries(m, m.Groups, x, frame, index);
    }
    for (int32_t x : res.teachers) {
        if (x >= 0)
            FreeRingEntries(m, m.Teachers, x, frame, index);
    }
    for (int32_t x : res.rooms) {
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

int32_t UnplaceRing(Model& m, int32_t i, RingScratch& w)
{
    if (!CollectClosedRing(m, i, w))
        return UnplaceRing(m, i);
    HeldByRing held(m, w, i);
    // Each grid once: a second look finds none of the ring's entries left.
    if (++w.look >= 0xffffffffu) {
        for (std::vector<uint32_t>& v : w.looked)
            std::fill(v.begin(), v.end(), 0);
        w.look = 1;
    }
    auto firstLook = [&](int kind, int32_t x, int layer) {
        std::vector<uint32_t>& looked = w.looked[static_cast<size_t>(kind)];
        const size_t key = static_cast<size_t>(x) * TimeFrames + static_cast<size_t>(layer);
        if (looked.size() <= key)
            looked.resize(key + 1, 0);
        if (looked[key] == w.look)
            return false;
        looked[key] = w.look;
        return true;
    };

    const int used = UsedCells(m);
    auto freeRow = [&](int32_t* row) {
        int32_t seen = -1;
        bool same = false;
        for (int p = 0; p < used; ++p) {
            const int32_t e = row[p];
            if (!held.MayHold(e))
                continue;
            if (e != seen) {
                seen = e;
                same = held(e);
            }
            if (same)
                row[p] = kEmptyCell;
        }
    };
    // A room's layers move down where one held the ring.
    auto freeRoom = [&](int32_t x) {
        std::array<int32_t*, RoomLayers> rows;
        for (int l = 0; l < RoomLayers; ++l)
            rows[static_cast<size_t>(l)] = &m.Rooms.Occ(static_cast<size_t>(x), l, 0);
        std::array<uint64_t, (GridCells + 63) / 64> marked{};
        bool any = false;
        for (const int32_t* row : rows) {
            int32_t all = -1;   // most layers of most rooms are empty: every entry negative
            for (int p = 0; p < used; ++p)
                all &= row[p];
            for (int p = 0; all >= 0 && p < used; ++p) {
                if (held.MayHold(row[p]) && held(row[p])) {
                    marked[static_cast<size_t>(p) / 64] |= uint64_t{1} << (p % 64);
                    any = true;
                }
            }
        }
        for (size_t word = 0; any && word < marked.size(); ++word) {
            for (uint64_t bits = marked[word]; bits != 0; bits &= bits - 1) {
                const int p = static_cast<int>(word * 64) + std::countr_zero(bits);
                int kept = 0;
                for (int l = 0; l < RoomLayers; ++l) {
                    const int32_t e = rows[static_cast<size_t>(l)][p];
                    if (held.MayHold(e) && held(e))
                        continue;
                    if (kept != l)
                        rows[static_cast<size_t>(kept)][p] = e;
                    ++kept;
                }
                for (int l = kept; l < RoomLayers; ++l)
                    rows[static_cast<size_t>(l)][p] = kEmptyCell;
            }
        }
    };

    int32_t result = -1;
    for (int32_t k : w.members) {
        Session& s = m.Sessions[static_cast<size_t>(k)];
        if (!IsRealMember(s))
            continue;
        result = result == -1 ? s.cell : result;
        s.cell = -1;
        s.flags = 0;
        const int frame = FrameLayer(s);
        const RemovalResources res = RemovalResourcesOf(m, s);
        for (int kind = 0; kind < 2; ++kind) {
            ResourceTable& table = kind == 0 ? m.Groups : m.Teachers;
            for (int32_t x : kind == 0 ? res.groups : res.teachers) {
                if (x < 0)
                    continue;
                if (firstLook(kind, x, 0))
                    freeRow(&table.Occ(static_cast<size_t>(x), 0, 0));
                if (frame != 0 && firstLook(kind, x, frame))
                    freeRow(&table.Occ(static_cast<size_t>(x), frame, 0));
            }
        }
        for (int32_t x : res.rooms) {
            if (x >= 0 && firstLook(2, x, 0))
                freeRoom(x);
        }
    }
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
