/*
 * Lays the sessions of a connection's member lines out on a grid and answers questions about that
 * grid. BuildConnectionGrid is the way in: it walks the lengths of each member's session plan,
 * writes cells straight into the connection held by the model, and at the end may put the previous
 * arrangement back. CompactConnectionGrid runs on the built grid, since it derives ring offsets
 * and block numbers from the piece numbers and gap marks the build left. Block ids come from
 * m.BlockCounter, shared by the members of one build, and an empty grid vector stands for "no
 * grid" throughout.
 */
#include "model/connections.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <vector>

#include "model/host.h"
#include "model/placement.h"
#include "model/session_plans.h"

namespace zw {

namespace {

// The connection lengths of a member line, read as the bytes they are: a
// length in half-slots, or '(' ')' '.'; 0 ends the list.
using Items = std::array<uint8_t, PlanLengths>;

bool IsLine(int32_t assignment) { return assignment >= 0 && assignment < MaxSubjectAssignments; }

// Equal indices that name something (29999 never matches; two 29998 do).
bool SameIndex(int32_t a, int32_t b) { return a == b && a != kNone; }

bool IsConnectionNumber(int32_t c) { return c >= 0 && c < MaxConnections; }

// Null both for a number outside 0..MaxConnections-1 and for one the vector does not reach, since
// m.Connections may be shorter than the limit. The pointer leads into that vector and holds only
// until it is resized.
Connection* ConnectionAt(Model& m, int32_t c)
{
    if (!IsConnectionNumber(c) || static_cast<size_t>(c) >= m.Connections.size())
        return nullptr;
    return &m.Connections[static_cast<size_t>(c)];
}

Items MemberItems(Model& m, int32_t line)
{
    // The array starts as zeros, so a line without a session plan reads as an empty list and the
    // walks over it end at once.
    Items items{};
    if (const SessionPlan* plan = SessionPlanAt(m, line)) {
        for (int i = 0; i < PlanLengths; ++i)
            items[i] = static_cast<uint8_t>(plan->connectionLengths[i]);
    }
    return items;
}

// The piece count of a parenthesised run: the lengths, in units, of the
// items after `from` up to the next ')' or '.'.
int RunPieces(const Items& items, int from, int unit)
{
    // Each item is divided on its own and rounded down: with unit 2 the items 4, 2, ')' give 2 + 1
    // = 3, while a length of 1 adds 0. The end of the list closes the sum just as a marker does.
    int sum = 0;
    for (int j = from; j < PlanLengths && items[j] != 0; ++j) {
        if (items[j] == ')' || items[j] == '.')
            break;
        sum += items[j] / unit;
    }
    return sum;
}

// The markers share the byte range of the lengths: '(' is 40, ')' is 41 and '.' is 46, so a length
// of one of these values would be taken for a marker.
bool IsMarker(uint8_t item) { return item == '(' || item == ')' || item == '.'; }

ConnectionCell EmptyCell()
{
    ConnectionCell cell;
    InitConnectionCell(cell);
    return cell;
}

// Cell access without bounds surprises: every caller stays inside
// 0..rows (pattern row included) and 0..columns-1.
ConnectionCell& CellOf(Connection& c, int row, int column)
{
    return c.grid[static_cast<size_t>(row) * static_cast<size_t>(c.columns) + static_cast<size_t>(column)];
}

void ReleaseGrid(Connection& c)
{
    // clear alone keeps the capacity, so shrink_to_fit asks for the memory back. Rows and columns
    // drop to 0 together with the cells, which keeps loops over the grid and tests on grid.empty()
    // in agreement.
    c.grid.clear();
    c.grid.shrink_to_fit();
    c.rows = 0;
    c.columns = 0;
}

void ReportOutOfMemory(Model& m)
{
    // Once the session plans are freed they have to be made again before another grid can be built
    // from them.
    m.host->ShowOutOfMemory("EN ASIGNACLAV 2");
    FreeSessionPlans(m);
}

// A fresh grid of rows + 1 rows (the last the pattern row) and one spare
// cell, every cell empty. Throws std::bad_alloc.
void NewGrid(Connection& c, int rows, int columns)
{
    // The new vector is complete before it is swapped in, so a failed allocation leaves the
    // connection with its old grid and sizes. For 3 rows of 60 columns it holds 4 * 60 + 1 = 241
    // cells.
    std::vector<ConnectionCell> grid(static_cast<size_t>(rows + 1) * static_cast<size_t>(columns) + 1, EmptyCell());
    c.grid.swap(grid);
    c.rows = rows;
    c.columns = columns;
}

void EmptyRow(Connection& c, int row)
{
    // Withdraws a trial arrangement of the flexible search. It clears one row only, so the rows of
    // levels already settled stay.
    for (int col = 0; col < c.columns; ++col)
        InitConnectionCell(CellOf(c, row, col));
}

// Writes one cell of a member: the block id is the current one for a piece
// of a multi-piece block, none otherwise.
void WriteCell(Model& m, ConnectionCell& cell, int32_t line, int unit, int& piece, int pieces, int16_t number)
{
    // A cell stores the unit as its length, not the length of the whole session: a session of 4
    // half-slots with unit 2 fills two cells of length 2, told apart by their piece numbers.
    cell.assignment = line;
    cell.length = static_cast<uint8_t>(unit);
    cell.piece = static_cast<int16_t>(piece);
    cell.pieces = static_cast<int16_t>(pieces);
    cell.connection = number;
    // `piece` belongs to the caller and moves on here, so the next cell of the same block gets the
    // next number. A block of one piece leaves it at 0, which is what marks the first cell of a
    // block elsewhere.
    if (pieces >= 2) {
        cell.block = static_cast<int16_t>(m.BlockCounter);
        ++piece;
    } else {
        cell.block = static_cast<int16_t>(kNone);
    }
}

// ---- Ordinary grid ------------------------------------------------------------

// The run bookkeeping both layouts share: walks the items of member `line`;
// '(' opens a run whose pieces are counted ahead, as a new block, ')' closes
// it, and a length longer than the unit outside a run is a block of its own.
// `gap(items, i, inRun, piece, pieces)` handles the '.' at item i;
// `length(x, piece, pieces)` lays a length and returns false to stop the walk.
template <class Gap, class Length>
bool WalkMemberItems(Model& m, int32_t line, int unit, Gap gap, Length length)
{
    // With unit 2, the items ( 2 2 ) 4 give a run of pieces 0 and 1 of 2 under one block id, then
    // the 4 as pieces 0 and 1 of 2 under the next id. `piece` and `pieces` reach the callbacks by
    // reference where they may change them, so the reset after each block has to happen here.
    const Items items = MemberItems(m, line);
    int piece = 0, pieces = 1;
    bool inRun = false;
    for (int i = 0; i < PlanLengths && items[i] != 0; ++i) {
        const uint8_t x = items[i];
        if (x == '(') {
            pieces = RunPieces(items, i + 1, unit);
            piece = 0;
            ++m.BlockCounter;
            inRun = true;
        } else if (x == ')') {
            piece = 0;
            pieces = 1;
            inRun = false;
        } else if (x == '.') {
            gap(items, i, inRun, piece, pieces);
        } else {
            const bool longer = x > unit;
            if (longer && !inRun) {
                // Only a length of two whole units or more takes a block id. With unit 2 a length
                // of 3 gives 3 / 2 = 1 piece and stays without one.
                pieces = x / unit;
                if (pieces >= 2) {
                    piece = 0;
                    ++m.BlockCounter;
                }
            }
            if (!length(static_cast<int>(x), piece, pieces))
                return false;
            // Ends the block that a long length opened for itself; inside a run the count has to
            // go on, because the next lengths are pieces of the same block.
            if (longer && !inRun) {
                piece = 0;
                pieces = 1;
            }
        }
    }
    return true;
}

void LayOrdinaryRow(Model& m, Connection& c, int32_t number, int row, int32_t line)
{
    // Members are laid from column 0 on without looking at other rows, so position in the plan
    // alone decides the column. Whatever reaches past the last column is dropped.
    const int unit = ConnectionUnit(m);
    int cursor = 0;
    auto gap = [&](const Items& items, int i, bool inRun, int& piece, int& pieces) {
        // The mark is a length of 1 in a cell that still names no line; CompactConnectionGrid
        // looks for just that pair to keep both halves of the run in one block. For ( 2 2 . 2 2 )
        // with unit 2 the pieces go 0, 1, gap, 0, 1, and the block id stays the same since the
        // counter is not raised here.
        if (inRun) {
            // A gap inside a run: marked, and the rest of the run counts anew.
            if (cursor < c.columns)
                CellOf(c, row, cursor).length = 1;
            piece = 0;
            pieces = std::max(1, RunPieces(items, i + 1, unit));
        } else {
            piece = 0;
            pieces = 1;
        }
        ++cursor;
    };
    auto length = [&](int x, int& piece, int pieces) {
        // A length takes its columns rounded up: 3 half-slots with unit 2 fill two columns.
        for (int laid = 0; laid < x && cursor < c.columns; laid += unit, ++cursor)
            WriteCell(m, CellOf(c, row, cursor), line, unit, piece, pieces, static_cast<int16_t>(number));
        return true;
    };
    WalkMemberItems(m, line, unit, gap, length);
}

void BuildOrdinary(Model& m, Connection& c, int32_t number, int columns)
{
    // Row r belongs to member r of the list. Members past MaxAssignmentsPerConnection get no row.
    const int rows = static_cast<int>(std::min<size_t>(c.assignments.size(), MaxAssignmentsPerConnection));
    NewGrid(c, rows, columns);
    for (int r = 0; r < rows; ++r)
        LayOrdinaryRow(m, c, number, r, c.assignments[static_cast<size_t>(r)]);
}

// ---- Flexible grid ------------------------------------------------------------

bool SameSubjectAndGroup(const SubjectAssignment& a, const SubjectAssignment& b)
{
    return a.subjectName == b.subjectName && a.group == b.group && a.TIPO != 'B' && b.TIPO != 'B';
}

// Column `col` of `row` may not take a member of the same subject and group
// as the line just before it when an earlier row has a session running on
// from col - 1 into col.
bool Blocked(Model& m, Connection& c, int row, int col, const SubjectAssignment& member)
{
    // Column 0 has nothing before it and row 0 has no earlier row, so neither can be blocked; the
    // test also keeps col - 1 inside the grid.
    if (col <= 0 || row <= 0)
        return false;
    const SubjectAssignment* before = SubjectAssignmentAt(m, CellOf(c, row, col - 1).assignment);
    if (!before || !SameSubjectAndGroup(*before, member))
        return false;
    // A piece number above 0 in `col` with the same line on its left means one session spans both
    // columns. Starting a second session of the same subject and group there would split the pair
    // in the middle of it.
    for (int r = 0; r < row; ++r) {
        const ConnectionCell& a = CellOf(c, r, col - 1);
        const ConnectionCell& b = CellOf(c, r, col);
        if (IsLine(a.assignment) && a.assignment == b.assignment && b.piece > 0)
            return true;
    }
    return false;
}

// Places a length of `x` half-slots of `line` into `row`: the first run of
// suitable consecutive columns that is long enough.
bool PlaceLength(Model& m, Connection& c, int32_t number, int row, int32_t line, int x, int& piece, int pieces)
{
    const int unit = ConnectionUnit(m);
    // Rounded up, so a length that is not a whole number of units still gets room: (3 + 2 - 1) / 2
    // = 2 columns.
    const int needed = (x + unit - 1) / unit;
    const SubjectAssignment* member = SubjectAssignmentAt(m, line);
    if (!member || needed <= 0)
        return false;
    const int16_t ncon = member->NCON;

    // Columns where a partner of the same ordinary connection sits in an
    // earlier row: the member must run alongside it.
    std::array<bool, GridCells> partner{};
    // The array has GridCells entries, which is enough because ConnectionColumns never returns
    // more columns than that. Rows from `row` on are not looked at: partners count only once their
    // level is settled.
    bool anyPartner = false;
    if (ncon != kNone) {
        for (int col = 0; col < c.columns; ++col) {
            for (int r = 0; r < row && !partner[col]; ++r) {
                const SubjectAssignment* other = SubjectAssignmentAt(m, CellOf(c, r, col).assignment);
                if (other && other->NCON == ncon)
                    partner[col] = true;
            }
            anyPartner = anyPartner || partner[col];
        }
    }

    // `run` counts suitable columns in a row and falls to 0 at the first unsuitable one. With 2
    // columns needed and a run that reaches 2 at column 5, the start is 5 - 2 + 1 = 4.
    int start = -1, run = 0;
    for (int col = 0; col < c.columns && start < 0; ++col) {
        bool fits = !IsLine(CellOf(c, row, col).assignment);
        // Once a partner is placed, its columns are the only ones allowed and the clash test is
        // left out. Otherwise ConnectionConflict reads the same grid through the connection's
        // number, which works because the cells of the trial are already in the model.
        if (fits) {
            if (anyPartner)
                fits = partner[col];
            else
                fits = ConnectionConflict(m, number, line, col) == 0 && !Blocked(m, c, row, col, *member);
        }
        run = fits ? run + 1 : 0;
        if (run == needed)
            start = col - needed + 1;
    }
    if (start < 0)
        return false;
    // Nothing is written before a full stretch is found, so a false return leaves the row as it
    // was for this length. The cell keeps the member's own NCON, not the number of the flexible
    // connection.
    for (int k = 0; k < needed; ++k)
        WriteCell(m, CellOf(c, row, start + k), line, unit, piece, pieces, ncon);
    return true;
}

bool LayFlexibleMember(Model& m, Connection& c, int32_t number, int row, int32_t line)
{
    // Unlike the ordinary layout, a '.' takes no column here. It ends the piece count, so lengths
    // after it in the same run are laid as single pieces wherever they fit.
    auto gap = [](const Items&, int, bool, int& piece, int& pieces) {
        piece = 0;
        pieces = 1;
    };
    // A length without room returns false and stops the walk. Cells laid before it stay in the row
    // until the search clears it.
    auto length = [&](int x, int& piece, int pieces) { return PlaceLength(m, c, number, row, line, x, piece, pieces); };
    return WalkMemberItems(m, line, ConnectionUnit(m), gap, length);
}

int LastUsedColumn(Connection& c, int row)
{
    // Gives 0 both for an empty row and for one that uses only column 0; the search compares the
    // result with a width and needs no difference between them.
    for (int col = c.columns - 1; col > 0; --col) {
        if (IsLine(CellOf(c, row, col).assignment))
            return col;
    }
    return 0;
}

// 1 with a grid, 0 when the levels of the members rule one out.
int BuildFlexible(Model& m, Connection& c, int32_t number, int columns)
{
    const int unit = ConnectionUnit(m);
    // The highest level decides whether there is a grid at all and how many rows to reserve. It is
    // found before anything is allocated, and a refused connection gives up the grid it had.
    int highest = std::numeric_limits<int>::min();
    for (int32_t line : c.assignments) {
        const SubjectAssignment* a = SubjectAssignmentAt(m, line);
        highest = std::max<int>(highest, a ? a->NIVELCON : kNone);
    }
    if (highest < 1 || highest >= FlexibleLevels) {
        ReleaseGrid(c);
        return 0;
    }
    // One row for each level from 0 to the highest; levels without members leave rows over, which
    // are cut off at the end.
    NewGrid(c, highest + 1, columns);

    // The widest level, in columns: the target width of the arrangement.
    int longest = 0;
    std::array<std::array<int32_t, MaxMembersPerLevel>, FlexibleLevels> levels;
    for (auto& level : levels)
        level.fill(-1);
    std::array<int, FlexibleLevels> counts{};
    std::array<int, FlexibleLevels> widths{};
    // Widths add up in half-slots and are turned into columns below. A level keeps at most
    // MaxMembersPerLevel lines, which also keeps Factorial(n) exact.
    for (int32_t line : c.assignments) {
        const SubjectAssignment* a = SubjectAssignmentAt(m, line);
        if (!a || a->NIVELCON < 0 || a->NIVELCON >= FlexibleLevels)
            continue;
        const int level = a->NIVELCON;
        const Items items = MemberItems(m, line);
        for (int i = 0; i < PlanLengths && items[i] != 0; ++i) {
            if (!IsMarker(items[i]))
                widths[level] += items[i];
        }
        if (counts[level] < MaxMembersPerLevel)
            levels[level][counts[level]++] = line;
    }
    for (int w : widths)
        longest = std::max(longest, w / unit);

    int row = 0;
    for (int level = 0; level < FlexibleLevels; ++level) {
        const int n = counts[level];
        if (n == 0)
            continue;
        // The first trial takes the members in list order. NthPermutation rewrites only the first
        // n entries of `order`, and those are the ones read.
        std::array<uint8_t, FlexibleLevels> order;
        for (int i = 0; i < FlexibleLevels; ++i)
            order[i] = static_cast<uint8_t>(i);
        // Phase 1 wants a complete arrangement within the widest level's
        // width, phase 2 any complete one, phase 3 takes the first.
        const int64_t lastIndex = Factorial(n) - 1;
        // With three members lastIndex is 5: phase 1 tries list order and then indices 1 to 5, and
        // phase 2 starts again at index 0. With one member lastIndex is 0, so each failed trial
        // moves straight to the next phase.
        int64_t index = 0;
        int phase = 1;
        for (;;) {
            // Members are laid one after another and each takes the first place that fits, so
            // their order changes the result. A failure ends the trial at once.
            bool failed = false;
            for (int j = 0; j < n && !failed; ++j)
                failed = !LayFlexibleMember(m, c, number, row, levels[level][order[j]]);
            const int lastUsed = LastUsedColumn(c, row);
            // When the week is narrower than the widest level no trial could pass within the
            // width, so the first one is taken.
            if (c.columns < longest)
                phase = 3;
            // Columns count from 0, so a width of 6 means a last used column of at most 5. In
            // phase 3 the row is kept even if a length found no room.
            if (phase >= 3 || (!failed && (phase == 2 || lastUsed < longest)))
                break;
            // The cells have to go before the next order is tried, or they would be taken as
            // occupied. Block ids used by the withdrawn trial are not given back; ids in the
            // finished grid may therefore skip numbers.
            EmptyRow(c, row);
            if (index < MaxPermutationTrials && index < lastIndex) {
                ++index;
            } else {
                index = 0;
                ++phase;
            }
            NthPermutation(n, index, order);
        }
        ++row;
    }
    // Only the filled rows stay; the row after them is the pattern row.
    c.rows = row;
    c.grid.resize(static_cast<size_t>(row + 1) * static_cast<size_t>(c.columns) + 1);
    return 1;
}

// ---- Keeping the previous arrangement -----------------------------------------

bool SameCellContent(const ConnectionCell& a, const ConnectionCell& b)
{
    // Ring offset, connection number and session placement are left out, as they may differ
    // between two grids that hold the same pieces.
    return a.assignment == b.assignment && a.length == b.length && a.piece == b.piece && a.pieces == b.pieces
           && a.block == b.block;
}

// A column of the previous grid in which two lines that are not partners of
// one ordinary connection share a teacher or a room (as the lines stand now).
bool PreviousGridClashes(Model& m, Connection& prev)
{
    // The old grid holds line numbers, and teacher, room and NCON are looked up now. An edit to a
    // line since then can thus make an arrangement unusable that was fine when it was built.
    for (int col = 0; col < prev.columns; ++col) {
        for (int r1 = 0; r1 < prev.rows; ++r1) {
            const int32_t l1 = CellOf(prev, r1, col).assignment;
            const SubjectAssignment* a = IsLine(l1) ? SubjectAssignmentAt(m, l1) : nullptr;
            if (!a)
                continue;
            for (int r2 = r1 + 1; r2 < prev.rows; ++r2) {
                const int32_t l2 = CellOf(prev, r2, col).assignment;
                const SubjectAssignment* b = IsLine(l2) ? SubjectAssignmentAt(m, l2) : nullptr;
                // Rows with the same line are skipped as well, since a line cannot clash with
                // itself.
                if (!b || l2 == l1 || SameIndex(a->NCON, b->NCON))
                    continue;
                if (SameIndex(a->teacher, b->teacher) || SameIndex(a->room, b->room))
                    return true;
            }
        }
    }
    return false;
}

void KeepPreviousArrangement(Model& m, Connection& c, int32_t number)
{
    // The first two tests need only the number; the ones after them make sure both grids exist,
    // have the same number of rows and are large enough for the indexing below.
    if (number == m.ConnectionToRebuild || !IsConnectionNumber(number)
        || static_cast<size_t>(number) >= m.PreviousConnections.size())
        return;
    Connection& prev = m.PreviousConnections[static_cast<size_t>(number)];
    if (prev.grid.empty() || c.grid.empty() || prev.rows != c.rows || prev.columns <= 0
        || prev.grid.size() < static_cast<size_t>(prev.rows + 1) * static_cast<size_t>(prev.columns))
        return;
    if (PreviousGridClashes(m, prev))
        return;

    // Each row of the new grid must be a reordering of the same row of the old one. Each new cell
    // needs an old cell of its own, so an old grid with fewer columns than the new one cannot
    // pass.
    const int narrower = std::min(prev.columns, c.columns);
    std::vector<bool> matched(static_cast<size_t>(prev.columns));
    const ConnectionCell emptyCell = EmptyCell();
    for (int r = 0; r < c.rows; ++r) {
        std::fill(matched.begin(), matched.end(), false);
        // Empty cells are matched in column order, so the search for the
        // next unmatched empty one goes on from where the last one stopped.
        int nextEmpty = 0;
        for (int col = 0; col < c.columns; ++col) {
            const ConnectionCell& cell = CellOf(c, r, col);
            const bool empty = SameCellContent(cell, emptyCell);
            int found = -1;
            for (int p = empty ? nextEmpty : 0; p < prev.columns && found < 0; ++p) {
                if (!matched[static_cast<size_t>(p)] && SameCellContent(CellOf(prev, r, p), cell))
                    found = p;
            }
            if (empty && found >= 0)
                nextEmpty = found + 1;
            if (found < 0)
                return;
            matched[static_cast<size_t>(found)] = true;
        }
        // With a wider old grid, its first columns are the ones copied, so they must all have been
        // matched. If a piece stood further right it would be lost, and the new arrangement stays.
        for (int p = 0; p < narrower; ++p) {
            if (!matched[static_cast<size_t>(p)])
                return;
        }
    }
    // Reached only after all rows have passed, so an early return leaves the new grid whole. The
    // fill empties the pattern row too, and block numbers have to be set again by
    // CompactConnectionGrid.
    std::fill(c.grid.begin(), c.grid.end(), emptyCell);
    for (int r = 0; r < c.rows; ++r) {
        for (int col = 0; col < narrower; ++col)
            CellOf(c, r, col) = CellOf(prev, r, col);
    }
}

// Number of a connection whose members are ordinary-connection partners of
// `line`: the members of `c` with that number.
template <typename F>
bool AnyMemberWithNumber(Model& m, const Connection& c, int16_t ncon, F&& test)
{
    for (int32_t line : c.assignments) {
        const SubjectAssignment* x = SubjectAssignmentAt(m, line);
        if (x && x->NCON == ncon && test(*x))
            return true;
    }
    return false;
}

} // namespace

void InitConnectionCell(ConnectionCell& cell)
{
    // 255 is the length that marks an unused cell; a length of 1 without a line is a gap mark
    // instead. Piece -1 keeps an empty cell from counting as the first piece (0) or a later one.
    cell.assignment = kNone;
    cell.length = 255;
    cell.piece = -1;
    cell.pieces = -1;
    cell.ringOffset = 0;
    cell.connection = static_cast<int16_t>(kNone);
    cell.block = static_cast<int16_t>(kNone);
    cell.placedCell = -1;
    cell.session = -1;
}

void PlaceSessionsInGrid(const Model& m, Connection& grid, std::span<const int32_t> sessions)
{
    if (grid.grid.empty())
        return;
    for (int32_t i : sessions) {
        if (i < 0 || i >= MaxSessions || static_cast<size_t>(i) >= m.Sessions.size())
            continue;
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        // The rows test keeps sessions out of the pattern row, and the columns test keeps a column
        // too large from landing in the next row. When two sessions name the same cell the later
        // one in the list stays.
        const size_t pos = static_cast<size_t>(s.connectionRow) * static_cast<size_t>(grid.columns) + s.connectionColumn;
        if (s.connectionRow >= grid.rows || s.connectionColumn >= grid.columns || pos >= grid.grid.size())
            continue;
        grid.grid[pos].placedCell = s.cell;
        grid.grid[pos].session = i;
    }
}

int32_t GridOfSession(const Session& s) { return s.NCONFLEX != kNone ? s.NCONFLEX : s.NCON; }

void RefreshConnectionPlacements(Model& m, int32_t connection)
{
    if (connection < 0 || static_cast<size_t>(connection) >= m.Connections.size())
        return;
    std::vector<int32_t> sessions;
    // LastSession is the index of the last session, not a count, so -1 makes the loop run zero
    // times. It is also cut to what the vector holds.
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(std::min<size_t>(m.Sessions.size(), MaxSessions)) - 1);
    for (int32_t i = 0; i <= last; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (GridOfSession(s) == connection && IsRealMember(s))
            sessions.push_back(i);
    }
    PlaceSessionsInGrid(m, m.Connections[static_cast<size_t>(connection)], sessions);
}

int ConnectionUnit(const Model& m) { return m.Unit(); }

int ConnectionColumns(const Model& m)
{
    // Five days of six periods give 30 columns, or 60 with half periods. The upper limit is relied
    // on by PlaceLength, whose array has GridCells entries.
    const int columns = m.Days * m.Periods * (m.MediasHoras ? 2 : 1);
    return std::clamp(columns, 0, GridCells);
}

int BuildConnectionGrid(Model& m, int32_t connection)
{
    Connection* c = ConnectionAt(m, connection);
    // Block ids start at -1 so that the first block, which raises the counter before use, gets 0.
    // Starting each build alike also lets ids be compared with those of the previous grid.
    m.BlockCounter = -1;
    if (!c)
        return 0;
    if (c->assignments.empty()) {
        ReleaseGrid(*c);
        return 0;
    }
    const int columns = ConnectionColumns(m);
    if (columns <= 0) {
        ReleaseGrid(*c);
        return 0;
    }
    try {
        // Any kind other than the ordinary one is laid out as flexible. KeepPreviousArrangement
        // comes last because it compares finished grids cell by cell.
        if (c->kind == kOrdinaryConnection) {
            BuildOrdinary(m, *c, connection, columns);
        } else if (!BuildFlexible(m, *c, connection, columns)) {
            return 0;
        }
        KeepPreviousArrangement(m, *c, connection);
    } catch (const std::bad_alloc&) {
        // The grid is released before the message, which frees memory first and leaves no
        // half-built grid behind.
        ReleaseGrid(*c);
        ReportOutOfMemory(m);
        return 0;
    }
    return 1;
}

void CompactConnectionGrid(Model& m, int32_t connection)
{
    Connection* c = ConnectionAt(m, connection);
    if (!c || c->grid.empty() || c->columns <= 0 || c->rows < 0
        || c->grid.size() < static_cast<size_t>(c->rows + 1) * static_cast<size_t>(c->columns))
        return;
    Connection& g = *c;
    const int rows = g.rows, columns = g.columns;
    // Blocks are cut only at columns where no row has a session running on. Take row A with pieces
    // 0, 1, 0 and row B with 0, 0, 1: column 1 continues A and column 2 continues B, so the three
    // columns form one block.
    auto continues = [&](int col) {   // a session piece that is not the first of its block
        for (int r = 0; r < rows; ++r) {
            const ConnectionCell& cell = CellOf(g, r, col);
            if (IsLine(cell.assignment) && cell.piece > 0)
                return true;
        }
        return false;
    };
    auto gap = [&](int col) {
        for (int r = 0; r < rows; ++r) {
            const ConnectionCell& cell = CellOf(g, r, col);
            if (!IsLine(cell.assignment) && cell.length == 1)
                return true;
        }
        return false;
    };
    int number = 1;
    int from = 0;
    while (from < columns) {
        // A block can start only where nothing continues. Since `e` stops at such a column, this
        // skip can matter only at the left edge.
        int s = from;
        while (s < columns && continues(s))
            ++s;
        if (s >= columns)
            break;
        int e = s + 1;
        while (e < columns && (gap(e) || continues(e)))
            ++e;
        for (int col = s; col < e; ++col) {
            for (int r = 0; r < rows; ++r) {
                ConnectionCell& cell = CellOf(g, r, col);
                // Goes left to right because later pieces and empty cells copy the offset on their
                // left; column 0 has no left neighbour. In the block of A and B, the session B
                // starts in column 1 gets offset 1 and its second piece in column 2 takes the same
                // 1.
                if (col == 0)
                    cell.ringOffset = 0;
                else if (cell.piece == 0)
                    cell.ringOffset = static_cast<int16_t>(col - s);
                else
                    cell.ringOffset = CellOf(g, r, col - 1).ringOffset;
            }
        }
        // An empty column forms a block and uses up a number without writing it. With a double
        // session, an empty column and a single one, a fresh pattern row reads 1, 1, 255, 3. A gap
        // mark counts as used.
        for (int col = s; col < e; ++col) {
            bool used = false;
            for (int r = 0; r < rows && !used; ++r)
                used = CellOf(g, r, col).length != 255;
            if (used)
                CellOf(g, rows, col).length = PatternBlockNumber(number);
        }
        ++number;
        from = e;
    }
}

int ConnectionConflict(Model& m, int32_t connection, int32_t line, int32_t column)
{
    Connection* c = ConnectionAt(m, connection);
    const SubjectAssignment* a = SubjectAssignmentAt(m, line);
    if (!c || !a || c->grid.empty() || column < 0 || column >= c->columns
        || c->grid.size() < static_cast<size_t>(c->rows + 1) * static_cast<size_t>(c->columns))
        return 0;
    for (int r = 0; r < c->rows; ++r) {
        const int32_t other = CellOf(*c, r, column).assignment;
        if (!IsLine(other) || other == line)
            continue;
        const SubjectAssignment* b = SubjectAssignmentAt(m, other);
        if (!b)
            continue;
        const int16_t an = a->NCON, bn = b->NCON;
        // Partners of one ordinary connection are meant to run together, so sharing a teacher or
        // room is no clash between them.
        if (SameIndex(an, bn))
            continue;
        bool clash = false;
        // A line with a number stands for all members with that number in this connection. If
        // `line` has no number and teacher 7, and the other line has number 3, a clash arises as
        // soon as some member numbered 3 has teacher 7, even when the other line itself does not.
        if (an == kNone && bn != kNone) {
            clash = AnyMemberWithNumber(m, *c, bn, [&](const SubjectAssignment& x) {
                return SameIndex(x.teacher, a->teacher) || SameIndex(x.room, a->room);
            });
        } else if (an != kNone && bn == kNone) {
            clash = AnyMemberWithNumber(m, *c, an, [&](const SubjectAssignment& x) {
                return SameIndex(b->teacher, x.teacher) || SameIndex(b->room, x.room);
            });
        } else if (an != kNone && bn != kNone) {
            clash = AnyMemberWithNumber(m, *c, an, [&](const SubjectAssignment& x) {
                return AnyMemberWithNumber(m, *c, bn, [&](const SubjectAssignment& y) {
                    return SameIndex(y.teacher, x.teacher) || SameIndex(y.room, x.room);
                });
            });
        } else {
            clash = SameIndex(b->teacher, a->teacher) || SameIndex(b->room, a->room);
        }
        if (clash)
            return 1;
    }
    return 0;
}

uint8_t PatternBlockNumber(int n)
{
    // 254 stays 254, 255 becomes (255 - 1) % 254 + 1 = 1, and a number below 1 is taken as 1.
    return static_cast<uint8_t>((std::max(n, 1) - 1) % 254 + 1);
}

float ConnectionSize(const Model& m, int32_t connection)
{
    if (!IsConnectionNumber(connection) || static_cast<size_t>(connection) >= m.Connections.size())
        return 0.0f;
    const size_t n = m.Connections[static_cast<size_t>(connection)].assignments.size();
    return static_cast<float>(std::min<size_t>(n, MaxAssignmentsPerConnection));
}

int64_t Factorial(int n)
{
    // 21! no longer fits in a signed 64-bit integer, so the product is never tried beyond 20.
    if (n > 20)
        return std::numeric_limits<int64_t>::max();
    int64_t f = 1;
    for (int k = 2; k <= n; ++k)
        f *= k;
    return f;
}

void NthPermutation(int n, int64_t index, std::span<uint8_t> out)
{
    if (n < 1 || n > 20 || out.size() < static_cast<size_t>(n))
        return;
    if (n == 1) {
        out[0] = 0;
        return;
    }
    if (n == 2) {
        // Two entries follow their own rule and are not reversed: index 0 gives list order, and
        // any other index swaps them.
        out[0] = index == 0 ? 0 : 1;
        out[1] = index == 0 ? 1 : 0;
        return;
    }
    const int64_t total = Factorial(n);
    // The double remainder brings a negative index into range: for n = 3, index -1 gives (-1 + 6)
    // % 6 = 5.
    int64_t rest = ((index % total) + total) % total;
    std::array<uint8_t, 20> pool;
    for (int i = 0; i < n; ++i)
        pool[i] = static_cast<uint8_t>(i);
    int left = n;
    std::array<uint8_t, 20> lexical;
    for (int i = 0; i < n; ++i) {
        // Each place has (n - 1 - i)! permutations behind each choice, so the quotient picks the
        // entry and the remainder goes on. For n = 3 and index 1: 1 / 2 = 0 picks 0, then 1 / 1 =
        // 1 picks 2 from the pool 1, 2, and 1 is left. The order 0, 2, 1 is reversed to 1, 2, 0.
        const int64_t block = Factorial(n - 1 - i);
        const int k = static_cast<int>(rest / block);
        rest %= block;
        lexical[i] = pool[k];
        // Closes the hole left by the chosen entry and keeps the pool ascending, which the
        // lexicographic order depends on.
        std::copy(pool.begin() + k + 1, pool.begin() + left, pool.begin() + k);
        --left;
    }
    for (int i = 0; i < n; ++i)
        out[i] = lexical[n - 1 - i];
}

} // namespace zw
