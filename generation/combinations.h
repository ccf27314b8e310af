#pragma once

// The combination table of the advanced generation: records 0..199 hold the
// combinations found for a ring, record 200 the move log of the search tree
// or of a manual move, record 201 the statistics of the solution in memory.
// The record itself (moves and valuation) is the one the placement replays.

#include <cstdint>
#include <vector>

#include "generation/condition_levels.h"
#include "model/placement.h"

namespace zw {

inline constexpr int kCombinationRecords = 202;
inline constexpr int kMaxCombinationsStored = 200;
inline constexpr int kMoveLogRecord = 200;
inline constexpr int kStatisticsRecord = 201;

struct CombinationTable {
    CombinationTable() : records(kCombinationRecords) {}
    std::vector<CombinationRecord> records;
    int32_t CombinationCount = 0;

    CombinationRecord& MoveLog() { return records[kMoveLogRecord]; }
    CombinationRecord& Statistics() { return records[kStatisticsRecord]; }
};

// Empties records: mode 1 the move log only, any other mode records 0..200.
// Every move becomes (-1, -1, -1), every count and figure 0. The combination
// count becomes 0 in both modes (callers that keep it save and restore it).
void ResetChangeTable(CombinationTable& table, int mode);

// The record's figures weighed into one score, lower is better: gaps,
// broken rules (x 100), minimum failures (x 1000), prohibited and unwanted
// cells, weighting failures and alternation deficit, summed in single
// precision in that order.
float CombinationScore(const CombinationRecord& record, const GenerationWeights& weights);

// 1 when record a's score is above record b's, -1 below, 0 equal.
int CompareCombinationScores(const CombinationTable& table, int a, int b);
// Exchanges records a and b whole.
void SwapCombinations(CombinationTable& table, int a, int b);
// Sorts the stored combinations by ascending score (Shell's method: records
// with equal scores keep the order the sort leaves them in).
void SortCombinations(CombinationTable& table);

} // namespace zw
