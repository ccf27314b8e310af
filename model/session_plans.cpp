/*
 * Derives the session plans and connection tables of the subject lines from their text fields, and
 * records which groups go to the teachers chosen for undetermined lines. AsignaClav runs the
 * derivation in a fixed order: names become record indices, session lists become plans, the old
 * connections are copied aside, then members are counted, listed and laid out in grids. The steps
 * share state only through the Model, so each relies on fields written before it. When memory runs
 * out SessionPlans is left empty, the cue to allocate it again. The wildcard functions work on
 * placed sessions and add to the given counts of subject-teacher rows.
 */
#include "model/session_plans.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "model/connections.h"
#include "model/duration.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/records.h"
#include "model/text.h"
#include "model/time_frames.h"

namespace zw {

namespace {

// How many of the AULA names of a line are filled in.
int NamedRooms(const SubjectAssignment& a)
{
    int named = 0;
    for (const auto& room : a.AULA) {
        if (room[0])
            ++named;
    }
    return named;
}

bool IsTeacherIndex(const Model& m, int32_t t) { return t >= 0 && t < m.Teachers.Limit(); }

// Compares at most n characters and stops at a terminator, so a fixed-width field that fills its
// whole width needs none. Case counts.
bool SameText(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n) == 0; }

// The first subject-teacher row of the subject whose level and course are
// the group's; kNone when there is none.
int32_t SubjectTeacherRowFor(const Model& m, int32_t subjectName, int32_t group)
{
    const Resource* g = m.Groups.At(group);
    if (!g)
        return kNone;
    // The stored count is held within both the table's limit and the vector's real size, so a
    // negative or oversized count cannot send the loop out of range.
    const int count = std::clamp<int>(m.SubjectTeacherRowCount, 0,
                                      std::min<int>(MaxSubjectTeacherRows, static_cast<int>(m.SubjectTeacherRows.size())));
    for (int r = 0; r < count; ++r) {
        const SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(r)];
        if (row.subjectName == subjectName && SameText(row.NIVEL, g->NIVEL(), kNivelSize)
            && SameText(row.CURSO, g->CURSO(), kCursoSize))
            return r;
    }
    return kNone;
}

bool IsConnectionNumber(int32_t n) { return n >= 0 && n < MaxConnections; }

// Step: the record indices named by each line and the option flags they need.
void ResolveNames(Model& m)
{
    const int n = SubjectLinesInUse(m);
    for (int i = 0; i < n; ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        a.subjectName = a.ASIG[0] ? FindSubjectName(m, TextOf(a.ASIG), -1) : kNone;
        a.group = a.GRUP[0] ? FindResourceByName(m, m.Groups, TextOf(a.GRUP), -1) : kNone;
        a.teacher = a.PROF[0] ? FindResourceByName(m, m.Teachers, TextOf(a.PROF), -1) : kNone;
        // The flags are raised last because RaiseLineOptionFlags reads the teacher and room
        // indices just set.
        a.room = RoomFromNames(m, a);
        RaiseLineOptionFlags(m, a);
    }
}

// Step: each line's plan from its session lists. A list holds at most
// MaxPlanItems items; further items are left out so that the plan keeps its
// terminating 0.
void FillPlans(Model& m)
{
    const int n = SubjectLinesInUse(m);
    // Every plan is blanked before any is filled, so items of a longer earlier list cannot survive
    // behind a shorter new one.
    for (int i = 0; i < n; ++i) {
        SessionPlan& p = m.SessionPlans[static_cast<size_t>(i)];
        p.sessions = 0;
        p.connectionSessions = 0;
        p.sameSubjectAndGroup = 0;
        std::fill(std::begin(p.lengths), std::end(p.lengths), int8_t{0});
        std::fill(std::begin(p.connectionLengths), std::end(p.connectionLengths), int8_t{0});
    }
    for (int i = 0; i < n; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        SessionPlan& p = m.SessionPlans[static_cast<size_t>(i)];
        const Resource* group = a.group < kSeveral ? m.Groups.At(a.group) : nullptr;
        // Frame 0 is the fallback: it stands when time frames are off, when the line has no single
        // group, or when the group's frame is out of range.
        p.timeFrame = 0;
        if (group && m.UsarBandas && group->timeFrame >= 0 && group->timeFrame < TimeFrames)
            p.timeFrame = static_cast<uint8_t>(group->timeFrame);
        p.subjectTeacherRow = kNone;
        // Only a line whose PROF starts with an asterisk takes its teacher from a row, and the row
        // is looked up by level and course, so one definite group is needed.
        if (a.PROF[0] == '*' && a.group >= 0 && a.group < MaxGroups)
            p.subjectTeacherRow = SubjectTeacherRowFor(m, a.subjectName, a.group);
        p.sessions = FillDurationItems(a.SESI, p.lengths);
        FillDurationItems(a.SESICON, p.connectionLengths);
        // Counts single sessions and blocks separately. An open-to-close run is one block however
        // many sessions it holds, and a length of 1 to 19 outside a run is a block by itself. For
        // example the items 1, open, 1, 1, close, 2 give 4 sessions and 3 blocks.
        int sessions = 0, blocks = 0;
        bool inRun = false;
        for (int k = 0; k < PlanLengths && p.connectionLengths[k] != 0; ++k) {
            // Read as unsigned, so that an item stored with its top bit set compares as 128 or
            // more and not as a negative number.
            const uint8_t item = static_cast<uint8_t>(p.connectionLengths[k]);
            if (item != kGapItem && item != kBlockOpenItem && item != kBlockCloseItem)
                ++sessions;
            if (item == kBlockOpenItem) {
                if (!inRun)
                    ++blocks;
                inRun = true;
            } else if (item == kBlockCloseItem) {
                inRun = false;
            } else if (item >= 1 && item <= 19 && !inRun) {
                ++blocks;
            }
        }
        p.connectionSessions = sessions;
        p.connectionBlocks = blocks;
    }
}

void ReleasePreviousGrids(Model& m)
{
    // Clearing alone would keep the capacity; shrink_to_fit asks for the memory back. Zeroing the
    // kind also means that a fixed flexible connection can be recognised only between
    // CopyToPrevious and this call.
    for (Connection& prev : m.PreviousConnections) {
        prev.grid.clear();
        prev.grid.shrink_to_fit();
        prev.rows = 0;
        prev.columns = 0;
        prev.kind = 0;
    }
}

// Step: a copy of every connection's header and grid, for the grid builder
// to keep previous arrangements. Throws std::bad_alloc.
void CopyToPrevious(Model& m)
{
    const size_t n = std::min(m.Connections.size(), m.PreviousConnections.size());
    for (size_t c = 0; c < n; ++c) {
        const Connection& cur = m.Connections[c];
        Connection& prev = m.PreviousConnections[c];
        prev.backgroundColour = cur.backgroundColour;
        prev.fillStyle = cur.fillStyle;
        prev.fontColour = cur.fontColour;
        prev.kind = cur.kind;
        prev.rows = cur.rows;
        prev.columns = cur.columns;
        prev.grid.clear();
        // A connection without cells gets its header copied and an empty previous grid, so nothing
        // of an older copy remains.
        if (cur.rows > 0 && cur.columns > 0 && !cur.grid.empty()) {
            // The copy has one row more than the header says, plus one spare cell: 4 rows and 3
            // columns make 15 cells, 16 allocated. Cells that the current grid does not have stay
            // blank.
            const size_t cells = static_cast<size_t>(cur.rows + 1) * static_cast<size_t>(cur.columns);
            ConnectionCell empty;
            InitConnectionCell(empty);
            prev.grid.assign(cells + 1, empty);
            std::copy_n(cur.grid.begin(), std::min(cells, cur.grid.size()), prev.grid.begin());
        }
    }
}

// Step: the member count of each connection; the number of the first
// connection that more than MaxAssignmentsPerConnection lines name, or kNone.
int32_t CountMembers(Model& m)
{
    m.ConnectionSizes.fill(0);
    const int n = SubjectLinesInUse(m);
    // Returns false only when a valid connection is already full. A number outside the range names
    // no connection and passes. Stopping at the limit also keeps the int8_t count from growing
    // past it.
    auto count = [&](int32_t number) {
        if (!IsConnectionNumber(number))
            return true;
        int8_t& size = m.ConnectionSizes[static_cast<size_t>(number)];
        if (size >= MaxAssignmentsPerConnection)
            return false;
        ++size;
        return true;
    };
    // Three passes count each valid NCON and NCONFLEX once: first NCON of lines without a flexible
    // connection, then NCONFLEX, then NCON of lines that have both. The order does not change the
    // totals, only which overfull connection is reported first.
    for (int i = 0; i < n; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (!IsConnectionNumber(a.NCONFLEX) && !count(a.NCON))
            return a.NCON;
    }
    for (int i = 0; i < n; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (!count(a.NCONFLEX))
            return a.NCONFLEX;
    }
    for (int i = 0; i < n; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (IsConnectionNumber(a.NCONFLEX) && !count(a.NCON))
            return a.NCON;
    }
    return kNone;
}

// Step: the member lists, in line order, and the kinds. Throws std::bad_alloc.
void FillMemberLists(Model& m)
{
    // Grids and kinds are wiped here, so CopyToPrevious must have run before; otherwise the
    // earlier arrangement and the fixed kind would be lost.
    for (int c = 0; c < MaxConnections && static_cast<size_t>(c) < m.Connections.size(); ++c) {
        Connection& con = m.Connections[static_cast<size_t>(c)];
        con.assignments.clear();
        con.assignments.shrink_to_fit();
        con.grid.clear();
        con.grid.shrink_to_fit();
        con.rows = con.columns = con.kind = 0;
    }
    for (int c = 0; c < MaxConnections && static_cast<size_t>(c) < m.Connections.size(); ++c) {
        // The sizes come from CountMembers and reserve each list once, so the appends below need
        // not reallocate.
        if (m.ConnectionSizes[static_cast<size_t>(c)] > 0)
            m.Connections[static_cast<size_t>(c)].assignments.reserve(static_cast<size_t>(m.ConnectionSizes[static_cast<size_t>(c)]));
    }
    auto append = [&](int32_t number, int32_t line, int32_t kind) {
        Connection& con = m.Connections[static_cast<size_t>(number)];
        if (con.assignments.size() >= MaxAssignmentsPerConnection)
            return;
        con.assignments.push_back(line);
        con.kind = kind;
    };
    const int n = SubjectLinesInUse(m);
    for (int i = 0; i < n; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (IsConnectionNumber(a.NCON))
            append(a.NCON, i, kOrdinaryConnection);
        if (IsConnectionNumber(a.NCONFLEX)) {
            // The fixed kind is read from the copy because the connection's own kind was zeroed
            // above.
            const bool fixed = m.PreviousConnections[static_cast<size_t>(a.NCONFLEX)].kind == kFixedFlexibleConnection;
            append(a.NCONFLEX, i, fixed ? kFixedFlexibleConnection : kFlexibleConnection);
        }
    }
}

// Step: the sessions of each line's subject for its group. Throws
// std::bad_alloc.
void FillSameSubjectAndGroup(Model& m)
{
    const int n = SubjectLinesInUse(m);
    auto key = [](const SubjectAssignment& a) {
        // Both indices pass through uint32_t so that a negative group cannot spread its sign bits
        // over the subject in the upper half.
        return (static_cast<uint64_t>(static_cast<uint32_t>(a.subjectName)) << 32) | static_cast<uint32_t>(a.group);
    };
    std::unordered_map<uint64_t, int32_t> totals;
    for (int i = 0; i < n; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        totals[key(a)] += m.SessionPlans[static_cast<size_t>(i)].sessions;
    }
    for (int i = 0; i < n; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.group == kNone)
            continue;
        SessionPlan& p = m.SessionPlans[static_cast<size_t>(i)];
        p.sameSubjectAndGroup = totals[key(a)];
        if (!IsConnectionNumber(a.NCON))
            continue;
        // In an ordinary connection the sessions of the subject taught
        // together count once.
        int32_t together = 0, apart = 0;
        // The result replaces the plain total and looks at this connection's members alone. With
        // members of 4 and 3 sessions, 2 of each connected, together is 2 and apart is 2 + 1, so
        // the line gets 5 and not 7.
        for (int32_t member : m.Connections[static_cast<size_t>(a.NCON)].assignments) {
            const SubjectAssignment* x = SubjectAssignmentAt(m, member);
            const SessionPlan* xp = SessionPlanAt(m, member);
            if (!x || !xp || x->subjectName != a.subjectName || x->group != a.group)
                continue;
            together = std::max(together, xp->connectionSessions);
            apart += xp->sessions - xp->connectionSessions;
        }
        p.sameSubjectAndGroup = together + apart;
    }
}

} // namespace

int32_t RoomFromNames(Model& m, const SubjectAssignment& a)
{
    // Two or more names mean an undecided room, and none of them is looked up. Otherwise only the
    // first slot is searched.
    if (NamedRooms(a) >= 2)
        return kSeveral;
    return a.AULA[0][0] ? FindResourceByName(m, m.Rooms, TextOf(a.AULA[0]), -1) : kNone;
}

// Flags are only raised here, never lowered, so one line that needs an option is enough and the
// order of lines is irrelevant. A line with two room names resolved by RoomFromNames raises both
// AulasAlter and AulaIndet.
void RaiseLineOptionFlags(Model& m, const SubjectAssignment& a)
{
    if (NamedRooms(a) >= 2)
        m.AulasAlter = 1;
    if (a.room == kSeveral)
        m.AulaIndet = 1;
    if (a.teacher == kSeveral)
        m.ProfIndet = 1;
    if (a.NCONFLEX < kSeveral)
        m.ConexFlex = 1;
}

// Returns 1 when the plans are ready or the data set is unchanged, 0 after a failure that has been
// reported. Each failure return past the copy releases the previous grids first.
int AsignaClav(Model& m)
{
    if (!m.DataChanged)
        return 1;
    BusyIndication busy(*m.host);

    if (m.SessionPlans.empty()) {
        try {
            m.SessionPlans.assign(MaxSubjectAssignments + SpareRecords, SessionPlan{});
        } catch (const std::bad_alloc&) {
            m.SessionPlans.clear();
            m.host->ShowOutOfMemory("EN ASIGNACLAV 1");
            return 0;
        }
    }
    ResolveNames(m);
    FillPlans(m);

    try {
        CopyToPrevious(m);
    } catch (const std::bad_alloc&) {
        ReleasePreviousGrids(m);
        m.host->ShowOutOfMemory("EN ASIGNACLAV 2");
        FreeSessionPlans(m);
        return 0;
    }

    const int32_t crowded = CountMembers(m);
    if (crowded != kNone) {
        ReleasePreviousGrids(m);
        const std::string text = FormattedMessage(*m.host, "SDemasAsigConect",
            "Demasiadas asignaturas conectadas (mas de 100) en conexión %d", crowded);
        m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
        ClearSessionPlans(m);
        return 0;
    }

    try {
        FillMemberLists(m);
        FillSameSubjectAndGroup(m);
    } catch (const std::bad_alloc&) {
        ReleasePreviousGrids(m);
        m.host->ShowOutOfMemory("EN ASIGNACLAV 2");
        FreeSessionPlans(m);
        return 0;
    }

    for (int32_t c = 0; c < MaxConnections; ++c) {
        BuildConnectionGrid(m, c);
        // BuildConnectionGrid has no result to test here; an emptied SessionPlans is its sign of
        // failure.
        if (m.SessionPlans.empty()) {   // out of memory, already reported
            ReleasePreviousGrids(m);
            return 0;
        }
    }
    for (int32_t c = 0; c < MaxConnections; ++c)
        CompactConnectionGrid(m, c);
    // The copies may go only now, after the last grid has been built with them at hand.
    ReleasePreviousGrids(m);

    UpdateTimeFrames(m);
    return 1;
}

void FreeSessionPlans(Model& m)
{
    m.SessionPlans.clear();
    m.SessionPlans.shrink_to_fit();
}

namespace {

bool Undetermined(int32_t t) { return t == kSeveral || t == kNone; }

// A placed session of a real line taught by the teacher chosen for its
// undetermined teacher: it gives its group to that teacher.
bool GivesWildcardGroup(const Session& x)
{
    return x.assignment != kNone && x.cell != -1 && Undetermined(x.teacher) && Undetermined(x.reassignedTeacher);
}

// FillWildcardTeacher with `earlier` the first session before s of the same
// line and chosen teacher that gives its group (-1 none).
void FillWildcardTeacherAfter(Model& m, int32_t s, int32_t earlier)
{
    Session* session = SessionAt(m, s);
    if (!session || !GivesWildcardGroup(*session))
        return;
    // The group was already counted at the earlier session, so only the row is taken over. Three
    // placed sessions of one line with one chosen teacher thus add 1 to given, not 3.
    if (earlier >= 0) {
        session->subjectTeacherRow = m.Sessions[static_cast<size_t>(earlier)].subjectTeacherRow;
        return;
    }
    const SubjectAssignment* line = SubjectAssignmentAt(m, session->assignment);
    if (!line || line->PROF[0] != '*' || line->group < 0 || line->group >= kSeveral)
        return;
    const int32_t r = SubjectTeacherRowFor(m, line->subjectName, line->group);
    if (r == kNone)
        return;
    session->subjectTeacherRow = r;
    SubjectTeacherRow& row = m.SubjectTeacherRows[static_cast<size_t>(r)];
    for (int k = 0; k < 10; ++k) {
        const int32_t teacher = row.teachers[k];
        // Without the index test, a slot and a chosenTeacher holding the same value that is no
        // teacher would match and be counted. The count stops at 255, and the break credits one
        // slot even if the teacher is listed twice.
        if (IsTeacherIndex(m, teacher) && teacher == session->chosenTeacher) {
            if (row.given[k] < 255)
                ++row.given[k];
            break;
        }
    }
}

} // namespace

// Handles one session by scanning those before it. It adds to the counts as they stand, so
// repeating it for the first session of a line and teacher counts the group again.
void FillWildcardTeacher(Model& m, int32_t s)
{
    const Session* session = SessionAt(m, s);
    if (!session)
        return;
    int32_t earlier = -1;
    for (int32_t t = 0; t < s; ++t) {
        const Session& e = m.Sessions[static_cast<size_t>(t)];
        if (e.assignment == session->assignment && e.chosenTeacher == session->chosenTeacher && GivesWildcardGroup(e)) {
            earlier = t;
            break;
        }
    }
    FillWildcardTeacherAfter(m, s, earlier);
}

void FillWildcardTeachers(Model& m)
{
    // Zeroing comes first because the fill only adds; the totals are then rebuilt from the
    // sessions alone.
    for (SubjectTeacherRow& r : m.SubjectTeacherRows)
        std::fill(std::begin(r.given), std::end(r.given), 0);
    FillEveryWildcardTeacher(m);
}

void FillEveryWildcardTeacher(Model& m)
{
    // The size is converted to a signed number before 1 is taken off, so an empty session list
    // gives -1 and the loop does not run.
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(std::min<size_t>(m.Sessions.size(), MaxSessions)) - 1);
    // The first session of each line and chosen teacher that gives its
    // group: an unplaced one before it counts for nothing.
    std::unordered_map<uint64_t, int32_t> first;
    first.reserve(static_cast<size_t>(std::max<int32_t>(last + 1, 0)));
    for (int32_t s = 0; s <= last; ++s) {
        const Session& x = m.Sessions[static_cast<size_t>(s)];
        if (!GivesWildcardGroup(x))
            continue;
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(x.assignment)) << 32)
                             | static_cast<uint32_t>(x.chosenTeacher);
        // try_emplace keeps the first session stored under a key, so later ones find it without
        // the backward scan of FillWildcardTeacher, with the same outcome.
        const auto [at, isFirst] = first.try_emplace(key, s);
        FillWildcardTeacherAfter(m, s, isFirst ? -1 : at->second);
    }
}

} // namespace zw
