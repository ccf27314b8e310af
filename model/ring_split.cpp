/*
 * Takes rings of sessions apart by rewriting links and block fields in place, in one of two ways.
 * Members of a ring without a connection are collected first and then each linked to itself. For a
 * session of a connection, the session table is scanned for that connection's columns, and each
 * column found is relinked and its connection cells are brought into line. Any index that is not
 * negative ends with the solution marked as modified, even if no session was touched.
 */
#include "model/ring_split.h"

#include <vector>

#include "model/placement.h"

namespace zw {

namespace {

void MakeSinglePiece(Session& s)
{
    s.piece = 0;
    s.pieces = 1;
    s.block = kNone;
    s.split = 1;
    s.ringOffset = 0;
}

// The connection cell of a session of a connection: in the grid of its
// flexible connection when it has one, else (real sessions only) in the grid
// of its connection.
ConnectionCell* CellOfSession(Model& m, const Session& s)
{
    if (s.NCONFLEX != kNone)
        return ConnectionCellAt(m, s.NCONFLEX, s.connectionRow, s.connectionColumn);
    if (!IsRealMember(s))
        return nullptr;
    return ConnectionCellAt(m, s.NCON, s.connectionRow, s.connectionColumn);
}

// The sessions i .. i + rows - 1 form one column of connection c, row 0 first.
bool IsColumnRun(const Model& m, int32_t i, int32_t rows, int16_t c)
{
    const Session& head = m.Sessions[static_cast<size_t>(i)];
    for (int32_t r = 0; r < rows; ++r) {
        if (!IsSessionIndex(m, i + r))
            return false;
        const Session& x = m.Sessions[static_cast<size_t>(i + r)];
        if (x.NCON != c || x.connectionRow != r || x.connectionColumn != head.connectionColumn)
            return false;
    }
    return true;
}

void SplitConnection(Model& m, int16_t c)
{
    if (c < 0 || static_cast<size_t>(c) >= m.Connections.size())
        return;
    const int32_t rows = m.Connections[static_cast<size_t>(c)].rows;
    if (rows < 1)
        return;
    for (int32_t i = 0; i <= m.LastSession && IsSessionIndex(m, i); ++i) {
        const Session& head = m.Sessions[static_cast<size_t>(i)];
        if (head.NCON != c || head.connectionRow != 0 || !IsColumnRun(m, i, rows, c))
            continue;
        for (int32_t r = 0; r < rows; ++r) {
            Session& x = m.Sessions[static_cast<size_t>(i + r)];
            MakeSinglePiece(x);
            // With three rows at indices 10 to 12, session 10 leads to 12, 11 to 10 and 12 to 11.
            // With a single row the session leads to itself.
            x.next = r == 0 ? i + rows - 1 : i + r - 1;
            if (ConnectionCell* cell = CellOfSession(m, x)) {
                cell->piece = 0;
                cell->pieces = 1;
                cell->ringOffset = 0;
            }
        }
        // The loop's own increment adds the last step, so the scan goes on just after this column.
        i += rows - 1;
    }
}

} // namespace

void SplitSessionRing(Model& m, int32_t session)
{
    if (session < 0)
        return;
    if (IsSessionIndex(m, session)) {
        const Session& s = m.Sessions[static_cast<size_t>(session)];
        if (s.NCON == kNone && s.NCONFLEX == kNone) {
            // The members are listed before any link changes, because the loop below overwrites
            // the links that hold the ring together.
            std::vector<int32_t> members;
            WalkRing(m, session, [&](int32_t k) {
                members.push_back(k);
                return true;
            });
            for (int32_t k : members) {
                Session& x = m.Sessions[static_cast<size_t>(k)];
                MakeSinglePiece(x);
                x.next = k;
            }
        } else if (s.NCON != kNone) {
            SplitConnection(m, s.NCON);
        }
    }
    m.SolutionModified = 1;
}

} // namespace zw
