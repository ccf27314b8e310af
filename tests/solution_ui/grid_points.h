#pragma once

// Where a test clicks a cell of a timetable grid: a point inside the cell of
// a day and half-slot, clear of its border, in the grid's viewport. The grid
// takes a click only on a cell wholly in sight: a cell that is not (a window
// smaller than the test assumed, another desktop's larger fonts) fails here.

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

#include "solution/ui/timetable_view.h"

namespace zw::test {

inline QPoint CellPoint(TimetableGrid& view, int day, int halfSlot)
{
    const GridGeometry& g = view.Geometry();
    int from = 0, to = 0;
    EXPECT_TRUE(g.AxisSpan(0, halfSlot, from, to));
    const QPoint p = view.ViewportPointOf(g.ColumnLeft(day + 1) + 12, from + 4);
    const QRect cell(view.ViewportPointOf(g.ColumnLeft(day + 1), from),
                     view.ViewportPointOf(g.ColumnLeft(day + 2), to) - QPoint(1, 1));
    EXPECT_TRUE(view.viewport()->rect().contains(cell))
        << "the cell of day " << day << ", half-slot " << halfSlot << " is not wholly in sight";
    return p;
}

} // namespace zw::test
