#pragma once

// What the timetable view tests share: the editing fixture's school with
// period times, a cell layout of the view kind, the view state, its
// geometry, and the grid point in the middle of a half-slot's box.

#include <vector>

#include "model/cell_layout.h"
#include "solution/editing_fixture.h"
#include "solution/grid_input.h"
#include "solution/grid_layout.h"

namespace zw::test {

// Period rows of frame `f`: half-slot 2k starts at starts[k] (minutes) and
// lasts lengths[k]; its second half starts halfway. Missing lengths are 60.
inline void SetPeriodTimes(Model& m, int f, const std::vector<int>& starts, const std::vector<int>& lengths = {})
{
    for (size_t k = 0; k < starts.size(); ++k) {
        const int len = k < lengths.size() ? lengths[k] : 60;
        for (int half = 0; half < 2; ++half) {
            PeriodRow& row = m.PeriodTexts[f][2 * k + half];
            row = PeriodRow{};
            // Without half periods a row stands for its whole period.
            row.startMinutes = starts[k] + (m.MediasHoras ? half * len / 2 : 0);
            row.durationMinutes = m.MediasHoras ? len / 2 : len;
        }
    }
}

// Hourly periods from 8:00.
inline std::vector<int> Hourly(int periods, int from = 8 * 60)
{
    std::vector<int> s;
    for (int p = 0; p < periods; ++p)
        s.push_back(from + 60 * p);
    return s;
}

// Model 0 of the view kind's cell layouts as the program starts with it.
inline CellLayout DefaultLayout(int kind, int periods)
{
    static CellLayoutGrid grid;
    ViewCellLayoutDefaults(grid, kind, 0, LayoutAll, periods);
    return *LayoutAt(grid, kind, 0);
}

struct ViewTest : EditingTest {
    CellLayout layout;
    TimetableViewState state;
    GridGeometry g;
    FixedGridMeasure measure;
    GridSelection sel;

    void SetUp() override
    {
        EditingTest::SetUp();
        SetPeriodTimes(m, 0, Hourly(m.Periods));
        m.TimeFrameUsed = {1, 0};
        const char* days[] = {"LUNES", "MARTES", "MIERCOLES", "JUEVES", "VIERNES"};
        for (int d = 0; d < 5; ++d)
            std::strcpy(m.DayNames[d], days[d]);
    }

    // Lays out a view of `kind` with the default layout (LineCount 2,
    // CellHeight 24) unless `keep` keeps the layout as the test set it.
    void Lay(int kind, bool keep = false)
    {
        if (!keep)
            layout = DefaultLayout(kind, m.Periods);
        state.ViewKind = kind;
        state.CurrentLayout = &layout;
        if (!IsSingleView(kind)) {
            state.OverviewRowList.clear();
            const ResourceTable& t = ViewResources(m, kind);
            for (int32_t i = 0; i < t.Count; ++i)
                state.OverviewRowList.push_back(i);
        }
        LayoutSolutionGrid(m, state, g, measure);
    }

    // The grid point in the middle of the box of (day, half-slot, frame) in
    // a single view, or of (row's resource, day, half-slot) in an overview.
    struct Point {
        int x, y;
    };
    Point At(int day, int halfSlot, int frame = 0, int row = 1)
    {
        int from = 0, to = 0;
        if (IsSingleView(state.ViewKind)) {
            EXPECT_TRUE(g.AxisSpan(frame, halfSlot, from, to));
            return {g.ColumnLeft(day + 1) + 10, (from + to) / 2};
        }
        EXPECT_TRUE(g.AxisSpan(frame, OverviewIndex(state, layout, day, halfSlot), from, to));
        return {(from + to) / 2, g.RowTop(row) + 5};
    }
};

} // namespace zw::test
