#pragma once

// The combination table of the advanced generation: records 0..199 hold the
// combinations found for a ring, record 200 the move log of the search tree
// or of a manual move, record 201 the statistics of the solution in memory.
// The record itself (moves and valuation) is the one the placement replays.

#include <cstdint>
#include <vector>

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
};

} // namespace zw
