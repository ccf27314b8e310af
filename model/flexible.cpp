#include "model/flexible.h"

#include <algorithm>
#include <array>
#include <vector>

#include "model/connections.h"

namespace zw {

namespace {

bool IsLine(int32_t assignment) { return assignment >= 0 && assignment < MaxSubjectAssignments; }

// A connection with a grid that the functions below can walk safely.
Connection* GridOf(Model& m, int32_t number)
{
    if (number < 0 || number >= MaxConnections || static_cast<size_t>(number) >= m.Connections.size())
        return nullptr;
    Connection& c = m.Connections[static_cast<size_t>(number)];
    if (c.grid.empty() || c.rows < 0 || c.columns <= 0 || c.columns > GridCells
        || c.grid.size() < static_cast<size_t>(c.rows + 1) * static_cast<size_t>(c.columns))
        return nullptr;
    return &c;
}

ConnectionCell& CellOf(Connection& c, int row, int column)
{
    return c.grid[static_cast<size_t>(row) * static_cast<size_t>(c.columns) + static_cast<size_t>(column)];
}

// One past the highest column in which some row holds a session.
int UsedWidth(Connection& c)
{
    for (int col = c.columns - 1; col >= 0; --col) {
        for (int r = 0; r < c.rows; ++r) {
            if (IsLine(CellOf(c, r, col).assignment))
                return col + 1;
        }
    }
    return 0;
}

bool Movable(const Model& m, int col) { return col >= 0 && col < GridCells && m.FlexMovableColumns[col] != 0; }

// Moves the cells of the movable columns below `width` one movable position
// to the left, the first one going round to the last.
void RotateRow(Model& m, Connection& c, int row, int width)
{
    std::array<int, GridCells> columns;
    int n = 0;
    for (int col = 0; col < width; ++col) {
        if (Movable(m, col))
            columns[n++] = col;
    }
    if (n < 2 || columns[0] > width - 2)
        return;
    const ConnectionCell saved = CellOf(c, row, columns[0]);
    for (int i = 0; i + 1 < n; ++i)
        CellOf(c, row, columns[i]) = CellOf(c, row, columns[i + 1]);
    CellOf(c, row, columns[n - 1]) = saved;
}

bool SameSubjectAndGroup(const SubjectAssignment& a, const SubjectAssignment& b)
{
    return a.subjectName == b.subjectName && a.group == b.group && a.TIPO != 'B' && b.TIPO != 'B';
}

// The blocks of the rotated rows stay whole and in order.
bool BlocksHold(Model& m, Connection& c, int q, const std::vector<int>& group, int width)
{
    (void)m;
    for (int r : group) {
        // A block may not start past the left edge nor run on past the used
        // width: a rotation must not split one round the wrap.
        const ConnectionCell& first = CellOf(c, r, 0);
        if (IsLine(first.assignment) && first.pieces >= 2 && first.piece > 0)
            return false;
        const ConnectionCell& last = CellOf(c, r, width - 1);
        if (IsLine(last.assignment) && last.pieces >= 2 && last.piece < last.pieces - 1)
            return false;
    }
    for (int col = 0; col + 1 < width; ++col) {
        if (!IsLine(CellOf(c, q, col).assignment))
            continue;
        for (int r : group) {
            const ConnectionCell& a = CellOf(c, r, col);
            const ConnectionCell& b = CellOf(c, r, col + 1);
            if (!IsLine(a.assignment) || !IsLine(b.assignment) || (a.pieces == 1 && b.pieces == 1))
                continue;
            if (a.piece > 0 && col == 0)
                return false;
            if (b.piece < b.pieces - 1 && col == width - 2)
                return false;
            if (a.block != kNone) {
                if (a.block == b.block ? a.piece != b.piece - 1 : a.piece != a.pieces - 1)
                    return false;
                if (a.placedCell != -1)
                    return false;
            }
        }
    }
    return true;
}

bool NoConflicts(Model& m, int32_t number, Connection& c, const std::vector<int>& group, int width)
{
    for (int r : group) {
        for (int col = 0; col < width; ++col) {
            const int32_t line = CellOf(c, r, col).assignment;
            if (IsLine(line) && ConnectionConflict(m, number, line, col) == 1)
                return false;
        }
    }
    return true;
}

// Row q may not run two sessions of one subject and group back to back
// where another row has a session going on from one column into the next.
bool AdjacencyHolds(Model& m, Connection& c, int q, int width)
{
    for (int col = 1; col < width && col + 1 < c.columns; ++col) {
        const SubjectAssignment* a = SubjectAssignmentAt(m, CellOf(c, q, col).assignment);
        const SubjectAssignment* b = SubjectAssignmentAt(m, CellOf(c, q, col + 1).assignment);
        if (!a || !b || !SameSubjectAndGroup(*a, *b))
            continue;
        for (int r = 0; r < c.rows; ++r) {
            if (r == q)
                continue;
            const ConnectionCell& x = CellOf(c, r, col);
            const ConnectionCell& y = CellOf(c, r, col + 1);
            if (IsLine(x.assignment) && x.assignment == y.assignment && y.piece > 0)
                return false;
        }
    }
    return true;
}

int Evaluate(Model& m, int32_t number, Connection& c, int q, int width)
{
    if (q < 0 || q >= c.rows)
        return 0;
    if (width <= 0)
        return 0;
    // Rows tied to q: those holding, in a movable column, a partner of the
    // same ordinary connection as q's session there. They turn together,
    // and only from the first of them.
    std::vector<bool> tied(static_cast<size_t>(c.rows), false);
    bool anyTied = false;
    for (int col = 0; col < width; ++col) {
        if (!Movable(m, col))
            continue;
        const SubjectAssignment* own = SubjectAssignmentAt(m, CellOf(c, q, col).assignment);
        if (!own || own->NCON == kNone)
            continue;
        for (int r = 0; r < c.rows; ++r) {
            const SubjectAssignment* other = SubjectAssignmentAt(m, CellOf(c, r, col).assignment);
            if (other && other->NCON == own->NCON) {
                tied[static_cast<size_t>(r)] = true;
                anyTied = true;
            }
        }
    }
    std::vector<int> group;
    if (anyTied) {
        for (int r = 0; r < c.rows; ++r) {
            if (!tied[static_cast<size_t>(r)])
                continue;
            if (r < q)
                return width;
            group.push_back(r);
        }
    } else {
        group.push_back(q);
    }
    for (int count = 1;; ++count) {
        for (int r : group)
            RotateRow(m, c, r, width);
        if (count >= width)
            return width;
        if (BlocksHold(m, c, q, group, width) && NoConflicts(m, number, c, group, width)
            && AdjacencyHolds(m, c, q, width))
            return count;
    }
}

// The odometer over rows 1..last: the loop of row r runs while its count is
// below the movable width; each pass first runs the loop of row r + 1, then
// turns row r to its next valid position.
struct Odometer {
    Model& m;
    int32_t number;
    Connection& c;
    int width;
    int movable;
    int last;
    std::array<int32_t, 10>& counts;
    int step = 0;
    bool found = false;

    void Run(int r)
    {
        while (!found && counts[static_cast<size_t>(r)] < movable) {
            if (r + 1 <= last && counts[static_cast<size_t>(r + 1)] < movable) {
                Run(r + 1);
                if (found)
                    return;
            }
            step = Evaluate(m, number, c, r, width);
            counts[static_cast<size_t>(r)] += step;
            if (r + 1 < static_cast<int>(counts.size()) && counts[static_cast<size_t>(r + 1)] == movable)
                std::fill(counts.begin() + r + 1, counts.end(), 0);
            if (step > 0 && step < movable) {
                found = true;
                return;
            }
            counts[static_cast<size_t>(r)] += 1;
        }
    }
};

void RenumberPattern(Connection& c)
{
    int number = 1;
    for (int col = 0; col < c.columns; ++col) {
        CellOf(c, c.rows, col).length = PatternBlockNumber(number);
        bool goesOn = false;
        for (int r = 0; r < c.rows && !goesOn; ++r) {
            const ConnectionCell& cell = CellOf(c, r, col);
            goesOn = IsLine(cell.assignment) && cell.piece < cell.pieces - 1;
        }
        if (!goesOn)
            ++number;
    }
}

} // namespace

int EvaluateFlexibleConnection(Model& m, int32_t connection, int32_t row)
{
    Connection* c = GridOf(m, connection);
    if (!c)
        return 0;
    return Evaluate(m, connection, *c, row, UsedWidth(*c));
}

int CompactFlexibleConnection(Model& m, int32_t connection)
{
    Connection* grid = GridOf(m, connection);
    if (!grid || grid->kind == kOrdinaryConnection)
        return 0;
    Connection& c = *grid;

    m.FlexMovableColumns.fill(1);
    for (int col = 0; col < c.columns; ++col) {
        for (int r = 0; r < c.rows; ++r) {
            if (CellOf(c, r, col).placedCell != -1)
                m.FlexMovableColumns[static_cast<size_t>(col)] = 0;
        }
    }
    const int width = UsedWidth(c);
    int movable = width;
    for (int col = 0; col < width; ++col) {
        if (!Movable(m, col))
            --movable;
    }

    std::array<int32_t, 10> counts = m.FlexRotations;
    int step = 0;
    if (c.rows < 2) {
        counts.fill(0);
    } else {
        Odometer odometer{m, connection, c, width, movable, std::min(9, c.rows - 1), counts};
        odometer.Run(1);
        step = odometer.step;
    }
    RenumberPattern(c);
    m.FlexRotations = counts;
    return step != 0 ? 1 : 0;
}

} // namespace zw
