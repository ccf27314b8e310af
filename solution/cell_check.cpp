// The check of a session at a cell before it is put there by hand, the room
// choice of a session with several rooms, and the cell conditions.

#include "solution/cell_check.h"
#include "solution/editing_helpers.h"
#include "solution/session_flags.h"

#include <algorithm>

#include "generation/feasibility.h"
#include "generation/ring_placement.h"
#include "model/distribution.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/placement.h"
#include "model/rules.h"
#include "model/text.h"
#include "model/time_frames.h"
#include "solution/solution_editor.h"

namespace zw {

namespace {

// The index is not checked here: it must have passed IsSessionIndex or come from a ring walk.
const Session& SessionRef(const Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }

// The teacher of a ring member for the room rules: its own when real, else
// its chosen one when real, else -1.
int32_t TeacherKey(const Model& m, const Session& s)
{
    if (ResourceInUse(m.Teachers, s.teacher))
        return s.teacher;
    if (ResourceInUse(m.Teachers, s.chosenTeacher))
        return s.chosenTeacher;
    // ListCandidateRooms reads -1 as an unknown teacher, who shares a room with nobody.
    return -1;
}

// A session in use and a real member.
bool RealSession(const Model& m, int32_t i) { return IsSessionIndex(m, i) && IsRealMember(SessionRef(m, i)); }

// The ring of session o is among the entries of the displaced list.
bool RingListed(const Model& m, const DisplacedList& list, int32_t o)
{
    for (int32_t e : list) {
        // Negative entries hold no session. The comparison is by ring, so one listed member stands
        // for its whole ring.
        if (e >= 0 && SameRing(m, e, o))
            return true;
    }
    return false;
}

int RingSize(const Model& m, int32_t o)
{
    int n = 0;
    // Returning true keeps the walk going to the end of the ring; walks that look for one member
    // return false to stop early.
    WalkRing(m, o, [&](int32_t) {
        ++n;
        return true;
    });
    return n;
}

// The blocks of a day between the breaks, in half-slots, and the breaks.
// The breaks in use must fill the first positions in increasing order;
// otherwise no block is defined.
struct DayBlocks {
    bool defined = false;
    std::vector<int> breaks;
    std::vector<std::pair<int, int>> blocks;
};

// With a day of 12 half-slots and breaks 2 and 4, the breaks lie at 4 and 8 and the blocks are
// [0,4), [4,8) and [8,12). Without breaks the whole day is one block and still counts as defined.
// Callers must test `defined` first, because an early return can leave some breaks in the result.
DayBlocks BlocksOf(const Model& m)
{
    DayBlocks out;
    const int dayLen = DayLength(m);
    bool ended = false;
    int previous = 0;
    for (int32_t c : m.Cortes) {
        // A zero is an unused break. It is allowed at the end, but a break in use after it makes
        // the blocks undefined.
        if (c == 0) {
            ended = true;
            continue;
        }
        const int h = 2 * c;
        // Also refuses repeated breaks and breaks at the start or the end of the day, which would
        // give an empty block.
        if (ended || h <= previous || h >= dayLen)
            return out;
        out.breaks.push_back(h);
        previous = h;
    }
    int lo = 0;
    for (int h : out.breaks) {
        out.blocks.emplace_back(lo, h);
        lo = h;
    }
    out.blocks.emplace_back(lo, dayLen);
    out.defined = true;
    return out;
}

// A session's building differs from `building` at cell c of layer 0.
bool OtherBuildingAt(const Model& m, const ResourceTable& table, int32_t res, int c, uint8_t building)
{
    // Cells outside the used grid, empty cells and sessions without a building (0) all count as no
    // difference.
    if (c < 0 || c >= UsedCells(m))
        return false;
    const int32_t o = table.Occ(static_cast<size_t>(res), 0, c);
    if (!IsSessionIndex(m, o))
        return false;
    const uint8_t b = SessionRef(m, o).EDIFICIO;
    return b != 0 && b != building;
}

// Layer 0 of room r is free at every half-slot of [cell, cell + length).
bool FirstLayerFree(const Model& m, int32_t r, int cell, int length)
{
    // Stricter than RoomFreeOver, which accepts a free place in another layer within the room's
    // capacity. A half-slot outside the used cells counts as taken.
    for (int c = cell; c < cell + length; ++c) {
        if (c < 0 || c >= UsedCells(m) || m.Rooms.Occ(static_cast<size_t>(r), 0, c) != kEmptyCell)
            return false;
    }
    return true;
}

// The conditions grid of a resource with its distribution code stamped on it.
bool StampedGrid(const Model& m, const ResourceTable& table, int32_t r, PreferenceGrid& grid)
{
    // On false the caller's grid is left as it was. On true it holds a copy, so the stamping does
    // not change the resource's own grid.
    if (!ResourceInUse(table, r))
        return false;
    const Resource& x = table[static_cast<size_t>(r)];
    grid = x.grid;
    StampCode(m, grid, x.distribution, 1);
    return true;
}

} // namespace

// ---- Geometry ------------------------------------------------------------------------

SessionSpan SpanAtAnchor(const Model& m, const Session& s, int anchor)
{
    // The anchor is where the ring starts, and ringOffset moves this session along it in units.
    // With unit 2, anchor 10 and ringOffset 1 the cell is 12. A length above one unit is taken as
    // it is; otherwise the span covers the pieces from this one on, so piece 1 of 3 takes (3 - 1)
    // * 2 = 4 half-slots. The cell is not limited to the day or the grid: callers must check it.
    const int unit = m.Unit();
    SessionSpan span;
    span.cell = anchor + s.ringOffset * unit;
    span.length = s.length > unit ? s.length : (s.pieces - s.piece) * unit;
    if (span.length < 1)
        span.length = unit;
    return span;
}

// True when the room can take one more session at each half-slot of the span. The capacity is read
// once, for the start cell and sessionLength, and may differ in extent from the span tested.
bool RoomFreeOver(const Model& m, int32_t r, int cell, int span, int sessionLength)
{
    if (!ResourceInUse(m.Rooms, r))
        return false;
    // Capped by RoomLayers, so that a large capacity does not read past the layers of the
    // occupancy table.
    const int layers = std::min(RoomCapacityAt(m, m.Rooms[static_cast<size_t>(r)].grid, cell, sessionLength), RoomLayers);
    if (layers <= 0)
        return false;
    for (int c = cell; c < cell + span; ++c) {
        if (c < 0 || c >= UsedCells(m))
            return false;
        // One free layer is enough, and it need not be the same layer from one half-slot to the
        // next.
        bool free = false;
        for (int l = 0; l < layers && !free; ++l)
            free = m.Rooms.Occ(static_cast<size_t>(r), l, c) == kEmptyCell;
        if (!free)
            return false;
    }
    return true;
}

// ---- Candidate rooms -------------------------------------------------------------------

int ListCandidateRooms(const Model& m, int32_t si, int cell, int length, std::vector<int32_t>& out)
{
    // The result is the number of positions in `out`, not of usable rooms: a dropped candidate
    // stays in its place as -1, and callers have to skip it. A session whose room is not kSeveral,
    // or that has no line, gives 0 and an empty list.
    out.clear();
    if (!IsSessionIndex(m, si))
        return 0;
    const Session& s = SessionRef(m, si);
    const SubjectAssignment* line = LineOfSession(m, s);
    if (s.room != kSeveral || !line)
        return 0;

    // The room already chosen for a placed session of the same assignment goes first, which makes
    // it the preferred one when the caller takes the first usable entry.
    for (int32_t j = 0; j <= m.LastSession && IsSessionIndex(m, j); ++j) {
        const Session& x = SessionRef(m, j);
        if (x.assignment == s.assignment && x.cell >= 0 && ResourceInUse(m.Rooms, x.chosenRoom)) {
            out.push_back(x.chosenRoom);
            break;
        }
    }
    const int32_t rooms = std::min<int32_t>(m.Rooms.Count, m.Rooms.Limit());
    for (int32_t i = 0; i < rooms; ++i) {
        const Resource& room = m.Rooms[static_cast<size_t>(i)];
        if (room.id == kNone || room.ABREV[0] == '\0')
            continue;
        // The line's names are patterns matched against the room's abbreviation; a room is entered
        // once for each pattern it matches.
        for (const auto& name : line->AULA) {
            if (name[0] != '\0' && WildcardMatch(TextOf(name), TextOf(room.ABREV), false))
                out.push_back(i);
        }
    }
    const int n = static_cast<int>(out.size());
    if (n == 0)
        return 0;

    // Kept before the loop, since out[0] may itself become -1; later repeats of that room must
    // still be recognised.
    const int32_t first = out[0];
    const int32_t teacher = TeacherKey(m, s);
    for (int k = 0; k < n; ++k) {
        int32_t& e = out[static_cast<size_t>(k)];
        if (e < 0)
            continue;
        if (k > 0 && e == first) {
            e = -1;
            continue;
        }
        bool drop = false;
        WalkRing(m, si, [&](int32_t j) {
            const Session& x = SessionRef(m, j);
            if (j == si || !IsRealMember(x))
                return true;
            // Members in the same connection column may share a room if the same teacher takes
            // them. With another teacher, or when this session's teacher is unknown, the room is
            // refused.
            if (x.connectionColumn == s.connectionColumn && (x.chosenRoom == e || x.reassignedRoom == e)
                && (teacher < 0 || TeacherKey(m, x) != teacher))
                drop = true;
            // A room set on another member as its own is refused whatever its teacher or column.
            if (x.room == e)
                drop = true;
            return !drop;
        });
        // The ring test looks at what is planned, this one at what already stands in the room over
        // the span.
        if (drop || !RoomFreeOver(m, e, cell, length, s.length))
            e = -1;
    }
    return n;
}

// ---- Cell conditions ---------------------------------------------------------------------

int CheckSessionCellPreferences(const Model& m, int32_t si, int anchor)
{
    // The result is 1 when nothing speaks against the cell, which includes an invalid session, a
    // missing line and an anchor off the grid; a negative code names the first condition broken.
    if (!IsSessionIndex(m, si))
        return 1;
    const Session& s = SessionRef(m, si);
    const SubjectAssignment* line = LineOfSession(m, s);
    if (!line || anchor < 0 || anchor >= UsedCells(m))
        return 1;
    const SessionSpan span = SpanAtAnchor(m, s, anchor);

    PreferenceGrid lineGrid = line->grid;
    MergeCode(m, lineGrid, line->distribution, 0);
    struct Kind {
        const ResourceTable* table;
        int32_t res;
        PreferenceGrid grid;
        bool present;
        int prohibited, rule, unwanted;
    };
    // The order of the rows sets the precedence at a half-slot: group, teacher, room. The three
    // numbers are the codes for prohibited, broken rule and unwanted.
    Kind kinds[3] = {
        {&m.Groups, PlacedGroup(m, s), {}, false, -1, -10, -4},
        {&m.Teachers, PlacedTeacher(m, s), {}, false, -2, -11, -5},
        {&m.Rooms, PlacedRoom(m, s), {}, false, -3, -12, -6},
    };
    // Resources that are not set or not in use are left out of all three passes.
    for (Kind& k : kinds)
        k.present = k.res >= 0 && StampedGrid(m, *k.table, k.res, k.grid);

    // The span is cut to the used cells, so the part that sticks out is not judged here.
    const int from = std::max(span.cell, 0);
    const int to = std::min(span.cell + span.length, UsedCells(m));
    // Three separate passes make a graver condition anywhere in the span win over a lighter one
    // earlier. If the teacher does not want the first half-slot ('p') but the room is prohibited
    // at the second ('x'), the result is -3, not -5.
    for (int c = from; c < to; ++c) {
        for (const Kind& k : kinds) {
            if (k.present && k.grid[static_cast<size_t>(c)] >= 'x')
                return k.prohibited;
        }
        if (lineGrid[static_cast<size_t>(c)] >= 'x')
            return -7;
    }
    for (int c = from; c < to; ++c) {
        for (const Kind& k : kinds) {
            if (!k.present)
                continue;
            const Resource& r = (*k.table)[static_cast<size_t>(k.res)];
            if (CheckRuleI(m, k.table->Occupancy(static_cast<size_t>(k.res)), r.distribution, c, 'p') > 0)
                return k.rule;
        }
        // The line's rule is asked for the start of the span, not for c. It therefore comes after
        // the group, teacher and room rules of the first half-slot, but before those of later
        // ones.
        if (CheckRuleB(m, s, line->distribution, span.cell, 'p') > 0)
            return -13;
    }
    for (int c = from; c < to; ++c) {
        for (const Kind& k : kinds) {
            if (k.present && k.grid[static_cast<size_t>(c)] == 'p')
                return k.unwanted;
        }
        if (lineGrid[static_cast<size_t>(c)] == 'p')
            return -8;
    }
    return 1;
}

// The same test for one cell and the three resources of a cell text, without distribution rules or
// line conditions. The codes agree with those above: k = 0, 1, 2 gives -1, -2, -3 for prohibited
// and -4, -5, -6 for unwanted.
int CheckCellTextPreferences(const Model& m, const CellText& held, int cell)
{
    if (cell < 0 || cell >= GridCells)
        return 1;
    PreferenceGrid grids[3];
    const bool present[3] = {StampedGrid(m, m.Groups, held.group, grids[0]),
                             StampedGrid(m, m.Teachers, held.teacher, grids[1]),
                             StampedGrid(m, m.Rooms, held.room, grids[2])};
    for (int k = 0; k < 3; ++k) {
        if (present[k] && grids[k][static_cast<size_t>(cell)] >= 'x')
            return -1 - k;
    }
    for (int k = 0; k < 3; ++k) {
        if (present[k] && grids[k][static_cast<size_t>(cell)] == 'p')
            return -4 - k;
    }
    return 1;
}

// ---- The check of a session at a cell -----------------------------------------------------

namespace {

// The search for the sessions in the way of a session at one half-slot.
struct CellCheck {
    // The three checks write to one list and are run for each half-slot in the order Group,
    // Teacher, Room. Room relies on this: rings already listed count as gone when it looks for
    // space.
    Model& m;
    Session& s;
    DisplacedList& list;
    int dayStart = 0, dayLen = 0;
    int d = 0;                          // teacher half-slots that will leave
    // A session that meets several half-slots of the span is found again at each; this list makes
    // its length enter d once.
    std::vector<int32_t> counted;       // teacher sessions counted in d

    // 0 go on, else the flag that ends the check.
    int Group(int32_t g, int p)
    {
        for (int layer = 0; layer < TimeFrames; ++layer) {
            const int32_t o = m.Groups.Occ(static_cast<size_t>(g), layer, p);
            if (!RealSession(m, o))
                continue;
            // A fixed session, or one the search has moved, cannot be displaced, so the check ends
            // here. Rings listed before it stay in the list.
            if (SessionRef(m, o).flags & (kFixed | kMovedBySearch))
                return kFixedInTheWay;
            AddDisplacedRing(m, list, o);
        }
        return 0;
    }

    // Every session of the teacher that runs at the time of half-slot p,
    // wherever it stands in the day (two time frames need not meet cell by
    // cell).
    int Teacher(int32_t t, int p)
    {
        const int slot = HalfSlotOf(m, p);
        for (int layer = 0; layer < TimeFrames; ++layer) {
            for (int x = dayStart; x < dayStart + dayLen; ++x) {
                const int32_t o = m.Teachers.Occ(static_cast<size_t>(t), layer, x);
                if (!RealSession(m, o))
                    continue;
                const Session& os = SessionRef(m, o);
                // The comparison is of times in each session's own frame, so a session may be in
                // the way although it stands at another cell of the day.
                if (!SlotsOverlap(m, FrameLayer(s), slot, FrameLayer(os), HalfSlotOf(m, x)))
                    continue;
                if (os.flags & (kFixed | kMovedBySearch))
                    return kFixedInTheWay;
                AddDisplacedRing(m, list, o);
                // Type 'G' is left out because the day count that d is subtracted from leaves it
                // out too.
                if (os.TIPO != 'G' && RingListed(m, list, o)
                    && std::find(counted.begin(), counted.end(), o) == counted.end()) {
                    counted.push_back(o);
                    d += os.length;
                }
            }
        }
        return 0;
    }

    // The room must keep fewer rings than its capacity at p once the listed
    // rings have left: the lightest rings that are neither fixed nor moved
    // are listed until it does. 0, or kFixedInTheWay when only held rings
    // are left to take out.
    int Room(int32_t r, int p, int capacity)
    {
        struct Entry {
            int32_t session;
            int weight;
            bool held;
            bool taken = false;
        };
        std::vector<Entry> entries;
        const int slot = HalfSlotOf(m, p);
        // When the two frames do not meet at this half-slot, sessions of the other frame do not
        // compete for the room.
        const bool framesMeet = !m.UsarBandas || FrameOverlapAt(m, 0, 1, slot, slot) != 0;
        for (int l = 0; l < RoomLayers; ++l) {
            const int32_t e = m.Rooms.Occ(static_cast<size_t>(r), l, p);
            if (e == kEmptyCell)
                continue;
            // An occupied place without a valid session still takes up capacity but cannot be
            // moved, hence held.
            if (!IsSessionIndex(m, e)) {
                entries.push_back({e, 0, true});
                continue;
            }
            const Session& es = SessionRef(m, e);
            if (!framesMeet && FrameLayer(es) != FrameLayer(s))
                continue;
            if (RingListed(m, list, e))
                continue;
            // The weight grows with the ring, since displacing one member means displacing them
            // all: a ring of 3 weighs 30.
            entries.push_back({e, 10 * RingSize(m, e), (es.flags & (kFixed | kMovedBySearch)) != 0});
        }
        // One place must be left for the new session. With 2 entries and capacity 2, need is 1 and
        // one ring leaves; with capacity 3 it is 0 and nothing has to go.
        int need = static_cast<int>(entries.size()) - capacity + 1;
        if (need <= 0)
            return 0;
        if (capacity <= 0)
            return kFixedInTheWay;
        for (; need > 0; --need) {
            Entry* best = nullptr;
            for (Entry& e : entries) {
                // Rings of ten members or more (weight 100) are passed over here and used as a
                // last resort below. Equal weights go to the lower layer.
                if (e.held || e.taken || e.weight >= 100)
                    continue;
                if (!best || e.weight < best->weight)
                    best = &e;
            }
            if (!best) {
                // Among what is left, the first movable entry in layer order is taken, without
                // comparing weights.
                for (Entry& e : entries) {
                    if (!e.held && !e.taken) {
                        best = &e;
                        break;
                    }
                }
            }
            if (!best)
                return kFixedInTheWay;
            best->taken = true;
            AddDisplacedRing(m, list, best->session);
        }
        return 0;
    }
};

} // namespace

// Tests the placing without carrying it out: the session is not moved, but teachers and a room may
// be chosen for it on the way. `displaced` is read as well as written, so rings the caller has
// already listed count as leaving.
int SolutionEditor::CheckSessionAtCell(int32_t si, int anchor, int32_t* displaced)
{
    Model& m = m_;
    if (!displaced || !IsSessionIndex(m, si))
        return kPartDoesNotFit * 256;
    DisplacedList list;
    std::copy(displaced, displaced + kDisplacedListSize, list.begin());
    // The result packs both answers: flags 2 with 3 displaced gives 2 * 256 + 3 = 515. When the
    // check ends early the count is 0, though the list copied back may hold entries.
    auto finish = [&](int flags, bool count) {
        std::copy(list.begin(), list.end(), displaced);
        return flags * 256 + (count ? DisplacedCount(list) : 0);
    };

    Session& s = m.Sessions[static_cast<size_t>(si)];
    const int dayLen = DayLength(m), used = UsedCells(m), step = m.Unit();
    if (anchor < 0 || anchor >= used)
        return finish(kPartDoesNotFit, false);
    // D is the day of the anchor. The session's own day, posDay below, can be a later one when its
    // ring offset carries it over.
    const int D = anchor / dayLen, dayStart = D * dayLen;

    // Wildcard-teacher members get their teacher first, so that every
    // half-slot of the span is checked against the teacher they will have.
    std::vector<int32_t> members;
    // The members are gathered before any teacher is chosen, and the session itself is handled
    // last.
    WalkRing(m, si, [&](int32_t k) {
        if (k != si)
            members.push_back(k);
        return true;
    });
    members.push_back(si);
    // The check only chooses the teachers: a ring counts for them once it is
    // placed, and the caller takes them then.
    {
        const GivenCountsKept kept(m);
        for (int32_t k : members) {
            const Session& x = SessionRef(m, k);
            if (LineOfSession(m, x) && x.teacher == kSeveral && !IsRealIndex(x.chosenTeacher) && !IsRealIndex(x.reassignedTeacher))
                ChooseIndeterminateTeachers(m, k, 0);
        }
    }

    const SessionSpan span = SpanAtAnchor(m, s, anchor);
    const int cell = span.cell, len = span.length;
    // Has to come before the division below, where a negative cell would give a negative slot.
    if (cell < 0)
        return finish(kPartDoesNotFit, false);
    const int slot = cell % dayLen, posDay = cell / dayLen;
    int F = 0;
    const int32_t g = PlacedGroup(m, s);

    // Same subject that day.
    if (s.TIPO != 'G') {
        // The group's timetable is searched if there is one, else the teacher's, else the room's;
        // with none of them the loop does not run.
        const ResourceTable* table = nullptr;
        int32_t res = -1;
        if (g >= 0) {
            table = &m.Groups;
            res = g;
        } else if (ResourceInUse(m.Teachers, s.teacher)) {
            table = &m.Teachers;
            res = s.teacher;
        } else if (ResourceInUse(m.Rooms, s.room)) {
            table = &m.Rooms;
            res = s.room;
        }
        for (int p = dayStart; table && p < dayStart + dayLen && !(F & kSameDaySubject); p += step) {
            for (int layer = 0; layer < 2 && !(F & kSameDaySubject); ++layer) {
                const int32_t o = table->Occ(static_cast<size_t>(res), layer, p);
                if (!IsSessionIndex(m, o))
                    continue;
                WalkRing(m, o, [&](int32_t k) {
                    const Session& x = SessionRef(m, k);
                    // Subject and group must both match. Two sessions of type 'B' may stand on the
                    // same day.
                    if (IsRealMember(x) && x.subjectName == s.subjectName && x.group == s.group
                        && !(s.TIPO == 'B' && x.TIPO == 'B'))
                        F |= kSameDaySubject;
                    return !(F & kSameDaySubject);
                });
            }
        }
    }

    // Day overrun.
    if (slot + len > dayLen || posDay > D)
        F |= kPartDoesNotFit;

    // Over a break, when some block of the day could hold the session.
    const DayBlocks blocks = BlocksOf(m);
    if (blocks.defined) {
        int widest = 0;
        for (const auto& [lo, hi] : blocks.blocks)
            widest = std::max(widest, hi - lo);
        // A session longer than the widest block cannot avoid a break, so it is not flagged for
        // one. With blocks of 4, a session of 4 at slot 2 is flagged (2 < 4 < 6), but at slot 4 it
        // ends exactly on the break at 8 and is not.
        if (len <= widest) {
            for (int c : blocks.breaks) {
                if (slot < c && c < slot + len)
                    F |= kOverBreak;
            }
        }
    }

    // The teacher's building inside the block.
    const SubjectAssignment* line = LineOfSession(m, s);
    const uint8_t b = line ? line->EDIFICIO : 0;
    if (b != 0 && ResourceInUse(m.Teachers, s.teacher) && blocks.defined && posDay < MaxDays) {
        const int32_t t = s.teacher;
        for (const auto& [lo, hi] : blocks.blocks) {
            // Just the block in which the session starts is searched; the teacher may change
            // building across a break.
            if (slot < lo || slot >= hi)
                continue;
            for (int q = lo; q < hi; q += step) {
                const int c = posDay * dayLen + q;
                if (c >= used)
                    continue;
                const int32_t o = m.Teachers.Occ(static_cast<size_t>(t), 0, c);
                if (!IsSessionIndex(m, o))
                    continue;
                uint8_t b2 = 0;
                WalkRing(m, o, [&](int32_t k) {
                    const Session& x = SessionRef(m, k);
                    // A ring may hold members of other teachers, so the building is taken from
                    // members this teacher gives.
                    if (IsRealMember(x) && PlacedTeacher(m, x) == t && x.EDIFICIO != 0)
                        b2 = x.EDIFICIO;
                    return true;
                });
                if (b2 != 0 && b2 != b)
                    F |= kTeacherBuildingChange;
            }
        }
    }

    // The buildings of the sessions just before and just after.
    const uint8_t own = s.EDIFICIO;
    if (!(F & (kTeacherBuildingChange | kGroupBuildingChange)) && own != 0 && cell < used) {
        int32_t te = -1;
        // The teacher who would really take the session comes first: reassigned, then chosen, then
        // its own.
        for (int32_t x : {s.reassignedTeacher, s.chosenTeacher, s.teacher}) {
            if (te < 0 && ResourceInUse(m.Teachers, x))
                te = x;
        }
        const int after = cell + len;
        // Keeps the first half-slot of the next day from counting as a neighbour; slot > 0 does
        // the same for the previous day.
        const bool afterInDay = after < (posDay + 1) * dayLen;
        auto differs = [&](const ResourceTable& table, int32_t res) {
            return (slot > 0 && OtherBuildingAt(m, table, res, cell - 1, own))
                   || (afterInDay && OtherBuildingAt(m, table, res, after, own));
        };
        if (te >= 0 && differs(m.Teachers, te))
            F |= kTeacherBuildingChange;
        if (g >= 0 && differs(m.Groups, g))
            F |= kGroupBuildingChange;
    }

    // The span: what stands in the way at each half-slot.
    CellCheck check{m, s, list, dayStart, dayLen, 0, {}};
    // Read after the wildcard teachers were chosen above, so that the span is checked against
    // them.
    const int32_t t = PlacedTeacher(m, s);
    const int32_t room = PlacedRoom(m, s);
    const int capacity = room >= 0 ? RoomCapacityAt(m, m.Rooms[static_cast<size_t>(room)].grid, cell, len) : 0;
    // Start of the last unit in the span: with cell 10, len 5 and step 2 it is 10 + (4 / 2) * 2 =
    // 14.
    const int lastStep = cell + ((len - 1) / step) * step;
    for (int p = cell; p < cell + len; ++p) {
        // Half-slots past the day are skipped, not treated as a stop: the overrun is already
        // flagged, and the sessions in the way of the rest are still listed.
        if (p >= used || p / dayLen > D)
            continue;
        if (g >= 0) {
            if (const int stop = check.Group(g, p))
                return finish(F | stop, false);
        }
        // Tested at the last unit, so that what stands in the way earlier in the span is listed
        // before the check ends.
        if (p == lastStep && s.teacher == kSeveral && !ResourceInUse(m.Teachers, s.reassignedTeacher)
            && !ResourceInUse(m.Teachers, s.chosenTeacher))
            return finish(F | kNoTeacherForWildcard, false);
        if (t >= 0) {
            if (const int stop = check.Teacher(t, p))
                return finish(F | stop, false);
        }
        if (room >= 0) {
            if (const int stop = check.Room(room, p, capacity))
                return finish(F | stop, false);
        }
    }

    // The room of a session with several rooms, once the span fits the day.
    if (!(F & kPartDoesNotFit) && !ResourceInUse(m.Rooms, s.reassignedRoom) && s.room == kSeveral)
        ChooseRoom(si, cell, len, F);

    // The teacher's half-slots that day.
    if (ResourceInUse(m.Teachers, s.teacher) && s.TIPO != 'G') {
        const int32_t tt = ResourceInUse(m.Teachers, s.reassignedTeacher) ? s.reassignedTeacher : s.teacher;
        int n = 0;
        for (int layer = 0; layer < TimeFrames; ++layer) {
            for (int x = dayStart; x < dayStart + dayLen; ++x) {
                const int32_t o = m.Teachers.Occ(static_cast<size_t>(tt), layer, x);
                if (IsSessionIndex(m, o) && SessionRef(m, o).TIPO != 'G')
                    ++n;
            }
        }
        // The sessions that will leave are taken off before comparing, and MAXHDIA is doubled to
        // half-slots. With MAXHDIA 5, n 8 and len 4 the total is 12 and over the limit of 10; if d
        // is 2 it is 10 and allowed.
        if (n + len - check.d > 2 * m.Teachers[static_cast<size_t>(tt)].MAXHDIA)
            F |= kTeacherDayLimit;
    }
    return finish(F, true);
}

// Keeps the chosen room if it is free, otherwise takes one from the candidates, either by asking
// or, when AnyRoomChoice is 1, without a dialog. Failure is reported by adding kPartDoesNotFit to
// F.
void SolutionEditor::ChooseRoom(int32_t si, int cell, int len, int& F)
{
    Model& m = m_;
    Host& h = *m.host;
    Session& s = m.Sessions[static_cast<size_t>(si)];
    const SubjectAssignment* line = LineOfSession(m, s);
    if (!line)
        return;
    const std::string asig(TextOf(line->ASIG));
    RoomRequest request;
    if (ResourceInUse(m.Rooms, s.chosenRoom)) {
        if (FirstLayerFree(m, s.chosenRoom, cell, len))
            return;
        request.heading = FormattedMessage(h, "SAulaXOcup", "El aula %s está ocupada.",
                                           std::string(TextOf(m.Rooms[static_cast<size_t>(s.chosenRoom)].ABREV)));
    } else {
        request.heading = FormattedMessage(h, "SAsigXSinAula", "La asignatura %s %s %s no tiene aula:\\n", asig,
                                           std::string(TextOf(line->GRUP)), std::string(TextOf(line->PROF)));
    }
    request.listText =
        FormattedMessage(h, "SPuedeIntentar", "Puede intentar poner %s en una de las siguientes:\\n", asig);

    std::vector<int32_t> candidates;
    zw::ListCandidateRooms(m, si, cell, len, candidates);
    for (int32_t r : candidates) {
        // Dropped candidates are -1 and must not reach the table access below.
        if (r < 0)
            continue;
        request.rooms.push_back(r);
        request.listText += std::string(TextOf(m.Rooms[static_cast<size_t>(r)].ABREV)) + ", ";
    }
    // The dialog also opens when there is no candidate, with a text that says so.
    const bool dialog = AnyRoomChoice != 1;
    int32_t picked = -1;
    if (dialog) {
        if (request.rooms.empty())
            request.listText = FormattedMessage(h, "SAEsaHora",
                                                "A esa hora, no hay aula disponible para la asignatura %s", asig);
        request.anyTicked = AnyRoomChoice != 0;
        const RoomAnswer answer = chooser_->ChooseRoom(request);
        // Cancelling counts as a failed placing and leaves AnyRoomChoice as it was.
        if (!answer.ok) {
            F |= kPartDoesNotFit;
            return;
        }
        AnyRoomChoice = answer.any ? 1 : 0;
        // An answer outside the offered rooms is ignored, and picked stays -1.
        if (std::find(request.rooms.begin(), request.rooms.end(), answer.room) != request.rooms.end())
            picked = answer.room;
    }

    // The room goes to the session and to the members of its ring taught by
    // the same teacher.
    const int32_t te = s.teacher == kSeveral && IsRealIndex(s.chosenTeacher) ? s.chosenTeacher : s.teacher;
    auto give = [&](int32_t r) {
        s.chosenRoom = r;
        // The ring is matched by teacher, using the chosen one where a member has no real teacher
        // of its own.
        WalkRing(m, si, [&](int32_t k) {
            Session& x = m.Sessions[static_cast<size_t>(k)];
            const int32_t key = IsRealIndex(x.teacher) ? x.teacher : x.chosenTeacher;
            if (LineOfSession(m, x) && key == te)
                x.chosenRoom = r;
            return true;
        });
    };
    if (AnyRoomChoice == 0) {
        if (picked >= 0) {
            give(picked);
            // A candidate needs some free layer at each half-slot; a room picked by hand must also
            // have layer 0 free over the span.
            if (!FirstLayerFree(m, picked, cell, len))
                F |= kPartDoesNotFit;
        }
        return;
    }
    if (request.rooms.empty()) {
        F |= kPartDoesNotFit;
        return;
    }
    // Reached when any room will do: candidates 7, -1, 9 leave rooms 7 and 9, and 7 is given.
    give(request.rooms.front());
}

} // namespace zw
