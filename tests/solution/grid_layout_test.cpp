// The time axis of the timetable views and the sizes of their grids.

#include "solution/view_fixture.h"

using namespace zw;
using zw::test::Hourly;
using zw::test::SetPeriodTimes;
using zw::test::ViewTest;

namespace {

struct LayoutTest : ViewTest {
    int Row(int r) const { return g.RowHeights[static_cast<size_t>(r)]; }
    int Start(int f, int i) const { return g.SlotStart[static_cast<size_t>(f)][static_cast<size_t>(i)]; }
    int Length(int f, int i) const { return g.SlotLength[static_cast<size_t>(f)][static_cast<size_t>(i)]; }
};

TEST_F(LayoutTest, HourlyPeriodsGiveRowsOfLineCountTimesCellHeight)
{
    Lay(ViewTeacher);
    EXPECT_EQ(state.GridRows, 7);
    EXPECT_EQ(state.GridColumns, 6);
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(Row(r), 48) << "row " << r;
    EXPECT_EQ(Start(0, 2) - Start(0, 0), 48);
    EXPECT_EQ(Start(0, 1), -1);   // without half periods only period starts are laid out

    // With half periods each half-slot is a row of 48 pixels, a period 96.
    m.MediasHoras = 1;
    SetPeriodTimes(m, 0, Hourly(m.Periods));
    Lay(ViewTeacher);
    EXPECT_EQ(state.GridRows, 13);
    for (int r = 1; r <= 12; ++r)
        EXPECT_EQ(Row(r), 48) << "row " << r;
    EXPECT_EQ(Start(0, 2) - Start(0, 0), 96);
}

TEST_F(LayoutTest, BreaksKeepTheirLengthModuloWholeHours)
{
    // 0.8 pixels a minute: an hour is 48 pixels.
    struct Case {
        int gap;        // minutes between period 3 and 4
        int drawn;      // pixels drawn between them
    } cases[] = {
        {135, 12},      // 2 h 15 min: about 15 minutes
        {90, 24},       // loses its whole hour
        {60, 0},        // exactly an hour: no gap at all
        {59, 47},       // under an hour: as it is
        {50, 40},
    };
    for (const Case& c : cases) {
        SetPeriodTimes(m, 0, {480, 540, 600, 660 + c.gap, 720 + c.gap, 780 + c.gap});
        Lay(ViewTeacher);
        EXPECT_EQ(Start(0, 6) - (Start(0, 4) + Length(0, 4)), c.drawn) << c.gap << " minutes";
        EXPECT_EQ(Row(3), 48 + c.drawn) << c.gap << " minutes";
        EXPECT_EQ(Start(0, 8) - Start(0, 6), 48) << "later periods keep their length";
    }
}

TEST_F(LayoutTest, AShortHalfSlotIsCellHeightTallAndPushesBothFramesDown)
{
    m.UsarBandas = 1;
    m.TimeFrameUsed = {1, 1};
    SetPeriodTimes(m, 0, Hourly(m.Periods), {10, 60, 60, 60, 60, 60});
    SetPeriodTimes(m, 1, Hourly(m.Periods, 8 * 60 + 30));
    Lay(ViewTeacher);
    EXPECT_EQ(Length(0, 0), 24);             // 10 minutes would be 8 pixels
    EXPECT_EQ(Start(0, 2), 540 * 4 / 5 + 16);
    // The surplus is carried into the second frame's pass.
    EXPECT_EQ(Start(1, 0), 510 * 4 / 5 + 16);
}

TEST_F(LayoutTest, TheFirstPeriodShownDecidesTheFirstRowAndColumn)
{
    layout.FirstPeriod = 3;
    layout = zw::test::DefaultLayout(ViewTeacher, m.Periods);
    layout.FirstPeriod = 3;
    Lay(ViewTeacher, true);
    EXPECT_EQ(SingleRowHalfSlot(layout, g.Step, 1), 4);
    EXPECT_EQ(state.GridRows, 5);
    int from = 0, to = 0;
    ASSERT_TRUE(g.AxisSpan(0, 4, from, to));
    EXPECT_EQ(from, g.RowTop(1));            // half-slot 4 starts the data area

    layout = zw::test::DefaultLayout(ViewAllTeachers, m.Periods);
    layout.FirstPeriod = 3;
    Lay(ViewAllTeachers, true);
    EXPECT_EQ(state.PeriodsShown, 4);
    for (int day = 0; day < 2; ++day) {
        int d = 0, h = 0;
        OverviewColumnCell(state, layout, g.Step, 1 + day * 4, d, h);
        EXPECT_EQ(d, day);
        EXPECT_EQ(h, 4);
    }
}

TEST_F(LayoutTest, ShownPeriodsAreHeldInsideTheWeek)
{
    struct Case {
        int first, last, wantFirst, wantLast;
    } cases[] = {
        {1, 6, 1, 6}, {1, 9, 1, 6}, {9, 12, 6, 6}, {0, 0, 1, 1}, {-3, 2, 1, 2}, {4, 2, 4, 4},
    };
    for (const Case& c : cases) {
        for (int kind : {ViewTeacher, ViewAllGroups}) {
            layout = zw::test::DefaultLayout(kind, m.Periods);
            layout.FirstPeriod = c.first;
            layout.LastPeriod = c.last;
            Lay(kind, true);
            EXPECT_EQ(layout.FirstPeriod, c.wantFirst) << c.first << ".." << c.last;
            EXPECT_EQ(layout.LastPeriod, c.wantLast) << c.first << ".." << c.last;
            EXPECT_EQ(state.PeriodsShown, c.wantLast - c.wantFirst + 1);
            int day = 0, slot = 0;
            int32_t res = 0;
            state.CurrentColumn = state.GridColumns - 1;
            GetSelectedCell(m, state, sel, day, slot, res);   // no division by zero
        }
    }
}

TEST_F(LayoutTest, TheHoursColumnHidesOnlyInSingleViews)
{
    Lay(ViewTeacher);
    EXPECT_GT(g.ColumnWidths[0], 0);
    layout.HideHoursColumn = 1;
    Lay(ViewTeacher, true);
    EXPECT_EQ(g.ColumnWidths[0], 0);
    layout = zw::test::DefaultLayout(ViewAllTeachers, m.Periods);
    layout.HideHoursColumn = 1;
    Lay(ViewAllTeachers, true);
    EXPECT_EQ(g.ColumnWidths[0], 15 * state.TextHeight2);
}

TEST_F(LayoutTest, OverviewColumnsFollowTheAxisAcrossTheDays)
{
    b->Group("1A");
    b->Group("1B");
    Lay(ViewAllGroups);
    ASSERT_EQ(state.GridColumns, 5 * 6 + 1);
    // 144 pixels an hour (cell width 124 + 20); ten minutes between days.
    EXPECT_EQ(g.ColumnPixelsPerMinute * 60, 144.0f);
    EXPECT_EQ(Start(0, 0), 0);
    EXPECT_EQ(Start(0, 12), 6 * 144 + 24);
    for (int c = 1; c < state.GridColumns; ++c) {
        int from = 0, to = 0;
        ASSERT_TRUE(g.AxisSpan(0, (c - 1) * 2, from, to));
        EXPECT_EQ(g.ColumnLeft(c), from) << "column " << c;
    }
    EXPECT_EQ(Row(1), 48);
    EXPECT_EQ(state.GridRows, m.Groups.Count + 1);
}

// Periods as long as a settings file may make them (999,999,999 minutes,
// from the latest start of "99:99") lay out on axes that an int holds,
// with half periods and without, in a single view and an overview, with the
// default layout and the tallest and widest ones the ranges of a layout
// allow (8 lines of 44 pixels, and 1, 8 or 10 lines as high and cells as
// wide as the largest paper holds): every
// slot laid out has a start and a length of no less than 0, and what the
// grid adds up (a slot's end, the rows' heights, the columns' widths) fits
// in an int.
TEST_F(LayoutTest, TheLongestPeriodsAFileCanHoldLayOutInsideAnInt)
{
    b->Group("1A");
    b->Group("1B");
    for (const int halves : {0, 1}) {
        m.MediasHoras = static_cast<uint8_t>(halves);
        for (auto& frame : m.PeriodTexts) {
            for (PeriodRow& row : frame) {
                row.startMinutes = 99 * 60 + 99;
                row.durationMinutes = 999999999;
            }
        }
        for (const int kind : {ViewTeacher, ViewAllGroups})
        for (const int lines : {0, 8, -8, 1, 10}) {
            SCOPED_TRACE(::testing::Message() << "view " << kind << (halves ? ", half periods" : "") << ", lines "
                                              << lines);
            Lay(kind);
            if (lines != 0) {
                layout.PaperWidth = layout.PaperHeight = MaxPaperMm;
                layout.MarginTop = layout.MarginBottom = layout.MarginLeft = layout.MarginRight = 0;
                layout.LineCount = std::abs(lines);
                layout.LineHeight = lines == -8 ? 44 : LineHeightRange(layout).most;
                layout.CellWidth = CellWidthRange(layout).most;
                ASSERT_FALSE(ClampCellLayout(layout));
                Lay(kind, true);
            }
            for (int f = 0; f < TimeFrames; ++f) {
                for (int i = 0; i < PeriodRowsPerFrame; ++i) {
                    if (Start(f, i) < 0 && Length(f, i) < 0)
                        continue;
                    EXPECT_GE(Start(f, i), 0) << f << "/" << i;
                    EXPECT_GE(Length(f, i), 0) << f << "/" << i;
                    EXPECT_LE(int64_t{Start(f, i)} + Length(f, i), int64_t{INT32_MAX}) << f << "/" << i;
                }
            }
            int64_t height = 0, width = 0;
            for (const int h : g.RowHeights)
                height += h;
            for (const int w : g.ColumnWidths)
                width += w;
            EXPECT_LE(height, int64_t{INT32_MAX});
            EXPECT_LE(width, int64_t{INT32_MAX});
        }
    }
}

} // namespace
