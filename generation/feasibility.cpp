/*
 * Decides whether a ring of linked sessions can go at a given cell and which other rings would
 * have to make way. CheckCellForRing leads: it resets the displaced list and the room holders,
 * then puts each real member of the ring through the distribution, conflict, weighting,
 * contiguity, preference and minimum-sessions tests until one fails. The conflict test collects
 * the displaced rings and may choose a teacher's room, which the preference test then reads. Room
 * holders, ring loads and cached teacher figures live in the run and outlast a call, so the resets
 * at the start of a trial matter. Half-slots are the unit of time throughout.
 */
#include "generation/feasibility.h"

#include <algorithm>
#include <bit>
#include <string>

#include "generation/describe.h"
#include "generation/incidences.h"
#include "generation/rings.h"
#include "model/distribution.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/rules.h"
#include "model/text.h"
#include "platform/codepage.h"

namespace zw {

namespace {

// ---- Sessions and their resources -------------------------------------------

Session& SessionRef(Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }
const Session& SessionRef(const Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }

// The test against kSeveral is separate from the table's limit, so the marker for several
// resources does not pass as a slot even in a table large enough to have one there.
bool InTable(const ResourceTable& t, int32_t i) { return i >= 0 && i < t.Limit() && i < kSeveral; }

int32_t OrNone(const ResourceTable& t, int32_t i) { return InTable(t, i) ? i : -1; }

// The resource a session takes in a table for the cell tests: its
// reassigned one, else its own, else (when its own is several) the chosen
// one; -1 when none of them names a slot of the table.
int32_t TestResource(const ResourceTable& t, int32_t reassigned, int32_t own, int32_t chosen)
{
    // The first real index decides, even when it lies outside the table: the answer is then -1 and
    // the later candidates are not tried. The chosen resource counts only while the own one is
    // kSeveral, so a session whose own resource is kNone tests as having none, whatever its chosen
    // field still holds.
    if (IsRealIndex(reassigned))
        return OrNone(t, reassigned);
    if (IsRealIndex(own))
        return OrNone(t, own);
    if (own == kSeveral && IsRealIndex(chosen))
        return OrNone(t, chosen);
    return -1;
}

// The session's group, teacher and room for the cell tests; -1 when none.
int32_t TestGroup(const Model& m, const Session& s)
{
    // A group has no chosen counterpart, so kNone fills that place and a group of kSeveral gives
    // -1.
    return TestResource(m.Groups, s.reassignedGroup, s.group, kNone);
}

int32_t TestTeacher(const Model& m, const Session& s)
{
    return TestResource(m.Teachers, s.reassignedTeacher, s.teacher, s.chosenTeacher);
}

int32_t TestRoom(const Model& m, const Session& s)
{
    return TestResource(m.Rooms, s.reassignedRoom, s.room, s.chosenRoom);
}

// The teacher of a ring member for room holding and ring loads: its own when
// below 29998, else its chosen one; 29999 when none.
int32_t OwnOrChosenTeacher(const Session& s)
{
    // Unlike TestTeacher, this passes over reassignedTeacher and does not compare the index with
    // the table, so code that indexes with the result has to check the bounds itself, as
    // RingLoadOf does.
    if (IsRealIndex(s.teacher))
        return s.teacher;
    if (IsRealIndex(s.chosenTeacher))
        return s.chosenTeacher;
    return kNone;
}

// Null for a filler or an assignment past the table, so callers test the pointer before they read
// the line. The result points into the model's own table and is not a copy.
const SubjectAssignment* LineOf(const Model& m, const Session& s)
{
    if (!IsRealMember(s) || s.assignment >= static_cast<int32_t>(m.SubjectAssignments.size()))
        return nullptr;
    return &m.SubjectAssignments[static_cast<size_t>(s.assignment)];
}

// A session without a valid subject weighs 0 and so adds nothing to the day's sum in
// CheckWeighting.
int PondOf(const Model& m, const Session& s)
{
    if (!IsRealIndex(s.subjectName) || s.subjectName >= static_cast<int32_t>(m.SubjectNames.size()))
        return 0;
    return m.SubjectNames[static_cast<size_t>(s.subjectName)].POND;
}

// Sessions with either flag are not offered for displacement: the tests below refuse the cell
// because of them or pass over them.
bool MovedOrFixed(const Session& s) { return (s.flags & (kFixed | kMovedBySearch)) != 0; }

// The occupant of a grid entry: a session index in use, else -1.
inline int32_t Occupant(const Model& m, const ResourceTable& t, int32_t r, int layer, int cell)
{
    // Negative values wrap to large ones: one comparison per bound.
    if (static_cast<uint32_t>(r) >= static_cast<uint32_t>(t.Limit())
        || static_cast<uint32_t>(layer) >= static_cast<uint32_t>(t.Layers())
        || static_cast<uint32_t>(cell) >= static_cast<uint32_t>(GridCells))
        return -1;
    // Occ is read only after all three bounds hold. That lets callers pass a resource of -1 for
    // "none" and get the same answer as for a free cell. An entry that names no session in use
    // also counts as free.
    const int32_t x = t.Occ(static_cast<size_t>(r), layer, cell);
    return IsSessionIndex(m, x) ? x : -1;
}

// ---- Geometry -------------------------------------------------------------------

// The half-slots a member spans.
int SpanOf(const Model& m, const Session& s)
{
    // A length above one unit is the span itself. Otherwise the member stands for its own piece
    // and those after it: with a unit of 2 and 3 pieces, piece 0 spans 6 half-slots and piece 2
    // spans 2.
    const int unit = m.Unit();
    return s.length > unit ? s.length : (s.pieces - s.piece) * unit;
}

// Blocks of a day from the breaks, when they are given from the first one on
// without gaps: bounds[0] = 0, one bound per break, then the day's end.
struct DayBlocks {
    // While this is false, count stays 0 and BlockOf answers -1, although bounds may already hold
    // some of the breaks.
    bool valid = false;
    int count = 0;
    // Block q runs from bounds[q] up to but not including bounds[q + 1], so count blocks use count
    // + 1 entries and the array has room for seven blocks.
    std::array<int, 8> bounds{};
    int BlockOf(int h) const
    {
        // The upper bound belongs to the next block: with bounds 0, 6, 12 half-slot 6 is in block
        // 1, and 12 is in none and gives -1.
        for (int q = 0; q < count; ++q) {
            if (h >= bounds[static_cast<size_t>(q)] && h < bounds[static_cast<size_t>(q) + 1])
                return q;
        }
        return -1;
    }
};

DayBlocks BreakBlocks(const Model& m)
{
    DayBlocks b;
    const int perDay = DayLength(m);
    b.bounds[0] = 0;
    int n = 0;
    bool ended = false;
    // A zero stands for no break. Zeros after the last break do no harm, but a break after a zero
    // ends the function with valid still false. Breaks are doubled into half-slots and kept within
    // the day: in a day of 12 half-slots, breaks 2 and 4 give bounds 0, 4, 8, 12 and a count of 3.
    for (int32_t cut : m.Cortes) {
        if (cut == 0) {
            ended = true;
            continue;
        }
        if (ended)
            return b;   // a break after an empty one: no blocks
        b.bounds[static_cast<size_t>(++n)] = std::clamp(cut * 2, 0, perDay);
    }
    // Without any break n is still 0, which gives one valid block over the whole day.
    b.bounds[static_cast<size_t>(n) + 1] = perDay;
    b.count = n + 1;
    b.valid = true;
    return b;
}

// Blocks between breaks for the gap counts: the model's block bounds when they
// are sound, else the whole day.
DayBlocks GapBlocks(const Model& m)
{
    DayBlocks b;
    const int perDay = DayLength(m);
    b.valid = true;
    int n = std::clamp(static_cast<int>(m.BlockCount), 1, 7);
    bool sound = true;
    // Bounds have to start at 0, rise strictly and end at the day's length. One bad value discards
    // the whole set and the day counts as a single block: bounds 0, 6, 6, 12 with a BlockCount of
    // 3 end as 0, 12. The result is therefore valid in every case, unlike that of BreakBlocks.
    for (int q = 0; q <= n && sound; ++q) {
        const int v = q < static_cast<int>(m.BlockBounds.size()) ? m.BlockBounds[static_cast<size_t>(q)] : -1;
        if (v < 0 || v > perDay || (q > 0 && v <= b.bounds[static_cast<size_t>(q) - 1]))
            sound = false;
        else
            b.bounds[static_cast<size_t>(q)] = v;
    }
    if (!sound || b.bounds[0] != 0 || b.bounds[static_cast<size_t>(n)] != perDay) {
        n = 1;
        b.bounds[0] = 0;
        b.bounds[1] = perDay;
    }
    b.count = n;
    return b;
}

bool TeacherHalfSlotBusy(const Model& m, int32_t t, int cell)
{
    return Occupant(m, m.Teachers, t, 0, cell) >= 0 || Occupant(m, m.Teachers, t, 1, cell) >= 0;
}

// ---- Incidences --------------------------------------------------------------------

void ReportMissingTeacher(Model& m, GenerationRun& run, const Session& s, int32_t session)
{
    IncidenceSink& sink = *run.incidences;
    // An assignment that already has an incidence gets no second one. The search can come through
    // here for every cell it tries, and each pass would otherwise add the text again.
    if (sink.HasIncidence(s.assignment))
        return;
    std::string text;
    if (s.NCON == kNone) {
        text = "Compruebe si el profesor de la asignatura " + DescribeSession(m, session) + " es correcto.";
    } else {
        text = m.host->Translate("SNoSufProfes", "No hay suficientes profesores para la conexión");
        text += " " + std::to_string(s.NCON) + ".";
    }
    sink.AddIncidence(s.assignment, text);
}

// ---- Room choice --------------------------------------------------------------------

RoomChoice* ChoiceOf(GenerationRun& run, int32_t room)
{
    // Null for an index outside the run's table, so callers can pass a session's raw room index
    // and just test the pointer.
    if (room < 0 || room >= static_cast<int32_t>(run.RoomChoiceTable.size()))
        return nullptr;
    return &run.RoomChoiceTable[static_cast<size_t>(room)];
}

int32_t RingLoadOf(const GenerationRun& run, int32_t teacher)
{
    if (teacher < 0 || teacher >= static_cast<int32_t>(run.TeacherRingLoad.size()))
        return 0;
    return run.TeacherRingLoad[static_cast<size_t>(teacher)];
}

bool RoomHasFreeLayer(const Model& m, int32_t room, int cap, int cell)
{
    // A cell off the grid, or a cap of 0, counts as having no free layer. The raw entry is read
    // here, not Occupant, so any value from 0 up takes the layer.
    const int layers = std::min(cap, RoomLayers);
    for (int l = 0; l < layers; ++l) {
        if (cell >= 0 && cell < GridCells && m.Rooms.Occ(static_cast<size_t>(room), l, cell) < 0)
            return true;
    }
    return false;
}

// Chooses a room for session `si` (room "several", no chosen room) over
// [s, s + L). 0 when a room was chosen, kNoRoomFree otherwise.
int ChooseRoom(Model& m, GenerationRun& run, int32_t si, int s, int L, int P)
{
    // The table outlives the call, so both figures are reset first; a room scored for an earlier
    // session could win otherwise. This has to come before RankIndeterminateRooms, which writes
    // the loads.
    for (RoomChoice& rc : run.RoomChoiceTable) {
        rc.margin = kNotCandidate;
        rc.load = kNotCandidate;
    }
    RankIndeterminateRooms(m, run, si);
    CandidateRoomList list;
    ListCandidateRooms(m, si, s, L, list);

    Session& S = SessionRef(m, si);
    for (int32_t& k : list) {
        if (k < 0)
            continue;
        if (!InTable(m.Rooms, k)) {
            k = -1;
            continue;
        }
        const Resource& room = m.Rooms[static_cast<size_t>(k)];
        const int cap2 = RoomCapacityAt(m, room.grid, s, S.length);
        bool drop = false;
        // Each half-slot of the span needs a free layer and an acceptable code; one that fails
        // drops the room. With P set, code 'p' is refused as well, and with P at 0 only the codes
        // above 'p' are.
        for (int o = 0; o < L && !drop; ++o) {
            const int c = s + o;
            if (c < 0 || c >= GridCells || !RoomHasFreeLayer(m, k, cap2, c)) {
                drop = true;
                break;
            }
            const char code = room.grid[static_cast<size_t>(c)];
            if (P != 0 ? code >= 'p' : code > 'p')
                drop = true;
        }
        if (drop) {
            k = -1;
            continue;
        }
        RoomChoice* rc = ChoiceOf(run, k);
        // A room that another member of the ring already holds gets no margin. A MAXALUM of 0, or
        // a session without a teacher of its own, gives kNone, the loosest margin there is.
        // Otherwise the margin is what the ring leaves over: a MAXALUM of 30 and a ring load of 25
        // give 5.
        if (rc && rc->holder == kNone) {
            if (room.MAXALUM() == 0 || !IsRealIndex(S.teacher))
                rc->margin = kNone;
            else
                rc->margin = room.MAXALUM() - RingLoadOf(run, S.teacher);
        }
    }

    int32_t best = kNone;
    int32_t bestMargin = kNone;
    int32_t bestLoad = kNotCandidate;
    const int rooms = std::min(static_cast<int>(run.RoomChoiceTable.size()), m.Rooms.Limit());
    for (int i = 0; i < rooms; ++i) {
        if (m.Rooms[static_cast<size_t>(i)].id == kNone)
            continue;
        const RoomChoice& rc = run.RoomChoiceTable[static_cast<size_t>(i)];
        // The tightest fit is wanted, and a negative margin means that the pupils do not fit.
        // Margin and load must both be no worse than the best so far: after a room with margin 5
        // and load 3, one with margin 2 and load 4 does not replace it. On equal figures the later
        // room wins.
        if (rc.margin < kNotCandidate && rc.margin >= 0 && rc.margin <= bestMargin && rc.load <= bestLoad) {
            best = i;
            bestMargin = rc.margin;
            bestLoad = rc.load;
        }
    }

    int named = 0;
    if (const SubjectAssignment* line = LineOf(m, S)) {
        for (const auto& name : line->AULA)
            named += name[0] != '\0' ? 1 : 0;
    }
    // The candidate list goes before the search over the whole table. It is read in order, so the
    // room that the assignment already uses comes first. When the line names two or more rooms,
    // the first one left in the list is taken; with fewer, an entry is taken only if its load is
    // no higher than the best one found.
    for (int32_t k : list) {
        if (k < 0 || m.Rooms[static_cast<size_t>(k)].id == kNone)
            continue;
        const RoomChoice* rc = ChoiceOf(run, k);
        if (named >= 2 || (rc && rc->load <= bestLoad)) {
            best = k;
            break;
        }
    }

    if (!IsRealIndex(best))
        return kNoRoomFree;
    const int32_t teacher = OwnOrChosenTeacher(S);
    // The holder keeps later members of this ring from getting a margin for the same room. Adding
    // the room to HeldRooms lets the next trial clear it without going through the whole table.
    if (RoomChoice* rc = ChoiceOf(run, best)) {
        rc->holder = teacher;
        run.HeldRooms.push_back(best);
    }
    S.chosenRoom = best;
    // Members in the same connection column with the same teacher share the room. Copying the
    // choice to them also means that they do not choose again when their turn in the ring comes,
    // since ChooseRoom is called only while chosenRoom is kNone.
    WalkRing(m, si, [&](int32_t j) {
        Session& q = SessionRef(m, j);
        if (j != si && IsRealMember(q) && q.connectionColumn == S.connectionColumn
            && ((IsRealIndex(q.teacher) && q.teacher == S.teacher)
                || (IsRealIndex(q.chosenTeacher) && q.chosenTeacher == S.chosenTeacher)))
            q.chosenRoom = best;
        return true;
    });
    return 0;
}

// ---- Teacher gaps ---------------------------------------------------------------------

struct TeacherDay {
    int gaps = 0;
    int occupied = 0;
};

// Gaps and occupied half-slots of teacher t on day d, within the blocks; the
// half-slots [from, to) count as occupied too (a session being tried there).
TeacherDay TeacherDayGaps(const Model& m, int32_t t, int d, const DayBlocks& blocks, int from = 0, int to = 0)
{
    TeacherDay r;
    const int perDay = DayLength(m);
    for (int q = 0; q < blocks.count; ++q) {
        int first = -1, last = -1, count = 0;
        for (int h = blocks.bounds[static_cast<size_t>(q)]; h < blocks.bounds[static_cast<size_t>(q) + 1]; ++h) {
            const bool busy = (h >= from && h < to) || TeacherHalfSlotBusy(m, t, d * perDay + h);
            if (!busy)
                continue;
            if (first < 0)
                first = h;
            last = h;
            ++count;
        }
        // Gaps are the free half-slots between the first and the last busy one of a block; free
        // time at its ends or across a break does not count. Busy half-slots 2, 3 and 6 in one
        // block give 6 - 2 + 1 - 3 = 2.
        if (count > 0)
            r.gaps += last - first + 1 - count;
        r.occupied += count;
    }
    return r;
}

// ---- Minimum sessions -------------------------------------------------------------

int32_t CachedLoad(Model& m, GenerationRun& run, int32_t t)
{
    if (t < 0 || t >= static_cast<int32_t>(run.CachedTeacherLoad.size()))
        return TeacherLoad(m, t);
    // A negative entry means not computed yet. The reference lets the first call store the load
    // for later ones, so an entry stays as it is until something outside this function resets it.
    int32_t& v = run.CachedTeacherLoad[static_cast<size_t>(t)];
    if (v < 0)
        v = TeacherLoad(m, t);
    return v;
}

// Days on which fewer than `mn` half-slots of the teacher's grid (merged with
// its code) are free of 'x' and 'z'.
int32_t CachedShortDays(Model& m, GenerationRun& run, int32_t t, int mn)
{
    auto compute = [&] {
        const Resource& r = m.Teachers[static_cast<size_t>(t)];
        // The merge writes into a copy, so the teacher's own grid stays as it is.
        PreferenceGrid grid = r.grid;
        MergeCode(m, grid, r.distribution, 0);
        const int perDay = DayLength(m);
        int32_t days = 0;
        for (int d = 0; d < m.Days && d < MaxDays; ++d) {
            int free = 0;
            for (int h = 0; h < perDay; ++h) {
                const int c = d * perDay + h;
                if (c < GridCells && grid[static_cast<size_t>(c)] != 'x' && grid[static_cast<size_t>(c)] != 'z')
                    ++free;
            }
            if (free < mn)
                ++days;
        }
        return days;
    };
    if (t >= static_cast<int32_t>(run.CachedShortDays.size()))
        return compute();
    // The cache is kept by teacher alone and not by `mn`, so a stored figure holds only as long as
    // the teacher's minimum stays the same. Only the upper bound of `t` is tested above: callers
    // must pass a real slot of the teacher table.
    int32_t& v = run.CachedShortDays[static_cast<size_t>(t)];
    if (v < 0)
        v = compute();
    return v;
}

} // namespace

// ---- AddDisplacedRing ---------------------------------------------------------------

namespace {

// Writes a ring start into the first empty entry: 1, or 0 when the list is full.
int PutDisplaced(DisplacedList& list, int32_t f)
{
    for (int32_t& e : list) {
        if (e == -1) {
            e = f;
            return 1;
        }
    }
    return 0;
}

} // namespace

int AddDisplacedRing(const Model& m, DisplacedList& list, int32_t session)
{
    // A ring is stored by its start member, so any of its members leads to the same entry. The
    // answer is 1 only when a new entry was made; a ring already listed, a full list and a bad
    // session all give 0.
    const int32_t f = RingStartMember(m, session);
    if (f < 0 || !IsSessionIndex(m, f))
        return 0;
    for (int k = 0; k < 10; ++k) {
        const int32_t e = list[static_cast<size_t>(k)];
        if (e >= 0 && SameRing(m, session, e))
            return 0;
    }
    return PutDisplaced(list, f);
}

// ---- Rooms ---------------------------------------------------------------------------

int RankIndeterminateRooms(Model& m, GenerationRun& run, int32_t si)
{
    if (!IsSessionIndex(m, si) || SessionRef(m, si).room != kSeveral)
        return 0;
    const int32_t assignment = SessionRef(m, si).assignment;
    // If a session of the same assignment is already placed in a room, that room gets load 0 and
    // the other loads stay as the caller set them. ChooseRoom has just set them to kNotCandidate,
    // so the choice leans towards keeping the assignment in one room.
    for (int32_t j = 0; j <= m.LastSession && j < static_cast<int32_t>(m.Sessions.size()); ++j) {
        const Session& x = SessionRef(m, j);
        if (x.assignment == assignment && x.cell >= 0 && IsRealIndex(x.chosenRoom)) {
            if (RoomChoice* rc = ChoiceOf(run, x.chosenRoom))
                rc->load = 0;
            return 1;
        }
    }
    const int rooms = std::min(static_cast<int>(run.RoomChoiceTable.size()), m.Rooms.Limit());
    const int used = UsedCells(m);
    for (int i = 0; i < rooms; ++i) {
        if (m.Rooms[static_cast<size_t>(i)].id == kNone)
            continue;
        // Without such a session, the load of a room is the number of used cells taken in its
        // layer 0. ChooseRoom prefers low loads, so emptier rooms come first.
        int32_t load = 0;
        for (int c = 0; c < used; ++c)
            load += m.Rooms.Occ(static_cast<size_t>(i), 0, c) >= 0 ? 1 : 0;
        run.RoomChoiceTable[static_cast<size_t>(i)].load = load;
    }
    return 1;
}

int ListCandidateRooms(const Model& m, int32_t si, int32_t cell, int length, CandidateRoomList& list)
{
    list.fill(-1);
    if (!IsSessionIndex(m, si))
        return 0;
    const Session& S = SessionRef(m, si);
    const SubjectAssignment* line = LineOf(m, S);
    if (S.room != kSeveral || !line)
        return 0;

    int n = 0;
    // The room that a placed session of this assignment has chosen goes to the front of the list,
    // and one is enough. ChooseRoom reads the list in order and so tries it before the rooms named
    // by the line.
    for (int32_t j = 0; j <= m.LastSession && j < static_cast<int32_t>(m.Sessions.size()); ++j) {
        const Session& x = SessionRef(m, j);
        if (x.assignment == S.assignment && x.cell >= 0 && InTable(m.Rooms, x.chosenRoom)) {
            list[static_cast<size_t>(n++)] = x.chosenRoom;
            break;
        }
    }
    for (int32_t i = 0; i < m.Rooms.Count && i < m.Rooms.Limit() && n < kCandidateRooms; ++i) {
        const Resource& room = m.Rooms[static_cast<size_t>(i)];
        if (room.id == kNone || room.ABREV[0] == '\0')
            continue;
        for (const auto& name : line->AULA) {
            if (name[0] != '\0' && TextOf(name) == TextOf(room.ABREV)) {
                list[static_cast<size_t>(n++)] = i;
                break;
            }
        }
    }

    const int32_t teacher = OwnOrChosenTeacher(S);
    for (int k = 0; k < n; ++k) {
        int32_t& room = list[static_cast<size_t>(k)];
        // The name search can find the room of entry 0 a second time, and that copy is dropped. If
        // entry 0 has itself been dropped it is -1 by now and the copy passes this test, but then
        // the same checks below drop it too.
        if (k > 0 && room == list[0]) {
            room = -1;
            continue;
        }
        bool drop = false;
        // The room is out when another member of the ring has it as its own, or has chosen it in
        // the same connection column for a different teacher. Members with the same teacher may
        // share it.
        WalkRing(m, si, [&](int32_t j) {
            const Session& q = SessionRef(m, j);
            if (j == si || !IsRealMember(q))
                return true;
            if (q.room == room
                || (q.chosenRoom == room && q.connectionColumn == S.connectionColumn && OwnOrChosenTeacher(q) != teacher))
                drop = true;
            return !drop;
        });
        if (!drop) {
            const int cap = RoomCapacityAt(m, m.Rooms[static_cast<size_t>(room)].grid, cell, length);
            for (int o = 0; o < length && !drop; ++o)
                drop = !RoomHasFreeLayer(m, room, cap, cell + o);
        }
        if (drop)
            room = -1;
    }
    // This counts the entries written, including those set to -1 since, so a positive result does
    // not mean that a room is left. Readers have to skip the negative entries.
    return n;
}

namespace {

// AddDisplacedRing read from the packed facts: the same ring start (the real
// member of smallest offset and piece, the first on ties) and the same test
// of the list's first ten entries. With the run's rings and starts, an
// entry of another ring is passed over and the start is looked up.
int AddDisplacedRingFromFacts(const std::vector<SessionFact>& facts, const std::vector<int32_t>* rings,
                              const std::vector<int32_t>* starts, DisplacedList& list, int32_t session)
{
    const int32_t count = static_cast<int32_t>(facts.size());
    if (session < 0 || session >= count)
        return 0;
    // A missing table or a negative start is no error: the walk below then works the start out.
    int32_t f = starts && static_cast<size_t>(session) < starts->size() ? (*starts)[static_cast<size_t>(session)] : -1;
    if (f < 0) {
        auto real = [&](int32_t k) {
            const int32_t a = facts[static_cast<size_t>(k)].assignment;
            return a >= 0 && a < MaxSubjectAssignments;
        };
        int position = 0;
        WalkFacts(facts, session, [&](int32_t k) {
            if (real(k)) {
                const SessionFact& x = facts[static_cast<size_t>(k)];
                // The strict comparison keeps the first member on ties: positions 3, 1, 1 pick the
                // second member.
                if (f < 0 || x.ringOffset + x.piece < position) {
                    f = k;
                    position = x.ringOffset + x.piece;
                }
            }
            return true;
        });
        // A ring made up of fillers alone has no start, so the session stands for it.
        if (f < 0)
            f = session;
    }
    // Every session the walk from `session` passes meets the ring it meets.
    const bool byRings = rings && rings->size() == facts.size();
    const bool single = facts[static_cast<size_t>(session)].next == session;
    for (int k = 0; k < 10; ++k) {
        const int32_t e = list[static_cast<size_t>(k)];
        if (e < 0)
            continue;
        // The walk is needed only if the entry is another session, this session is not alone in
        // its ring, and the ring numbers do not already tell the two apart.
        bool same = e == session;
        if (!same && !single && e < count
            && (!byRings || (*rings)[static_cast<size_t>(e)] == (*rings)[static_cast<size_t>(session)]))
            WalkFacts(facts, session, [&](int32_t j) {
                same = j == e;
                return !same;
            });
        if (same)
            return 0;
    }
    return PutDisplaced(list, f);
}

} // namespace

// ---- CheckCellConflicts ---------------------------------------------------------------

int CheckCellConflicts(Model& m, GenerationRun& run, int32_t si, int32_t c, DisplacedList& list, int P)
{
    // The return value carries two things: a refusal code, which CheckCellForRing recognises by
    // being 10 or more, or the number of rings to displace. The list is not cleared here, so the
    // members of one ring gather their displacements in it together, and a refusal leaves what was
    // added before it.
    if (!IsSessionIndex(m, si) || c < 0 || c >= UsedCells(m))
        return kOutsideDayOrBreak;
    const Session& S = SessionRef(m, si);
    const int unit = m.Unit();
    const int perDay = DayLength(m);
    const int L = SpanOf(m, S);
    // The member's own start: the ring's cell moved on by its offset and piece. With a unit of 2,
    // cell 10, offset 1 and piece 1 give 10 + 2 * 2 = 14.
    const int s = c + (S.ringOffset + S.piece) * unit;
    // d0 is the day of the ring's cell and d that of this member. They differ when the offset
    // carries the member past the end of the day, which is refused further down.
    const int d0 = c / perDay;
    const int d = s / perDay;
    const int h0 = s % perDay;
    const int32_t g = TestGroup(m, S);
    const int32_t t = TestTeacher(m, S);
    const int32_t r = TestRoom(m, S);
    const SubjectAssignment* line = LineOf(m, S);

    if (s < 0 || s >= GridCells || L < 0)
        return kOutsideDayOrBreak;
    // The packed facts replace the sessions in the ring walks below. A reference run leaves this
    // null and with it the marks, rings and starts, so each later step needs a branch that works
    // from the model alone, with the same outcome.
    const std::vector<SessionFact>* facts = run.ReferenceSearch ? nullptr : run.Conditions.Sessions(m);
    const std::vector<RingMarks>* marks = facts ? run.Conditions.Marks(m) : nullptr;
    const std::vector<int32_t>* rings = facts ? run.Conditions.Rings(m) : nullptr;
    const std::vector<int32_t>* starts = facts ? run.Conditions.Starts(m) : nullptr;
    auto addDisplaced = [&](int32_t x) {
        return facts ? AddDisplacedRingFromFacts(*facts, rings, starts, list, x) : AddDisplacedRing(m, list, x);
    };

    // An equal session already there.
    if (S.TIPO != 'G') {
        // Equal means the same piece and a matching ring, in either layer. LinesMissing is asked
        // first, so the rings are compared only for occupants that pass it.
        auto equivalent = [&](const ResourceTable& table, int32_t res) {
            for (int layer = 0; layer < 2; ++layer) {
                const int32_t x = Occupant(m, table, res, layer, s);
                if (x >= 0 && SessionRef(m, x).piece == S.piece && !LinesMissing(marks, x, si)
                    && (facts ? RingsMatch(*facts, marks, x, si) : RingsMatch(m, run, x, si)))
                    return true;
            }
            return false;
        };
        if (equivalent(m.Groups, g))
            return kEquivalentSession;
        if (Occupant(m, m.Teachers, t, 0, s) >= 0 && equivalent(m.Teachers, t))
            return kEquivalentSession;
        if (Occupant(m, m.Rooms, r, 0, s) >= 0 && equivalent(m.Rooms, r))
            return kEquivalentSession;
    }

    // The day and its breaks.
    if (h0 + L > perDay || d > d0)
        return kOutsideDayOrBreak;
    const DayBlocks blocks = BreakBlocks(m);
    if (blocks.valid) {
        // A session longer than every block cannot avoid a break, so the rule binds only those
        // that some block could hold. With bounds 0, 4, 8, 12 a span of 4 may start at 4 but not
        // at 3, since 3 < 4 < 7, while a span of 6 may cross a break.
        int longest = 0;
        for (int q = 0; q < blocks.count; ++q)
            longest = std::max(longest, blocks.bounds[static_cast<size_t>(q) + 1] - blocks.bounds[static_cast<size_t>(q)]);
        if (L <= longest) {
            for (int q = 1; q < blocks.count; ++q) {
                const int b = blocks.bounds[static_cast<size_t>(q)];
                if (h0 < b && b < h0 + L)
                    return kOutsideDayOrBreak;
            }
        }
    }

    // A teacher changes building only at a break.
    if (run.Levels.buildingChangeAtBreaks && line && line->EDIFICIO != 0 && IsRealIndex(S.teacher)
        && InTable(m.Teachers, S.teacher) && blocks.valid) {
        // Only the block that holds the start matters, because a break allows the change. An
        // EDIFICIO of 0 on either side sets no condition. An occupant in another building has to
        // give way, or blocks the cell if it may not be moved.
        const int q = blocks.BlockOf(h0);
        if (q >= 0) {
            for (int h = blocks.bounds[static_cast<size_t>(q)]; h < blocks.bounds[static_cast<size_t>(q) + 1]; h += unit) {
                const int32_t x = Occupant(m, m.Teachers, S.teacher, 0, d * perDay + h);
                if (x < 0)
                    continue;
                const Session& X = SessionRef(m, x);
                const SubjectAssignment* xl = LineOf(m, X);
                if (X.teacher == S.teacher && xl && xl->EDIFICIO != 0 && xl->EDIFICIO != line->EDIFICIO) {
                    if (MovedOrFixed(X))
                        return kBlockedByFixed;
                    addDisplaced(x);
                }
            }
        }
    }

    // The same subject twice a day for the group.
    if (g >= 0) {
        bool found = false;
        for (int h = 0; h < perDay && !found; h += unit) {
            for (int layer = 0; layer < 2 && !found; ++layer) {
                const int32_t x = Occupant(m, m.Groups, g, layer, d0 * perDay + h);
                if (x < 0)
                    continue;
                // A session of TIPO 'B' does not clash here, nor do two of TIPO 'G' with each
                // other, but a 'G' against another TIPO does. The occupant's whole ring is
                // searched, since the cell shows only one of its members.
                auto same = [&](int32_t assignment, int32_t subjectName, int32_t group, uint8_t tipo) {
                    return assignment >= 0 && assignment < MaxSubjectAssignments && subjectName == S.subjectName
                           && group == S.group && S.TIPO != 'B' && !(S.TIPO == 'G' && tipo == 'G');
                };
                if (facts) {
                    // Only a ring with a real member of the subject can hold it.
                    if (marks && static_cast<size_t>(x) < marks->size()
                        && ((*marks)[static_cast<size_t>(x)].subjects >> (static_cast<uint32_t>(S.subjectName) & 63) & 1) == 0)
                        continue;
                    WalkFacts(*facts, x, [&](int32_t j) {
                        const SessionFact& y = (*facts)[static_cast<size_t>(j)];
                        found = same(y.assignment, y.subjectName, y.group, y.TIPO);
                        return !found;
                    });
                } else {
                    WalkRing(m, x, [&](int32_t j) {
                        const Session& y = SessionRef(m, j);
                        found = same(y.assignment, y.subjectName, y.group, y.TIPO);
                        return !found;
                    });
                }
                if (found) {
                    // The first match ends both loops, so this rule offers one ring at most.
                    if (MovedOrFixed(SessionRef(m, x)))
                        return kBlockedByFixed;
                    addDisplaced(x);
                }
            }
        }
    }

    // A caller that refuses every displacement needs no more once one is due.
    const bool quick = run.Search.quickRefusal;
    // Looking at entry 0 is enough because PutDisplaced fills the list from the front. The entry
    // may come from an earlier member of the ring, as the list is shared by all of them.
    auto displacing = [&] { return quick && list[0] != -1; };
    if (displacing())
        return DisplacedCount(list);

    // Each half-slot of the span.
    int freed = 0;
    for (int h = s; h < s + L; h += unit) {
        if (displacing())
            return DisplacedCount(list);
        if (g >= 0) {
            for (int layer = 0; layer < 2; ++layer) {
                const int32_t x = Occupant(m, m.Groups, g, layer, h);
                if (x < 0)
                    continue;
                if (MovedOrFixed(SessionRef(m, x)))
                    return kBlockedByFixed;
                addDisplaced(x);
            }
        }
        if (t >= 0) {
            // The whole day is scanned and SameTimeSlotAs decides which occupants clash with
            // half-slot h, so a clash is also found with a session entered at another cell of the
            // day.
            for (int j = 0; j < perDay; j += unit) {
                for (int layer = 0; layer < 2; ++layer) {
                    const int32_t x = Occupant(m, m.Teachers, t, layer, d0 * perDay + j);
                    if (x < 0 || !SameTimeSlotAs(m, S, SessionRef(m, x), h))
                        continue;
                    const Session& X = SessionRef(m, x);
                    if (MovedOrFixed(X))
                        return kBlockedByFixed;
                    // addDisplaced answers 1 only for a ring new to the list, so a session met
                    // again at the next half-slot is not added twice. Those of TIPO 'G' are left
                    // out because the daily maximum, where `freed` is used, does not count them
                    // either.
                    if (addDisplaced(x) == 1 && X.TIPO != 'G')
                        freed += X.length;
                }
            }
        }
        // A missing teacher is judged on the last step of the span, after the other half-slots
        // have had their chance to refuse the cell. With s = 10, a span of 4 and a unit of 2, that
        // is h = 12.
        if (S.teacher == kSeveral && S.chosenTeacher == kNone && h == s + L - unit) {
            ReportMissingTeacher(m, run, S, si);
            return kNoTeacher;
        }
        if (r >= 0 && !m.UsarBandas) {
            // A room with a free layer needs nothing. A full one gives up a single ring, the one
            // with the fewest members: rings of 3 and 1 members weigh 30 and 10, so the second
            // goes, and on a tie the first found does. If fixed or moved sessions take all layers
            // the cell is refused, as it is when the capacity is 0.
            const int cap = std::min(RoomCapacityAt(m, m.Rooms[static_cast<size_t>(r)].grid, s, L), RoomLayers);
            int occupied = 0, blocked = 0, lightest = -1, lightestWeight = 0;
            for (int layer = 0; layer < cap; ++layer) {
                const int32_t x = Occupant(m, m.Rooms, r, layer, h);
                if (x < 0)
                    continue;
                ++occupied;
                if (MovedOrFixed(SessionRef(m, x))) {
                    ++blocked;
                    continue;
                }
                int weight = 0;
                auto weigh = [&](int32_t) {
                    weight += 10;
                    return true;
                };
                if (facts)
                    WalkFacts(*facts, x, weigh);
                else
                    WalkRing(m, x, weigh);
                if (lightest < 0 || weight < lightestWeight) {
                    lightest = x;
                    lightestWeight = weight;
                }
            }
            if (blocked == cap)
                return kBlockedByFixed;
            if (occupied == cap && lightest >= 0)
                addDisplaced(lightest);
        } else if (r >= 0) {
            // With UsarBandas the occupants are gathered from the whole day by SameTimeSlotAs, not
            // read from the one cell, and their number is compared with the capacity. Once that is
            // reached, a single fixed or moved session among them refuses the cell.
            const int cap = RoomCapacityAt(m, m.Rooms[static_cast<size_t>(r)].grid, s, L);
            std::array<int32_t, 100> found{};
            int n = 0;
            for (int j = 0; j < perDay && n < 100; j += unit) {
                for (int layer = 0; layer < RoomLayers && n < 100; ++layer) {
                    const int32_t x = Occupant(m, m.Rooms, r, layer, d0 * perDay + j);
                    if (x >= 0 && SameTimeSlotAs(m, S, SessionRef(m, x), h))
                        found[static_cast<size_t>(n++)] = x;
                }
            }
            if (n >= cap) {
                for (int k = 0; k < n; ++k) {
                    if (MovedOrFixed(SessionRef(m, found[static_cast<size_t>(k)])))
                        return kBlockedByFixed;
                }
                // More than one occupant may be offered: a capacity of 1 with 3 found gives min(3,
                // max(2, 0)) = 2, and a capacity of 4 with 5 found gives 3.
                const int offered = std::min(n, std::max(2, cap - 1));
                for (int k = 0; k < offered; ++k)
                    addDisplaced(found[static_cast<size_t>(k)]);
            }
        }
        // This runs on the last step only, so the choice is made once and after the span has been
        // tested. A member that was lent a room, or got one from an earlier member's choice,
        // already has a chosenRoom and skips it.
        if (S.room == kSeveral && S.chosenRoom == kNone && h == s + L - unit) {
            if (ChooseRoom(m, run, si, s, L, P) != 0)
                return kNoRoomFree;
        }
    }

    if (displacing())
        return DisplacedCount(list);

    // The teacher's daily maximum.
    int32_t dt = -1;
    if (IsRealIndex(S.teacher))
        dt = OrNone(m.Teachers, S.teacher);
    else if (IsRealIndex(S.chosenTeacher))
        dt = OrNone(m.Teachers, S.chosenTeacher);
    if (dt >= 0) {
        // Both layers are counted, so a half-slot taken in both adds 2, while sessions of TIPO 'G'
        // add nothing.
        int busy = 0;
        for (int j = 0; j < perDay; ++j) {
            for (int layer = 0; layer < 2; ++layer) {
                const int32_t x = Occupant(m, m.Teachers, dt, layer, d0 * perDay + j);
                if (x >= 0 && (facts ? (*facts)[static_cast<size_t>(x)].TIPO : SessionRef(m, x).TIPO) != 'G')
                    ++busy;
            }
        }
        // A MAXHDIA of 6 allows 12 half-slots. With 10 busy, nothing freed so far and a span of 4,
        // the total of 14 is too high and the movable sessions are offered: two half-slots of them
        // bring it to 12 and the cell passes, one leaves 13 and it is refused.
        const int limit = 2 * m.Teachers[static_cast<size_t>(dt)].MAXHDIA;
        // Every movable occupant of the day is offered; the list's own size
        // bounds how many rings can actually be displaced.
        if (S.TIPO != 'G' && busy + L > limit) {
            for (int j = 0; j < perDay; ++j) {
                for (int layer = 0; layer < 2; ++layer) {
                    const int32_t x = Occupant(m, m.Teachers, dt, layer, d0 * perDay + j);
                    if (x < 0)
                        continue;
                    const Session& X = SessionRef(m, x);
                    if (MovedOrFixed(X) || X.TIPO == 'G')
                        continue;
                    addDisplaced(x);
                    ++freed;
                }
            }
            if (busy + L - freed > limit)
                return kTeacherDayMaximum;
        }
    }
    return DisplacedCount(list);
}

// ---- CheckPreferences ------------------------------------------------------------------

namespace {

// The line's grid with its code, and each resource's grid with its code:
// the run's kept ones, else computed into `scratch`.
struct ConditionGrids {
    std::array<PreferenceGrid, 4> scratch;
    // These may point into `scratch` of the same object, so a ConditionGrids has to be used where
    // it was filled: the pointers of a copy would still lead to the original.
    std::array<const PreferenceGrid*, 4> grid{};
    int count = 0;
};

void SessionConditionGrids(const Model& m, const ConditionCache& cache, const Session& S, ConditionGrids& out)
{
    // The line comes first, then group, teacher and room. One that is absent leaves no hole, so
    // entries 0 to count - 1 are set and a position does not tell which resource it belongs to.
    out.count = 0;
    if (LineOf(m, S)) {
        out.grid[0] = &cache.LineConditions(m, S.assignment, out.scratch[0]);
        out.count = 1;
    }
    const std::pair<const ResourceTable*, int32_t> res[3] = {
        {&m.Groups, TestGroup(m, S)}, {&m.Teachers, TestTeacher(m, S)}, {&m.Rooms, TestRoom(m, S)}};
    for (const auto& [table, index] : res) {
        if (index < 0)
            continue;
        const size_t k = static_cast<size_t>(out.count++);
        out.grid[k] = &cache.ResourceConditions(m, *table, index, out.scratch[k]);
    }
}

} // namespace

bool OnObligatoryCell(const Model& m, int32_t si, int32_t c)
{
    if (!IsSessionIndex(m, si) || c < 0)
        return false;
    const Session& S = SessionRef(m, si);
    const int s = c + S.ringOffset * m.Unit();
    const int end = std::min(s + SpanOf(m, S), GridCells);
    // There is no run at hand to take kept grids from, so a fresh cache is passed and `grids`
    // provides the storage.
    const ConditionCache none;
    ConditionGrids grids;
    SessionConditionGrids(m, none, S, grids);
    for (int k = 0; k < grids.count; ++k) {
        for (int h = std::max(s, 0); h < end; ++h) {
            if ((*grids.grid[static_cast<size_t>(k)])[static_cast<size_t>(h)] == 'o')
                return true;
        }
    }
    return false;
}

// Gives 0 for a refused cell, 1 for an allowed one and 2 for an allowed one that touches an
// obligatory 'o' half-slot. The grids are tested before the rules, so a forbidden code settles the
// matter first.
int CheckPreferences(Model& m, const GenerationRun& run, int32_t si, int32_t c, int P)
{
    if (!IsSessionIndex(m, si) || c < 0)
        return 0;
    const Session& S = SessionRef(m, si);
    const SubjectAssignment* line = LineOf(m, S);
    const int s = c + S.ringOffset * m.Unit();
    const int L = SpanOf(m, S);
    const int end = std::min(s + L, GridCells);

    ConditionGrids grids;
    SessionConditionGrids(m, run.Conditions, S, grids);
    const int count = grids.count;
    struct Res {
        const ResourceTable* table;
        int32_t index;
    };
    const Res res[3] = {{&m.Groups, TestGroup(m, S)}, {&m.Teachers, TestTeacher(m, S)}, {&m.Rooms, TestRoom(m, S)}};
    auto anyCode = [&](auto&& pred) {
        for (int k = 0; k < count; ++k) {
            for (int h = std::max(s, 0); h < end; ++h) {
                if (pred((*grids.grid[static_cast<size_t>(k)])[static_cast<size_t>(h)]))
                    return true;
            }
        }
        return false;
    };
    auto rulesBroken = [&](int cell, char level, bool withB) {
        for (const Res& x : res) {
            if (x.index < 0)
                continue;
            const Resource& rec = (*x.table)[static_cast<size_t>(x.index)];
            if (CheckRuleI(m, x.table->Occupancy(static_cast<size_t>(x.index)), rec.distribution, cell, level) > 0)
                return true;
        }
        return withB && line && CheckRuleB(m, S, line->distribution, s, level) > 0;
    };

    // With prohibitions off or in advanced generation only codes above 'x', such as 'z', refuse
    // the cell, and the rules are asked at level 'z' for the first half-slot alone. An 'o' is not
    // looked for, so the answer here is 0 or 1.
    if (run.Levels.prohibitions == 0 || run.AdvancedGeneration) {
        if (anyCode([](char k) { return k > 'x'; }))
            return 0;
        return rulesBroken(s, 'z', true) ? 0 : 1;
    }
    // An 'o' in one grid does not outweigh a refusal from another: it is only noted here and
    // returned after all the tests have passed. P makes 'p' refuse too, and `level` carries the
    // same strictness to the rules.
    const int obligatory = anyCode([](char k) { return k == 'o'; }) ? 2 : 0;
    const char level = P == 0 ? 'x' : 'p';
    if (anyCode([&](char k) { return k == 'x' || k == 'z' || (P != 0 && k == 'p'); }))
        return 0;
    if (rulesBroken(s, level, true))
        return 0;
    for (int h = s + 1; h < end; ++h) {
        if (rulesBroken(h, level, false))
            return 0;
    }
    return obligatory ? obligatory : 1;
}

// ---- CheckContiguity --------------------------------------------------------------------

namespace {

// What the contiguity test needs of a teacher's week with a session tried
// at half-slot h0 of day d for L half-slots: whether the teacher has
// anything on day d, whether the session would stand alone in its block,
// the gaps with it (g1), the gaps without it (g0Week) and the half-slots
// taken with it.
struct WeekGaps {
    bool busyDay = false;
    bool alone = false;
    int g1 = 0, g0Week = 0, busy = 0;
};

// Half-slot by half-slot through the grids.
WeekGaps WeekGapsByScan(const Model& m, int32_t t, int d, int h0, int L)
{
    WeekGaps w;
    const int perDay = DayLength(m);
    if (t >= 0) {
        for (int h = 0; h < perDay && !w.busyDay; ++h)
            w.busyDay = TeacherHalfSlotBusy(m, t, d * perDay + h);
    }
    if (!w.busyDay)
        return w;
    const DayBlocks blocks = GapBlocks(m);
    const int g0 = TeacherDayGaps(m, t, d, blocks).gaps;
    const int q = blocks.BlockOf(h0);
    // Alone means that nothing outside the span is busy in the same block although the teacher has
    // sessions that day. The gap figures stay 0 in that case, which does no harm because
    // CheckContiguity refuses before it reads them.
    if (q >= 0) {
        bool other = false;
        for (int h = blocks.bounds[static_cast<size_t>(q)]; h < blocks.bounds[static_cast<size_t>(q) + 1] && !other; ++h)
            other = (h < h0 || h >= h0 + L) && TeacherHalfSlotBusy(m, t, d * perDay + h);
        if (!other) {
            w.alone = true;
            return w;
        }
    }
    // g0Week starts with the gaps of day d without the session. The loop then adds the other days
    // to both totals and day d to g1 with the session in place, so the two differ only by what the
    // session does to its own day.
    w.g0Week = g0;
    for (int day = 0; day < m.Days && day * perDay < GridCells; ++day) {
        if (day == d) {
            const TeacherDay with = TeacherDayGaps(m, t, day, blocks, h0, h0 + L);
            w.g1 += with.gaps;
            w.busy += with.occupied;
        } else {
            const TeacherDay other = TeacherDayGaps(m, t, day, blocks);
            w.g1 += other.gaps;
            w.g0Week += other.gaps;
            w.busy += other.occupied;
        }
    }
    return w;
}

// The half-slots [from, to) of a day as bits (a day has at most 40).
uint64_t SlotBits(int from, int to)
{
    // Bits from..to - 1 are set: 2 and 5 give 31 & ~3 = 28, which is bits 2, 3 and 4. The clamp to
    // 63 keeps the shifts below the width of the type, beyond which they are undefined.
    from = std::clamp(from, 0, 63);
    to = std::clamp(to, from, 63);
    return ((uint64_t{1} << to) - 1) & ~((uint64_t{1} << from) - 1);
}

// The half-slots of the teacher's day that hold a session in either layer.
uint64_t TeacherDayBits(const Model& m, int32_t t, int d)
{
    const int perDay = std::min(DayLength(m), 63);
    const int first = d * DayLength(m);
    // The highest session index that counts, worked out once for the whole day. An entry above it
    // is read as empty.
    const int32_t last = std::min<int32_t>({m.LastSession, MaxSessions - 1, static_cast<int32_t>(m.Sessions.size()) - 1});
    uint64_t bits = 0;
    for (int layer = 0; layer < 2; ++layer) {
        for (int h = 0; h < perDay && first + h < GridCells; ++h) {
            const int32_t x = m.Teachers.Occ(static_cast<size_t>(t), layer, first + h);
            if (x >= 0 && x <= last)
                bits |= uint64_t{1} << h;
        }
    }
    return bits;
}

// Gaps and taken half-slots of a day's bits within the blocks.
TeacherDay BitsGaps(uint64_t bits, const DayBlocks& blocks)
{
    TeacherDay r;
    for (int q = 0; q < blocks.count; ++q) {
        const uint64_t in = bits & SlotBits(blocks.bounds[static_cast<size_t>(q)], blocks.bounds[static_cast<size_t>(q) + 1]);
        if (in == 0)
            continue;
        const int count = std::popcount(in);
        // The highest set bit minus the lowest, plus 1, less the busy ones. Bits 2, 3 and 6 give 6
        // - 2 + 1 - 3 = 2, the same as in TeacherDayGaps. An empty block has to be skipped above,
        // since it has no first or last bit.
        r.gaps += (63 - std::countl_zero(in)) - std::countr_zero(in) + 1 - count;
        r.occupied += count;
    }
    return r;
}

// The same figures from one bit mask per day.
WeekGaps WeekGapsByMask(const Model& m, int32_t t, int d, int h0, int L)
{
    WeekGaps w;
    const int perDay = DayLength(m);
    // Without a teacher the result is blank, as the scan would give it. A day too long for the
    // mask, or one off the grid, is left to the scan.
    if (t < 0 || perDay > 63 || d < 0 || d * perDay >= GridCells)
        return t < 0 ? w : WeekGapsByScan(m, t, d, h0, L);
    const uint64_t today = TeacherDayBits(m, t, d);
    w.busyDay = today != 0;
    if (!w.busyDay)
        return w;
    const DayBlocks blocks = GapBlocks(m);
    const uint64_t span = SlotBits(h0, std::min(h0 + L, perDay));
    const int q = blocks.BlockOf(h0);
    if (q >= 0) {
        const uint64_t block = SlotBits(blocks.bounds[static_cast<size_t>(q)], blocks.bounds[static_cast<size_t>(q) + 1]);
        if ((today & block & ~span) == 0) {
            w.alone = true;
            return w;
        }
    }
    for (int day = 0; day < m.Days && day * perDay < GridCells; ++day) {
        const uint64_t bits = day == d ? today : TeacherDayBits(m, t, day);
        const TeacherDay without = BitsGaps(bits, blocks);
        if (day == d) {
            // Setting the bits of the span tries the session without touching the grid. Where the
            // session overlaps a busy half-slot the bit is counted once, as in the scan, so both
            // ways give the same figures.
            const TeacherDay with = BitsGaps(bits | span, blocks);
            w.g1 += with.gaps;
            w.busy += with.occupied;
            w.g0Week += without.gaps;
        } else {
            w.g1 += without.gaps;
            w.g0Week += without.gaps;
            w.busy += without.occupied;
        }
    }
    return w;
}

} // namespace


// Gives 1 to allow the cell and 0 to refuse it, going by the gaps in the teacher's week. C is the
// strictness: 0 switches the test off and 100 refuses any gap at all.
int CheckContiguity(Model& m, const GenerationRun& run, int32_t si, int32_t c, int C)
{
    if (!IsSessionIndex(m, si) || c < 0)
        return 0;
    const Session& S = SessionRef(m, si);
    const int perDay = DayLength(m);
    const int L = SpanOf(m, S);
    if (L == 0 || C == 0)
        return 1;
    const int s = c + S.ringOffset * m.Unit();
    const int d = s / perDay;
    const int h0 = s % perDay;
    const int32_t t = TestTeacher(m, S);

    int v = 1;
    const WeekGaps week = run.ReferenceSearch ? WeekGapsByScan(m, t, d, h0, L) : WeekGapsByMask(m, t, d, h0, L);
    if (week.busyDay) {
        // On a day when the teacher already has sessions, one that would stand by itself in its
        // block is refused at any level. On an empty day this whole part is skipped.
        if (week.alone)
            return 0;
        const int g1 = week.g1, g0Week = week.g0Week, busy = week.busy;
        if (C == 100 && g1 >= 1)
            return 0;

        int32_t loadTeacher = kNone;
        for (int32_t k : {S.reassignedTeacher, S.teacher, S.chosenTeacher}) {
            if (IsRealIndex(k)) {
                loadTeacher = k;
                break;
            }
        }
        const int32_t load = loadTeacher >= 0 && loadTeacher < static_cast<int32_t>(run.TeacherLoads.size())
                                 ? run.TeacherLoads[static_cast<size_t>(loadTeacher)]
                                 : 0;
        // load - busy is what the teacher has still to place and could close gaps with; gaps are
        // accepted only while enough is left. With contiguityHigh 3, C = 1 and 2 gaps the bound is
        // (3 - 1) * 4 + 2 = 10, so a load of 20 with 12 taken leaves 8 and fails.
        if (load - busy < (run.Levels.contiguityHigh - C) * 4 + g1)
            v = 0;
        // The session passes in spite of that if it improves the week: at level 2 it has to lower
        // the number of gaps, at level 1 it is enough not to raise it. At level 1, 2 gaps before
        // and 2 after pass.
        if ((C == 2 && g0Week > g1) || (C == 1 && g0Week >= g1))
            v = 1;
    }

    // A span with an odd number of half-slots leaves half a slot over, so it has to fit against a
    // half that the group already uses. A span of 3 passes at h0 = 5 if half-slot 4 is busy and 5
    // is free, or at h0 = 4 if 7 is busy and 6 is free. This answer replaces `v`; the earlier
    // refusals have already returned.
    if (L % 2 == 1 && InTable(m.Groups, S.group)) {
        auto groupBusy = [&](int h) {
            if (h < 0 || h >= perDay)
                return false;
            return Occupant(m, m.Groups, S.group, 0, d * perDay + h) >= 0
                   || Occupant(m, m.Groups, S.group, 1, d * perDay + h) >= 0;
        };
        if (h0 % 2 == 1 && groupBusy(h0 - 1) && !groupBusy(h0))
            return 1;
        if ((h0 + L) % 2 == 1 && groupBusy(h0 + L) && !groupBusy(h0 + L - 1))
            return 1;
        return 0;
    }
    return v;
}

// ---- CheckMinSessionsPerTeacher -----------------------------------------------------------

int CheckMinSessionsPerTeacher(Model& m, GenerationRun& run, int32_t teacher, int32_t si, int32_t c, int level)
{
    if (level == 0)
        return 1;
    const Session* S = IsSessionIndex(m, si) ? &SessionRef(m, si) : nullptr;
    // Only piece 0 of a session is tested; the other pieces pass.
    if (S && S->piece != 0)
        return 1;
    // An explicit teacher goes before the session's own. CheckCellForRing passes -1 and so gets
    // the teacher of the member being tried.
    int32_t t = InTable(m.Teachers, teacher) ? teacher : -1;
    if (t < 0 && S)
        t = TestTeacher(m, *S);
    if (t < 0)
        return 1;

    const int unit = m.Unit();
    const int perDay = DayLength(m);
    const int days = std::clamp(static_cast<int>(m.Days), 0, MaxDays);
    const Resource& rec = m.Teachers[static_cast<size_t>(t)];
    const int mx = rec.MAXHDIA * unit;
    const int mn = rec.MINHDIA * unit;

    std::array<int, MaxDays> count{}, sum{};
    for (int d = 0; d < days; ++d) {
        for (int h = 0; h < perDay; h += unit) {
            const int32_t x = Occupant(m, m.Teachers, t, 0, d * perDay + h);
            if (x < 0 || SessionRef(m, x).TIPO == 'G')
                continue;
            ++count[static_cast<size_t>(d)];
            sum[static_cast<size_t>(d)] += SessionRef(m, x).length;
        }
    }
    int dc = -1;
    if (S && c >= 0) {
        dc = (c + S->ringOffset * unit) / perDay;
        if (dc >= days)
            return 1;
        if (S->TIPO != 'G') {
            ++count[static_cast<size_t>(dc)];
            sum[static_cast<size_t>(dc)] += S->length;
        }
    }
    int week = 0;
    for (int d = 0; d < days; ++d)
        week += sum[static_cast<size_t>(d)];

    // A negative cell asks about the week as it stands: no session is added and each day is held
    // to the maximum. With a cell, only the day of the session is tested. Either way the maximum
    // applies from two sessions on, so a single long one does not break it.
    if (c < 0) {
        for (int d = 0; d < days; ++d) {
            if (count[static_cast<size_t>(d)] > 1 && sum[static_cast<size_t>(d)] > mx)
                return 0;
        }
    } else if (dc >= 0) {
        const size_t k = static_cast<size_t>(dc);
        if (count[k] >= 2 && sum[k] > mx)
            return 0;
        // A day that is still at or below the minimum with this session passes at once, since the
        // session only helps to fill it.
        if (sum[k] <= mn || count[k] == 0)
            return 1;
    }

    const int32_t load = CachedLoad(m, run, t);
    // If the teacher's load cannot give every day its minimum, the rule cannot be met and is not
    // applied.
    if (load < days * mn)
        return 1;
    // Days that still need their minimum: all days less those too short to reach it and those that
    // have it already.
    int freeDays = days - CachedShortDays(m, run, t, mn);
    for (int d = 0; d < days; ++d)
        freeDays -= sum[static_cast<size_t>(d)] >= mn ? 1 : 0;
    if (freeDays < 1)
        return 1;
    // What is left to place has to reach the minimum on each remaining day. With a load of 40, 28
    // placed and 2 days open, (40 - 28) / 2 = 6 meets a minimum of 4; with 34 placed it is 3 and
    // the cell is refused.
    return (load - week) / freeDays >= mn ? 1 : 0;
}

// ---- CheckWeighting -----------------------------------------------------------------------

int CheckWeighting(Model& m, const GenerationRun& run, int32_t si, int32_t c, int W)
{
    if (!IsSessionIndex(m, si) || c < 0)
        return 0;
    const Session& S = SessionRef(m, si);
    if (W == 0 || !InTable(m.Groups, S.group))
        return 1;
    const int32_t g = S.group;
    const int difficulty =
        g < static_cast<int32_t>(run.GroupDifficultyTable.size()) ? run.GroupDifficultyTable[static_cast<size_t>(g)] : 0;
    if (difficulty == 2)
        return 1;

    const int perDay = DayLength(m);
    const int L = SpanOf(m, S);
    const int s = c + S.ringOffset * m.Unit();
    const int d = s / perDay;
    const int h0 = s % perDay;
    const int w = PondOf(m, S);

    int sum = 0, free = 0;
    const PreferenceGrid& grid = m.Groups[static_cast<size_t>(g)].grid;
    for (int h = 0; h < perDay; ++h) {
        const int cell = d * perDay + h;
        if (cell >= GridCells)
            break;
        for (int layer = 0; layer < 2; ++layer) {
            const int32_t x = Occupant(m, m.Groups, g, layer, cell);
            if (x >= 0)
                sum += PondOf(m, SessionRef(m, x));
        }
        // Each open half-slot counts 2 because the sum above takes in both layers. Codes from 'x'
        // up close the half-slot.
        if (grid[static_cast<size_t>(cell)] < 'x')
            free += 2;
    }
    // The day has a budget of weight. With a difficulty of 3 and 12 open half-slots it is 3 * 24 =
    // 72: if 60 is used, a session of weight 4 over 4 half-slots comes to 76 and is refused, while
    // over 2 half-slots it comes to 68 and passes.
    if (difficulty * free < w * L + sum)
        return 0;

    // The half-slot that parts heavy from light subjects. A difficulty of 3 and 10 periods give 3
    // * 10 * 2 / 5 = 12. The division comes last so that rounding loses as little as possible.
    int lim = difficulty * m.Periods * 2 / 5;
    if (lim == 0)
        lim = m.Periods;

    switch (run.Levels.heavySubjects) {
    // Weights of 4 and more have to start at `lim` or before, weights below 3 at `lim` or after,
    // and a weight of 3 may go anywhere.
    case 'P':
        if (w >= 4 && h0 > lim)
            return 0;
        return (w >= 3 || h0 >= lim) ? 1 : 0;
    // The mirror image, measured from the end of the day: with 20 half-slots and a `lim` of 8 the
    // border is 12, where heavy subjects start at the earliest and light ones at the latest.
    case 'F':
        if (w > 3 && h0 < perDay - lim)
            return 0;
        return (w >= 3 || h0 <= perDay - lim) ? 1 : 0;
    case 'A': {
        auto pondAt = [&](int h) {
            const int32_t x = Occupant(m, m.Groups, g, 0, d * perDay + h);
            return x >= 0 ? PondOf(m, SessionRef(m, x)) : -1;
        };
        // The group's layer 0 is read one half-slot before and one after h0. An empty neighbour or
        // the edge of the day gives -1, which keeps it apart from a subject of weight 0 that would
        // count as light.
        const int prev = h0 > 0 ? pondAt(h0 - 1) : -1;
        const int next = h0 < perDay - 1 ? pondAt(h0 + 1) : -1;
        if (w > 3 && (prev > 3 || next > 3))
            return 0;
        if (w < 3 && ((next >= 0 && next < 3) || prev > 3))
            return 0;
        return 1;
    }
    default:
        return 1;
    }
}

// ---- CheckCellForRing -----------------------------------------------------------------------

namespace {

// The placing modes: each member with a room of its own holds it for its
// teacher and lends it to the members of the ring with several rooms taught
// by the same teacher at the same offset; the ring's teachers carry its
// pupils (TeacherRingLoad). Only the room choice of this test reads the
// holders and loads, and every test clears what the last one set before it
// sets its own: a ring without a member of several rooms sets nothing (the
// reference run sets them all the same, walking the whole ring for every
// member).
void LendRingRooms(Model& m, GenerationRun& run, int32_t ring)
{
    std::vector<int32_t>& several = run.Search.severalRooms;
    several.clear();
    if (!run.ReferenceSearch) {
        WalkRing(m, ring, [&](int32_t j) {
            const Session& q = SessionRef(m, j);
            if (IsRealMember(q) && q.room == kSeveral)
                several.push_back(j);
            return true;
        });
        // Nobody in this ring will choose a room, so nobody reads the holders or loads. The loads
        // of the last ring stay in the table, and LoadedTeachers still lists them for the next
        // clearing.
        if (several.empty())
            return;
    }
    auto giveRoom = [&](const Session& mb, int32_t j) {
        Session& q = SessionRef(m, j);
        if (IsRealMember(q) && q.room == kSeveral && q.ringOffset == mb.ringOffset
            && ((IsRealIndex(mb.teacher) && q.teacher == mb.teacher)
                || (IsRealIndex(mb.chosenTeacher) && q.chosenTeacher == mb.chosenTeacher)))
            q.chosenRoom = mb.room;
        return true;
    };
    WalkRing(m, ring, [&](int32_t i) {
        const Session& mb = SessionRef(m, i);
        const int32_t mt = OwnOrChosenTeacher(mb);
        if (!IsRealMember(mb) || !IsRealIndex(mb.room) || mt == kNone)
            return true;
        // ChooseRoom gives no margin to a room with a holder, so other members are steered away
        // from it. The entry in HeldRooms is what lets the next trial release the room.
        if (RoomChoice* rc = ChoiceOf(run, mb.room)) {
            rc->holder = mt;
            run.HeldRooms.push_back(mb.room);
        }
        if (run.ReferenceSearch) {
            WalkRing(m, ring, [&](int32_t j) { return giveRoom(mb, j); });
        } else {
            for (int32_t j : several)
                giveRoom(mb, j);
        }
        return true;
    });
    if (run.ReferenceSearch) {
        std::fill(run.TeacherRingLoad.begin(), run.TeacherRingLoad.end(), 0);
    } else {
        // Only listed teachers can have a load other than 0, so clearing these equals clearing the
        // table. Without it, the pupils of the previous ring would be added to those of this one.
        for (int32_t k : run.LoadedTeachers) {
            if (k >= 0 && k < static_cast<int32_t>(run.TeacherRingLoad.size()))
                run.TeacherRingLoad[static_cast<size_t>(k)] = 0;
        }
    }
    run.LoadedTeachers.clear();
    WalkRing(m, ring, [&](int32_t i) {
        const Session& mb = SessionRef(m, i);
        const int32_t mt = OwnOrChosenTeacher(mb);
        if (IsRealMember(mb) && mt >= 0 && mt < static_cast<int32_t>(run.TeacherRingLoad.size())) {
            // A teacher with two members of 20 and 15 pupils carries 35 and is listed twice, which
            // only means that the entry is cleared twice later.
            run.TeacherRingLoad[static_cast<size_t>(mt)] += mb.NALUM;
            run.LoadedTeachers.push_back(mt);
        }
        return true;
    });
}

} // namespace


// Tries the whole ring at one cell. W, A, C and P are the levels for weighting, distribution,
// contiguity and preferences; P also goes to the conflict test. The result is kCellImpossible or
// the number of rings that have to give way, 0 when the cell is free. A bad cell or ring returns
// before the list is cleared, so the list then still has its old contents.
int CheckCellForRing(Model& m, GenerationRun& run, int32_t ring, int32_t cell, int W, int A, int C, int P,
                     DisplacedList& list)
{
    if (cell < 0 || cell >= UsedCells(m) || !IsSessionIndex(m, ring))
        return kCellImpossible;
    ClearDisplacedList(list);
    // The first trial goes through the whole table; after it HeldRooms names each room that has a
    // holder, and releasing those is enough. Code that sets a holder must therefore also add the
    // room to HeldRooms, or the room stays held in later trials.
    if (run.HeldRoomsKnown && !run.ReferenceSearch) {
        for (int32_t k : run.HeldRooms) {
            if (RoomChoice* rc = ChoiceOf(run, k))
                rc->holder = kNone;
        }
    } else {
        for (RoomChoice& rc : run.RoomChoiceTable)
            rc.holder = kNone;
    }
    run.HeldRooms.clear();
    run.HeldRoomsKnown = true;
    run.window->ShowMemoryUse(run);

    if (run.PlacingMode == 1)
        LendRingRooms(m, run, ring);

    bool failed = false, displacing = false;
    WalkRing(m, ring, [&](int32_t i) {
        if (!IsRealMember(SessionRef(m, i)))
            return true;
        // The order matters. A cell that fails the distribution test adds nothing to the list, and
        // the conflict test has to come before the preferences because it may set chosenRoom,
        // whose grid and rules CheckPreferences then reads through TestRoom.
        failed = CheckDistributionAtCell(m, SessionRef(m, i), cell, A) < A
                 || CheckCellConflicts(m, run, i, cell, list, P) >= 10;
        // With quickRefusal the first displacement ends the walk. The count is then above 0 but
        // may be too low, since the remaining members have not been tested.
        if (!failed && run.Search.quickRefusal && list[0] != -1) {
            displacing = true;
            return false;
        }
        failed = failed || CheckWeighting(m, run, i, cell, W) == 0
                 || CheckContiguity(m, run, i, cell, C) == 0
                 || CheckPreferences(m, run, i, cell, P) == 0
                 || CheckMinSessionsPerTeacher(m, run, -1, i, cell, run.CurrentMinSessionsLevel) == 0;
        return !failed;
    });
    if (displacing)
        return DisplacedCount(list);
    if (failed) {
        // Rooms chosen for this cell must not survive its refusal: ChooseRoom runs only while
        // chosenRoom is kNone, so a leftover would be carried to the next cell without a test of
        // its own. Advanced generation keeps them.
        if (!run.AdvancedGeneration) {
            WalkRing(m, ring, [&](int32_t i) {
                if (IsRealMember(SessionRef(m, i)))
                    SessionRef(m, i).chosenRoom = kNone;
                return true;
            });
        }
        return kCellImpossible;
    }
    return DisplacedCount(list);
}

} // namespace zw
