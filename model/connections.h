#pragma once

// Connection grids. A connection ties subject lines whose sessions are taught
// at the same time. Its grid has one column per placement unit of the week
// (a period, or a half period while half periods are used) and one row per
// member line (ordinary connection) or per filled level (flexible
// connection), plus the pattern row that numbers the blocks: all cells of a
// column run at once, and the columns of one block run back to back as one
// ring of sessions.
//
// The grids are built from the connection lengths of the members' session
// plans, so the plans must be up to date (see model/session_plans.h).

#include <cstdint>
#include <span>

#include "model/model.h"
#include "model/records.h"

namespace zw {

// Connection kinds.
inline constexpr int32_t kOrdinaryConnection = 0;
inline constexpr int32_t kFlexibleConnection = 1;
inline constexpr int32_t kFixedFlexibleConnection = 2;   // arrangement fixed by the user

// Levels of a flexible connection (0..20) and members kept per level.
inline constexpr int FlexibleLevels = 21;
inline constexpr int MaxMembersPerLevel = 20;
// Trials of one phase of the flexible arrangement search, beyond the first.
inline constexpr int64_t MaxPermutationTrials = 1000;

// Sets every field of `cell` to its empty value.
void InitConnectionCell(ConnectionCell& cell);

// The placement of a connection's cells, taken from its sessions: for each
// of `sessions` (indices, in order) the cell of `grid` at the session's
// connection row and column takes the session's cell as its placed cell and
// the session's index as its session. Cells no session names keep theirs.
void PlaceSessionsInGrid(const Model& m, Connection& grid, std::span<const int32_t> sessions);
// The connection whose grid a session was stacked from (its row and column
// are that grid's): its flexible connection when it has one, else its
// ordinary connection; kNone for neither.
int32_t GridOfSession(const Session& s);
// PlaceSessionsInGrid on connection `connection` with every session of a
// line that was stacked from its grid (a filler of an empty cell places
// nothing). The connection panel refreshes the grid it shows so; whether the
// data set is modified leaves these placements aside (model/data_file.h), so
// that looking at a connection asks nothing.
void RefreshConnectionPlacements(Model& m, int32_t connection);

// Half-slots per grid column: 2, or 1 while half periods are used.
int ConnectionUnit(const Model& m);
// Columns of a grid row: one per placement unit of the week (at most 280).
int ConnectionColumns(const Model& m);

// Builds the grid of a connection from its member list and kind. Ordinary
// connections get one row per member; flexible ones one row per level with
// members, arranged by a bounded permutation search. A previous arrangement
// (m.PreviousConnections) is kept when it still fits, unless the connection
// is m.ConnectionToRebuild. Returns 1 when the connection has a grid
// afterwards; 0 without members, for a flexible connection whose highest
// level lies outside 1..20, and when memory ran out (then reported with
// "EN ASIGNACLAV 2" and the session plans are released).
int BuildConnectionGrid(Model& m, int32_t connection);

// Sets the ring offsets of the cells and numbers the blocks in the pattern
// row. Does nothing for a connection without a grid.
void CompactConnectionGrid(Model& m, int32_t connection);

// 1 when `line` would clash, in `column`, with the line of another row of the
// connection (a shared teacher or room, directly or through the members of
// the ordinary connections involved); 0 otherwise.
int ConnectionConflict(Model& m, int32_t connection, int32_t line, int32_t column);

// The byte the pattern row keeps for the n-th block of a grid (n from 1):
// 1..254 and round again, since 255 there means "no block"; neighbouring
// blocks always get different numbers.
uint8_t PatternBlockNumber(int n);

// The number of member lines of a connection (at most 100; 0 without a list).
float ConnectionSize(const Model& m, int32_t connection);

// n! for n from 0 to 20, exact in 64 bits (1 for n < 2); larger arguments
// give the largest 64-bit value.
int64_t Factorial(int n);

// Writes into out[0..n-1] a permutation of 0..n-1 (n from 1 to 20; nothing is
// written for other n or when `out` is shorter): n = 1 gives (0); n = 2 gives
// (0, 1) for index 0 and (1, 0) otherwise; for n >= 3 the reverse of the
// permutation at `index` in lexicographic order, so index 0 gives n-1, ..., 0
// and index n! - 1 the identity. An index outside 0..n!-1 is taken modulo n!.
void NthPermutation(int n, int64_t index, std::span<uint8_t> out);

} // namespace zw
