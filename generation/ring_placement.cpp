#include "generation/ring_placement.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "generation/rings.h"
#include "generation/search.h"
#include "model/connections.h"
#include "model/flexible.h"
#include "model/model.h"
#include "model/placement.h"

namespace zw {

namespace {

Session& SessionRef(Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }
const Session& SessionRef(const Model& m, int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }

SubjectTeacherRow* RowOf(Model& m, const Session& s)
{
    const int32_t r = s.subjectTeacherRow;
    if (r < 0 || r >= MaxSubjectTeacherRows || r >= static_cast<int32_t>(m.SubjectTeacherRows.size()))
        return nullptr;
    return &m.SubjectTeacherRows[static_cast<size_t>(r)];
}

// Whether a member still waits for a teacher: "*" with neither a reassigned
// nor a chosen one.
bool AwaitsTeacher(const Session& s)
{
    return IsRealMember(s) && s.teacher == kSeveral && s.reassignedTeacher >= kSeveral && s.chosenTeacher == kNone;
}

bool RingAwaitsTeacher(const Model& m, int32_t ring)
{
    bool any = false;
    WalkRing(m, ring, [&](int32_t k) {
        any = AwaitsTeacher(SessionRef(m, k));
        return !any;
    });
    return any;
}

bool RingHasAssignment(const Model& m, int32_t ring, int32_t assignment)
{
    bool any = false;
    WalkRing(m, ring, [&](int32_t k) {
        const Session& s = SessionRef(m, k);
        any = IsRealMember(s) && s.assignment == assignment;
        return !any;
    });
    return any;
}

bool RingPlaced(const Model& m, int32_t ring)
{
    bool placed = false;
    WalkRing(m, ring, [&](int32_t k) {
        const Session& s = SessionRef(m, k);
        placed = IsRealMember(s) && s.cell > -1;
        return !placed;
    });
    return placed;
}

// Every unplaced session of `assignment` gets `teacher` as its chosen one.
// Placed sessions keep theirs: the grids hold them under it.
void GiveTeacherToLine(Model& m, int32_t assignment, int32_t teacher, int32_t except)
{
    for (int32_t k = 0; k <= m.LastSession; ++k) {
        Session& s = SessionRef(m, k);
        if (k != except && IsRealMember(s) && s.assignment == assignment && s.cell == -1)
            s.chosenTeacher = teacher;
    }
}

// The teachers of an equivalent placed ring, copied to the unplaced
// sessions of their lines.
void CopyTeachersFrom(Model& m, int32_t placedRing)
{
    WalkRing(m, placedRing, [&](int32_t k) {
        const Session& s = SessionRef(m, k);
        if (IsRealMember(s) && s.teacher == kSeveral && IsRealIndex(s.chosenTeacher))
            GiveTeacherToLine(m, s.assignment, s.chosenTeacher, k);
        return true;
    });
}

int32_t FirstPlacedMatch(const Model& m, const GenerationRun& run, int32_t ring)
{
    const std::vector<SessionFact>* facts = run.ReferenceSearch ? nullptr : run.Conditions.Sessions(m);
    if (!facts) {
        for (int32_t j = 0; j <= m.LastSession; ++j) {
            if (SessionRef(m, j).cell > -1 && RingsMatch(m, ring, j))
                return j;
        }
        return -1;
    }
    // Every member of a closed ring answers as the first one asked: once a
    // ring (without `ring` in it) does not match, its other members are not
    // asked again.
    std::vector<uint8_t> passed(facts->size(), 0);
    std::vector<int32_t> members;
    for (int32_t j = 0; j <= m.LastSession; ++j) {
        if (static_cast<size_t>(j) < passed.size() && passed[static_cast<size_t>(j)])
            continue;
        if (SessionRef(m, j).cell <= -1)
            continue;
        if (RingsMatch(m, run, ring, j))
            return j;
        members.clear();
        bool closed = false, holdsRing = false;
        WalkFacts(*facts, j, [&](int32_t k) {
            members.push_back(k);
            holdsRing = holdsRing || k == ring;
            const int32_t next = (*facts)[static_cast<size_t>(k)].next;
            closed = next == j;
            return true;
        });
        if (closed && !holdsRing) {
            for (int32_t k : members)
                passed[static_cast<size_t>(k)] = 1;
        }
    }
    return -1;
}

// Whether `teacher` is free in the ring of session i: no other member before
// the first one sharing i's room is taught by it.
bool FreeInRing(const Model& m, int32_t i, int32_t teacher)
{
    const int32_t room = SessionRef(m, i).room;
    bool free = true;
    WalkRing(m, i, [&](int32_t k) {
        if (k == i)
            return true;
        const Session& s = SessionRef(m, k);
        if (IsRealIndex(s.room) && s.room == room)
            return false;
        if ((IsRealIndex(s.teacher) && s.teacher == teacher)
            || (IsRealIndex(s.reassignedTeacher) && s.reassignedTeacher == teacher)
            || (IsRealIndex(s.chosenTeacher) && s.chosenTeacher == teacher)) {
            free = false;
            return false;
        }
        return true;
    });
    return free;
}

// After a failed first run: the teacher chosen for each "*" member of the
// ring gives back the group it was given.
void GiveBackGroups(Model& m, int32_t ring)
{
    WalkRing(m, ring, [&](int32_t k) {
        const Session& s = SessionRef(m, k);
        if (!IsRealMember(s) || s.teacher != kSeveral)
            return true;
        SubjectTeacherRow* row = RowOf(m, s);
        if (!row)
            return true;
        for (int q = 0; q < 10; ++q) {
            if (row->teachers[q] != kNone && row->teachers[q] == s.chosenTeacher && row->given[q] > 0) {
                --row->given[q];
                break;
            }
        }
        return true;
    });
}

void ClearRingChoices(Model& m, int32_t ring, bool teachers)
{
    WalkRing(m, ring, [&](int32_t k) {
        Session& s = SessionRef(m, k);
        if (IsRealMember(s)) {
            s.chosenRoom = kNone;
            if (teachers)
                s.chosenTeacher = kNone;
        }
        return true;
    });
}

// The search for a ring, and what a failure does: another arrangement of
// its flexible connection (true: a new pass) or a stop.
enum class Outcome { Placed, NotPlaced, NewPass };

Outcome SearchOrRearrange(Model& m, GenerationRun& run, int32_t ring, int32_t originCell)
{
    if (PlaceRingDispatch(m, run, ring, originCell))
        return Outcome::Placed;
    if (RearrangeFlexibleConnection(m, run, ring) == 1)
        return Outcome::NewPass;
    run.StopRequest = 1;
    return Outcome::NotPlaced;
}

// The trial of a teacher choice: the ring and the following rings of its
// line are placed under one choice; when one of them fails, the rings placed
// are taken out and the choice is made once more.
Outcome TeacherTrial(Model& m, GenerationRun& run, int32_t& ring, int32_t originCell)
{
    const int32_t start = ring;
    const int32_t line = SessionRef(m, start).assignment;
    std::array<std::pair<int32_t, int32_t>, kPlacedListSize> placed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int count = 0;
        placed.fill({-1, -1});
        if (attempt > 0)
            ChooseIndeterminateTeachers(m, ring, attempt);   // offers nothing new
        ChooseIndeterminateTeachers(m, ring, 0);
        for (;;) {
            run.window->ShowProgress(m, run, ring);
            if (PlaceRingDispatch(m, run, ring, originCell)) {
                if (count < kPlacedListSize)
                    placed[static_cast<size_t>(count++)] = {ring, SessionRef(m, ring).cell};
                ring = PrevRingStart(m, ring);
                if (ring < 0) {
                    run.CurrentSessionIndex = ring;
                    return Outcome::Placed;
                }
                bool goOn = SessionRef(m, ring).NCONFLEX == kNone
                                ? RingHasAssignment(m, ring, line) && ring > 0
                                : RingsMatch(m, run, ring, start);
                // The trial ends where its list is full, at a ring that is
                // placed already, and when a request is pending: the driver
                // takes the remaining rings up one by one.
                if (goOn && (count >= kPlacedListSize || RingPlaced(m, ring) || run.StopRequest != 0))
                    goOn = false;
                if (!goOn) {
                    if (!(run.StopRequest != 0 && run.CurrentSessionIndex == kSearchAborted))
                        run.CurrentSessionIndex = NextRingStart(m, ring);
                    return Outcome::Placed;
                }
                continue;
            }
            if (attempt == 0) {
                GiveBackGroups(m, ring);
                for (int k = 0; k < count; ++k)
                    UnplaceRing(m, placed[static_cast<size_t>(k)].first);
                run.window->RepaintMiniMap();
                ring = start;
                break;
            }
            if (RearrangeFlexibleConnection(m, run, ring) == 1)
                return Outcome::NewPass;
            // The rings of this run above the failed one stay placed: the
            // report names the ring that failed, and a resume starts there
            // (and passes it by, being the last ring tried).
            run.StopRequest = 1;
            run.CurrentSessionIndex = ring;
            run.LastRingTried = ring;
            run.ResumeIndex = ring;
            return Outcome::NotPlaced;
        }
    }
    return Outcome::NotPlaced;
}

int PlaceRingPoner(Model& m, GenerationRun& run, int32_t ring, int32_t originCell)
{
    m.FlexRotations.fill(0);
    for (;;) {
        run.window->ShowRunning(true);
        Outcome outcome;
        if (!RingAwaitsTeacher(m, ring)) {
            outcome = SearchOrRearrange(m, run, ring, originCell);
        } else if (const int32_t j = FirstPlacedMatch(m, run, ring); j >= 0) {
            CopyTeachersFrom(m, j);
            outcome = SearchOrRearrange(m, run, ring, originCell);
        } else {
            outcome = TeacherTrial(m, run, ring, originCell);
        }
        if (outcome == Outcome::NewPass)
            continue;
        return outcome == Outcome::Placed ? 1 : 0;
    }
}

} // namespace

int PlaceSessionRing(Model& m, GenerationRun& run, int32_t ring, int32_t originCell)
{
    run.window->StartSessionClock();
    run.window->ReadConditions(m, run);
    int result = 0;
    if (!IsSessionIndex(m, ring)) {
        run.StopRequest = 1;
    } else {
        ClearRingChoices(m, ring, run.PlacingMode == 1);
        if (run.PlacingMode == 0) {
            result = PlaceRingDispatch(m, run, ring, originCell);
            if (!result)
                run.StopRequest = 1;
        } else {
            result = PlaceRingPoner(m, run, ring, originCell);
        }
    }
    run.window->StopSessionClock();
    return result;
}

int ChooseIndeterminateTeachers(Model& m, int32_t ring, int attempt)
{
    if (attempt != 0)
        return 0;
    if (!IsSessionIndex(m, ring))
        return 1;
    int32_t anchor = ring;
    if (!IsRealMember(SessionRef(m, anchor)))
        anchor = RingStartMember(m, ring);
    if (anchor < 0 || !IsRealMember(SessionRef(m, anchor))
        || SessionRef(m, anchor).assignment >= static_cast<int32_t>(m.SubjectAssignments.size()))
        return 1;
    const int32_t line = SessionRef(m, anchor).assignment;
    const int32_t connection = m.SubjectAssignments[static_cast<size_t>(line)].NCON;
    auto inScope = [&](const Session& s) {
        if (!IsRealMember(s))
            return false;
        return connection != kNone ? s.NCON == connection : s.assignment == line;
    };

    for (int32_t i = 0; i <= m.LastSession; ++i) {
        Session& s = SessionRef(m, i);
        if (!inScope(s) || s.cell != -1)
            continue;
        if (s.NCONFLEX != kNone && !RingsMatch(m, i, ring))
            continue;
        if (s.room == kSeveral)
            s.chosenRoom = kNone;
        if (s.teacher == kSeveral)
            s.chosenTeacher = kNone;
    }

    for (int32_t i = 0; i <= m.LastSession; ++i) {
        Session& s = SessionRef(m, i);
        // A placed session keeps the teacher the grids hold it under.
        if (!inScope(s) || s.teacher < kSeveral || s.cell != -1)
            continue;
        if (s.teacher == kSeveral && IsRealIndex(s.chosenTeacher))
            continue;
        SubjectTeacherRow* row = RowOf(m, s);
        if (!row)
            continue;
        for (int q = 0; q < 10; ++q) {
            const int32_t t = row->teachers[q];
            if (t == kNone || !IsRealIndex(t))
                continue;
            if (row->given[q] < row->NGR[q] && FreeInRing(m, i, t)) {
                s.chosenTeacher = t;
                ++row->given[q];
                GiveTeacherToLine(m, s.assignment, t, i);
                break;
            }
        }
    }
    return 1;
}

int32_t PrevRingStart(const Model& m, int32_t i)
{
    if (i < 0)
        return i;
    int32_t k = i;
    while (k >= 0 && IsSessionIndex(m, k) && SessionRef(m, k).next < k)
        --k;
    return k - 1;
}

int32_t NextRingStart(const Model& m, int32_t j)
{
    if (j < 0)
        return j;
    int32_t k = j;
    while (IsSessionIndex(m, k) && SessionRef(m, k).next == k - 1)
        ++k;
    return k + 1;
}

int RearrangeFlexibleConnection(Model& m, GenerationRun& run, int32_t ring)
{
    if (!run.ModeIs(kModePlaceAll) || !IsSessionIndex(m, ring))
        return 0;
    const int32_t F = SessionRef(m, ring).NCONFLEX;
    if (F == kNone || F <= 0 || F >= static_cast<int32_t>(m.Connections.size()))
        return 0;
    Connection& conn = m.Connections[static_cast<size_t>(F)];
    if (conn.kind == kFixedFlexibleConnection || conn.kind != kFlexibleConnection || conn.rows <= 0
        || conn.columns <= 0 || conn.grid.size() < static_cast<size_t>(conn.rows + 1) * conn.columns)
        return 0;
    const int rows = conn.rows;
    // Session records move below: the next search clears every moved mark
    // and reads the sessions afresh.
    run.Search.tidy = false;
    run.Conditions.ForgetSessions();

    // The arrangement in force, recorded in the grid. Cells that no session
    // stands for keep no session and no placement.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < conn.columns; ++c) {
            ConnectionCell* x = ConnectionCellAt(m, F, r, c);
            x->session = -1;
            x->placedCell = -1;
        }
    }
    int32_t count = 0, first = -1, last = -1;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& s = SessionRef(m, i);
        if (s.NCONFLEX != F)
            continue;
        ++count;
        if (first < 0)
            first = i;
        last = i;
        ConnectionCell* x = ConnectionCellAt(m, F, s.connectionRow, s.connectionColumn);
        if (!x)
            return 0;
        x->assignment = s.assignment;
        x->length = s.length;
        x->piece = s.piece;
        x->pieces = s.pieces;
        x->ringOffset = s.ringOffset;
        x->block = s.block;
        if (s.block != kNone)
            return 0;
        x->placedCell = s.cell;
        x->session = i;
    }
    // The rewrite moves records inside the connection's own run of sessions.
    if (count == 0 || last - first + 1 != count)
        return 0;

    std::vector<Session> copies;
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(count));
    for (int tries = 0; tries < 6; ++tries) {
        if (!CompactFlexibleConnection(m, F))
            break;
        int used = 0;
        for (int c = 0; c < conn.columns; ++c) {
            for (int r = 0; r < rows; ++r) {
                const int32_t a = ConnectionCellAt(m, F, r, c)->assignment;
                if (a >= 0 && a < MaxSubjectAssignments)
                    used = c + 1;
            }
        }
        // Each used column becomes one ring of `rows` sessions, taken from
        // the sessions its cells stand for; an arrangement that needs a
        // session the connection does not have is passed over.
        order.clear();
        bool expressible = true;
        for (int c = 0; c < used && expressible; ++c) {
            for (int r = 0; r < rows; ++r) {
                const int32_t src = ConnectionCellAt(m, F, r, c)->session;
                if (src < first || src > last) {
                    expressible = false;
                    break;
                }
                order.push_back(src);
            }
        }
        if (!expressible || static_cast<int32_t>(order.size()) != count)
            continue;
        copies.assign(m.Sessions.begin() + first, m.Sessions.begin() + first + count);
        int32_t k = first;
        for (size_t q = 0; q < order.size(); ++q, ++k) {
            const int r = static_cast<int>(q % static_cast<size_t>(rows));
            const int c = static_cast<int>(q / static_cast<size_t>(rows));
            Session& s = SessionRef(m, k);
            s = copies[static_cast<size_t>(order[q] - first)];
            s.connectionRow = static_cast<uint8_t>(r);
            s.connectionColumn = static_cast<uint8_t>(c);
            s.next = r == 0 ? k + rows - 1 : k - 1;
        }
        for (int32_t q = ring; q > ring - rows; --q) {
            if (q < first || q > last)
                continue;
            const Session& now = SessionRef(m, q);
            const Session& before = copies[static_cast<size_t>(q - first)];
            if (now.assignment != before.assignment || now.piece != before.piece)
                return 1;
        }
    }
    return 0;
}

} // namespace zw
