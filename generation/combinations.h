#pragma once

// The combination table of the advanced generation: records 0..199 hold the
// combinations found for a ring, record 200 the move log of the search tree
// or of a manual move, record 201 the statistics of the solution in memory.

#include <array>
#include <cstdint>
#include <vector>

namespace zw {

inline constexpr int kMovesPerCombination = 200;
inline constexpr int kCombinationRecords = 202;
inline constexpr int kMaxCombinationsStored = 200;
inline constexpr int kMoveLogRecord = 200;
inline constexpr int kStatisticsRecord = 201;

// A ring moved: its first piece, the cell it goes to and the cell it leaves
// (-1 not placed before); session -1 is an empty move.
struct CombinationMove {
    int32_t session = -1;
    int32_t newCell = -1;
    int32_t formerCell = -1;
};

struct CombinationRecord {
    std::array<CombinationMove, kMovesPerCombination> moves{};
    int32_t moveCount = 0;
    float gaps = 0;
    float unwanted = 0;
    float prohibited = 0;
    float brokenRules = 0;
    float minimumFailures = 0;
    float weightingFailures = 0;
    float alternationDeficit = 0;
    float score = 0;
};

struct CombinationTable {
    CombinationTable() : records(kCombinationRecords) {}
    std::vector<CombinationRecord> records;
    int32_t CombinationCount = 0;
};

} // namespace zw
