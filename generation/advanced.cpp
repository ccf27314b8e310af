/*
 * Places one ring by searching at every depth below a limit and then applying one of the
 * arrangements gathered on the way. RecordCombination flattens a search tree into the move log,
 * drops it when a stored record already begins with those moves, and otherwise scores the
 * timetable as it stands at that moment. PlaceRingAdvanced empties the table, runs the search,
 * sorts the records and applies the first, or the one picked in the changes window. These steps
 * share the combination table and the levels in the run state, so their order matters.
 */
#include "generation/advanced.h"

#include <algorithm>

#include "generation/combinations.h"
#include "generation/feasibility.h"
#include "generation/search.h"
#include "model/distribution.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/rules.h"

namespace zw {

namespace {

bool InUse(const ResourceTable& t, int i) { return t[static_cast<size_t>(i)].id != kNone; }

// The result bounds a loop over the slots and does not promise that each one is filled, so callers
// still test InUse. A table without storage gives 0.
int CountInUse(const ResourceTable& t)
{
    return t.Allocated() ? std::clamp<int>(t.Count, 0, t.Limit()) : 0;
}

void AddWeekStats(const Model& m, const ResourceTable& t, CombinationRecord& r)
{
    for (int i = 0, n = CountInUse(t); i < n; ++i) {
        if (!InUse(t, i))
            continue;
        const WeekStats w = ResourceWeekStats(m, t, i);
        // The halving is an integer division done per resource, so an odd count loses its
        // remainder before the sum: two teachers with 3 each add 1 + 1, not 3.
        r.gaps += static_cast<float>(w.gaps / 2);
        r.prohibited += static_cast<float>(w.xCells / 2);
        r.unwanted += static_cast<float>(w.pCells / 2);
    }
}

// Cells of its own line's conditions that each placed session stands on.
void AddLineCells(Model& m, CombinationRecord& r)
{
    const int perDay = DayLength(m);
    PreferenceGrid grid;
    for (int32_t i = 0; i <= m.LastSession && i < static_cast<int32_t>(m.Sessions.size()); ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (!IsRealMember(s) || s.cell < 0 || s.cell >= UsedCells(m)
            || s.assignment >= static_cast<int32_t>(m.SubjectAssignments.size()))
            continue;
        const SubjectAssignment& line = m.SubjectAssignments[static_cast<size_t>(s.assignment)];
        // Starting again from the line's own grid keeps the codes merged for one session out of
        // the next one's count.
        grid = line.grid;
        MergeCode(m, grid, line.distribution, 2);
        // A session is counted only up to the end of its day: with 24 cells a day, cell 20 and
        // length 6 give min(26, 24), so four cells are read.
        const int end = std::min(s.cell + s.length, (s.cell / perDay + 1) * perDay);
        int x = 0, p = 0;
        for (int c = s.cell; c < end; ++c) {
            const char code = grid[static_cast<size_t>(c)];
            // Codes compare by character value and 'x' lies above 'p', so an 'x' cell counts in
            // both sums: the cells x, x, p, p give x = 2 and p = 4, which adds 1 and 2 to the
            // record.
            x += code >= 'x' ? 1 : 0;
            p += code >= 'p' ? 1 : 0;
        }
        r.prohibited += static_cast<float>(x / 2);
        r.unwanted += static_cast<float>(p / 2);
    }
}

// Figures are added to what the record already holds, so both callers clear them first. The score
// comes last because it weighs the other figures.
void ComputeStatistics(Model& m, GenerationRun& run, CombinationRecord& r, bool solution)
{
    if (solution) {
        AddWeekStats(m, m.Teachers, r);
    } else {
        AddWeekStats(m, m.Teachers, r);
        AddWeekStats(m, m.Groups, r);
        AddWeekStats(m, m.Rooms, r);
    }
    const int teachers = CountInUse(m.Teachers);
    for (int t = 0; t < teachers; ++t) {
        if (InUse(m.Teachers, t))
            r.brokenRules += static_cast<float>(
                CheckRuleCounts(m, m.Teachers.Occupancy(static_cast<size_t>(t)),
                                m.Teachers[static_cast<size_t>(t)].distribution));
    }
    if (!solution)
        AddLineCells(m, r);
    const int minLevel = run.Levels.minSessionsPerTeacher;
    if (minLevel != 0) {
        for (int t = 0; t < teachers; ++t) {
            if (InUse(m.Teachers, t) && !CheckMinSessionsPerTeacher(m, run, t, -1, -1, minLevel))
                r.minimumFailures += 1.0f;
        }
    }
    const bool weighting = run.Weights.weighting != 0, alternation = run.Weights.alternation != 0;
    if (weighting || alternation) {
        for (int32_t i = 0; i <= m.LastSession && i < static_cast<int32_t>(m.Sessions.size()); ++i) {
            const Session& s = m.Sessions[static_cast<size_t>(i)];
            if (!IsRealMember(s) || s.cell < 0)
                continue;
            if (weighting && !CheckWeighting(m, run, i, s.cell, run.Levels.weightingLow))
                r.weightingFailures += 1.0f;
            if (alternation)
                r.alternationDeficit += static_cast<float>(2 - CheckDistributionAtCell(m, s, s.cell, 2));
        }
    }
    r.score = CombinationScore(r, run.Weights);
}

void ClearFigures(CombinationRecord& r)
{
    r.gaps = r.unwanted = r.prohibited = r.brokenRules = 0;
    r.minimumFailures = r.weightingFailures = r.alternationDeficit = r.score = 0;
}

// The sequence counts: the same moves in another order do not match. With n = 0 any stored record
// matches.
bool SameMoves(const CombinationRecord& a, const CombinationRecord& log, int n)
{
    for (int k = 0; k < n; ++k) {
        const CombinationMove& x = a.moves[static_cast<size_t>(k)];
        const CombinationMove& y = log.moves[static_cast<size_t>(k)];
        if (x.session != y.session || x.formerCell != y.formerCell || x.newCell != y.newCell)
            return false;
    }
    return true;
}

bool EditedMode(const GenerationRun& run) { return run.ModeIs(kModePlaceEdited) || run.ModeIs(kModeMoveEdited); }

} // namespace

bool CollectTreeMoves(GenerationRun& run, const SearchTreeNode* node)
{
    if (!node)
        return true;
    CombinationRecord& log = run.Combinations.MoveLog();
    for (const SearchEntry& e : node->entries) {
        if (e.ring >= 0) {
            if (log.moveCount < 0 || log.moveCount >= MaxCombinationMoves)
                return false;
            log.moves[static_cast<size_t>(log.moveCount++)] = CombinationMove{e.ring, e.newCell, e.formerCell};
        }
        if (e.child && !CollectTreeMoves(run, e.child))
            return false;
    }
    return true;
}

void ComputeCombinationStatistics(Model& m, GenerationRun& run, CombinationRecord& record)
{
    ClearFigures(record);
    ComputeStatistics(m, run, record, false);
}

void ComputeSolutionStatistics(Model& m, GenerationRun& run)
{
    CombinationRecord& r = run.Combinations.Statistics();
    r.moveCount = 0;
    ClearFigures(r);
    ComputeStatistics(m, run, r, true);
}

int RecordCombination(Model& m, GenerationRun& run, const SearchTreeNode* node)
{
    CombinationTable& table = run.Combinations;
    // ResetChangeTable zeroes the count even when it clears only the log, so the count is saved
    // and put back. Without this each new combination would overwrite record 0.
    const int32_t kept = table.CombinationCount;
    ResetChangeTable(table, 1);
    table.CombinationCount = kept;
    if (!CollectTreeMoves(run, node))
        return 0;   // more moves than a record holds: not stored
    const CombinationRecord& log = table.MoveLog();
    const int n = log.moveCount;
    const int stored = std::clamp<int>(table.CombinationCount, 0, kMaxCombinationsStored);
    for (int j = 0; j < stored; ++j) {
        if (SameMoves(table.records[static_cast<size_t>(j)], log, n))
            return 0;
    }
    if (stored >= kMaxCombinationsStored)
        return 0;
    CombinationRecord& rec = table.records[static_cast<size_t>(stored)];
    rec = log;
    // The figures are read from the timetable in memory, so this must run while the tree's moves
    // are in place there. The count rises only once the record is complete.
    ComputeCombinationStatistics(m, run, rec);
    table.CombinationCount = stored + 1;
    run.window->ShowCombinationCount(table.CombinationCount);
    return 1;
}

int PlaceRingAdvanced(Model& m, GenerationRun& run, int32_t ring, int32_t originCell)
{
    ComputeSolutionStatistics(m, run);
    // Mode 0 clears the records up to and including the move log. The statistics record lies
    // beyond it, so the reference figures just computed survive.
    ResetChangeTable(run.Combinations, 0);
    run.SearchRoot = nullptr;
    run.Levels.alternationHigh = 0;
    run.Levels.alternationLow = 0;
    // ComputeStatistics reads Levels.minSessionsPerTeacher and not this level, so teachers below
    // their minimum still weigh on the score.
    run.CurrentMinSessionsLevel = 0;

    run.Search.tidy = false;
    // With SearchPower 3 the depths 0, 1 and 2 all run, even if the first has already stored
    // combinations. A negative result ends the whole attempt and nothing is placed.
    for (int D = 0; D < run.SearchPower; ++D) {
        run.window->ShowSearchTry(D + 1, "", "", "", "", "");
        const int r = SearchFromRoot(m, run, ring, originCell, D, 0, 0, 0, 0);
        run.Search.tidy = true;
        if (r < 0) {
            run.Search.tidy = false;
            return 0;
        }
    }

    run.Search.tidy = false;
    const bool flexible = IsSessionIndex(m, ring) && m.Sessions[static_cast<size_t>(ring)].NCONFLEX != kNone;
    CombinationTable& table = run.Combinations;
    if (table.CombinationCount <= 0) {
        if (!flexible)
            run.window->ShowRunning(false);
        return 0;
    }
    SortCombinations(table);

    int chosen = 0;
    if (run.Levels.showChanges) {
        const int v = run.window->ShowChanges(m, run, 2);
        if (v == 3) {
            StopRun(run);
            return 0;
        }
        if (v > 0) {   // 2: do not place (any other answer likewise)
            if (EditedMode(run))
                LeaveRun(run);
            return 0;
        }
        // The answer is minus the record number, so -4 picks record 4 and 0 the first one after
        // sorting.
        chosen = -v;
    }
    if (chosen >= table.CombinationCount)
        return 0;   // an answer naming no stored combination places nothing
    // The rings the combination moves keep the user's flags.
    const CombinationRecord& record = table.records[static_cast<size_t>(chosen)];
    const int moves = std::clamp<int>(record.moveCount, 0, MaxCombinationMoves);
    const size_t sessions = static_cast<size_t>(std::max<int32_t>(m.LastSession + 1, 0));
    if (run.Search.userFlags.size() < sessions)
        run.Search.userFlags.resize(sessions, 0);
    for (int j = 0; j < moves; ++j) {
        const CombinationMove& mv = record.moves[static_cast<size_t>(j)];
        // Only moves with a former cell of 0 or more take part, in this loop and in the restoring
        // one. Saving has to come before ApplyCombination and restoring after it.
        if (IsSessionIndex(m, mv.session) && mv.formerCell >= 0)
            SaveUserFlags(m, run, mv.session);
    }
    ApplyCombination(m, record);
    for (int j = 0; j < moves; ++j) {
        const CombinationMove& mv = record.moves[static_cast<size_t>(j)];
        if (IsSessionIndex(m, mv.session) && mv.formerCell >= 0)
            RestoreUserFlags(m, run, mv.session);
    }
    run.window->RepaintMiniMap();
    if (run.Levels.showChanges) {
        if (EditedMode(run)) {
            LeaveRun(run);
            return 0;
        }
        if (run.StopRequest == 1)
            run.StopRequest = 3;
    }
    if (!flexible)
        run.window->ShowRunning(true);
    return 1;
}

} // namespace zw
