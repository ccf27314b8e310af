/*
 * Turns period times, font size and layout settings into pixel positions for a timetable grid, and
 * maps pixels back to columns and rows. LayoutSolutionGrid first cuts the shown periods into the
 * week, then fills SlotStart and SlotLength, shortens long breaks and last derives the column and
 * row sizes from that axis, so its steps depend on their order. A single view indexes the axis by
 * the half-slot of the day, an overview by the packed number OverviewIndex gives. The lookups read
 * the finished GridGeometry and need a layout pass first.
 */
#include "solution/grid_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/placement.h"

namespace zw {

int GridGeometry::ColumnLeft(int c) const
{
    int x = 0;
    for (int i = 0; i < c && i < static_cast<int>(ColumnWidths.size()); ++i)
        x += ColumnWidths[static_cast<size_t>(i)];
    return x;
}

int GridGeometry::RowTop(int r) const
{
    int y = 0;
    for (int i = 0; i < r && i < static_cast<int>(RowHeights.size()); ++i)
        y += RowHeights[static_cast<size_t>(i)];
    return y;
}

namespace {

// Each entry covers [start, edge). With sizes {0, 100, 100}, p = 0 gives 1 and p = 100 gives 2: an
// entry of size 0 is never hit, which keeps a hidden hours column out of ColumnAt.
int IndexAt(const std::vector<int>& sizes, int p)
{
    if (p < 0)
        return -1;
    int edge = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        edge += sizes[i];
        if (p < edge)
            return static_cast<int>(i);
    }
    return -1;
}

int Periods(const Model& m) { return DayLength(m) / 2; }

// A place or length on the axis, from minutes times pixels per minute:
// a period's minutes come from its texts (up to nine digits), so the
// product is held to a span whose sums over every column of the grid still
// fit in an int before it becomes one.
constexpr float kAxisPixelLimit = 1 << 21;
// The clamp comes before the cast because converting a float outside the int range is undefined.
// 280 entries at the limit add up to 587,202,560.
int AxisPixels(float pixels)
{
    return static_cast<int>(std::clamp(pixels, -kAxisPixelLimit, kAxisPixelLimit));
}

// Breaks keep their length modulo whole hours (`hour` pixels): each gap of
// an hour or more pulls every later start of every laid-out frame back.
void CompressBreaks(GridGeometry& g, int end, int hour)
{
    // A scale below one whole pixel an hour would make the divisions below divide by zero.
    if (hour <= 0)
        return;
    const int step = g.Step;
    for (int h = 0; h + step < end; h += step) {
        // The smallest gap among the laid-out frames decides, so the cut fits them both; 100000
        // left standing counts as no gap found.
        int gap = 100000;
        for (int f = 0; f < TimeFrames; ++f) {
            if (!g.FrameLaidOut[static_cast<size_t>(f)])
                continue;
            const auto& s = g.SlotStart[static_cast<size_t>(f)];
            const auto& l = g.SlotLength[static_cast<size_t>(f)];
            if (s[static_cast<size_t>(h)] < 0 || s[static_cast<size_t>(h + step)] < 0)
                continue;
            gap = std::min(gap, s[static_cast<size_t>(h + step)] - (s[static_cast<size_t>(h)] + l[static_cast<size_t>(h)]));
        }
        if (gap == 100000 || gap / hour < 1)
            continue;
        // With 60 pixels an hour, a gap of 150 gives 150 / 60 = 2 and a cut of 120, which leaves
        // 30.
        const int cut = gap / hour * hour;
        for (int f = 0; f < TimeFrames; ++f) {
            if (!g.FrameLaidOut[static_cast<size_t>(f)])
                continue;
            auto& s = g.SlotStart[static_cast<size_t>(f)];
            // Only starts after h move, all by the same cut, so later gaps keep their size and the
            // frames stay aligned; entries below 0 stay marked as not laid out.
            for (int j = h; j + step < end; j += step)
                if (s[static_cast<size_t>(j + step)] >= 0)
                    s[static_cast<size_t>(j + step)] -= cut;
        }
    }
}

// Takes the widest label from first up to but not including last, and at least 10 pixels. A row
// without its own label is measured by a sample in the shape PeriodLabel writes.
int LabelWidth(const Model& m, GridTextMeasure& measure, const FontRecord& font, int frame, int first, int last, int step)
{
    int w = 10;
    for (int h = first; h < last && h < PeriodRowsPerFrame; h += step) {
        const PeriodRow& row = m.PeriodTexts[frame][h];
        const std::string label = row.secondLabel[0] ? std::string(row.secondLabel) : std::string("00:00-00:00");
        w = std::max(w, measure.TextWidth(font, label));
    }
    return w;
}

} // namespace

int GridGeometry::DataEdge() const
{
    if (Single)
        return RowHeights.empty() ? 0 : RowHeights[0];
    return ColumnWidths.empty() ? 0 : ColumnWidths[0];
}

// AxisBase is taken off so that the first shown half-slot of frame 0 begins at the data edge: with
// an edge of 21 and a base of 480, a start of 540 gives from = 81. On false, `from` and `to` are
// left untouched.
bool GridGeometry::AxisSpan(int f, int i, int& from, int& to) const
{
    if (f < 0 || f >= TimeFrames || i < 0 || i >= kAxisEntries)
        return false;
    const int start = SlotStart[static_cast<size_t>(f)][static_cast<size_t>(i)];
    if (start < 0)
        return false;
    from = DataEdge() + start - AxisBase;
    to = from + SlotLength[static_cast<size_t>(f)][static_cast<size_t>(i)];
    return true;
}

int GridGeometry::ColumnAt(int x) const { return IndexAt(ColumnWidths, x); }
int GridGeometry::RowAt(int y) const { return IndexAt(RowHeights, y); }

bool FrameInUse(const Model& m, int f)
{
    if (f == 0)
        return !m.UsarBandas || m.TimeFrameUsed[0] || !m.TimeFrameUsed[1];
    return f == 1 && m.UsarBandas && m.TimeFrameUsed[1];
}

int ShownFirstPeriod(const Model& m, const CellLayout& layout)
{
    return std::clamp(layout.FirstPeriod, 1, Periods(m));
}

int ShownLastPeriod(const Model& m, const CellLayout& layout)
{
    // The lower bound is the corrected first period: in a week of 6 periods, a stored 8 to 3
    // becomes 6 to 6.
    return std::clamp(layout.LastPeriod, ShownFirstPeriod(m, layout), Periods(m));
}

std::string PeriodLabel(const PeriodRow& row)
{
    if (row.secondLabel[0])
        return std::string(row.secondLabel, strnlen(row.secondLabel, sizeof row.secondLabel));
    // Negative minutes count as 0. Start 545 with duration 55 ends at 600 and gives "09:05-10:00";
    // hours wrap at 100 to keep two digits.
    const int start = std::max(0, row.startMinutes), end = start + std::max(0, row.durationMinutes);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d-%02d:%02d", start / 60 % 100, start % 60, end / 60 % 100, end % 60);
    return text;
}

int SingleRowHalfSlot(const CellLayout& layout, int step, int r)
{
    return 2 * (layout.FirstPeriod - 1) + (r - 1) * step;
}

void OverviewColumnCell(const TimetableViewState& state, const CellLayout& layout, int step, int c, int& day,
                        int& halfSlot)
{
    // Held above 0 because it divides below. With 6 periods shown from period 2 and step 2, column
    // 8 is 14 half-slots in: 14 / 12 is day 1, and 2 + 14 % 12 is half-slot 4.
    const int perDay = 2 * std::max(1, state.PeriodsShown);
    day = (c - 1) * step / perDay;
    halfSlot = 2 * (layout.FirstPeriod - 1) + (c - 1) * step % perDay;
}

int OverviewIndex(const TimetableViewState& state, const CellLayout& layout, int day, int halfSlot)
{
    // Packs the shown half-slots day after day: in that same view, day 1 and half-slot 4 give 12 +
    // (4 - 2) = 14. Only the final index is range-checked, so halfSlot must be a shown one.
    const int i = 2 * state.PeriodsShown * day + (halfSlot - 2 * (layout.FirstPeriod - 1));
    return i >= 0 && i < kAxisEntries ? i : -1;
}

void LayoutSolutionGrid(const Model& m, TimetableViewState& state, GridGeometry& g, GridTextMeasure& measure)
{
    CellLayout& layout = *state.CurrentLayout;
    const int periods = Periods(m);
    const int days = std::clamp(m.Days, 1, MaxDays);
    // The stored layout keeps the cut; a week that shrank never leaves an
    // empty or inverted range behind.
    layout.FirstPeriod = ShownFirstPeriod(m, layout);
    layout.LastPeriod = ShownLastPeriod(m, layout);
    state.PeriodsShown = layout.LastPeriod - layout.FirstPeriod + 1;

    const int half = m.MediasHoras ? 1 : 0;
    g = GridGeometry{};
    g.Step = m.MediasHoras ? 1 : 2;
    const int step = g.Step;
    g.ColumnUnit = layout.CellWidth > 0 ? layout.CellWidth + 20 : 100;
    const int lines = std::clamp(layout.LineCount, 1, 10);
    const int cellHeight = std::max(1, layout.LineHeight);

    const FontRecord& font = layout.OtherFont;
    // The size in points times the pixels per inch, in 64 bits and on the
    // sizes a font may have.
    const int64_t points = std::clamp<int64_t>(std::abs(static_cast<int64_t>(font.size)), 0, MaxFontPoints);
    const int64_t ppi = std::clamp<int64_t>(measure.PixelsPerInch(), 1, 4800);
    state.TextHeight = static_cast<int>(points * ppi / 72);
    state.TextHeight2 = state.TextHeight;

    // An hour gets the height of one cell, or of two with half-hours: 2 lines of 15 give 30
    // pixels, or 60 with half-hours, so a 30-minute half-slot still holds both lines.
    g.RowPixelsPerMinute = static_cast<float>((1 + half) * lines * cellHeight) / 60.0f;
    g.ColumnPixelsPerMinute = static_cast<float>((1 + half) * g.ColumnUnit) / 60.0f;
    // Frame 0 is laid out even when FrameInUse would refuse it, because AxisBase and the row and
    // column sizes are read from its entries.
    g.FrameLaidOut = {true, FrameInUse(m, 1)};
    const bool frame1 = g.FrameLaidOut[1];
    const bool single = IsSingleView(state.ViewKind);
    const int first = layout.FirstPeriod, last = layout.LastPeriod;

    if (single) {
        state.GridColumns = days + 1;
        state.GridRows = state.PeriodsShown * (1 + half) + 1;
    } else {
        state.GridColumns = state.PeriodsShown * days * (1 + half) + 1;
        state.GridRows = static_cast<int>(state.OverviewRowList.size()) + 1;
    }
    for (auto& a : g.SlotStart)
        a.fill(-1);
    for (auto& a : g.SlotLength)
        a.fill(-1);

    if (single) {
        // One running surplus for the whole pass: a half-slot drawn taller
        // than its minutes pushes every later one of both frames down.
        float surplus = 0;
        for (int f = 0; f < TimeFrames; ++f) {
            if (!g.FrameLaidOut[static_cast<size_t>(f)])
                continue;
            // The whole day is laid out, shown or not, so the index is the plain half-slot;
            // AxisBase later takes off the hidden start.
            for (int h = 0; h < 2 * periods; h += step) {
                const PeriodRow& row = m.PeriodTexts[f][h];
                g.SlotStart[static_cast<size_t>(f)][static_cast<size_t>(h)] =
                    AxisPixels(static_cast<float>(row.startMinutes) * g.RowPixelsPerMinute + surplus);
                int len = AxisPixels(static_cast<float>(row.durationMinutes) * g.RowPixelsPerMinute);
                // With a cell height of 15, a half-slot of 10 pixels is drawn 15 tall and adds 5
                // to the surplus.
                if (len < cellHeight) {
                    surplus += static_cast<float>(cellHeight - len);
                    len = cellHeight;
                }
                g.SlotLength[static_cast<size_t>(f)][static_cast<size_t>(h)] = len;
            }
        }
        CompressBreaks(g, 2 * periods, static_cast<int>(g.RowPixelsPerMinute * 60));
    } else {
        const int from = 2 * (first - 1);
        const int base = AxisPixels(static_cast<float>(m.PeriodTexts[0][from].startMinutes) * g.ColumnPixelsPerMinute);
        int offset = 0;
        for (int d = 0; d < days; ++d) {
            int dayEnd = 0;
            for (int h = from; h < 2 * last; h += step) {
                const int i = OverviewIndex(state, layout, d, h);
                for (int f = 0; f < TimeFrames && i >= 0; ++f) {
                    if (!g.FrameLaidOut[static_cast<size_t>(f)])
                        continue;
                    const PeriodRow& row = m.PeriodTexts[f][h];
                    int start = AxisPixels(static_cast<float>(row.startMinutes) * g.ColumnPixelsPerMinute +
                                           static_cast<float>(offset)) - base;
                    if (d > 0)   // ten minutes between days
                        start = AxisPixels(static_cast<float>(start) + 10 * g.ColumnPixelsPerMinute);
                    const int len = AxisPixels(static_cast<float>(row.durationMinutes) * g.ColumnPixelsPerMinute);
                    g.SlotStart[static_cast<size_t>(f)][static_cast<size_t>(i)] = start;
                    g.SlotLength[static_cast<size_t>(f)][static_cast<size_t>(i)] = len;
                    dayEnd = std::max(dayEnd, start + len);
                }
            }
            // The starts already contain the earlier offset, so the day's end replaces it. At 1
            // pixel a minute, with a first start of 480 and day 0 ending at 360, day 1 begins at
            // 480 + 360 - 480 + 10 = 370.
            offset = dayEnd;
        }
        CompressBreaks(g, std::min(kAxisEntries, state.PeriodsShown * days * 2),
                       static_cast<int>(g.ColumnPixelsPerMinute * 60));
    }

    g.Single = single;
    // Read after CompressBreaks, which may have moved the first shown start by cutting hidden
    // breaks before it.
    g.AxisBase = std::max(0, g.SlotStart[0][static_cast<size_t>(single ? 2 * (first - 1) : 0)]);
    const auto& s0 = g.SlotStart[0];
    const auto& l0 = g.SlotLength[0];
    const auto& s1 = g.SlotStart[1];
    const auto& l1 = g.SlotLength[1];
    g.ColumnWidths.assign(static_cast<size_t>(state.GridColumns), 0);
    g.RowHeights.assign(static_cast<size_t>(state.GridRows), 0);
    if (single) {
        const int w0 = LabelWidth(m, measure, font, 0, 2 * (first - 1), 2 * last, step);
        int w1 = 0;
        if (frame1)
            w1 = LabelWidth(m, measure, font, 1, 2 * (first - 1), 2 * last, step);
        g.PeriodLabelWidth = w0 + 2;
        g.ColumnWidths[0] = layout.HideHoursColumn ? 0 : w0 + w1 + 10;
        for (int c = 1; c < state.GridColumns; ++c)
            g.ColumnWidths[static_cast<size_t>(c)] = g.ColumnUnit;
        g.RowHeights[0] = state.TextHeight + 8;
        // Row r reaches from the start of its half-slot to the next one's, so
        // rows and boxes share the axis; the last row ends with its box.
        for (int r = 1; r < state.GridRows; ++r) {
            const int h = SingleRowHalfSlot(layout, step, r);
            int height = l0[static_cast<size_t>(h)];
            if (r + 1 < state.GridRows)
                height = s0[static_cast<size_t>(h + step)] - s0[static_cast<size_t>(h)];
            g.RowHeights[static_cast<size_t>(r)] = std::max(0, height);
        }
        if (frame1) {
            // This is the half-slot of the last row. If it ends at 300 with length 40 in frame 0
            // and at 320 in frame 1, d is 20 and the row grows to 60.
            const int n = 2 * (last - 1) + half;
            const int d = (s1[static_cast<size_t>(n)] + l1[static_cast<size_t>(n)]) -
                          (s0[static_cast<size_t>(n)] + l0[static_cast<size_t>(n)]);
            if (d > 0)
                g.RowHeights.back() = l0[static_cast<size_t>(n)] + d;
        }
    } else {
        g.ColumnWidths[0] = (state.ViewKind == ViewAllTeachers ? 15 : 4) * state.TextHeight2;
        g.RowHeights[0] = (frame1 ? 3 : 2) * state.TextHeight + 4;
        for (int r = 1; r < state.GridRows; ++r)
            g.RowHeights[static_cast<size_t>(r)] = cellHeight * lines;
        const int columns = state.GridColumns - 1;
        for (int c = 1; c <= columns; ++c) {
            // Equals OverviewIndex for this column. A width runs to the next start, so breaks and
            // the space between days belong to the column before them.
            const int i = (c - 1) * step;
            int width = l0[static_cast<size_t>(i)];
            if (c < columns)
                width = s0[static_cast<size_t>(i + step)] - s0[static_cast<size_t>(i)];
            else if (frame1 && s1[static_cast<size_t>(i)] >= 0)
                width += std::max(0, (s1[static_cast<size_t>(i)] + l1[static_cast<size_t>(i)]) -
                                         (s0[static_cast<size_t>(i)] + l0[static_cast<size_t>(i)]));
            g.ColumnWidths[static_cast<size_t>(c)] = std::max(0, width);
        }
    }
}

} // namespace zw
