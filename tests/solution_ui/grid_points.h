#pragma once

// Where a test clicks a cell of a timetable grid: a point inside the cell of
// a day and half-slot, clear of its border, in the grid's viewport.

#include <gtest/gtest.h>

#include <QPoint>

#include "solution/ui/timetable_view.h"

namespace zw::test {

inline QPoint CellPoint(TimetableGrid& view, int day, int halfSlot)
{
    const GridGeometry& g = view.Geometry();
    int from = 0, to = 0;
    EXPECT_TRUE(g.AxisSpan(0, halfSlot, from, to));
    return view.ViewportPointOf(g.ColumnLeft(day + 1) + 12, from + 4);
}

} // namespace zw::test
