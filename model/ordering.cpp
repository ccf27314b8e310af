/*
 * Turns the subject lines into the unplaced session table that a timetable generation starts from.
 * Numerar has the checks fill the order entries and weights, adds these up into one difficulty per
 * line and sorts the entries. Apila then walks the sorted entries, writing sessions through
 * SessionStack, which hands out slots and ties them into rings. The two share the AssignmentOrder,
 * which Apila empties, and the progress display, which Numerar leaves on when it succeeds, so
 * Apila has to follow a successful Numerar.
 */
#include "model/ordering.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "model/connections.h"
#include "model/duration.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/session_plans.h"

namespace zw {

namespace {

// Shares the int8_t items of a plan with real lengths, so an item of 42 reads as crossed out.
inline constexpr int8_t kCrossedOut = '*';

// Null for a line outside the table or beyond the plans built so far; callers treat that as a line
// with nothing of its own to stack or weigh.
const SessionPlan* PlanOf(const Model& m, int32_t line)
{
    if (line < 0 || line >= MaxSubjectAssignments || static_cast<size_t>(line) >= m.SessionPlans.size())
        return nullptr;
    return &m.SessionPlans[static_cast<size_t>(line)];
}

std::string OrganizingText(Model& m, const char* step)
{
    return m.host->Translate("SOrganizando", "-Un momento... organizando") + step;
}

// Every way out of Numerar after the progress text is shown, except success, and every way out of
// Apila passes through here; otherwise the busy cursor would stay on.
void EndProgress(Model& m)
{
    m.host->ShowStatus("");
    m.host->SetBusy(false);
}

// Allocates `v` with n zero entries; false (and `v` empty) when memory ran out.
template <typename T>
bool TakeZeroed(std::vector<T>& v, size_t n)
{
    // Catching the exception here lets Numerar name the table that failed and undo its work in one
    // place.
    try {
        v.assign(n, T{});
        return true;
    } catch (const std::bad_alloc&) {
        v.clear();
        v.shrink_to_fit();
        return false;
    }
}

template <typename T>
void Drop(std::vector<T>& v)
{
    // clear() alone keeps the capacity; shrink_to_fit() asks for the memory to be given back too.
    v.clear();
    v.shrink_to_fit();
}

void DropWeights(OrderingWeights& w)
{
    Drop(w.GroupWeights);
    Drop(w.TeacherWeights);
    Drop(w.RoomWeights);
    Drop(w.ConnectionWeights);
}

// The weight of a record named by a line: only for an index that names a
// record in use.
float WeightOf(const ResourceTable& table, const std::vector<float>& weights, int32_t index)
{
    // Markers such as kNone and kSeveral must not reach the table lookup or index the weights, so
    // they weigh 0 here; LineDifficulty gives kSeveral its own figure.
    if (!IsRealIndex(index))
        return 0.0f;
    const Resource* r = table.At(index);
    if (!r || r->id == kNone || static_cast<size_t>(index) >= weights.size())
        return 0.0f;
    return weights[static_cast<size_t>(index)];
}

float ConnectionWeight(const OrderingWeights& w, int32_t connection)
{
    // Callers have already ruled out kNone; this bound covers negative numbers and a weight table
    // shorter than the connection number.
    if (connection < 0 || static_cast<size_t>(connection) >= w.ConnectionWeights.size())
        return 0.0f;
    return w.ConnectionWeights[static_cast<size_t>(connection)];
}

template <size_t N>
bool IsEmptyField(const char (&field)[N])
{
    return field[0] == '\0';
}

template <size_t N>
bool HoldsStar(const char (&field)[N])
{
    // strnlen keeps the search inside the field even when the text fills it without a terminating
    // zero.
    return std::memchr(field, '*', strnlen(field, N)) != nullptr;
}

// Adds the cutting of the sessions, the group, teacher and room weights, and how tightly the hours
// fill the usable cells. Relies on entry.usableCells and the weights having been filled by the
// checks.
float LineDifficulty(const Model& m, int32_t i, const AssignmentOrderEntry& entry, const OrderingWeights& w)
{
    const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];

    const float g = IsEmptyField(a.GRUP) ? 0.0f : WeightOf(m.Groups, w.GroupWeights, a.group);

    // An empty teacher field or one starting with '*' adds nothing; several teachers add a flat
    // 0.5, as there is no single record to take a weight from.
    float t = 0.0f;
    if (!IsEmptyField(a.PROF) && a.PROF[0] != '*')
        t = a.teacher == kSeveral ? 0.5f : WeightOf(m.Teachers, w.TeacherWeights, a.teacher);

    // A star anywhere in any of the room fields cancels the room's share, whereas for the teacher
    // only the first character counts.
    float r = 0.0f;
    bool anyStar = false;
    for (const auto& aula : a.AULA)
        anyStar = anyStar || HoldsStar(aula);
    if (!IsEmptyField(a.AULA[0]) && !anyStar)
        r = a.room == kSeveral ? 0.5f : WeightOf(m.Rooms, w.RoomWeights, a.room);

    // Lines whose hours fill most of their usable cells weigh much more. A
    // line without usable cells (none, or fewer than none after the count
    // terms of its code) is taken as having one.
    const int32_t usable = entry.usableCells < 1 ? 1 : entry.usableCells;
    // The factor jumps at 0.5 and 1. A parsed duration of 12 over 16 usable cells gives 0.75 and a
    // base of 7.5; over 12 cells it gives 1 and a base of 20; over 48 cells it gives 0.25 and a
    // base of only 0.5.
    const float ratio = static_cast<float>(ParseDuration(a.NHORAS)) / static_cast<float>(usable);
    float base = ratio >= 1.0f ? ratio * 20.0f : ratio >= 0.5f ? ratio * 10.0f : ratio * 2.0f;
    if (a.NCON < kNone)
        base += ConnectionWeight(w, a.NCON);
    // The NCONFLEX connection counts double, and on top of the NCON one when a line has both.
    if (a.NCONFLEX < kNone)
        base += 2.0f * ConnectionWeight(w, a.NCONFLEX);

    float d = DistributionWeight(m, i);
    d += g;
    d += t;
    d += r;
    d += base;
    return d;
}

// The EDIFICIO of a session: the line's own, else its room's when the line
// names one room.
uint8_t SessionBuilding(const Model& m, const SubjectAssignment& a)
{
    // A nonzero building on the line wins; without one real room there is nothing to fall back on
    // and the line's own value, possibly 0, is returned.
    if (a.EDIFICIO != 0 || !IsRealIndex(a.room))
        return a.EDIFICIO;
    const Resource* room = m.Rooms.At(a.room);
    return room ? static_cast<uint8_t>(room->EDIFICIO()[0]) : 0;
}

// Builds sessions at the end of the table; null once it is full.
class SessionStack {
public:
    // The limit is the smaller of the fixed maximum and the table's actual size, so Next cannot
    // index past either.
    explicit SessionStack(Model& m)
        : m_(m), limit_(std::min<int32_t>(MaxSessions, static_cast<int32_t>(m.Sessions.size())))
    {
    }

    int32_t Count() const { return count_; }

    // A fresh session as the session reset leaves it; null when the table is full.
    Session* Next()
    {
        if (count_ >= limit_)
            return nullptr;
        // The slot may still hold a session of an earlier timetable, so it is overwritten whole
        // before the caller fills it.
        Session& s = m_.Sessions[static_cast<size_t>(count_++)];
        s = Session{};
        s.cell = 0;
        s.length = 0;
        s.next = 0;
        return &s;
    }

    // Ties sessions first .. Count()-1 into one ring: the first points to the
    // last, every other one to the one before it.
    void Ring(int32_t first)
    {
        // With first = 10 and three sessions built, 10 points to 12, 11 to 10 and 12 to 11, which
        // closes the ring. A single session ends up pointing to itself. Call it straight after
        // building the ring's sessions, since it takes everything up to the last one.
        const int32_t last = count_ - 1;
        if (first > last)
            return;
        m_.Sessions[static_cast<size_t>(first)].next = last;
        for (int32_t k = first + 1; k <= last; ++k)
            m_.Sessions[static_cast<size_t>(k)].next = k - 1;
    }

private:
    Model& m_;
    int32_t limit_;
    int32_t count_ = 0;
};

// Copies what every session of a line carries from the line and its plan.
void FillFromLine(const Model& m, Session& s, int32_t line, const SubjectAssignment& a, const SessionPlan* plan)
{
    // Length, next link, connection numbers, ring offset and piece figures are not set here; each
    // caller fills them in its own way.
    s.assignment = line;
    s.subjectName = a.subjectName;
    s.group = a.group;
    s.teacher = a.teacher;
    s.room = a.room;
    s.chosenTeacher = s.savedTeacher = kNone;
    s.chosenRoom = s.savedRoom = kNone;
    s.reassignedGroup = s.reassignedTeacher = s.reassignedRoom = kNone;
    s.subjectTeacherRow = plan ? plan->subjectTeacherRow : kNone;
    s.flags = 0;
    // Replaces the 0 left by SessionStack::Next, which would be a real cell, with the mark of an
    // unplaced session.
    s.cell = -1;
    s.NALUM = a.NALUM;
    s.TIPO = a.TIPO;
    s.EDIFICIO = SessionBuilding(m, a);
    s.split = 0;
    s.timeFrame = plan ? plan->timeFrame : 0;
}

bool HasGrid(const Connection& c)
{
    // The grid needs one row more than c.rows: StackConnection reads the pattern numbers of the
    // columns from that extra row.
    return c.rows > 0 && c.columns > 0
           && c.grid.size() >= static_cast<size_t>(c.rows + 1) * static_cast<size_t>(c.columns);
}

// Stacks the blocks of a connection: one ring per run of columns with one
// pattern number, one session per cell of those columns (fillers for the
// empty cells). `lineA` is the line for which the connection is stacked.
bool StackConnection(Model& m, SessionStack& stack, int32_t connection, const SubjectAssignment& lineA)
{
    const Connection& c = m.Connections[static_cast<size_t>(connection)];
    // A connection without a usable grid has nothing to stack, which is no failure; false is kept
    // for a full session table.
    if (!HasGrid(c))
        return true;
    const int rows = c.rows, cols = c.columns;
    auto cell = [&](int row, int col) -> const ConnectionCell& {
        return c.grid[static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col)];
    };
    auto isReal = [](const ConnectionCell& x) { return x.assignment >= 0 && x.assignment < MaxSubjectAssignments; };

    // Each pass handles one run of columns. With 3 rows and pattern numbers 1, 1, 2, and a real
    // line in the first and third columns, it builds a ring of 6 sessions and then one of 3.
    int col = 0;
    while (col < cols) {
        bool any = false;
        for (int r = 0; r < rows && !any; ++r)
            any = isReal(cell(r, col));
        // An empty column is skipped only where a run would start. Inside a run it is kept and
        // becomes a column of fillers.
        if (!any) {
            ++col;
            continue;
        }
        // In the extra row below the grid, the length field holds the column's pattern number and
        // not a duration.
        const uint8_t pattern = cell(rows, col).length;
        int end = col + 1;
        while (end < cols && cell(rows, end).length == pattern)
            ++end;

        const int32_t first = stack.Count();
        for (int k = col; k < end; ++k) {
            for (int r = 0; r < rows; ++r) {
                Session* s = stack.Next();
                if (!s)
                    return false;
                const ConnectionCell& x = cell(r, k);
                // A cell naming a line beyond those in use is treated like an empty one and gets a
                // filler, so no unused line record is read.
                const SubjectAssignment* a = isReal(x) && x.assignment < SubjectLinesInUse(m)
                                                 ? &m.SubjectAssignments[static_cast<size_t>(x.assignment)]
                                                 : nullptr;
                if (a) {
                    FillFromLine(m, *s, x.assignment, *a, PlanOf(m, x.assignment));
                    s->length = x.length;
                    s->NCON = a->NCON;
                    s->NCONFLEX = a->NCONFLEX;
                    s->NIVELCON = a->NIVELCON;
                    s->ringOffset = x.ringOffset;
                    s->piece = x.piece;
                    s->pieces = x.pieces;
                    s->block = x.block;
                } else {
                    // A filler keeps the ring's shape over an empty cell.
                    s->assignment = kNone;
                    s->cell = -1;
                    // Fillers have no line of their own, so they take the connection numbers from
                    // the line that caused the stacking.
                    s->NCON = lineA.NCON;
                    s->NCONFLEX = lineA.NCONFLEX;
                    s->timeFrame = 0;
                }
                s->connectionRow = static_cast<uint8_t>(r);
                s->connectionColumn = static_cast<uint8_t>(k);
            }
        }
        // Every cell of the run, fillers included, has been built since first, so the ring covers
        // exactly this run.
        stack.Ring(first);
        col = end;
    }
    return true;
}

// The line's own sessions: one per unit of each length not crossed out; a
// length of several units is one ring of pieces with a new block id.
bool StackOwnSessions(Model& m, SessionStack& stack, int32_t line, const SubjectAssignment& a, const SessionPlan* plan)
{
    // A line without a plan has no lengths of its own; that counts as success.
    if (!plan)
        return true;
    const int unit = m.Unit();
    int built = 0;
    for (int k = 0; k < PlanLengths; ++k) {
        const int len = plan->lengths[k];
        if (len <= 0 || len == kCrossedOut)
            continue;
        // With a unit of 2, a length of 4 gives 2 pieces and 2 sessions in one ring, while a
        // length of 2 gives a single session without a block id.
        const int pieces = len / unit;
        const int count = (len + unit - 1) / unit;
        int32_t block = kNone;
        // The counter lives in the model and goes on across lines, so each length cut into pieces
        // gets a new number.
        if (len > unit)
            block = ++m.BlockCounter;
        const int32_t first = stack.Count();
        for (int p = 0; p < count; ++p) {
            Session* s = stack.Next();
            if (!s)
                return false;
            FillFromLine(m, *s, line, a, plan);
            s->length = static_cast<uint8_t>(unit);
            s->ringOffset = 0;
            s->piece = static_cast<int16_t>(p);
            s->pieces = static_cast<int16_t>(pieces);
            s->block = static_cast<int16_t>(block);
            s->NCON = s->NCONFLEX = s->NIVELCON = kNone;
            s->connectionRow = 0;
            // Outside a connection the column is a running number over all the line's own
            // sessions, not restarted for each length.
            s->connectionColumn = static_cast<uint8_t>(built++);
            // Next has already counted this session, so Count() - 1 is its own index.
            s->next = stack.Count() - 1;   // a ring of its own unless tied below
        }
        if (pieces >= 2)
            stack.Ring(first);
    }
    return true;
}

// Each length of the line that its connection lengths also hold is taught
// inside the connection: both are crossed out.
void CrossOutConnectionLengths(SessionPlan& plan)
{
    for (int k = 0; k < MaxPlanItems; ++k) {
        const int8_t len = plan.lengths[k];
        // Zeros must be skipped: they would match the unused zero items of the connection lengths
        // and turn both into crossed-out marks.
        if (len == 0 || len == kCrossedOut)
            continue;
        for (int j = 0; j < MaxPlanItems; ++j) {
            if (plan.connectionLengths[j] == len) {
                // Crossing out both sides makes the match one to one. Lengths 4, 2, 2 against a
                // single connection length 2 become 4, *, 2, so the second 2 is still stacked as
                // the line's own session.
                plan.connectionLengths[j] = kCrossedOut;
                plan.lengths[k] = kCrossedOut;
                break;
            }
        }
    }
}

} // namespace

int CompareDifficulty(const AssignmentOrder& order, int x, int y)
{
    const float a = order[static_cast<size_t>(x)].difficulty;
    const float b = order[static_cast<size_t>(y)].difficulty;
    return a < b ? -1 : a > b ? 1 : 0;
}

void SwapOrderEntries(AssignmentOrder& order, int x, int y)
{
    std::swap(order[static_cast<size_t>(x)], order[static_cast<size_t>(y)]);
}

float DistributionWeight(const Model& m, int32_t line)
{
    const SessionPlan* plan = PlanOf(m, line);
    if (!plan)
        return 0.0f;
    int n = 0;
    // Counts only the items before the first 0, while the odd-length test below looks at all of
    // the plan's items.
    while (n < PlanLengths && plan->lengths[n] != 0)
        ++n;
    int longest = 0;
    for (int k = 0; k < 7; ++k)
        longest = std::max<int>(longest, plan->lengths[k]);
    const int days = m.Days > 0 ? m.Days : 1;
    // Lengths 4 and 2 over 5 days give 4 x 5 x 2 + 2 / 5 = 40.4; lengths 3 and 2 give 30.4, raised
    // to 304 by the odd 3. Only the divisor is guarded against zero days, so the first term is
    // then 0.
    float w = static_cast<float>(longest * m.Days * 2) + static_cast<float>(n) / static_cast<float>(days);

    for (int k = 0; k < MaxPlanItems; ++k) {
        if (plan->lengths[k] % 2 != 0) {
            w *= 10.0f;
            break;
        }
    }

    int b = 0;
    bool open = false;
    // The opening item counts twice, once by itself and once as part of the open block. The items
    // "(", 2, 2, ")" give b = 5 and multiply the weight by 50. A block that is never closed counts
    // to the end of the items.
    for (int k = 0; k < MaxPlanItems; ++k) {
        const int8_t item = plan->connectionLengths[k];
        if (item == static_cast<int8_t>(kBlockOpenItem)) {
            ++b;
            open = true;
        }
        if (open)
            ++b;
        if (item == static_cast<int8_t>(kBlockCloseItem))
            break;
    }
    if (b != 0)
        w *= static_cast<float>(b * 10);
    return w;
}

void ClearOccupancy(Model& m)
{
    m.Groups.ClearOccupancy();
    m.Teachers.ClearOccupancy();
    m.Rooms.ClearOccupancy();
}

void MergedLineGrid(const Model& m, const SubjectAssignment& line, PreferenceGrid& grid)
{
    // FillLineUsableCells passes the same grid for line after line, so what the previous merge
    // left has to be wiped first.
    grid.fill('.');
    MergeAvailability(m, line, grid, 0);
}

void FillLineUsableCells(const Model& m, AssignmentOrder& order)
{
    const int lines = SubjectLinesInUse(m);
    PreferenceGrid grid;
    // Every line of a connection merges the whole connection: one count
    // serves them all.
    std::unordered_map<int32_t, int32_t> byConnection;
    for (size_t i = 0; i < order.size(); ++i) {
        // Set even for the spare entries and unused lines, whose usable cells are left as they
        // were.
        order[i].line = static_cast<int32_t>(i);
        if (static_cast<int>(i) >= lines)
            continue;
        const SubjectAssignment& a = m.SubjectAssignments[i];
        if (a.id == kNone)
            continue;
        if (a.NCON != kNone) {
            // Only NCON is used as the key; a line whose NCON is kNone is merged and counted by
            // itself.
            if (const auto known = byConnection.find(a.NCON); known != byConnection.end()) {
                order[i].usableCells = known->second;
                continue;
            }
        }
        MergedLineGrid(m, a, grid);
        order[i].usableCells = CountUsableCells(m, grid, nullptr);
        if (a.NCON != kNone)
            byConnection[a.NCON] = order[i].usableCells;
    }
}

void FillConnectionWeights(const Model& m, OrderingWeights& weights)
{
    if (weights.ConnectionWeights.size() < static_cast<size_t>(MaxConnections))
        weights.ConnectionWeights.resize(MaxConnections, 0.0f);
    // Starts at 1 and leaves entry 0 untouched; the resize above only ever grows the table.
    for (int c = 1; c < MaxConnections; ++c)
        weights.ConnectionWeights[static_cast<size_t>(c)] = ConnectionSize(m, c);
}

int Numerar(Model& m, PreparationChecks& checks, AssignmentOrder& order)
{
    // Runs before the progress display is switched on, so this failure has nothing to end.
    if (!AsignaClav(m))
        return 0;
    m.host->ShowStatus(OrganizingText(m, " 1"));
    m.host->SetBusy(true);

    if (!checks.TakeWorkingTables(m)) {
        EndProgress(m);
        return 0;
    }

    // The weights live only while the difficulties are computed.
    OrderingWeights weights;
    const size_t lines = static_cast<size_t>(std::max<int32_t>(m.SubjectAssignmentCount, 0)) + SpareRecords;
    const char* failed = nullptr;
    // Each table is tried only if the ones before it succeeded, so failed names the first that ran
    // out of memory. The order is zeroed as well, which removes entries from an earlier run.
    if (!TakeZeroed(weights.GroupWeights, static_cast<size_t>(m.Groups.Limit() + SpareRecords)))
        failed = "EN NUMERAR 1";
    else if (!TakeZeroed(weights.TeacherWeights, static_cast<size_t>(m.Teachers.Limit() + SpareRecords)))
        failed = "EN NUMERAR 2";
    else if (!TakeZeroed(weights.RoomWeights, static_cast<size_t>(m.Rooms.Limit() + SpareRecords)))
        failed = "EN NUMERAR 3";
    else if (!TakeZeroed(weights.ConnectionWeights, static_cast<size_t>(MaxConnections)))
        failed = "EN NUMERAR 4";
    else if (!TakeZeroed(order, lines))
        failed = "EN NUMERAR 5";
    if (failed) {
        DropWeights(weights);
        Drop(order);
        m.host->ShowOutOfMemory(failed);
        EndProgress(m);
        return 0;
    }
    // The given counts start from 0 for every preparation, and are cleared before the checks run.
    for (SubjectTeacherRow& row : m.SubjectTeacherRows)
        std::fill(std::begin(row.given), std::end(row.given), 0);

    if (!checks.CheckDataBeforeGeneration(m, order, weights)) {
        Drop(order);
        DropWeights(weights);
        checks.ReleaseWorkingTables(m);
        EndProgress(m);
        return 0;
    }

    m.host->ShowStatus(OrganizingText(m, " 2"));
    m.host->SetBusy(true);

    const int groups = std::clamp<int>(m.Groups.Count, 0, m.Groups.Limit());
    for (int32_t g = 0; g < groups; ++g) {
        const int d = GroupDifficulty(m, g, checks.GroupLoad(g));
        // The figure is stored in one byte: without the clamp a difficulty of 256 would wrap round
        // to 0 and pass for the easiest group.
        checks.SetGroupDifficulty(g, static_cast<uint8_t>(std::clamp(d, 0, 255)));
    }

    // Leaves the spare entries out of both the difficulties and the sort, so they stay behind the
    // real lines.
    const int n = std::min<int>(SubjectLinesInUse(m), static_cast<int>(order.size()));
    // Entry i is taken to be line i, which holds only until the sort below moves the entries.
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)].difficulty = LineDifficulty(m, i, order[static_cast<size_t>(i)], weights);

    // Shell sort is not stable, so lines of equal difficulty need not keep their line order.
    ShellSort(
        n, [&](int x, int y) { return CompareDifficulty(order, x, y); },
        [&](int x, int y) { SwapOrderEntries(order, x, y); });

    DropWeights(weights);
    return 1;
}

int SessionsToStack(std::span<const int8_t> lengths, int unit)
{
    // A unit below 1 is taken as 1, which keeps the division defined. Lengths 4 and 3 with a unit
    // of 2 then give 2 + 2 = 4 sessions.
    unit = std::max(unit, 1);
    int sessions = 0;
    for (const int8_t len : lengths) {
        if (len > 0)
            sessions += (len + unit - 1) / unit;
    }
    return sessions;
}

int SessionsToStack(std::string_view sessionList, int unit)
{
    // Starts all zero, so items that the list does not fill add no sessions.
    int8_t lengths[PlanLengths] = {};
    FillDurationItems(sessionList, lengths);
    return SessionsToStack(lengths, unit);
}

int Apila(Model& m, AssignmentOrder& order)
{
    // Marks connections by number: the first line in the order that names one stacks it whole, and
    // later lines of the same connection add only their own sessions.
    std::array<bool, MaxConnections> stacked = {};
    m.host->ShowStatus(OrganizingText(m, " 3"));
    m.host->SetBusy(true);

    auto fail = [&]() {
        m.host->ShowOutOfMemory("EN APILA");
        Drop(order);
        EndProgress(m);
        return 0;
    };

    const int lines = SubjectLinesInUse(m);
    const int days = std::clamp(m.Days, 0, PlanLengths);
    // A cheap early test before any session is written: it takes one session per positive length
    // and ignores pieces and connections. The exact limit is enforced by SessionStack while
    // building.
    long needed = 0;
    for (int i = 0; i < lines; ++i) {
        const SessionPlan* plan = PlanOf(m, i);
        for (int k = 0; plan && k < days; ++k)
            needed += plan->lengths[k] > 0 ? 1 : 0;
    }
    if (needed > MaxSessions)
        return fail();

    SessionStack stack(m);
    const int entries = std::min<int>(lines, static_cast<int>(order.size()));
    for (int e = 0; e < entries; ++e) {
        const int32_t line = order[static_cast<size_t>(e)].line;
        if (line < 0 || line >= lines)
            continue;
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(line)];
        SessionPlan* plan = SessionPlanAt(m, line);

        // A line with both numbers is stacked through its NCONFLEX connection; its NCON one is
        // stacked only if another line leads to it.
        const int32_t connection = a.NCONFLEX != kNone ? a.NCONFLEX : a.NCON;
        if (connection != kNone && connection >= 0 && connection < MaxConnections
            && static_cast<size_t>(connection) < m.Connections.size() && !stacked[static_cast<size_t>(connection)]) {
            stacked[static_cast<size_t>(connection)] = true;
            if (!StackConnection(m, stack, connection, a))
                return fail();
        }
        // Has to come before the line's own sessions are built, or the lengths taught in the
        // connection would be stacked a second time.
        if (plan)
            CrossOutConnectionLengths(*plan);
        if (!StackOwnSessions(m, stack, line, a, plan))
            return fail();
    }

    m.LastSession = stack.Count() - 1;
    Drop(order);
    // The grids hold indexes of the sessions just replaced, and no new session is placed yet, so
    // any entry left would point to a session that does not cover its cell.
    ClearOccupancy(m);
    m.SolutionExists = 1;
    EndProgress(m);
    return 1;
}

} // namespace zw
