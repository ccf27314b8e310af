/*
 * Lays out an overview with one row for a teacher, group or room and the days of the week side by
 * side, columns spaced by the clock. Build must run first: it turns period times into column
 * positions, cuts them into column pages that fit beside the names and places the header. For a
 * column page, BeginColumnPage restarts the row count; DetailBeforePrint then takes one row at a
 * time, reads its sessions into days_ and runs DrawCell twice, to size the row and then to fill
 * labels_ and shapes_.
 */
#include "printing/overview_report.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "model/placement.h"
#include "model/text.h"
#include "printing/cell_text.h"
#include "printing/print_selection.h"

namespace zw {

namespace {

// Cuts blanks only, at both ends; a text of nothing but blanks comes back empty.
std::string Trimmed(std::string_view t)
{
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    return std::string(t);
}

} // namespace

namespace {

// The text of a row's name column: a teacher's name, a group's or room's
// abbreviation.
std::string_view RowName(const Resource& r, int viewKind)
{
    return viewKind == ViewAllTeachers ? TextOf(r.names) : TextOf(r.ABREV);
}

} // namespace

// The objects of one box being filled: the box, and per line its
// background, its element labels and its free-text label.
struct OverviewReport::Cell {
    ReportShape box;
    // The three vectors run in step, one entry per line of the box. Inside a line, `elements` is
    // indexed by the layout's element slot, so unused slots below the last used one keep a place
    // and the index still matches CellCodes, CellRects and CellFonts.
    std::vector<ReportShape> lineBoxes;
    std::vector<std::vector<ReportLabel>> elements;
    std::vector<ReportLabel> texts;
    double scale = 1;                     // of the layout's fonts, lines sharing the box
};

OverviewReport::OverviewReport(Model& m, CellLayout& layout, OverviewPrintSelection& selection,
                               OverviewReportSetup setup, TextMeasure& measure, double bandWidth)
    : m_(m), layout_(layout), sel_(selection), setup_(std::move(setup)), measure_(measure), bandWidth_(bandWidth)
{
    // Both tables hold one block of kOverviewColumns per frame, so column 3 of the second frame is
    // at kOverviewColumns + 3. A -1 marks a column that has not been laid out.
    left_.assign(static_cast<size_t>(TimeFrames * kOverviewColumns), -1);
    width_.assign(static_cast<size_t>(TimeFrames * kOverviewColumns), -1);
    // A view outside the overview range becomes the teachers' one, so the later code need not
    // handle any other kind.
    if (setup_.viewKind < ViewAllTeachers || setup_.viewKind > ViewAllRooms)
        setup_.viewKind = ViewAllTeachers;
}

const ResourceTable& OverviewReport::Table() const
{
    return ViewTable(m_, setup_.viewKind);
}

// The position is in pixels along the whole week, without the names or the page. To get a place on
// the band, callers add nameWidth_ and subtract the page's originLeft. An index out of range gives
// -1, like a column without a place.
int OverviewReport::ColumnLeft(int f, int c) const
{
    if (f < 0 || f >= TimeFrames || c < 0 || c >= kOverviewColumns)
        return -1;
    return left_[static_cast<size_t>(f * kOverviewColumns + c)];
}

int OverviewReport::ColumnWidth(int f, int c) const
{
    if (f < 0 || f >= TimeFrames || c < 0 || c >= kOverviewColumns)
        return -1;
    return width_[static_cast<size_t>(f * kOverviewColumns + c)];
}

// Numbers the shown half-slots through the week. With periods 2 to 5 shown, firstHalf_ is 2 and a
// day takes 8 numbers, so day 1, half-slot 4 is 1 * 8 + 4 - 2 = 10. In whole-period steps the odd
// numbers stay unused. ColumnHeaderLabels reverses this sum, so the two must change together.
int OverviewReport::ColumnOf(int day, int h) const
{
    if (day < 0 || day >= std::clamp(m_.Days, 1, MaxDays) || h < firstHalf_ || h > lastHalf_ ||
        (h - firstHalf_) % step_ != 0)
        return -1;
    return day * shownPeriods_ * 2 + h - firstHalf_;
}

// ---- Laying the report out ------------------------------------------------------------------

void OverviewReport::Build()
{
    CellLayout& L = layout_;
    // Half-slots are counted two to a period; without half hours the loops visit just the first
    // half of a period, which then stands for the whole.
    step_ = m_.MediasHoras ? 1 : 2;
    const int periods = std::clamp(m_.Periods, 1, MaxPeriods);
    const PeriodRange shown = PrintedPeriods(L, periods);
    L.FirstPeriod = shown.first;
    L.LastPeriod = shown.last;
    shownPeriods_ = L.LastPeriod - L.FirstPeriod + 1;
    // Periods count from 1 and half-slots from 0: periods 2 to 5 give half-slots 2 to 9, both ends
    // included.
    firstHalf_ = (L.FirstPeriod - 1) * 2;
    lastHalf_ = L.LastPeriod * 2 - 1;
    inUse_[1] = m_.UsarBandas && m_.TimeFrameUsed[1];
    // The first frame is dropped only when frames are on and the second alone is used, so at least
    // one of the two is in use. ColumnHeaderLabels relies on that when it takes the day names from
    // frame 1 if frame 0 is out.
    inUse_[0] = !(m_.UsarBandas && !m_.TimeFrameUsed[0] && m_.TimeFrameUsed[1]);
    const int lineCount = std::clamp(L.LineCount, 1, MaxCellLines);
    const int lineHeight = std::max(1, L.LineHeight);
    // Ends as the highest slot with a code in use, not as a count: the loops over elements run up
    // to and including it, and -1 makes them do nothing.
    elementsUsed_ = -1;
    for (int e = 0; e < CellElementSlots; ++e)
        if (CodeInUse(L.CellCodes[static_cast<size_t>(e)]))
            elementsUsed_ = e;

    // Measurements.
    lineShape_ = CellLineShapeOf(L, measure_);
    h1_ = measure_.Height(L.Column0Font) + 2;
    h2_ = measure_.Height(L.Row0Font) + 2;
    // Two lines of 14 pixels give 32. The 4 pixels of edge are taken off again in DrawCell before
    // the lines are shared out, so both places must use the same figure.
    rowHeight_ = lineCount * lineHeight + 4;
    bandRowHeight_ = rowHeight_;
    // A layout whose cell width leaves nothing gets 100 pixels, which keeps the scale below
    // positive.
    columnWidth_ = L.CellWidth + 4 <= 0 ? 100 : L.CellWidth + 4;
    // Sixty minutes take one column width, or two when half hours are shown, so that a half-hour
    // slot is still a full column wide. A column of 60 pixels gives 1 pixel a minute, or 2 with
    // half hours.
    pixelsPerMinute_ = (1 + (m_.MediasHoras ? 1 : 0)) * columnWidth_ / 60.0;
    double widest = 0;
    const ResourceTable& table = Table();
    for (int32_t i = 0; i < std::clamp(table.Count, 0, table.Limit()); ++i) {
        const Resource& r = table[static_cast<size_t>(i)];
        widest = std::max(widest, measure_.Width(L.Column0Font, RowName(r, setup_.viewKind)));
    }
    // A name never takes more than half the page: the rest is the week's.
    nameWidth_ = std::min(std::max(10.0, 10 + widest), std::max(10.0, std::floor(bandWidth_ / 2)));

    // Column geometry: each half-slot as wide as its minutes.
    std::fill(left_.begin(), left_.end(), -1);
    std::fill(width_.begin(), width_.end(), -1);
    const double ppm = pixelsPerMinute_;
    const int days = std::clamp(m_.Days, 1, MaxDays);
    // The first shown slot of frame 0 is the zero point for both frames, even when that frame is
    // not in use, so that equal clock times fall on the same position in either frame.
    const int base = Trunc(m_.PeriodTexts[0][static_cast<size_t>(firstHalf_)].startMinutes * ppm);
    std::vector<int> columns;
    int dayOffset = 0;
    for (int d = 0; d < days; ++d) {
        int right = 0;
        for (int h = firstHalf_; h <= lastHalf_; h += step_) {
            const int c = ColumnOf(d, h);
            columns.push_back(c);
            for (int f = 0; f < TimeFrames; ++f) {
                if (!inUse_[static_cast<size_t>(f)])
                    continue;
                const PeriodRow& p = m_.PeriodTexts[static_cast<size_t>(f)][static_cast<size_t>(h)];
                // The clock position is moved on by the right end of the day before. At 1 pixel a
                // minute, a first day from 8:00 to 14:00 covers 0 to 360; the next day's 8:00
                // comes to 480 + 360 - 480 = 360, and the ten minutes added below make it 370.
                int left = Trunc(p.startMinutes * ppm + dayOffset) - base;
                if (d > 0)
                    left = Trunc(left + 10 * ppm);   // ten minutes between days
                const int width = Trunc(p.durationMinutes * ppm);
                left_[static_cast<size_t>(f * kOverviewColumns + c)] = left;
                width_[static_cast<size_t>(f * kOverviewColumns + c)] = width;
                right = std::max(right, left + width);
            }
        }
        // The furthest right end over both frames, so that the next day starts clear of whichever
        // frame finishes later.
        dayOffset = right;
    }
    // Gaps of an hour or more are shortened by whole hours.
    const int unit = Trunc(ppm * 60);
    // A scale so small that an hour rounds to no pixels skips this step, which also avoids
    // dividing by zero below.
    for (size_t i = 0; unit > 0 && i + 1 < columns.size(); ++i) {
        const int c = columns[i], next = columns[i + 1];
        // The smallest gap of the frames in use decides, so closing it cannot push the columns of
        // the tighter frame over each other. INT_MAX means that no frame has both columns.
        int gap = INT_MAX;
        for (int f = 0; f < TimeFrames; ++f) {
            if (inUse_[static_cast<size_t>(f)] && ColumnLeft(f, c) >= 0 && ColumnLeft(f, next) >= 0)
                gap = std::min(gap, ColumnLeft(f, next) - (ColumnLeft(f, c) + ColumnWidth(f, c)));
        }
        // With 60 pixels to the hour, a gap of 150 gives 2: what follows moves left by 120 and 30
        // pixels of the gap remain. Overlapping columns have a negative gap and are left alone.
        const int n = gap == INT_MAX ? 0 : gap / unit;
        if (n < 1)
            continue;
        // The whole rest of the week moves, in both frames by the same amount, so that the frames
        // stay aligned by the clock. Later turns of the loop read the positions already moved.
        for (size_t j = i + 1; j < columns.size(); ++j)
            for (int f = 0; f < TimeFrames; ++f)
                if (inUse_[static_cast<size_t>(f)])
                    left_[static_cast<size_t>(f * kOverviewColumns + columns[j])] -= n * unit;
    }

    // Column pages: each frame goes on from its first column not yet
    // placed; a page starts at the leftmost of them and takes the columns
    // that fit beside the names. A column wider than the room left starts
    // a page of its own, cut at the page's edge.
    pages_.clear();
    // Per frame, the index in `columns` of the first one not yet on a page. The frames advance
    // separately, since their slots may break at different places.
    std::array<size_t, TimeFrames> next = {0, 0};
    for (;;) {
        int originFrame = -1, originLeft = 0;
        for (int f = 0; f < TimeFrames; ++f) {
            if (!inUse_[static_cast<size_t>(f)])
                continue;
            size_t& k = next[static_cast<size_t>(f)];
            while (k < columns.size() && ColumnLeft(f, columns[k]) < 0)
                ++k;
            if (k >= columns.size())
                continue;
            const int left = ColumnLeft(f, columns[k]);
            if (originFrame < 0 || left < originLeft) {
                originFrame = f;
                originLeft = left;
            }
        }
        if (originFrame < 0)
            break;
        // With names 150 wide and a band of 700, a page starting at 370 takes a column at 850 that
        // is 60 wide (630 + 59 = 689) but not one at 910 (690 + 59 = 749); if nothing further left
        // is waiting, the next page starts at 910.
        OverviewColumnPage page;
        page.originLeft = originLeft;
        for (int f = 0; f < TimeFrames; ++f) {
            if (!inUse_[static_cast<size_t>(f)])
                continue;
            size_t& k = next[static_cast<size_t>(f)];
            for (bool first = true; k < columns.size(); ++k, first = false) {
                const int c = columns[k];
                const double x = ColumnLeft(f, c) + nameWidth_ - originLeft;
                const double w = ColumnWidth(f, c) - 1;
                // The column that gives the page its origin is taken even when it does not fit.
                // Without this, a column wider than the room beside the names would never be
                // placed and the outer loop would not end.
                const bool origin = first && f == originFrame;
                if (x + w > bandWidth_ && !origin)
                    break;
                // Columns are added in rising order, which the binary search in Placed needs.
                page.columns[static_cast<size_t>(f)].push_back(c);
            }
        }
        pages_.push_back(std::move(page));
    }

    // The page header: the header band, then its parts where the layout's
    // header elements place them.
    // A print that leaves periods of the day out says which it shows, on a
    // line of its own under the header elements.
    const std::string note = PeriodsNote(setup_.periodsNote, shown, periods);
    const double noteHeight = note.empty() ? 0 : h2_;
    // The rows of text at the foot of the band hold the day names and period labels;
    // ColumnHeaderLabels measures them upwards from headerHeight_, so the note's extra height
    // moves them down too.
    headerHeight_ = L.HeaderHeight + noteHeight + (setup_.viewKind == ViewAllTeachers ? 3 : 4) * h2_;
    for (auto& h : header_)
        h = ReportLabel{};
    if (!note.empty()) {
        ReportLabel& n = header_[OverviewPeriods];
        n.left = 5;
        n.top = L.HeaderHeight;
        n.width = std::max(0.0, bandWidth_ - 5);
        n.height = noteHeight;
        n.text = note;
        n.colour = kBlack;
        n.on = true;
        FitText(measure_, L.Row0Font, n.width, n.text, n.font);
    }
    DefaultHeaderLabels(header_[OverviewProduct], header_[OverviewCentre], setup_.centreName);
    header_[OverviewTitle].text = setup_.timetableWord + " x " + setup_.kindWord;
    header_[OverviewPage].text = "P.: ";
    // The default labels and texts are set before this call, and the fitting below comes after it,
    // because it needs the place and font that the layout gives each part.
    PlaceHeaderElements(L, {{"ZWM", &header_[OverviewProduct]}, {"Cen", &header_[OverviewCentre]},
                            {"Tit", &header_[OverviewTitle]},   {"Pag", &header_[OverviewPage]},
                            {"Log1", &header_[OverviewLogo1]},  {"Log2", &header_[OverviewLogo2]},
                            {"Log3", &header_[OverviewLogo3]},  {"Log4", &header_[OverviewLogo4]}});
    for (int p = 0; p < OverviewHeaderParts; ++p) {
        ReportLabel& h = header_[static_cast<size_t>(p)];
        if (p < OverviewLogo1) {
            // A text is as wide as it needs, as far as the page allows; a
            // longer one takes a smaller font, down to the readable size,
            // and is then cut with an ellipsis.
            const FontRecord placed = h.font;
            // The placed font is passed as a copy because h.font is also where the fitted font is
            // written.
            FitText(measure_, placed, std::max(0.0, bandWidth_ - h.left), h.text, h.font);
            h.width = std::max(h.width, measure_.Width(h.font, h.text) + 4);
            if (h.height <= 0)
                h.height = measure_.Height(h.font) + 2;
        }
        // A part that starts beyond the band is switched off; one that crosses the edge, a logo
        // included, is narrowed to end there.
        if (h.left >= bandWidth_)
            h.on = false;
        else if (h.left + h.width > bandWidth_)
            h.width = bandWidth_ - h.left;
    }
}

std::vector<ReportLabel> OverviewReport::ColumnHeaderLabels(int page) const
{
    std::vector<ReportLabel> labels;
    if (page < 0 || page >= ColumnPageCount())
        return labels;
    const OverviewColumnPage& pg = pages_[static_cast<size_t>(page)];
    const bool two = inUse_[0] && inUse_[1];
    const uint32_t background = layout_.Draft ? kReportWhite : kReportSilver;
    // Builds a heading over column `c` of frame `f` at the same left and width as the cells
    // DrawCell puts below it. A column cut by the band's edge gets a narrower heading, and one
    // with no width left is switched off.
    auto label = [&](int f, int c, double top, std::string text, const FontRecord& font) {
        ReportLabel l;
        l.left = ColumnLeft(f, c) + nameWidth_ - pg.originLeft;
        l.width = std::min<double>(ColumnWidth(f, c) - 1, bandWidth_ - l.left);
        l.top = top;
        l.height = h2_ - 4;
        l.text = std::move(text);
        l.font = font;
        l.colour = kBlack;
        l.opaque = true;
        l.background = background;
        l.on = l.width > 0;
        return l;
    };
    // The day's name over every column of its day.
    const int dayFrame = inUse_[0] ? 0 : 1;
    for (int c : pg.columns[static_cast<size_t>(dayFrame)]) {
        // Undoes ColumnOf: with 4 periods shown from the second on, column 10 is day 10 / 8 = 1
        // and, in the loop below, half-slot 10 % 8 + 2 = 4.
        const int day = c / (shownPeriods_ * 2);
        labels.push_back(label(dayFrame, c, headerHeight_ - (two ? 3 : 2) * h2_ - 2,
                               " " + std::string(TextOf(m_.DayNames[static_cast<size_t>(day)])), layout_.Row0Font));
    }
    // One row of period labels per frame.
    for (int f = 0; f < TimeFrames; ++f) {
        if (!inUse_[static_cast<size_t>(f)])
            continue;
        for (int c : pg.columns[static_cast<size_t>(f)]) {
            const int h = c % (shownPeriods_ * 2) + firstHalf_;
            // Rows are counted up from the foot of the band. With a height of 120 and rows of 20,
            // two frames put the day names at 58, frame 0 at 78 and frame 1 at 98; with a single
            // frame the days are at 78 and its periods at 98.
            ReportLabel l = label(f, c, headerHeight_ - (two ? 2 - f : 1) * h2_ - 2, PeriodLabelText(m_, f, h),
                                  layout_.Row0Font);
            if (f == 1 && sel_.PrintInColour && !layout_.Draft)
                l.colour = kReportMaroon;
            labels.push_back(std::move(l));
        }
    }
    return labels;
}

// ---- The rows -------------------------------------------------------------------------------

void OverviewReport::BeginColumnPage()
{
    // The rows are gone through again for each column page. Without this reset, the numbers would
    // run on from the page before and a print of chosen numbers would pick other rows.
    sel_.TimetableCounter = 0;
}

// Tests a row against the print dialog's choices, using the counter DetailBeforePrint has just
// raised. `resource` must be a record of Table(), as it is not checked here. The department
// filter, abbreviation and description are compared without the blanks around them.
bool OverviewReport::Passes(int32_t resource) const
{
    const Resource& r = Table()[static_cast<size_t>(resource)];
    PrintSelection s;
    s.FirstNumber = sel_.FirstNumber;
    s.LastNumber = sel_.LastNumber;
    s.AbbreviationList = sel_.AbbreviationList;
    s.DepartmentFilter = Trimmed(sel_.DepartmentFilter);
    return PassesPrintFilters(s, sel_.TimetableCounter, Trimmed(TextOf(r.ABREV)), Trimmed(TextOf(r.description)),
                              setup_.viewKind == ViewAllTeachers);
}

// Tells whether the column is on this column page for this frame. A negative column gives false,
// so the -1 of ColumnOf can be passed straight in.
bool OverviewReport::Placed(int page, int f, int c) const
{
    if (page < 0 || page >= ColumnPageCount() || f < 0 || f >= TimeFrames || c < 0)
        return false;
    const std::vector<int>& placed = pages_[static_cast<size_t>(page)].columns[static_cast<size_t>(f)];
    return std::binary_search(placed.begin(), placed.end(), c);
}

// Reads the day tables that DetailBeforePrint fills for the current row, so it has a meaning only
// after that. A result of 0 or more has passed IsSessionIndex, and callers use it to index
// m_.Sessions without a further test; anything else is -1.
int32_t OverviewReport::SessionIn(int layer, int day, int h) const
{
    if (layer < 0 || layer >= RoomLayers || day < 0 || day >= MaxDays || h < 0 || h >= PeriodRowsPerFrame)
        return -1;
    const int32_t s = days_[static_cast<size_t>(day)].at[static_cast<size_t>(layer)][static_cast<size_t>(h)];
    return IsSessionIndex(m_, s) ? s : -1;
}

// The session that stands for a slot in one frame, or -1. It decides whether a cell is empty and
// whether boxes join; DrawCell collects the other sessions of the slot itself. With two frames, a
// teacher's or room's frame that was not chosen reads as empty.
int32_t OverviewReport::ShownSession(int f, int day, int h) const
{
    const bool two = inUse_[0] && inUse_[1];
    if (!two) {
        // One frame: a room's sessions stand packed in its first layers,
        // a teacher's or group's in the layer of the frame.
        return Table().Kind() == ResourceKind::Room ? SessionIn(0, day, h) : SessionIn(f, day, h);
    }
    switch (Table().Kind()) {
    case ResourceKind::Teacher: return setup_.teacherFrames[static_cast<size_t>(f)] ? SessionIn(f, day, h) : -1;
    case ResourceKind::Room:
        if (!setup_.roomFrames[static_cast<size_t>(f)])
            return -1;
        // With both frames in use, a layer of a room does not tell the frame, so the session's own
        // frame is looked up and the first match is taken.
        for (int l = 0; l < RoomLayers; ++l) {
            const int32_t s = SessionIn(l, day, h);
            if (s >= 0 && FrameLayer(m_.Sessions[static_cast<size_t>(s)]) == f)
                return s;
        }
        return -1;
    default: return SessionIn(f, day, h);
    }
}

// The index of the current row's cell text at that slot, or -1 when there is none or no row is
// being printed. The slot is given without a frame; CellTextFrame tells which one the text belongs
// to.
int OverviewReport::CellTextAt(int day, int h) const
{
    if (resource_ < 0)
        return -1;
    const int ct = FindCellText(m_, day, h, Table(), resource_);
    return ct >= 0 && ct < static_cast<int>(m_.CellTexts.size()) ? ct : -1;
}

// Needs a valid index, so callers test for -1 first. Without frames a text belongs to frame 0
// whatever its record holds.
int OverviewReport::CellTextFrame(int ct) const
{
    return m_.UsarBandas ? std::clamp<int>(m_.CellTexts[static_cast<size_t>(ct)].timeFrame, 0, 1) : 0;
}

// Decides whether two neighbouring slots share one box. A different session carries on the one
// before if its piece number is above 0 and both have the same assignments for the row's resource;
// a piece of 0 starts a new box. An empty slot on either side breaks the box.
bool OverviewReport::Continues(int32_t prev, int32_t next, int day, int hPrev, int hNext) const
{
    if (prev < 0 || next < 0)
        return false;
    if (prev == next)
        return true;   // one session running on
    const Session& b = m_.Sessions[static_cast<size_t>(next)];
    // These slot numbers count all periods of the day, not just those shown, so they are not
    // ColumnOf's: with 6 periods, day 2, half-slot 3 is 2 * 12 + 3 = 27.
    const int cells = std::clamp(m_.Periods, 1, MaxPeriods) * 2;
    return b.piece > 0 && SameAssignmentsForResource(m_, prev, next, day * cells + hPrev, day * cells + hNext, Table(),
                                                     resource_) != 0;
}

// Looks for a session or cell text of the second frame at the time of slot `h` of the first. The
// frames' slots are matched by overlap in time and not by index, as their hours may differ.
// DrawCell asks this because the boxes of both frames have the same top and height, so an empty
// first-frame box would lie over the other's.
bool OverviewReport::SecondFrameBusy(int day, int h) const
{
    const bool teacherBox = setup_.teacherFrames[1], roomBox = setup_.roomFrames[1];
    for (int h1 = firstHalf_; h1 <= lastHalf_; h1 += step_) {
        if (!SlotsOverlap(m_, 0, h, 1, h1))
            continue;
        int32_t s = -1;
        switch (Table().Kind()) {
        case ResourceKind::Group: s = SessionIn(1, day, h1); break;
        case ResourceKind::Teacher: s = teacherBox ? SessionIn(1, day, h1) : -1; break;
        case ResourceKind::Room:
            for (int l = 0; l < RoomLayers && s < 0 && roomBox; ++l) {
                const int32_t x = SessionIn(l, day, h1);
                if (x >= 0 && FrameLayer(m_.Sessions[static_cast<size_t>(x)]) == 1)
                    s = x;
            }
            break;
        }
        if (s >= 0)
            return true;
        const int ct = CellTextAt(day, h1);
        if (ct >= 0 && CellTextFrame(ct) == 1)
            return true;
    }
    return false;
}

// Prepares one row for one column page and returns whether it is printed. On false, labels_ and
// shapes_ are empty. resource_ is set only once the row has passed the filters, since the cell
// functions read it as the current row.
bool OverviewReport::DetailBeforePrint(int row, int page)
{
    labels_.clear();
    shapes_.clear();
    resource_ = -1;
    bandRowHeight_ = rowHeight_;
    // Raised before the tests, so rows that print nothing still take a number.
    ++sel_.TimetableCounter;
    if (row < 0 || row >= static_cast<int>(setup_.rows.size()) || page < 0 || page >= ColumnPageCount())
        return false;
    const ResourceTable& table = Table();
    const int32_t resource = setup_.rows[static_cast<size_t>(row)];
    // A row that names no record in use (a sentinel) prints nothing.
    if (resource < 0 || resource >= std::clamp(table.Count, 0, table.Limit()))
        return false;
    if (!Passes(resource))
        return false;
    resource_ = resource;
    const Resource& r = table[static_cast<size_t>(resource)];

    ReportLabel name;
    name.left = 0;
    name.top = 2;
    name.width = nameWidth_ - 4;
    name.height = h1_;
    name.text = std::string(RowName(r, setup_.viewKind));
    // A name wider than its column is fitted to it, never cut unmarked.
    FitText(measure_, layout_.Column0Font, name.width, name.text, name.font);
    name.colour = kBlack;
    name.opaque = true;
    name.background = layout_.Draft ? kReportWhite : kReportSilver;
    name.on = true;
    // The highest layer set for the row: line backgrounds have 1, element labels 2 and free texts
    // 3.
    name.z = 4;
    labels_.push_back(std::move(name));

    const int days = std::clamp(m_.Days, 1, MaxDays);
    // The tables of the whole week are built before a cell is drawn, as both passes below read
    // them.
    for (int d = 0; d < days; ++d)
        BuildDaySessionTable(m_, table, resource, d, true, days_[static_cast<size_t>(d)]);
    // The row grows to hold its fullest cell, as far as a page goes.
    int need = 0;
    // This first pass only counts lines, because a box is as high as the row and the row's height
    // must be known before one is drawn. Cells on other column pages are not counted, so the same
    // record may be higher on one page than on another.
    for (int d = 0; d < days; ++d)
        for (int h = firstHalf_; h <= lastHalf_; h += step_)
            for (int f = 0; f < TimeFrames; ++f)
                if (inUse_[static_cast<size_t>(f)])
                    DrawCell(page, d, h, f, &need);
    const double pageHeight =
        MmToReportPixels(layout_.PaperHeight - layout_.MarginTop - layout_.MarginBottom) - headerHeight_ - 3;
    // With lines of 14 pixels, a fullest cell of 5 lines gives 5 * 14 + 4 = 74. The height stops
    // at what a page holds below the header, but does not go under the layout's own row height.
    bandRowHeight_ = std::max(rowHeight_, std::min<double>(need * std::max(1, layout_.LineHeight) + 4, pageHeight));
    for (int d = 0; d < days; ++d)
        for (int h = firstHalf_; h <= lastHalf_; h += step_)
            for (int f = 0; f < TimeFrames; ++f)
                if (inUse_[static_cast<size_t>(f)])
                    DrawCell(page, d, h, f);
    return true;
}

// Draws the cell of one slot and frame or, given `need`, only raises it to the number of lines the
// cell wants. Both uses run the same code up to that point, so what is counted is what is then
// drawn.
void OverviewReport::DrawCell(int page, int d, int h, int f, int* need)
{
    const int c = ColumnOf(d, h);
    if (c < 0 || !Placed(page, f, c))
        return;
    const bool two = inUse_[0] && inUse_[1];
    const ResourceKind kind = Table().Kind();
    int ct = CellTextAt(d, h);
    const int ctFrame = ct >= 0 ? CellTextFrame(ct) : 0;
    if (two && ct >= 0 && kind != ResourceKind::Group) {
        const auto& boxes = kind == ResourceKind::Teacher ? setup_.teacherFrames : setup_.roomFrames;
        // A teacher's or room's cell text is left out when the frame it belongs to was not chosen;
        // a group's is kept.
        if (!boxes[static_cast<size_t>(ctFrame)])
            ct = -1;
    }
    const int32_t session = ShownSession(f, d, h);
    const double originLeft = pages_[static_cast<size_t>(page)].originLeft;
    const double x = ColumnLeft(f, c) + nameWidth_ - originLeft;
    double w = std::min<double>(ColumnWidth(f, c) - 1, bandWidth_ - x);

    if (!layout_.RepeatInEveryCell && session >= 0) {
        // A box of an earlier slot on this page covers the cell.
        const int hp = h - step_;
        // If the slot before is on an earlier column page, its box cannot reach here, so the
        // lesson gets a new box on this page. This test and the loop below must agree on what
        // continues, or a cell would be left without a box or get two.
        if (hp >= firstHalf_ && Placed(page, f, ColumnOf(d, hp)) && Continues(ShownSession(f, d, hp), session, d, hp, h))
            return;
        // The box spans the slots the lesson goes on in, on this page.
        for (int h2 = h; h2 + step_ <= lastHalf_; h2 += step_) {
            const int c2 = ColumnOf(d, h2 + step_);
            if (!Placed(page, f, c2) || !Continues(ShownSession(f, d, h2), ShownSession(f, d, h2 + step_), d, h2, h2 + step_))
                break;
            // The box ends where the last joined slot ends and takes in the break between. Slots
            // at 120 and 190, each 60 wide, give 190 + 60 - 1 - 120 = 129.
            w = std::min<double>(ColumnLeft(f, c2) + ColumnWidth(f, c2) - 1 - ColumnLeft(f, c), bandWidth_ - x);
        }
    }

    // What the cell prints: every session of the row's resource, ring by
    // ring (a line that reads as one already there once), then the lines of
    // the cell text.
    const bool textHere = ct >= 0 && ctFrame == f;
    const int here = d * std::clamp(m_.Periods, 1, MaxPeriods) * 2 + h;
    const TimetableView view{setup_.viewKind, resource_, &layout_};
    std::vector<int32_t> sessions;
    std::vector<std::string> texts;
    {
        // Shared by the walks from the different layers, so that a session reached twice, or a
        // line reading the same as an earlier one, is not added again.
        std::set<int32_t> filled;
        std::set<std::string> keys;
        auto walk = [&](int32_t start) {
            return CollectCellSessions(m_, view, start, here, d, h, filled, keys, sessions);
        };
        if (session >= 0) {
            if (kind == ResourceKind::Group) {
                const int32_t s = SessionIn(f, d, h);
                if (s >= 0 && FrameLayer(m_.Sessions[static_cast<size_t>(s)]) == f)
                    walk(s);
            } else {
                const auto& boxes = kind == ResourceKind::Teacher ? setup_.teacherFrames : setup_.roomFrames;
                for (int l = 0; l < RoomLayers; ++l) {
                    const int32_t s = SessionIn(l, d, h);
                    if (s < 0 || FrameLayer(m_.Sessions[static_cast<size_t>(s)]) != f ||
                        (two && !boxes[static_cast<size_t>(f)]))
                        continue;
                    // A false result ends the search through the remaining layers too.
                    if (!walk(s))
                        break;
                }
            }
        }
        if (textHere) {
            const CellText& t = m_.CellTexts[static_cast<size_t>(ct)];
            for (const std::string_view text : {TextOf(t.lines[0]), TextOf(t.lines[1]), TextOf(t.lines[2]),
                                                TextOf(t.lines[3]), TextOf(t.line5)})
                if (!text.empty())
                    texts.emplace_back(text);
        }
    }
    const int lines = static_cast<int>(sessions.size() + texts.size());
    if (need) {
        *need = std::max(*need, lines);
        return;
    }

    // The box and, per line, its background, element labels and free text;
    // the lines share the box as FitCellLines has them: the sessions, the
    // cell text, and the mark of the sessions left out.
    Cell cell;
    cell.box.left = x;
    cell.box.top = 1;
    cell.box.width = w;
    cell.box.height = bandRowHeight_ - 1;
    cell.box.pen = f == 1 ? kReportMaroon : kBlack;
    cell.box.penStyle = !layout_.DrawLines ? PenStyle::Clear : layout_.Draft ? PenStyle::Dotted : PenStyle::Solid;
    cell.box.brush = kReportWhite;
    // The height passed is the row's less its 4 pixels of edge: a row of 32 has a box of 31, and
    // 31 + 1 - 4 = 28 holds two lines of 14 unscaled.
    const CellLineFit fit = FitCellLines(static_cast<int>(sessions.size()), static_cast<int>(texts.size()),
                                         cell.box.height + 1 - 4, lineShape_);
    cell.scale = fit.scale;
    const double right = x + w, bottom = cell.box.top + cell.box.height;
    // At least one line is built, so that an empty slot has labels for its condition code.
    for (int line = 0; line < std::max(1, fit.Lines()); ++line) {
        const double top = fit.Top(line) + 2;
        const bool sessionLine = line < fit.sessions || fit.Lines() == 0;
        std::vector<ReportLabel> elements;
        for (int e = 0; e <= elementsUsed_; ++e) {
            const LayoutRect& rect = layout_.CellRects[static_cast<size_t>(e)];
            ReportLabel l;
            l.left = rect.left + x;
            // The scale applies to heights and tops alone; the left and width of an element stay
            // as laid out.
            l.top = top + rect.top * fit.scale + fit.offset;
            l.width = std::max(0, rect.right - rect.left);
            l.height = std::max(0, rect.bottom - rect.top) * fit.scale;
            // An element crossing the box's edge ends 4 pixels inside it. In a box from 100 to
            // 159, one at 130 that is 40 wide is cut to 25; one starting too near the edge gets
            // width 0.
            if (l.left + l.width > right)
                l.width = std::max(0.0, right - 4 - l.left);
            if (l.top + l.height > bottom)
                l.height = std::max(0.0, bottom - 4 - l.top);
            l.font = layout_.CellFonts[static_cast<size_t>(e)];
            l.z = 2;
            elements.push_back(std::move(l));
        }
        cell.elements.push_back(std::move(elements));
        ReportLabel text;
        text.left = x + 2;
        text.top = top;
        text.width = std::max(0.0, w - 4);
        text.height = sessionLine ? fit.pitch : fit.textPitch;
        if (text.top + text.height > bottom)
            text.height = std::max(0.0, bottom - 4 - text.top);
        text.font = ScaledFont(layout_.OtherFont, sessionLine ? fit.scale : fit.textScale);
        text.z = 3;
        cell.texts.push_back(text);
        ReportShape lineBox;
        lineBox.left = text.left;
        lineBox.top = text.top;
        lineBox.width = text.width;
        lineBox.height = text.height;
        lineBox.penStyle = PenStyle::Clear;
        lineBox.z = 1;
        cell.lineBoxes.push_back(lineBox);
    }

    // An empty slot of the first frame shows its box, unless the second
    // frame holds something at that time, and its condition code when
    // neither a session nor a cell text takes the line.
    if (f == 0 && (!two || !SecondFrameBusy(d, h))) {
        cell.box.on = true;
        if (session < 0 && !textHere)
            FillCell(cell, -1, d, 0, h, 0);
    }
    // The branch above turns on the box of an empty slot in the first frame alone; an empty slot
    // of the second frame prints nothing.
    if (session < 0 && !textHere) {
        if (cell.box.on)
            Emit(cell);
        return;
    }
    cell.box.on = true;

    int line = 0;
    // The line moves on only after a session was really written, so one that prints nothing leaves
    // no blank line. Sessions beyond the lines available are passed over.
    for (const int32_t k : sessions)
        if (line < fit.sessions && FillCell(cell, k, d, line, h, f, SessionLineEnding(fit, line)) == 1)
            ++line;
    // A line of text across the box fits its width as a session's elements
    // do: a smaller font, then cut with an ellipsis.
    auto wholeLine = [&](int at, std::string text, std::string_view ending) {
        // `at` must be one of the lines built above, as it is not checked here. The texts follow
        // the last session line written, and the mark follows the texts.
        ReportLabel& l = cell.texts[static_cast<size_t>(at)];
        l.text = std::move(text);
        FitText(measure_, ScaledFont(layout_.OtherFont, fit.textScale), l.width, l.text, l.font, ending);
        l.colour = kBlack;
        l.on = true;
        ReportShape& b = cell.lineBoxes[static_cast<size_t>(at)];
        b.brush = kReportWhite;
        b.brushStyle = 0;
        b.on = true;
    };
    for (int t = 0; t < fit.texts; ++t)
        wholeLine(line + t, texts[static_cast<size_t>(t)], TextLineEnding(fit, t));
    if (const std::string mark = MarkLine(fit); !mark.empty())
        wholeLine(line + fit.texts, mark, {});
    Emit(cell);
}

// Fills one line of the box and returns 1 when it holds the session. A result of -1 means that the
// session does not concern the row's resource, and -2 that no session line was written, which
// includes the empty slot (session -1), where the condition code may still be set.
int OverviewReport::FillCell(Cell& cell, int32_t session, int day, int line, int h, int f, std::string_view ending)
{
    (void)f;
    if (line < 0 || line >= static_cast<int>(cell.lineBoxes.size()))
        return -2;
    // In this mode a teacher's box shows one session line; further sessions do not get lines of
    // their own.
    if (setup_.viewKind == ViewAllTeachers && layout_.AccumulateGroups && line > 0)
        return -2;
    const Session* s = session >= 0 && IsSessionIndex(m_, session) ? &m_.Sessions[static_cast<size_t>(session)] : nullptr;
    const TimetableView view{setup_.viewKind, resource_, &layout_};
    std::array<std::string, CellElementSlots> captions;
    ReportShape& lineBox = cell.lineBoxes[static_cast<size_t>(line)];
    std::vector<ReportLabel>& labels = cell.elements[static_cast<size_t>(line)];
    if (!s) {
        lineBox.brush = kReportWhite;
        lineBox.brushStyle = 0;
        lineBox.on = true;
        FillOverviewCell(m_, view, -1, day, line, h, captions);
        // An empty slot shows just the Pref elements, and those on the first line only.
        for (int e = 0; e <= elementsUsed_ && e < static_cast<int>(labels.size()); ++e) {
            if (line != 0 || ElementOfCode(layout_.CellCodes[static_cast<size_t>(e)]) != CellElement::Pref)
                continue;
            ReportLabel& l = labels[static_cast<size_t>(e)];
            l.text = captions[static_cast<size_t>(e)];
            FitText(measure_, ScaledFont(layout_.CellFonts[static_cast<size_t>(e)], cell.scale), l.width, l.text,
                    l.font);
            l.colour = kBlack;
            l.on = true;
        }
        return -2;
    }
    if (!SessionConcerns(m_, *s, Table().Kind(), resource_))
        return -1;
    // Stays null when the session's subject index is out of range; the line then prints black on
    // white.
    const SubjectName* subject = s->subjectName >= 0 && s->subjectName < MaxSubjectNames &&
                                         s->subjectName < static_cast<int32_t>(m_.SubjectNames.size())
                                     ? &m_.SubjectNames[static_cast<size_t>(s->subjectName)]
                                     : nullptr;
    lineBox.on = true;
    lineBox.brush = kReportWhite;
    lineBox.brushStyle = 0;
    if (sel_.PrintInColour && subject) {
        // The mask keeps the low 24 bits of the stored colour: 0x12345678 becomes 0x345678. Draft
        // does not change this background; it affects the text colour below.
        lineBox.brush = static_cast<uint32_t>(subject->COLORFONDO) & 0xFFFFFF;
        lineBox.brushStyle = std::clamp(subject->ESTILOFOND, 0, 7);
    }
    if (FillOverviewCell(m_, view, session, day, line, h, captions) != 1)
        return -2;
    const double right = cell.box.left + cell.box.width, bottom = cell.box.top + cell.box.height;
    // The texts first, then each fitted to its box; an ending after the
    // text of the element furthest right, else across the line.
    std::vector<double> rights(labels.size(), -1);
    for (int e = 0; e <= elementsUsed_ && e < static_cast<int>(labels.size()); ++e) {
        if (!CodeInUse(layout_.CellCodes[static_cast<size_t>(e)]))
            continue;
        ReportLabel& l = labels[static_cast<size_t>(e)];
        if (l.left >= right || l.top >= bottom)
            continue;
        l.on = true;
        l.colour = sel_.PrintInColour && !layout_.Draft && subject ? static_cast<uint32_t>(subject->COLORFUENT) : kBlack;
        l.text = captions[static_cast<size_t>(e)];
        if (!l.text.empty() && l.width > 0)
            rights[static_cast<size_t>(e)] = l.left + l.width;
    }
    const int takes = ending.empty() ? -1 : ElementTakingEnding(rights);
    for (int e = 0; e <= elementsUsed_ && e < static_cast<int>(labels.size()); ++e) {
        ReportLabel& l = labels[static_cast<size_t>(e)];
        if (l.on)
            FitText(measure_, ScaledFont(layout_.CellFonts[static_cast<size_t>(e)], cell.scale), l.width, l.text,
                    l.font, e == takes ? ending : std::string_view());
    }
    if (!ending.empty() && takes < 0) {
        ReportLabel& across = cell.texts[static_cast<size_t>(line)];
        // No element can carry the ending, so it stands alone on the line without its first
        // character. The test above ensures that there is one to drop.
        across.text = std::string(ending.substr(1));
        FitText(measure_, ScaledFont(layout_.OtherFont, cell.scale), across.width, across.text, across.font);
        across.colour = kBlack;
        across.on = true;
    }
    return 1;
}

// Adds what is switched on to the row's output: first the box, which is turned on whatever its
// state, then the line backgrounds, element labels and free texts. Labels without a text are
// passed over, as are elements cut to no width.
void OverviewReport::Emit(const Cell& cell)
{
    ReportShape box = cell.box;
    box.on = true;
    shapes_.push_back(box);
    for (const ReportShape& b : cell.lineBoxes)
        if (b.on)
            shapes_.push_back(b);
    for (const std::vector<ReportLabel>& line : cell.elements)
        for (const ReportLabel& l : line)
            if (l.on && !l.text.empty() && l.width > 0)
                labels_.push_back(l);
    for (const ReportLabel& l : cell.texts)
        if (l.on && !l.text.empty())
            labels_.push_back(l);
}

} // namespace zw
