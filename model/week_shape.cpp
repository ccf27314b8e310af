/*
 * Moves a timetable into a week with other days or periods. A WeekShapeChange is a pure map from
 * old days, half-slots, cells, rule ranges and breaks to new ones, with -1 or false for what goes.
 * ApplyWeekShape runs the model's data through that one map: sessions first, while the grids and
 * the week size are still the old ones, then the grids, rules, connections, texts and breaks, and
 * last the new size and what depends on it. The entry points at the end check their arguments
 * before they build the map, since its position and sizes come from the model as it stands.
 */
#include "model/week_shape.h"

#include <algorithm>
#include <array>
#include <vector>

#include "model/connections.h"
#include "model/distribution.h"
#include "model/placement.h"
#include "model/ring_split.h"
#include "model/session_plans.h"
#include "model/solution_services.h"

namespace zw {

// ---- The change ---------------------------------------------------------------------

WeekShapeChange::WeekShapeChange(const Model& m, Kind kind, int at, int newDays, int newPeriods)
    : OldDays(std::clamp(m.Days, 1, MaxDays)), OldPeriods(std::clamp(m.Periods, 1, MaxPeriods)),
      NewDays(newDays), NewPeriods(newPeriods), kind_(kind), at_(at)
{
}

// The position 0 plays no part here: days and half-slots keep their numbers, and those outside the
// new size are cut by the final check in Day and HalfSlot.
WeekShapeChange WeekShapeChange::Resize(const Model& m, int newDays, int newPeriods)
{
    return WeekShapeChange(m, Kind::Resize, 0, newDays, newPeriods);
}

WeekShapeChange WeekShapeChange::InsertPeriod(const Model& m, int p)
{
    return WeekShapeChange(m, Kind::InsertPeriod, p, m.Days, m.Periods + 1);
}

WeekShapeChange WeekShapeChange::DeletePeriod(const Model& m, int p)
{
    return WeekShapeChange(m, Kind::DeletePeriod, p, m.Days, m.Periods - 1);
}

WeekShapeChange WeekShapeChange::InsertDay(const Model& m, int d)
{
    return WeekShapeChange(m, Kind::InsertDay, d, m.Days + 1, m.Periods);
}

WeekShapeChange WeekShapeChange::DeleteDay(const Model& m, int d)
{
    return WeekShapeChange(m, Kind::DeleteDay, d, m.Days - 1, m.Periods);
}

// Deleting day 2 of 5 leaves day 1 alone, gives -1 for day 2 and turns day 4 into 3. Inserting at
// 2 turns day 2 into 3.
int WeekShapeChange::Day(int d) const
{
    if (d < 0 || d >= MaxDays)
        return -1;
    int n = d;
    switch (kind_) {
    case Kind::InsertDay:
        n = d < at_ ? d : d + 1;
        break;
    case Kind::DeleteDay:
        n = d < at_ ? d : (d == at_ ? -1 : d - 1);
        break;
    default:
        break;
    }
    return n >= 0 && n < NewDays ? n : -1;
}

int WeekShapeChange::HalfSlot(int h) const
{
    if (h < 0 || h >= 2 * MaxPeriods)
        return -1;
    // A period is two half-slots, so period at_ starts at half-slot q. With at_ = 2, an insertion
    // keeps 3 and turns 4 into 6; a deletion gives -1 for 4 and 5 and turns 6 into 4.
    const int q = 2 * at_;
    int n = h;
    switch (kind_) {
    case Kind::InsertPeriod:
        n = h < q ? h : h + 2;
        break;
    case Kind::DeletePeriod:
        n = h < q ? h : (h < q + 2 ? -1 : h - 2);
        break;
    default:
        break;
    }
    return n >= 0 && n < 2 * NewPeriods ? n : -1;
}

// A cell is day x half-slots per day + half-slot, so a change of periods renumbers cells on later
// days too. With 6 periods and one inserted at 2, cell 17 is day 1, half-slot 5; that becomes
// half-slot 7 of a day of 14, which is cell 21.
int32_t WeekShapeChange::Cell(int32_t cell) const
{
    const int oldDay = 2 * OldPeriods;
    if (cell < 0 || cell >= OldDays * oldDay)
        return -1;
    const int d = Day(cell / oldDay), h = HalfSlot(cell % oldDay);
    if (d < 0 || h < 0)
        return -1;
    return d * 2 * NewPeriods + h;
}

// The start of a range, in half-slots. A start exactly at the insertion point moves behind the new
// period, so with q = 4 the range 4 to 8 becomes 6 to 10 and does not take in the new period. On a
// deletion, a bound inside the deleted period falls back to q: 5 becomes 4.
int WeekShapeChange::RangeFrom(int bound) const
{
    const int q = 2 * at_;
    int n = bound;
    if (kind_ == Kind::InsertPeriod)
        n = bound < q ? bound : bound + 2;
    else if (kind_ == Kind::DeletePeriod)
        n = bound <= q ? bound : (bound >= q + 2 ? bound - 2 : q);
    return std::clamp(n, 0, 2 * NewPeriods);
}

// The end of a range differs from the start only at the insertion point, where it stays: with q =
// 4 the range 0 to 4 is unchanged, while 2 to 6, which spans the point, grows to 2 to 8.
int WeekShapeChange::RangeTo(int bound) const
{
    const int q = 2 * at_;
    int n = bound;
    if (kind_ == Kind::InsertPeriod)
        n = bound <= q ? bound : bound + 2;
    else if (kind_ == Kind::DeletePeriod)
        n = bound <= q ? bound : (bound >= q + 2 ? bound - 2 : q);
    return std::clamp(n, 0, 2 * NewPeriods);
}

int WeekShapeChange::TermDay(int d) const
{
    // A resize keeps the day of a rule even when the new week no longer has it, unlike Day, which
    // gives -1 there.
    if (kind_ == Kind::Resize)
        return d;
    if (d < 0 || d >= MaxDays)
        return -1;
    if (kind_ == Kind::InsertDay)
        return d < at_ ? d : (d + 1 < MaxDays ? d + 1 : -1);
    if (kind_ == Kind::DeleteDay)
        return d < at_ ? d : (d == at_ ? -1 : d - 1);
    return d;
}

// Inserting at 2 turns a break at 2 into 3 and leaves one at 1. Deleting period 2 leaves a break
// at 2 and turns 3 into 2, so two breaks can meet; deleting period 0 turns 1 into 0. MoveBreaks
// drops both the repeat and the 0.
int WeekShapeChange::Break(int b) const
{
    if (b <= 0)
        return 0;
    if (kind_ == Kind::InsertPeriod)
        return b >= at_ ? std::min(b + 1, MaxPeriods) : b;
    if (kind_ == Kind::DeletePeriod)
        return b > at_ ? b - 1 : b;
    return b;
}

// Changes nothing in the model. It looks at the first half-slot of each session by itself, not at
// the rest of its length or its ring.
int PlacedSessionsDropped(const Model& m, const WeekShapeChange& change)
{
    int dropped = 0;
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
    for (int32_t i = 0; i <= last && i < MaxSessions; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (s.cell >= 0 && IsRealMember(s) && change.Cell(s.cell) < 0)
            ++dropped;
    }
    return dropped;
}

// ---- Applying it ----------------------------------------------------------------------

namespace {

// The cells of the old week in the new layout; `fill` where nothing moves in.
template <typename Cells, typename T>
void ReLay(const WeekShapeChange& change, Cells& cells, T fill)
{
    // The move reads from a copy, because source and target cells overlap: in place, a cell could
    // be overwritten before its own content had moved.
    const Cells old = cells;
    std::fill(cells.begin(), cells.end(), fill);
    const int used = std::min<int>(change.OldDays * 2 * change.OldPeriods, static_cast<int>(old.size()));
    for (int c = 0; c < used; ++c) {
        const int32_t n = change.Cell(c);
        if (n >= 0 && static_cast<size_t>(n) < cells.size())
            cells[static_cast<size_t>(n)] = old[static_cast<size_t>(c)];
    }
}

void ReLayGrid(const WeekShapeChange& change, PreferenceGrid& grid)
{
    // A grid never written holds no codes and stays so.
    if (grid[0] == '\0')
        return;
    ReLay(change, grid, '.');
}

// One term of an expression: its four characters.
using Term = std::array<char, DistributionTermSize>;

bool IsDayHead(char c) { return c >= 'A' && c <= 'G'; }

// The term in the new week; false when it goes.
bool MoveTerm(const WeekShapeChange& change, Term& t)
{
    // A term whose head is not a day letter keeps its head and goes on to the range below.
    if (IsDayHead(t[0])) {
        const int d = change.TermDay(t[0] - 'A');
        if (d < 0)
            return false;
        t[0] = static_cast<char>('A' + d);
    }
    const char head = t[0], type = t[1];
    if (head == 'T' || type == 'B')
        return true;   // "Alt" and blocks rules hold no range
    // The bounds are stored as one character each, counted from '0', so values above 9 run on past
    // the digits: 12 is stored as '<'.
    const int from = change.RangeFrom(t[2] - '0');
    const int to = change.RangeTo(t[3] - '0');
    // An insertion can turn the bounds round: with q = 4, a term from 4 to 4 gives 6 and 4. Taking
    // the smaller one first keeps the start before the end.
    t[2] = static_cast<char>('0' + std::min(from, to));
    t[3] = static_cast<char>('0' + std::max(from, to));
    return true;
}

// Rewrites the terms that survive from the front of the code, so gaps left by empty or dropped
// terms close up and the rest is NUL.
void MoveCode(const WeekShapeChange& change, DistributionCode& code)
{
    if (code[0] == '\0')
        return;
    std::vector<Term> kept;
    for (int t = 0; t < MaxDistributionTerms; ++t) {
        Term term;
        std::copy_n(code.data() + t * DistributionTermSize, DistributionTermSize, term.begin());
        if (term[0] == '\0')
            continue;
        // An interval pair goes or stays as a whole.
        const bool pair = term[1] == 'I' && t + 1 < MaxDistributionTerms
                          && code[static_cast<size_t>((t + 1) * DistributionTermSize + 1)] == 'i';
        if (pair) {
            Term second;
            std::copy_n(code.data() + (t + 1) * DistributionTermSize, DistributionTermSize, second.begin());
            const bool first = MoveTerm(change, term);
            const bool other = MoveTerm(change, second);
            // Losing one half drops the other with it, so no half of a pair is left to be read as
            // a term of its own.
            if (first && other) {
                kept.push_back(term);
                kept.push_back(second);
            }
            // The second half has been dealt with here and must not come round again as a single
            // term.
            ++t;
            continue;
        }
        if (MoveTerm(change, term))
            kept.push_back(term);
    }
    code.fill('\0');
    for (size_t k = 0; k < kept.size() && k < MaxDistributionTerms; ++k)
        std::copy(kept[k].begin(), kept[k].end(), code.data() + k * DistributionTermSize);
}

void MoveResources(const WeekShapeChange& change, ResourceTable& table)
{
    if (!table.Allocated())
        return;
    // Runs to the table's limit and not to its count, so records past the count are laid out for
    // the new week as well.
    for (int i = 0; i < table.Limit(); ++i) {
        Resource& r = table[static_cast<size_t>(i)];
        ReLayGrid(change, r.grid);
        MoveCode(change, r.distribution);
        std::span<int32_t> occupancy = table.Occupancy(static_cast<size_t>(i));
        for (int layer = 0; layer < table.Layers(); ++layer) {
            std::span<int32_t> cells = occupancy.subspan(static_cast<size_t>(layer) * GridCells, GridCells);
            // ReLay keeps the old cells by copying its argument. A copied span would still point
            // at the same cells, so the layer goes through an array of its own.
            std::array<int32_t, GridCells> copy;
            std::copy(cells.begin(), cells.end(), copy.begin());
            ReLay(change, copy, kEmptyCell);
            std::copy(copy.begin(), copy.end(), cells.begin());
        }
    }
}

// How the placed members of a ring fare: `gone` when one of them loses its
// cell, `kept` when all move by the same amount (so that the ring keeps its
// shape).
struct RingFate {
    bool gone = false;
    bool kept = true;
    int placed = 0;   // real members placed
};

RingFate Fate(const Model& m, const WeekShapeChange& change, const std::vector<int32_t>& members)
{
    RingFate fate;
    bool first = true;
    int32_t shift = 0;
    const int oldDay = 2 * change.OldPeriods;
    for (int32_t k : members) {
        const Session& s = m.Sessions[static_cast<size_t>(k)];
        if (s.cell < 0)
            continue;
        // Members that are not real still decide below whether the ring is lost or loses its
        // shape; they are just not counted as sessions.
        if (IsRealMember(s))
            ++fate.placed;
        const int32_t n = change.Cell(s.cell);
        if (n < 0) {
            fate.gone = true;
            continue;
        }
        // Every half-slot it covers (up to the end of its day) moves with it.
        const int last = std::min<int>(s.cell + std::max<int>(s.length, 1) - 1, (s.cell / oldDay + 1) * oldDay - 1);
        // A session that would be torn counts as lost. With 6 periods, one of length 4 at cell 2
        // covers 2 to 5; a period inserted at 2 leaves cell 2 in place but sends 5 to 7 instead of
        // 5, so the ring is gone.
        if (change.Cell(last) != n + (last - s.cell))
            fate.gone = true;
        if (first) {
            // The first member that keeps its cell sets the amount for the others. Pieces at cells
            // 2 and 4 with a period inserted at 2 move by 0 and 2, so the ring does not keep its
            // shape.
            shift = n - s.cell;
            first = false;
        } else if (n - s.cell != shift) {
            fate.kept = false;
        }
    }
    return fate;
}

// The members of every ring with a placed member, each ring once.
template <typename Visit>
void ForEachPlacedRing(Model& m, Visit&& visit)
{
    // A visitor gets the ring's first index and a member list that is reused for the next ring, so
    // it must copy what it wants to keep.
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
    std::vector<uint8_t> seen(static_cast<size_t>(std::max(last + 1, 0)), 0);
    std::vector<int32_t> members;
    for (int32_t i = 0; i <= last && i < MaxSessions; ++i) {
        if (seen[static_cast<size_t>(i)] || m.Sessions[static_cast<size_t>(i)].cell < 0)
            continue;
        members.clear();
        WalkRing(m, i, [&](int32_t k) {
            members.push_back(k);
            return true;
        });
        for (int32_t k : members)
            seen[static_cast<size_t>(k)] = 1;
        visit(i, members);
    }
}

void MoveSessions(Model& m, const WeekShapeChange& change, WeekShapeResult& result)
{
    if (m.Sessions.empty())
        return;
    // A period inserted inside a block: its pieces become sessions of their
    // own, each keeping its day and period.
    if (change.kind() == WeekShapeChange::Kind::InsertPeriod) {
        // The rings are gathered first and split afterwards, so that none is changed while the
        // walk is still under way. Rings that lose a cell are left out, because they are taken out
        // whole further down.
        std::vector<int32_t> toSplit;
        ForEachPlacedRing(m, [&](int32_t i, const std::vector<int32_t>& members) {
            const RingFate fate = Fate(m, change, members);
            if (!fate.gone && !fate.kept)
                toSplit.push_back(i);
        });
        for (int32_t i : toSplit) {
            SplitSessionRing(m, i);
            ++result.ringsSplit;
        }
    }
    // Rings that lose a member or their shape are taken out whole, in the
    // old layout that the occupancy grids still have.
    std::vector<std::pair<int32_t, int>> toUnplace;
    // The fates are worked out again here, since the split above may have changed which sessions
    // belong together.
    ForEachPlacedRing(m, [&](int32_t i, const std::vector<int32_t>& members) {
        const RingFate fate = Fate(m, change, members);
        if (fate.gone || !fate.kept)
            toUnplace.emplace_back(i, fate.placed);
    });
    for (const auto& [i, placed] : toUnplace) {
        UnplaceRing(m, i);
        // The number was taken before the ring was unplaced; by now its cells no longer tell how
        // many members had a place.
        result.sessionsUnplaced += placed;
        // A member the ring walk did not reach keeps no stale cell.
        WalkRing(m, i, [&](int32_t k) {
            m.Sessions[static_cast<size_t>(k)].cell = -1;
            return true;
        });
    }
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
    bool moved = false;
    for (int32_t i = 0; i <= last && i < MaxSessions; ++i) {
        Session& s = m.Sessions[static_cast<size_t>(i)];
        if (s.cell < 0)
            continue;
        // Rings with a lost cell are out by now, so the sessions still placed get a real cell
        // here.
        const int32_t n = change.Cell(s.cell);
        moved = moved || n != s.cell;
        s.cell = n;
    }
    // Moving a session to another cell number is enough: a seventh period added at the end leaves
    // day 0 alone but turns cell 12 into 14.
    if (moved)
        m.SolutionModified = 1;
}

// Forgets the placed cells that the new week does not have. `freed` may be null when the caller
// does not want them counted.
void MoveConnectionCells(const WeekShapeChange& change, std::vector<Connection>& connections, int* freed)
{
    for (Connection& c : connections) {
        for (ConnectionCell& cell : c.grid) {
            if (cell.placedCell < 0)
                continue;
            cell.placedCell = change.Cell(cell.placedCell);
            if (cell.placedCell < 0 && freed)
                ++*freed;
        }
    }
}

// The connection grids laid out to the new week's width at once (each row
// keeps the columns both widths have, the spare cell at the end stays), so
// that the grids in memory are what a save and a read of the data file give.
void ReLayConnectionGrids(const Model& m, std::vector<Connection>& connections)
{
    const int columns = ConnectionColumns(m);
    for (Connection& c : connections) {
        if (c.grid.empty() || c.rows <= 0 || c.columns <= 0 || c.columns == columns)
            continue;
        const size_t rows = static_cast<size_t>(c.rows);
        const size_t from = static_cast<size_t>(c.columns);
        // A grid holds rows + 1 rows and one spare cell: 3 rows of 30 columns need 4 x 30 + 1 =
        // 121 cells. One that is too small for its own row and column numbers is emptied instead
        // of being read past its end.
        if (columns <= 0 || c.grid.size() < (rows + 1) * from + 1) {
            c.grid.clear();
            c.rows = c.columns = 0;
            continue;
        }
        const size_t to = static_cast<size_t>(columns);
        std::vector<ConnectionCell> grid((rows + 1) * to + 1);
        // Columns that only the wider week has are not copied below and keep these initial values.
        for (ConnectionCell& cell : grid)
            InitConnectionCell(cell);
        for (size_t r = 0; r <= rows; ++r)
            std::copy_n(c.grid.begin() + static_cast<std::ptrdiff_t>(r * from), std::min(from, to),
                        grid.begin() + static_cast<std::ptrdiff_t>(r * to));
        // The spare cell sits right after the last row, so its index changes with the width and it
        // has to be carried over separately.
        grid.back() = c.grid[(rows + 1) * from];
        c.grid.swap(grid);
        c.columns = columns;
    }
}

// Frees the texts whose cell goes and counts the rest afresh, so that CellTextCount agrees with
// the table whatever it held before.
void MoveCellTexts(Model& m, const WeekShapeChange& change, WeekShapeResult& result)
{
    int inUse = 0;
    for (CellText& t : m.CellTexts) {
        if (t.cell < 0)
            continue;
        const int32_t n = change.Cell(t.cell);
        if (n < 0) {
            EmptyCellText(t);
            ++result.textsFreed;
            continue;
        }
        t.cell = static_cast<int16_t>(n);
        ++inUse;
    }
    m.CellTextCount = inUse;
}

// The breaks after a period change: set ones moved, those that reach 0 or
// repeat the one before dropped, the rest closed up to the left.
void MoveBreaks(Model& m, const WeekShapeChange& change)
{
    std::array<int32_t, 6> moved = {};
    size_t n = 0;
    for (int32_t b : m.Cortes) {
        if (b <= 0)
            continue;
        const int32_t v = change.Break(b);
        // Comparing with the previous break is enough to find repeats as long as the breaks stand
        // in ascending order.
        if (v <= 0 || (n > 0 && moved[n - 1] == v))
            continue;
        moved[n++] = v;
    }
    m.Cortes = moved;
}

} // namespace

WeekShapeResult ApplyWeekShape(Model& m, const WeekShapeChange& change)
{
    WeekShapeResult result;
    // Checked before anything is touched, so a change with an impossible size leaves the model as
    // it was.
    if (change.NewDays < 1 || change.NewDays > MaxDays || change.NewPeriods < 1 || change.NewPeriods > MaxPeriods)
        return result;
    // Has to come before MoveResources: taking out a ring needs the old grids, and the grids that
    // are moved next should no longer hold the sessions taken out.
    MoveSessions(m, change, result);
    for (ResourceTable* table : {&m.Groups, &m.Teachers, &m.Rooms})
        MoveResources(change, *table);
    for (int32_t i = 0; i < SubjectLineSlots(m); ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        ReLayGrid(change, a.grid);
        MoveCode(change, a.distribution);
    }
    MoveConnectionCells(change, m.Connections, &result.connectionCellsFreed);
    MoveConnectionCells(change, m.PreviousConnections, nullptr);
    MoveCellTexts(m, change, result);

    const bool periodChange = change.kind() == WeekShapeChange::Kind::InsertPeriod
                              || change.kind() == WeekShapeChange::Kind::DeletePeriod;
    // A resize or a change of days leaves the breaks as they are.
    if (periodChange)
        MoveBreaks(m, change);
    // Set only now, because the steps above still work from the old layout; the calls that follow
    // take the week's size from the model.
    m.Days = change.NewDays;
    m.Periods = change.NewPeriods;
    ReLayConnectionGrids(m, m.Connections);
    ReLayConnectionGrids(m, m.PreviousConnections);
    RecomputeBlocks(m);
    // The "*" teachers of the rings taken out no longer have those groups.
    if (result.sessionsUnplaced > 0)
        FillWildcardTeachers(m);
    m.DataModified = 1;
    // Makes the next AsignaClav rebuild the plans, the connections and the period times, which it
    // skips while this flag is clear.
    m.DataChanged = 1;
    m.SessionsUpToDate = 0;
    result.changed = true;
    // What the solution view keeps by cell (the sessions marked for a
    // permutation) follows the same map.
    std::vector<int32_t> newCellOfOld(GridCells);
    // The map covers the whole grid and not just the old week; cells outside the old week get -1.
    for (int32_t c = 0; c < GridCells; ++c)
        newCellOfOld[static_cast<size_t>(c)] = change.Cell(c);
    m.solution->CellsMoved(m, newCellOfOld);
    return result;
}

WeekShapeResult InsertPeriod(Model& m, int p)
{
    // p may equal the number of periods, which adds the new one after the last. In a refused call
    // nothing is changed.
    if (m.Periods >= MaxPeriods || p < 0 || p > m.Periods)
        return {};
    return ApplyWeekShape(m, WeekShapeChange::InsertPeriod(m, p));
}

WeekShapeResult DeletePeriod(Model& m, int p)
{
    // The last remaining period cannot be deleted, and here p must be an existing one, so p =
    // m.Periods is refused.
    if (m.Periods <= 1 || p < 0 || p >= m.Periods)
        return {};
    return ApplyWeekShape(m, WeekShapeChange::DeletePeriod(m, p));
}

WeekShapeResult InsertDay(Model& m, int d)
{
    // As with periods, d = m.Days adds a day at the end of the week.
    if (m.Days >= MaxDays || d < 0 || d > m.Days)
        return {};
    return ApplyWeekShape(m, WeekShapeChange::InsertDay(m, d));
}

WeekShapeResult DeleteDay(Model& m, int d)
{
    if (m.Days <= 1 || d < 0 || d >= m.Days)
        return {};
    return ApplyWeekShape(m, WeekShapeChange::DeleteDay(m, d));
}

// Adds or cuts days and periods at the end. Asking for the size the week already has moves no
// cell, but still goes through ApplyWeekShape and sets its data flags.
WeekShapeResult Redimensiona(Model& m, int newDays, int newPeriods)
{
    if (newDays < 1 || newDays > MaxDays || newPeriods < 1 || newPeriods > MaxPeriods)
        return {};
    return ApplyWeekShape(m, WeekShapeChange::Resize(m, newDays, newPeriods));
}

} // namespace zw
