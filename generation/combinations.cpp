/*
 * Keeps the table of stored combinations: clearing it, scoring a record and sorting by score. Each
 * score is a weighted sum of penalties, so a lower one is better. Sorting swaps whole records, so
 * moves and figures stay together, but a record's number is not stable across a sort.
 */
#include "generation/combinations.h"

#include <algorithm>
#include <utility>

#include "model/lookup.h"

namespace zw {

namespace {

void ClearRecord(CombinationRecord& r)
{
    r = CombinationRecord{};
    r.moves.fill(CombinationMove{});
}

} // namespace

void ResetChangeTable(CombinationTable& table, int mode)
{
    if (mode == 1) {
        ClearRecord(table.MoveLog());
    } else {
        for (int i = 0; i <= kMoveLogRecord; ++i)
            ClearRecord(table.records[static_cast<size_t>(i)]);
    }
    // The count drops to 0 in both modes, so a caller that clears only the log must save it.
    table.CombinationCount = 0;
}

float CombinationScore(const CombinationRecord& r, const GenerationWeights& w)
{
    float score = static_cast<float>(w.gaps) * r.gaps;
    score += 100.0f * r.brokenRules;
    // These two factors are fixed, unlike the user's weights: one teacher below the minimum costs
    // as much as ten broken rules.
    score += 1000.0f * r.minimumFailures;
    score += static_cast<float>(w.prohibitions) * r.prohibited;
    score += static_cast<float>(w.preferences) * r.unwanted;
    score += static_cast<float>(w.weighting) * r.weightingFailures;
    score += static_cast<float>(w.alternation) * r.alternationDeficit;
    return score;
}

int CompareCombinationScores(const CombinationTable& table, int a, int b)
{
    const float x = table.records[static_cast<size_t>(a)].score;
    const float y = table.records[static_cast<size_t>(b)].score;
    return x > y ? 1 : x < y ? -1 : 0;
}

void SwapCombinations(CombinationTable& table, int a, int b)
{
    std::swap(table.records[static_cast<size_t>(a)], table.records[static_cast<size_t>(b)]);
}

void SortCombinations(CombinationTable& table)
{
    const int n = std::clamp<int>(table.CombinationCount, 0, kMaxCombinationsStored);
    ShellSort(
        n, [&](int a, int b) { return CompareCombinationScores(table, a, b); },
        [&](int a, int b) { SwapCombinations(table, a, b); });
}

} // namespace zw
