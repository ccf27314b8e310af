/*
 * Works out the range a Shift-click adds, walking the rows in grid order from one end of the
 * selection until the numbers reach the target's.
 */
#include "dataentry/grid_selection.h"

#include <algorithm>

namespace zw {

std::vector<uint32_t> ShiftClickRows(const std::vector<uint32_t>& rows, const std::vector<uint32_t>& selected,
                                     const std::function<int32_t(uint32_t)>& numberOf, uint32_t target)
{
    if (selected.empty())
        return {target};
    // The selection in the grid's order.
    std::vector<size_t> positions;
    for (size_t i = 0; i < rows.size(); ++i)
        if (std::find(selected.begin(), selected.end(), rows[i]) != selected.end())
            positions.push_back(i);
    if (positions.empty())
        return {target};
    const int32_t goal = numberOf(target);
    std::vector<uint32_t> added;
    // With rows numbered 1 to 5 in order and 2 selected, target 4 adds 2, 3 and 4.
    if (numberOf(rows[positions.front()]) <= goal) {
        for (size_t i = positions.front(); i < rows.size(); ++i) {
            added.push_back(rows[i]);
            if (numberOf(rows[i]) >= goal)
                break;
        }
    } else if (numberOf(rows[positions.back()]) >= goal) {
        // Starting one past the last selected row lets `i-- > 0` bring in that row first and row 0
        // last.
        for (size_t i = positions.back() + 1; i-- > 0;) {
            added.push_back(rows[i]);
            if (numberOf(rows[i]) <= goal)
                break;
        }
    }
    return added;
}

} // namespace zw
