/*
 * Changes the state flags of sessions, keeps the given counts of chosen teachers in the
 * subject-teacher rows and works out the teacher, group and room a session is taught with. The
 * cell operations turn a timetable cell into a session through SessionInCell and stop at -1;
 * toggles and whole-timetable copies then write ring by ring through ForRing. Taking and releasing
 * teachers ends in ChangeGivenCount, which reads the cell the session has at that moment, so a
 * call made on the wrong side of a placement or removal changes nothing.
 */
#include "solution/session_flags.h"

#include <algorithm>
#include <vector>

#include "model/placement.h"

namespace zw {

namespace {

Session& SessionRef(Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }

// Calls set(flags) for every member of the ring of i.
template <typename Set>
void ForRing(Model& m, int32_t i, Set&& set)
{
    WalkRing(m, i, [&](int32_t k) {
        set(SessionRef(m, k).flags);
        return true;
    });
}

void ToggleFlag(Model& m, int32_t s, uint8_t flag, uint8_t other)
{
    if (s < 0)
        return;
    // The state is read once, from s, before the walk, so the whole ring gets the same value of
    // flag even when its members differed. With flag 1 and other 2, flags 6 become 5 on the first
    // toggle and 4 on the second; bit 4 survives both.
    const bool on = (SessionRef(m, s).flags & flag) != 0;
    ForRing(m, s, [&](uint8_t& f) {
        f = static_cast<uint8_t>(on ? (f & ~flag) : ((f & ~other) | flag));
    });
    m.SolutionModified = 1;
}

// flags := (flags AND 4) OR v on every member of the ring of every session of
// the timetable.
void CopyFlagToTimetable(Model& m, const ResourceTable& table, int32_t index, int32_t s, uint8_t flag)
{
    if (s < 0)
        return;
    // Read before the loop, which may rewrite s itself. Flags 5 copied with flag 1 give v = 1, and
    // a member holding 6 becomes (6 AND 4) OR 1 = 5. A v of 0 clears both flags.
    const uint8_t v = SessionRef(m, s).flags & flag;
    // The index needs no check here: SessionInCell was given the same table and index, and a
    // result of 0 or more means both passed InsideTable.
    const std::span<const int32_t> grid = table.Occupancy(static_cast<size_t>(index));
    // A ring met in several cells is rewritten each time with the same result.
    for (const int32_t e : grid) {
        if (IsSessionIndex(m, e))
            ForRing(m, e, [&](uint8_t& f) { f = static_cast<uint8_t>((f & kMovedBySearch) | v); });
    }
    m.SolutionModified = 1;
}

bool InsideTable(const ResourceTable& table, int32_t i)
{
    return IsRealIndex(i) && i < table.Limit() && table.Allocated();
}

// A session taught by the teacher chosen for its undetermined teacher (no
// teacher of its own and none reassigned): its group counts for that
// teacher while it is placed.
bool CountsForChosenTeacher(const Session& x)
{
    return IsRealMember(x) && x.teacher >= kSeveral && x.reassignedTeacher >= kSeveral && IsRealIndex(x.chosenTeacher);
}

// A placed session outside the ring of s that counts the same line for the
// same chosen teacher.
bool LineCountedElsewhere(const Model& m, int32_t s)
{
    const Session& x = m.Sessions[static_cast<size_t>(s)];
    for (int32_t i = 0; i <= m.LastSession && IsSessionIndex(m, i); ++i) {
        const Session& o = m.Sessions[static_cast<size_t>(i)];
        if (i != s && o.cell >= 0 && o.assignment == x.assignment && o.chosenTeacher == x.chosenTeacher
            && CountsForChosenTeacher(o) && !SameRing(m, s, i))
            return true;
    }
    return false;
}

void ChangeGivenCount(Model& m, int32_t s, int delta)
{
    if (!IsSessionIndex(m, s))
        return;
    // A session counts while it is placed: it is taken once placed and
    // released before it leaves.
    const Session& x = SessionRef(m, s);
    if (!CountsForChosenTeacher(x) || x.cell < 0)
        return;
    if (x.subjectTeacherRow < 0 || x.subjectTeacherRow >= MaxSubjectTeacherRows
        || static_cast<size_t>(x.subjectTeacherRow) >= m.SubjectTeacherRows.size())
        return;
    if (LineCountedElsewhere(m, s))
        return;
    SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(x.subjectTeacherRow)];
    // The first of the ten entries holding the chosen teacher is changed; when none does, the row
    // stays as it is. The bounds 0 and 255 stop the counter from wrapping around.
    for (int q = 0; q < 10; ++q) {
        if (row.teachers[q] == x.chosenTeacher) {
            if (delta > 0 && row.given[q] < 255)
                ++row.given[q];
            else if (delta < 0 && row.given[q] > 0)
                --row.given[q];
            return;
        }
    }
}

void ChangeGivenCountsOfRing(Model& m, int32_t s, int delta)
{
    // LineCountedElsewhere ignores the ring's own members, so without this list a line with two
    // members would count twice. Members (7, 3), (7, 3) and (8, 5) lead to two calls, not three.
    std::vector<std::pair<int32_t, int32_t>> done;   // line, chosen teacher
    WalkRing(m, s, [&](int32_t k) {
        const Session& x = SessionRef(m, k);
        const std::pair<int32_t, int32_t> key{x.assignment, x.chosenTeacher};
        for (const auto& d : done) {
            if (d == key)
                return true;
        }
        done.push_back(key);
        ChangeGivenCount(m, k, delta);
        return true;
    });
}

} // namespace

int32_t SessionInCell(const Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot)
{
    if (!InsideTable(table, index) || layer < 0 || layer >= table.Layers() || day < 0 || halfSlot < 0
        || halfSlot >= DayLength(m))
        return -1;
    // With 12 half-slots a day, day 2 and half-slot 3 give cell 27. The check of halfSlot above is
    // needed because half-slot 12 of day 0 would otherwise read the first cell of day 1; the day
    // itself is bounded by UsedCells.
    const int cell = day * DayLength(m) + halfSlot;
    if (cell >= UsedCells(m))
        return -1;
    const int32_t s = table.Occ(static_cast<size_t>(index), layer, cell);
    return IsSessionIndex(m, s) ? s : -1;
}

void ToggleFixedRing(Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot)
{
    ToggleFlag(m, SessionInCell(m, table, index, layer, day, halfSlot), kFixed, kMarked);
}

void ToggleMarkedRing(Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot)
{
    ToggleFlag(m, SessionInCell(m, table, index, layer, day, halfSlot), kMarked, kFixed);
}

void FixWholeTimetable(Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot)
{
    CopyFlagToTimetable(m, table, index, SessionInCell(m, table, index, layer, day, halfSlot), kFixed);
}

void MarkWholeTimetable(Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot)
{
    CopyFlagToTimetable(m, table, index, SessionInCell(m, table, index, layer, day, halfSlot), kMarked);
}

void FixAllSessions(Model& m, const ResourceTable& table, int32_t index, int layer, int day, int halfSlot)
{
    const int32_t s = SessionInCell(m, table, index, layer, day, halfSlot);
    if (s < 0)
        return;
    // Kept in a local because the loop also rewrites the session it came from. The cell serves
    // only to pick that session; the table plays no part in which sessions are changed.
    const uint8_t v = SessionRef(m, s).flags & kFixed;
    for (int32_t i = 0; i <= m.LastSession && IsSessionIndex(m, i); ++i) {
        Session& x = SessionRef(m, i);
        if (x.cell != -1)
            x.flags = static_cast<uint8_t>((x.flags & kMovedBySearch) | v);
    }
    m.SolutionModified = 1;
}

// For one session on its own. Two placed members of a ring with the same line and chosen teacher
// would each count here; the ring forms count them once.
void TakeWildcardTeacher(Model& m, int32_t session) { ChangeGivenCount(m, session, +1); }
void ReleaseWildcardTeacher(Model& m, int32_t session) { ChangeGivenCount(m, session, -1); }
void TakeWildcardTeachersOfRing(Model& m, int32_t session) { ChangeGivenCountsOfRing(m, session, +1); }
void ReleaseWildcardTeachersOfRing(Model& m, int32_t session) { ChangeGivenCountsOfRing(m, session, -1); }

GivenCountsKept::GivenCountsKept(Model& m) : m_(m), given_(m.SubjectTeacherRows.size())
{
    for (size_t r = 0; r < given_.size(); ++r)
        std::copy(std::begin(m.SubjectTeacherRows[r].given), std::end(m.SubjectTeacherRows[r].given), given_[r].begin());
}

GivenCountsKept::~GivenCountsKept()
{
    // Both sizes bound the loop, so a row list that shrank or grew meanwhile is not overrun; rows
    // added since keep their counts.
    for (size_t r = 0; r < given_.size() && r < m_.SubjectTeacherRows.size(); ++r)
        std::copy(given_[r].begin(), given_[r].end(), std::begin(m_.SubjectTeacherRows[r].given));
}

int32_t EffectiveTeacher(const Model& m, const Session& s)
{
    // A reassigned index that fails InsideTable is passed over, not reported: the answer falls
    // through to the session's own teacher and then to the chosen one. The group and room lookups
    // below work the same way.
    if (InsideTable(m.Teachers, s.reassignedTeacher))
        return s.reassignedTeacher;
    if (InsideTable(m.Teachers, s.teacher))
        return s.teacher;
    if (s.teacher == kSeveral && InsideTable(m.Teachers, s.chosenTeacher))
        return s.chosenTeacher;
    return -1;
}

int32_t EffectiveGroup(const Model& m, const Session& s)
{
    if (InsideTable(m.Groups, s.reassignedGroup))
        return s.reassignedGroup;
    if (InsideTable(m.Groups, s.group))
        return s.group;
    return -1;
}

int32_t EffectiveRoom(const Model& m, const Session& s)
{
    if (InsideTable(m.Rooms, s.reassignedRoom))
        return s.reassignedRoom;
    if (InsideTable(m.Rooms, s.room))
        return s.room;
    if (s.room == kSeveral && InsideTable(m.Rooms, s.chosenRoom))
        return s.chosenRoom;
    return -1;
}

int32_t SkipConnectionRun(const Model& m, int32_t s)
{
    if (s < 0)
        return s;
    int32_t i = s - 1;
    if (i < 0 || !IsSessionIndex(m, s))
        return i;
    const Session& x = m.Sessions[static_cast<size_t>(s)];
    if (!IsRealMember(x) || static_cast<size_t>(x.assignment) >= m.SubjectAssignments.size())
        return i;
    const int32_t c = m.SubjectAssignments[static_cast<size_t>(x.assignment)].NCON;
    if (c == kNone)
        return i;
    // Only neighbouring indices are skipped; the first session with another NCON or another cell
    // ends the run. If sessions 8 to 11 share a connection and a cell, s = 11 gives 7, and a run
    // that reaches index 0 gives -1.
    while (i >= 0) {
        const Session& o = m.Sessions[static_cast<size_t>(i)];
        if (!IsRealMember(o) || static_cast<size_t>(o.assignment) >= m.SubjectAssignments.size()
            || m.SubjectAssignments[static_cast<size_t>(o.assignment)].NCON != c || o.cell != x.cell)
            break;
        --i;
    }
    return i;
}

} // namespace zw
