#pragma once

// Ordering and stacking of sessions. Before a timetable is placed from
// scratch, `Numerar` gives every subject line a difficulty and sorts the lines
// by it, and `Apila` builds the session table in that order: for each line the
// blocks of its connection first (one ring per block of grid columns, one
// session per grid cell), then its own sessions outside the connection, cut
// into pieces of one placement unit and tied into rings. The generation walks
// the sessions from the highest index down, so the most difficult lines are
// placed first.
//
// Typical use, after ResetSessions:
//
//   AssignmentOrder order;
//   if (!Numerar(m, checks, order) || !Apila(m, order))
//       return 0;                 // both have told the user why
//
// The checks of the data before a generation belong to the generation engine;
// `Numerar` reaches them through `PreparationChecks`, so that the model does
// not depend on the engine.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "model/records.h"

namespace zw {

// One subject line in the stacking order (12 bytes, as the sort moves them).
struct AssignmentOrderEntry {
    int32_t line = 0;          // subject-line index
    int32_t usableCells = 0;   // usable cells of the line's merged conditions
    float difficulty = 0;
};
static_assert(sizeof(AssignmentOrderEntry) == 12);

// Subject-line count + 5 entries while sessions are prepared: filled by
// Numerar (with the checks), read and emptied by Apila.
using AssignmentOrder = std::vector<AssignmentOrderEntry>;

// The weights Numerar adds into the difficulties, filled by the checks and
// dropped when Numerar ends. One entry per record slot (limit + 5) and one per
// connection number.
struct OrderingWeights {
    std::vector<float> GroupWeights;
    std::vector<float> TeacherWeights;
    std::vector<float> RoomWeights;
    std::vector<float> ConnectionWeights;   // MaxConnections; entry 0 unused
};

// What Numerar needs of the generation engine: the working tables of its cell
// tests (loads, room choice, ring loads, group difficulty), which live as long
// as the engine, and the checks of the data before a generation.
class PreparationChecks {
public:
    virtual ~PreparationChecks() = default;

    // Drops the working tables of the last preparation and takes fresh ones,
    // every entry 0. 0 after an allocation failure that was reported to the
    // user (the tables taken so far stay).
    virtual int TakeWorkingTables(Model& m) = 0;
    // Drops the working tables (a preparation that gave up).
    virtual void ReleaseWorkingTables(Model& m) = 0;
    // Checks the data, numbers the lines, fills the loads of the working
    // tables, every entry's line index and usable cells and the weights.
    // 1 when the sessions may be prepared; 0 when they may not (the checks
    // have reported why).
    virtual int CheckDataBeforeGeneration(Model& m, AssignmentOrder& order, OrderingWeights& weights) = 0;
    // The load the checks found for group g (half-slots), and the place of
    // the group's difficulty figure in the working tables.
    virtual int32_t GroupLoad(int32_t group) const = 0;
    virtual void SetGroupDifficulty(int32_t group, uint8_t difficulty) = 0;
};

// Resolves the lines and plans (AsignaClav), takes the working tables, runs
// the checks and sorts `order` (resized to the line count + 5) by ascending
// difficulty. 1 on success; 0 after a failure that was reported (out of
// memory, AsignaClav failed) or when the checks stopped the preparation.
// On success the progress text and busy cursor stay on until Apila ends.
int Numerar(Model& m, PreparationChecks& checks, AssignmentOrder& order);

// Builds the sessions from `order` (connection blocks first for each line,
// then its own sessions), sets LastSession (-1 without sessions) and
// SolutionExists, empties `order` and the occupancy grids. Every session is
// left unplaced. 0, after "EN APILA" was reported, when the sessions would
// not fit in the session table; no session is written past its end.
// Crosses out with '*' in the plans each length that the line's connection
// lengths also hold (the marks stay until AsignaClav rebuilds the plans).
int Apila(Model& m, AssignmentOrder& order);

// The sessions Apila builds for a line of `lengths` (a plan's lengths) that
// belongs to no connection, `unit` half-slots each (Model::Unit): one per
// unit, rounded up, of every item above 0 (a block marker or a gap sign
// reads as a long length; an item 0 ends the list, one that reads as
// negative builds nothing). Never fewer than the sessions Apila's first
// count takes for the line, whatever the days, as that count takes one per
// item above 0 of the first days' items.
int SessionsToStack(std::span<const int8_t> lengths, int unit);
// The same for a duration list (SESI), cut to a plan's items as the plans
// are: what a line of that list will need once its plan is made.
int SessionsToStack(std::string_view sessionList, int unit);

// -1, 0 or 1 as the difficulty of entry x is below, equal to or above that
// of entry y (the comparison of the Shell sort).
int CompareDifficulty(const AssignmentOrder& order, int x, int y);
// Exchanges entries x and y.
void SwapOrderEntries(AssignmentOrder& order, int x, int y);

// The part of a line's difficulty that comes from how its sessions are cut:
// w = longest of the first 7 lengths x Days x 2 + count of lengths / Days;
// x 10 when a length is odd (a half period); x (b x 10) when the connection
// lengths hold a parenthesised block, b = 2 + the items after the "(" up to
// and including the ")". A length crossed out with '*' counts as its code.
// 0 for a line without a plan.
float DistributionWeight(const Model& m, int32_t line);

// Empties every layer of the occupancy grid of every group, teacher and room.
void ClearOccupancy(Model& m);

// ---- Inputs of the difficulty, for the checks -----------------------------

// The line's conditions merged onto a grid of free cells (its own grid and
// code and those of its teacher, group and room, or of every line of its
// connection), by prohibition codes only.
void MergedLineGrid(const Model& m, const SubjectAssignment& line, PreferenceGrid& grid);
// Every entry's line index := its position; for each line in use (below the
// line count, id not 29999), its usable cells := CountUsableCells of its
// merged grid.
void FillLineUsableCells(const Model& m, AssignmentOrder& order);
// ConnectionWeights[c] := ConnectionSize(c) for c = 1 .. 999 (the table is
// sized to MaxConnections when smaller).
void FillConnectionWeights(const Model& m, OrderingWeights& weights);

} // namespace zw
