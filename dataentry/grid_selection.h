#pragma once

// The multiple selection of a data grid's rows, kept as record numbers: a
// Ctrl-click adds or removes the clicked row, a plain click empties it, and
// a Shift-click adds a range by the rows' numbers (N).

#include <cstdint>
#include <functional>
#include <vector>

namespace zw {

// The rows a Shift-click on `target` adds to `selected`, given the rows in
// the grid's order and the number N of each. When the first selected row (in
// grid order) has a number no higher than the target's, the rows from it
// forward up to and including the first whose number is at least the
// target's; otherwise, when the last selected row's number is at least the
// target's, the rows from it backward down to and including the first whose
// number is at most the target's. An empty selection takes the target alone.
std::vector<uint32_t> ShiftClickRows(const std::vector<uint32_t>& rows, const std::vector<uint32_t>& selected,
                                     const std::function<int32_t(uint32_t)>& numberOf, uint32_t target);

} // namespace zw
