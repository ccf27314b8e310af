/*
 * Turns a weekly timetable into positioned labels and shapes that a report layer can draw.
 * BuildTimetableGrid lays the page out once: rows, day columns, header and a pool of objects for
 * each cell. For each resource, DetailBeforePrint then resets that pool, plans what the cells
 * hold, refits the rows, and places and fills the boxes; SubDetailNeedData and
 * SubDetailBeforePrint follow with the note and the subject list. The steps pass their results on
 * through members such as rowTop_, labels_, shapes_ and plans_, so the grid has to be built before
 * the first detail row.
 */
#include "printing/weekly_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "model/lookup.h"
#include "model/message_format.h"
#include "model/placement.h"
#include "model/text.h"

namespace zw {

namespace {

// Minutes of an "hh:mm" text; -1 when it is none.
int ClockMinutes(std::string_view t)
{
    // Only the first five characters are read, so text after the minutes is ignored. "08:30" gives
    // 8 * 60 + 30 = 510.
    if (t.size() < 5 || t[2] != ':')
        return -1;
    // The -100 of a character that is no digit outweighs whatever its neighbour adds: "9x" gives
    // 90 - 100 = -10, "x9" gives -1000 + 9. Testing the sums for a negative value is therefore
    // enough to reject the text.
    auto digit = [&](size_t i) { return t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -100; };
    const int h = digit(0) * 10 + digit(1), mm = digit(3) * 10 + digit(4);
    return h < 0 || mm < 0 ? -1 : h * 60 + mm;
}

// The whole pixels of a position, as its integer part; a position a
// rounding short of a whole pixel (minutes times a pixel rate that no
// binary fraction holds) is that pixel.
int WholePixels(double v)
{
    // 29.9999999 becomes 30 while 29.5 stays 29. The floor comes before the truncation so that
    // negative positions also round downwards, -0.5 to -1.
    return Trunc(std::floor(v + 1e-6));
}

} // namespace

void ValidatePrintLayout(CellLayout& l)
{
    // The paper, margins and columns as a record read from a file gets them;
    // the sheet as the layout's orientation lays it (the margins held to the
    // sheet so turned); then the sizes the report draws with.
    ClampCellLayout(l);
    // SheetOf works on values already clamped, and its result may swap width and height. Margins
    // that fitted the sheet before may be too large for it now, hence the second clamp below.
    const PrintedSheet sheet = SheetOf(l);
    l.PaperWidth = sheet.width;
    l.PaperHeight = sheet.height;
    ClampCellLayout(l);
    // The cell pools are sized for kReportLines lines per cell, so this bound keeps the built line
    // numbers inside them. A line height of at least 1 keeps the pixel rate of the rows above
    // zero.
    l.LineCount = std::clamp(l.LineCount, 1, kReportLines - 1);
    l.LineHeight = std::clamp(l.LineHeight, 1, 1000);
    l.CellWidth = std::clamp(l.CellWidth, 0, 5000);
    l.HeaderHeight = std::clamp(l.HeaderHeight, 0, 5000);
}

// Report pixels are 96 to the inch: 25.4 mm gives 96, and 210 mm gives about 793.7.
double MmToReportPixels(double mm)
{
    return mm / 25.4 * 96.0;
}

int UsableColumnWidth(const CellLayout& l)
{
    const int columns = std::max(1, l.Columns);
    const double gap = columns > 1 ? 5.0 : 0.0;
    const double mm = (l.PaperWidth - l.MarginRight - l.MarginLeft - gap * (columns - 1)) / columns;
    return std::max(0, Trunc(MmToReportPixels(mm)));
}

// For 297 mm with margins of 10 this is 1084.72 - 37.80, cut to 1046 pixels. Margins that meet or
// cross give 0.
int UsablePageHeight(const CellLayout& l)
{
    // As the report lays a band: from the top margin down to the bottom one.
    return std::max(0, Trunc(MmToReportPixels(l.PaperHeight - l.MarginBottom) - MmToReportPixels(l.MarginTop)));
}

std::string PeriodLabelText(const Model& m, int frame, int row)
{
    // A frame or row outside the table gives an empty label, which callers can print as it stands.
    if (frame < 0 || frame >= TimeFrames || row < 0 || row >= PeriodRowsPerFrame)
        return {};
    const PeriodRow& p = m.PeriodTexts[frame][row];
    // A label typed for the period takes precedence over the times; the range is composed only
    // when it is empty.
    const std::string_view text = TextOf(p.secondLabel);
    if (!text.empty())
        return std::string(text);
    // The start is read from its text first. The stored minutes serve when that text is no clock
    // time.
    int start = ClockMinutes(TextOf(p.start));
    if (start < 0)
        start = p.startMinutes;
    const int end = start + p.durationMinutes;
    char buf[32];
    // A start of 08:30 lasting 55 minutes is 510 to 565 and prints "08:30-09:25". Hours do not
    // wrap at midnight: 23:30 plus 60 minutes prints "23:30-24:30". The remainder by 100 holds
    // large hours to two digits.
    std::snprintf(buf, sizeof buf, "%02d:%02d-%02d:%02d", (start / 60) % 100, start % 60, (end / 60) % 100, end % 60);
    return buf;
}

WeeklyReport::WeeklyReport(Model& m, CellLayout& layout, PrintState& state, WeeklyReportSetup setup,
                           TextMeasure& measure)
    : m_(m), layout_(layout), state_(state), setup_(std::move(setup)), measure_(measure)
{
    // -1 marks a slot that has no object. Zero cannot serve, since it is the index of the first
    // label or shape.
    for (auto& f : cellBoxes_)
        for (auto& d : f)
            std::fill(std::begin(d), std::end(d), -1);
    for (auto& f : hourLabels_)
        std::fill(std::begin(f), std::end(f), -1);
    // These two tables are flat vectors; LineBoxAt and LabelAt hold the index arithmetic that must
    // agree with the sizes given here.
    lineBoxes_.assign(static_cast<size_t>(TimeFrames * MaxDays * PeriodRowsPerFrame * kReportLines), -1);
    cellLabels_.assign(static_cast<size_t>(TimeFrames * MaxDays * PeriodRowsPerFrame * kReportLines * kReportLines), -1);
}

int& WeeklyReport::LineBoxAt(int f, int d, int r, int l)
{
    return lineBoxes_[static_cast<size_t>(((f * MaxDays + d) * PeriodRowsPerFrame + r) * kReportLines + l)];
}

// Works as LineBoxAt does, with one more dimension for the elements of the line. Element 10 is the
// label that runs across the whole line, so kReportLines has to stay above 10 or that label would
// land in the next line's slots.
int& WeeklyReport::LabelAt(int f, int d, int r, int l, int e)
{
    return cellLabels_[static_cast<size_t>((((f * MaxDays + d) * PeriodRowsPerFrame + r) * kReportLines + l) * kReportLines + e)];
}

// A pure lookup: unlike LineLabel it makes nothing, and a line that was not made, or an index out
// of range, gives -1.
int WeeklyReport::CellLabel(int f, int d, int r, int l, int e) const
{
    if (f < 0 || f >= TimeFrames || d < 0 || d >= MaxDays || r < 0 || r >= PeriodRowsPerFrame || l < 0 ||
        e < 0 || e >= kReportLines)
        return -1;
    // LabelAt exists only for non-const objects. Its reference is read at once and copied into the
    // result, so the cast changes nothing.
    if (l < builtLines_)
        return const_cast<WeeklyReport*>(this)->LabelAt(f, d, r, l, e);
    // The key joins the cell's number and the line as cell * 1000 + line. Lines have to stay below
    // 1000, or two neighbouring cells would share a key.
    const auto it = extraLines_.find(((f * MaxDays + d) * PeriodRowsPerFrame + r) * 1000 + l);
    if (it == extraLines_.end())
        return -1;
    // The labels of an extra line lie one after another, with the whole-line label last. With
    // first = 500 and elementsUsed_ = 3, element 2 is 502, element 10 is 504, and element 5 gives
    // -1.
    return e == 10 ? it->second.first + elementsUsed_ + 1 : e <= elementsUsed_ ? it->second.first + e : -1;
}

// plans_ gets its size at the end of BuildTimetableGrid, so this cannot be used earlier. The
// reference goes stale when plans_ is assigned anew.
WeeklyReport::CellPlan& WeeklyReport::PlanAt(int f, int d, int r)
{
    return plans_[static_cast<size_t>((f * MaxDays + d) * PeriodRowsPerFrame + r)];
}

// Gives the label of an element and makes the whole line on first use when it lies beyond the
// built ones. Making a line grows labels_ and shapes_, so a reference into either, taken before
// the call, may dangle afterwards.
int WeeklyReport::LineLabel(int f, int d, int r, int l, int e)
{
    if (l < builtLines_)
        return LabelAt(f, d, r, l, e);
    const int key = ((f * MaxDays + d) * PeriodRowsPerFrame + r) * 1000 + l;
    auto it = extraLines_.find(key);
    if (it == extraLines_.end()) {
        // The first index is noted before any label is added. The loop must then make exactly
        // elementsUsed_ + 1 labels and the whole-line label after them, because the returned
        // indexes are computed from that order.
        const int first = static_cast<int>(labels_.size());
        for (int i = 0; i <= elementsUsed_; ++i) {
            MakeLabel("", 0, 0, 0, 0, layout_.CellFonts[static_cast<size_t>(i)]);
            labels_.back().z = 2;
            labels_.back().on = false;
        }
        MakeLabel("", 0, 0, 0, 0, layout_.OtherFont);
        labels_.back().z = 3;
        labels_.back().on = false;
        // The line's box carries a background and no border: its pen is clear, and z = 1 puts it
        // under the element texts (2) and the whole-line text (3).
        const int lb = MakeShape(0, 0, 0, 0);
        shapes_[static_cast<size_t>(lb)].penStyle = PenStyle::Clear;
        shapes_[static_cast<size_t>(lb)].z = 1;
        it = extraLines_.emplace(key, std::pair{first, lb}).first;
    }
    return e == 10 ? it->second.first + elementsUsed_ + 1 : e <= elementsUsed_ ? it->second.first + e : -1;
}

// Gives the background shape of a line, made on demand for lines beyond the built ones. The same
// warning about references holds as for LineLabel.
int WeeklyReport::LineBox(int f, int d, int r, int l)
{
    if (l < builtLines_)
        return LineBoxAt(f, d, r, l);
    // Called for its effect alone: it makes the line if needed, so that the at() below finds its
    // entry.
    LineLabel(f, d, r, l, 10);
    return extraLines_.at(((f * MaxDays + d) * PeriodRowsPerFrame + r) * 1000 + l).second;
}

// Kind 2 is the groups and 3 the rooms; any other value falls to the teachers.
const ResourceTable& WeeklyReport::Table() const
{
    return setup_.kind == 2 ? m_.Groups : setup_.kind == 3 ? m_.Rooms : m_.Teachers;
}

// Adds a label and returns its index rather than a reference, since the next label may move the
// vector. usableWidth_ must be set before, because the label is cut to the page column here.
int WeeklyReport::MakeLabel(std::string text, double left, double top, double width, double height,
                            const FontRecord& font)
{
    ReportLabel l;
    l.text = std::move(text);
    l.left = left;
    l.top = top;
    l.width = width;
    l.height = height;
    l.font = font;
    l.on = true;
    // With a column of 718 pixels, a label at 700 that is 50 wide is cut to 18, and one at 730 is
    // switched off with width 0.
    if (left > usableWidth_) {
        l.on = false;
        l.width = 0;
    } else if (left + width > usableWidth_) {
        l.width = usableWidth_ - left;
    }
    labels_.push_back(std::move(l));
    return static_cast<int>(labels_.size()) - 1;
}

// Adds a shape and returns its index. Unlike MakeLabel it does not cut to the page column;
// PlaceCell sets the real position later.
int WeeklyReport::MakeShape(double left, double top, double width, double height)
{
    ReportShape s;
    s.left = left;
    s.top = top;
    s.width = width;
    s.height = height;
    // Switching the lines off wins over the draft setting; a draft with lines gets dotted ones.
    s.penStyle = !layout_.DrawLines ? PenStyle::Clear : layout_.Draft ? PenStyle::Dotted : PenStyle::Solid;
    shapes_.push_back(s);
    return static_cast<int>(shapes_.size()) - 1;
}

// ---- The page header ------------------------------------------------------------------------

void DefaultHeaderLabels(ReportLabel& product, ReportLabel& centre, const std::string& centreName)
{
    // Starting places for a layout that positions neither part. PlaceHeaderElements runs
    // afterwards and replaces the position, size and font of a part whose code it finds, so the
    // two must keep this order.
    product.text = std::string(kProductLabel);
    product.left = 80;
    product.top = 1;
    product.font.size = 8;
    product.on = true;
    centre.text = centreName;
    centre.left = 190;
    centre.font.style = FontBold;
    centre.on = true;
}

// Matches each header slot of the layout with the part that bears its code. A slot with an unknown
// code is passed over, and when two slots share a code the later one decides.
void PlaceHeaderElements(const CellLayout& layout, std::initializer_list<HeaderPlacement> parts)
{
    for (int i = 0; i < HeaderElementSlots; ++i) {
        const std::string_view code = CodeText(layout.HeaderCodes[static_cast<size_t>(i)]);
        for (const HeaderPlacement& part : parts) {
            if (code != part.code || !part.label)
                continue;
            const LayoutRect& r = layout.HeaderRects[static_cast<size_t>(i)];
            ReportLabel& h = *part.label;
            h.left = r.left + 5;
            h.top = r.top;
            // A rectangle whose edges are equal or reversed gives 0. BuildTimetableGrid takes that
            // as no size given and chooses one itself.
            h.width = std::max(0, r.right - r.left);
            h.height = std::max(0, r.bottom - r.top);
            h.font = layout.HeaderFonts[static_cast<size_t>(i)];
            h.colour = (h.font.colour & 0xFF000000u) != 0 ? kBlack : h.font.colour; // a system colour prints black
            h.on = true;
        }
    }
}

// Offers each fitting session of a ring to `fill`, which answers 1 for a printed line, -2 to stop,
// and anything else to skip the session. The result is false only after a -2; reaching `limit`
// ends the walk but still returns true.
bool FillRingLines(const Model& m, int32_t start, int cell, std::set<int32_t>& filled, int& lines, int limit,
                   const std::function<int(int32_t session, int line)>& fill)
{
    // The ring is walked once to find its lowest index and then again from there, so the lines
    // come in the same order whichever member the caller started at.
    int32_t lowest = start;
    WalkRing(m, start, [&](int32_t k) {
        lowest = std::min(lowest, k);
        return true;
    });
    bool stop = false;
    WalkRing(m, lowest, [&](int32_t k) {
        const Session& x = m.Sessions[static_cast<size_t>(k)];
        // A session covers its own cell and those after it for its length: cell 12 with length 2
        // covers 12 and 13. A length of 0 counts as 1. `filled` keeps a session that is reached
        // through several rings from printing twice.
        if (!IsRealMember(x) || x.cell < 0 || cell < x.cell || cell >= x.cell + std::max<int>(x.length, 1) ||
            filled.count(k))
            return true;
        const int result = fill(k, lines);
        // The line number rises only for a printed session, so a skipped one leaves no empty line
        // behind.
        if (result == 1) {
            filled.insert(k);
            ++lines;
        }
        stop = result == -2;
        return !stop && lines < limit;
    });
    return !stop;
}

// Appends to `out` the sessions of one ring that get a line in the cell. `filled`, `keys` and
// `out` are shared between the calls for one cell, so sessions on several room layers end up in
// one list without repeats.
bool CollectCellSessions(const Model& m, const TimetableView& view, int32_t start, int cell, int day, int halfSlot,
                         std::set<int32_t>& filled, std::set<std::string>& keys, std::vector<int32_t>& out)
{
    const ResourceKind kind = ViewTable(m, view.viewKind).Kind();
    const bool accumulated = AccumulatedMode(view);
    // Numbering goes on from the sessions already collected, which lets kMaxPrintedLines bound the
    // whole cell and not just one ring.
    int lines = static_cast<int>(out.size());
    return FillRingLines(m, start, cell, filled, lines, kMaxPrintedLines, [&](int32_t k, int line) {
        if (!SessionConcerns(m, m.Sessions[static_cast<size_t>(k)], kind, view.resourceIndex))
            return -1;
        // In accumulated mode one line stands for the cell, so the second fitting session ends the
        // walk. The false that comes back also stops PlanCell from trying further layers.
        if (accumulated && line > 0)
            return -2;
        // The key stands for what the line would read. A second session with the same key is
        // skipped although it is a different session.
        if (!keys.insert(CellLineKey(m, view, k, day, halfSlot)).second)
            return -1;
        out.push_back(k);
        return 1;
    });
}

// Empty when the whole day is shown. With 6 periods, a range of 2 to 5 gives a note naming 2, 5
// and 6, and a range of 1 to 6 gives none.
std::string PeriodsNote(std::string_view format, const PeriodRange& shown, int periods)
{
    if (shown.first <= 1 && shown.last >= periods)
        return {};
    return FormatMessageText(format, kPeriodsNoteDefault, shown.first, shown.last, periods);
}

// ---- The page layout -------------------------------------------------------------------------

void WeeklyReport::BuildTimetableGrid()
{
    CellLayout& L = layout_;
    // This corrects layout_ itself and has to come first, since every size below is derived from
    // it.
    ValidatePrintLayout(L);
    lineShape_ = CellLineShapeOf(L, measure_);
    // Each period owns two rows of the tables. Without half hours only the even ones are used: 6
    // periods give rows 0, 2, ... 10, and with half hours 0 to 11.
    step_ = m_.MediasHoras ? 1 : 2;
    const int periods = std::clamp(m_.Periods, 1, MaxPeriods);
    const PeriodRange shown = PrintedPeriods(L, periods);
    // The range is written back after it was fitted to the model's periods, so later uses of
    // FirstPeriod and LastPeriod stay inside the tables.
    L.FirstPeriod = shown.first;
    L.LastPeriod = shown.last;
    const int lineCount = std::clamp(L.LineCount, 1, kReportLines - 1);

    laid_[1] = m_.UsarBandas && m_.TimeFrameUsed[1];
    // Frame 0 is dropped only when frames are in use and frame 1 alone is used. At least one frame
    // is thus laid out, and f0 below names a valid one.
    laid_[0] = !(m_.UsarBandas && !m_.TimeFrameUsed[0] && m_.TimeFrameUsed[1]);

    listHeight_ = measure_.Height(L.ListFont) + 2;
    listWidth_ = measure_.Width(L.ListFont, "O");
    dayRowHeight_ = measure_.Height(L.Row0Font) + 2;
    gridRowHeight_ = lineCount * L.LineHeight + 4;
    usableWidth_ = UsableColumnWidth(L);
    // An hour takes one full row height, or two when a row is half an hour. Four lines of 14
    // pixels make a row of 60, which is 1 pixel a minute, or 2 with half hours.
    pixelsPerMinute_ = (m_.MediasHoras ? 2 : 1) * gridRowHeight_ / 60.0;

    // A period row is never lower than a line of text at the smallest
    // readable size: its period's label, and inside the cell's border a
    // line of the cell (a text, the mark of what it leaves out).
    leastRow_ = static_cast<int>(std::ceil(
        std::max(measure_.Height(ScaledFont(L.Column0Font, 0)), lineShape_.textLineHeight + 4) - 1e-9));

    // Rows in proportion to their minutes, none shorter than a line. A row
    // ends where the next one starts when their times meet: both ends are
    // the pixels of their minutes, taken alike.
    for (auto& f : rowTop_)
        std::fill(std::begin(f), std::end(f), -1);
    for (auto& f : rowHeight_)
        std::fill(std::begin(f), std::end(f), -1);
    const int shortest = std::max(L.LineHeight, leastRow_);
    double shift = 0;
    for (int f = 0; f < TimeFrames; ++f) {
        if (!laid_[f])
            continue;
        for (int r = 0; r < periods * 2; r += step_) {
            const PeriodRow& p = m_.PeriodTexts[f][r];
            rowTop_[f][r] = WholePixels(p.startMinutes * pixelsPerMinute_ + shift);
            rowHeight_[f][r] =
                WholePixels((static_cast<double>(p.startMinutes) + p.durationMinutes) * pixelsPerMinute_ + shift) -
                rowTop_[f][r];
            // What a short row gains is added to the shift and moves the rows after it down. At 1
            // pixel a minute and a minimum of 18, a break of 10 minutes grows from 10 to 18 pixels
            // and the following rows start 8 lower.
            if (rowHeight_[f][r] < shortest) {
                shift += shortest - rowHeight_[f][r];
                rowHeight_[f][r] = shortest;
            }
        }
        // A period that starts before the one above it ends prints below it
        // all the same.
        int bottom = std::numeric_limits<int>::min();
        for (int r = 0; r < periods * 2; r += step_) {
            rowTop_[f][r] = std::max(rowTop_[f][r], bottom);
            bottom = rowTop_[f][r] + rowHeight_[f][r];
        }
    }
    // Breaks of an hour or more are shortened by whole hours.
    const int hour = Trunc(60 * pixelsPerMinute_);
    // The test of `hour` avoids a division by zero when the rows are so low that an hour is less
    // than one pixel.
    for (int r = 0; r < periods * 2 - step_ && hour > 0; r += step_) {
        // The smallest gap of the laid frames decides, so that closing it cannot push the rows of
        // either frame over each other.
        int gap = 100000;
        for (int f = 0; f < TimeFrames; ++f) {
            if (laid_[f])
                gap = std::min(gap, rowTop_[f][r + step_] - (rowTop_[f][r] + rowHeight_[f][r]));
        }
        // With 60 pixels to the hour, a gap of 150 gives 2: the later rows move up by 120 and 30
        // pixels of the gap remain. All laid frames move by the same amount and so stay aligned in
        // time.
        const int w = gap / hour;
        if (w >= 1) {
            for (int f = 0; f < TimeFrames; ++f) {
                if (!laid_[f])
                    continue;
                for (int r2 = r + step_; r2 < periods * 2; r2 += step_)
                    rowTop_[f][r2] -= w * hour;
            }
        }
    }

    // Period 2 starts at row 2. A last period of 5 ends at row 8 with whole periods and at row 9
    // with half hours.
    firstRow_ = (L.FirstPeriod - 1) * 2;
    lastRow_ = L.LastPeriod * 2 - step_;
    const int f0 = laid_[0] ? 0 : 1;
    auto top = [&](int f, int r) { return r >= 0 && r < PeriodRowsPerFrame && rowTop_[f][r] >= 0 ? rowTop_[f][r] : -1; };
    // The last row needs an extent of its own below its top. It is taken from the distance between
    // two neighbouring rows, or from the height of the last row when the period after the first
    // has no place.
    int pitch = top(f0, firstRow_ + 2) >= 0 && top(f0, firstRow_ + 2 - step_) >= 0
                    ? top(f0, firstRow_ + 2) - top(f0, firstRow_ + 2 - step_)
                    : rowHeight_[f0][lastRow_];
    gridHeight_ = (rowTop_[f0][lastRow_] - rowTop_[f0][firstRow_]) + pitch;
    if (laid_[0] && laid_[1]) {
        // Both frames share one grid. When frame 1 ends lower than frame 0, say at 540 against
        // 500, the grid grows by the 40 pixels between them.
        const int last = (L.LastPeriod - 1) * 2 + (m_.MediasHoras ? 1 : 0);
        const int b0 = rowTop_[0][last] + rowHeight_[0][last], b1 = rowTop_[1][last] + rowHeight_[1][last];
        if (b1 > b0)
            gridHeight_ += b1 - b0;
    }
    // These 20 pixels lie under the rows; the background of the hours column takes them off again.
    gridHeight_ += 20;

    // The hours column.
    auto widest = [&](int f) {
        // A period without a label of its own is measured by a sample in the form PeriodLabelText
        // composes, since that is what will be printed for it.
        double w = 10;
        for (int r = firstRow_; r <= lastRow_; r += step_) {
            const std::string_view text = TextOf(m_.PeriodTexts[f][r].secondLabel);
            w = std::max(w, measure_.Width(L.Column0Font, text.empty() ? "00:00-00:00" : text));
        }
        return w;
    };
    w0_ = widest(f0);
    w1_ = laid_[0] && laid_[1] ? widest(1) : w0_;
    // With two frames their labels stand side by side: widths of 60 and 50 make a column of 114,
    // and one frame of 60 makes 64. A hidden column takes no room, and the days start further
    // left.
    hoursWidth_ = L.HideHoursColumn ? 0 : laid_[0] && laid_[1] ? w0_ + w1_ + 4 : w0_ + 4;
    // The days share what the hours column leaves of the page column, every
    // day of the week on the page: wider than the layout's cell when there
    // is room, narrower when there is not; the cell's elements widen or
    // narrow with it and their texts fit the boxes they get.
    const int dayCount = std::clamp(m_.Days, 1, MaxDays);
    // For a column of 718 pixels, 64 of hours and 5 days, each day gets (718 - 64 - 4) / 5 = 130
    // pixels.
    dayColumnWidth_ = std::max(kLeastDayColumn, std::floor((usableWidth_ - hoursWidth_ - 4) / dayCount));
    // The layout places its elements for CellWidth, and this factor carries them to the real
    // column: 130 - 4 over a CellWidth of 63 doubles them. A width of 0 leaves them as they are.
    cellScale_ = L.CellWidth > 0 ? (dayColumnWidth_ - 4) / L.CellWidth : 1.0;
    // A print that leaves periods of the day out says which it shows, on a
    // line of its own under the header.
    const std::string note = PeriodsNote(setup_.periodsNote, shown, periods);
    const double noteHeight = note.empty() ? 0 : measure_.Height(L.Column0Font) + 2;
    // The note pushes the grid down, so everything below is measured from headerBottom_ and not
    // from HeaderHeight.
    headerBottom_ = L.HeaderHeight + noteHeight;
    bandHeight_ = Trunc(headerBottom_ + dayRowHeight_ + gridHeight_);
    gridTop_ = headerBottom_ + 5 + dayRowHeight_;
    // FitRowsToPage reads leastRow_, gridTop_ and bandHeight_, so all three must be set by now. If
    // it changed the rows, the grid's height is taken back from the band.
    if (FitRowsToPage())
        gridHeight_ = bandHeight_ - headerBottom_ - dayRowHeight_;

    // The header: parts placed by the layout's header elements.
    for (auto& h : header_)
        h = ReportLabel{};
    DefaultHeaderLabels(header_[HeaderProduct], header_[HeaderCentre], setup_.centreName);
    PlaceHeaderElements(L, {{"ZWM", &header_[HeaderProduct]},     {"Cen", &header_[HeaderCentre]},
                            {"Tit", &header_[HeaderTitle]},       {"Pag", &header_[HeaderPage]},
                            {"Num", &header_[HeaderNumber]},      {"Abr", &header_[HeaderAbbreviation]},
                            {"Nom", &header_[HeaderName]},        {"TNCG", &header_[HeaderTNCG]},
                            {"Dep", &header_[HeaderDepartment]},  {"Tut", &header_[HeaderTutor]},
                            {"Log1", &header_[HeaderLogo1]},      {"Log2", &header_[HeaderLogo2]},
                            {"Log3", &header_[HeaderLogo3]},      {"Log4", &header_[HeaderLogo4]}});
    // Parts that got no size run to the right edge of the column and are one line of their font
    // high.
    for (auto& h : header_) {
        if (h.width <= 0)
            h.width = usableWidth_ - h.left;
        if (h.height <= 0)
            h.height = measure_.Height(h.font) + 2;
    }
    header_[HeaderCentre].width = std::max(header_[HeaderCentre].width, measure_.Width(header_[HeaderCentre].font, setup_.centreName) + 4);
    header_[HeaderTitle].text = setup_.timetableWord + " - " + setup_.kindWord;
    // The fonts are kept as placed because DetailBeforePrint may shrink a header's font to fit a
    // long text. Starting from these copies stops one timetable's shrinking from passing on to the
    // next.
    for (int p = 0; p < HeaderPartCount; ++p)
        headerFonts_[static_cast<size_t>(p)] = header_[static_cast<size_t>(p)].font;
    for (HeaderPart p : {HeaderPage, HeaderTNCG}) {
        ReportLabel& h = header_[p];
        if (h.left > usableWidth_)
            h.width = 0;
        else if (h.left + h.width > usableWidth_)
            h.width = usableWidth_ - h.left;
    }

    // Everything below stores indexes into these two lists, so indexes from an earlier layout lose
    // their meaning here and are all set again.
    labels_.clear();
    shapes_.clear();
    periodsNote_ = -1;
    if (!note.empty()) {
        periodsNote_ = MakeLabel(note, 2, L.HeaderHeight, std::max(0, usableWidth_ - 2), noteHeight, L.Column0Font);
        ReportLabel& n = labels_[static_cast<size_t>(periodsNote_)];
        FitText(measure_, L.Column0Font, n.width, n.text, n.font);
    }
    const int days = std::clamp(m_.Days, 1, MaxDays);
    // Day names.
    for (int d = 0; d < days; ++d) {
        std::string text = " " + std::string(TextOf(m_.DayNames[d]));
        // A name that is too wide loses characters from its end, down to an empty text if need be.
        // Its font stays the same, so the day names of a page keep one size.
        while (!text.empty() && measure_.Width(L.Row0Font, text) > dayColumnWidth_ - 3)
            text.pop_back();
        const int i = MakeLabel(text, d * dayColumnWidth_ + hoursWidth_ + 2, headerBottom_ + 0.2 * dayRowHeight_,
                                dayColumnWidth_ - 3, dayRowHeight_, L.Row0Font);
        labels_[static_cast<size_t>(i)].opaque = true;
        labels_[static_cast<size_t>(i)].background = L.Draft ? kReportWhite : kReportSilver;
    }
    hoursBackground_ = -1;
    if (state_.PrintInColour) {
        // Drawn only in colour prints. Its z of -1 puts it behind the period labels and the cells.
        hoursBackground_ = MakeLabel("", 1, gridTop_, hoursWidth_ - 1, gridHeight_ - 20, L.Column0Font);
        ReportLabel& bg = labels_[static_cast<size_t>(hoursBackground_)];
        bg.opaque = true;
        bg.background = L.Draft || L.HideHoursColumn ? kReportWhite : kReportSilver;
        bg.z = -1;
    }
    // Period labels.
    for (auto& f : hourLabels_)
        std::fill(std::begin(f), std::end(f), -1);
    if (!L.HideHoursColumn) {
        for (int r = firstRow_; r <= lastRow_; r += step_) {
            for (int f = 0; f < TimeFrames; ++f) {
                if (!laid_[f])
                    continue;
                const double t = Trunc(gridTop_ + rowTop_[f][r] - rowTop_[f0][firstRow_]);
                // A row of the other frame that begins above the first printed row gets no label
                // and keeps -1. PlanCell passes over the same rows of frame 1.
                if (t < Trunc(gridTop_))
                    continue;
                // As wide as a day, and never narrower than its own column.
                const int i = MakeLabel(PeriodLabelText(m_, f, r), f == 0 ? 2 : w0_ + 2, t,
                                        std::max(dayColumnWidth_ - 3, f == 0 ? w0_ : w1_), dayRowHeight_,
                                        L.Column0Font);
                if (f == 1 && state_.PrintInColour && !L.Draft)
                    labels_[static_cast<size_t>(i)].colour = kReportMaroon;
                else
                    labels_[static_cast<size_t>(i)].colour = kBlack;
                hourLabels_[f][r] = i;
            }
        }
    }
    // The cell grid.
    elementsUsed_ = -1;
    // This is the highest slot in use, not a count: codes in slots 0 and 3 give 3, and each line
    // gets labels for 0 to 3. Without any code it is -1 and the loops over elements do nothing.
    for (int e = 0; e < CellElementSlots; ++e) {
        if (CodeInUse(L.CellCodes[static_cast<size_t>(e)]))
            elementsUsed_ = e;
    }
    overflow_ = false;
    // Lines below this number live in the flat tables; higher ones are made on demand in
    // extraLines_. Every lookup of a line divides at this value.
    builtLines_ = lineCount;
    extraLines_.clear();
    for (int d = 0; d < days; ++d) {
        for (int r = firstRow_; r <= lastRow_; r += step_) {
            for (int f = 0; f < TimeFrames; ++f) {
                if (!laid_[f])
                    continue;
                // The objects are made without size or place, and PlaceCell gives them both once
                // the box and all its lines exist.
                cellBoxes_[f][d][r] = MakeShape(0, 0, 0, 0);
                for (int l = 0; l < lineCount; ++l) {
                    for (int e = 0; e <= elementsUsed_; ++e) {
                        LabelAt(f, d, r, l, e) = MakeLabel("", 0, 0, 0, 0, L.CellFonts[static_cast<size_t>(e)]);
                        labels_.back().z = 2;
                        labels_.back().on = false;
                    }
                    LabelAt(f, d, r, l, 10) = MakeLabel("", 0, 0, 0, 0, L.OtherFont);
                    labels_.back().z = 3;
                    labels_.back().on = false;
                    const int lb = MakeShape(0, 0, 0, 0);
                    shapes_[static_cast<size_t>(lb)].penStyle = PenStyle::Clear;
                    shapes_[static_cast<size_t>(lb)].z = 1;
                    LineBoxAt(f, d, r, l) = lb;
                }
                PlaceCell(f, d, r);
            }
        }
    }
    // The subject list's labels.
    const double lefts[4] = {0, 7, 14, 39}, widths[4] = {7, 7, 25, 30};
    for (int i = 0; i < 4; ++i) {
        ReportLabel& l = listLabels_[static_cast<size_t>(i)];
        l = ReportLabel{};
        l.left = lefts[i] * listWidth_;
        l.top = 2;
        l.width = widths[i] * listWidth_;
        l.height = listHeight_;
        l.font = L.ListFont;
        // A column that starts beyond the page column gets width 0, which SubDetailBeforePrint
        // reads as not shown.
        if (l.left > usableWidth_)
            l.width = 0;
        else if (l.left + l.width > usableWidth_)
            l.width = usableWidth_ - l.left;
    }
    for (auto& c : listColumns_)
        c.clear();
    // Marks the end of the pool. DetailBeforePrint cuts both lists back to these sizes to drop the
    // lines that one timetable added.
    builtLabels_ = labels_.size();
    builtShapes_ = shapes_.size();
    // Copies of the rows and the band as laid out. Each timetable starts from them, because
    // GrowRows changes the working ones.
    std::copy(&rowTop_[0][0], &rowTop_[0][0] + TimeFrames * PeriodRowsPerFrame, &baseRowTop_[0][0]);
    std::copy(&rowHeight_[0][0], &rowHeight_[0][0] + TimeFrames * PeriodRowsPerFrame, &baseRowHeight_[0][0]);
    baseBandHeight_ = bandHeight_;
    plans_.assign(static_cast<size_t>(TimeFrames * MaxDays * PeriodRowsPerFrame), CellPlan{});
}

// Places the labels and the background of one line. `top` is in band pixels and `pitch` is the
// height the line may take; `fit` scales and shifts the elements vertically, while cellScale_
// stretches them horizontally.
void WeeklyReport::PlaceLine(int f, int d, int r, int l, double top, double pitch, const CellLineFit& fit)
{
    const double scale = fit.scale;
    const double left = Trunc(d * dayColumnWidth_ + hoursWidth_ + 2);
    // An element stays inside its cell's border, and the border inside the
    // page column.
    const double right = std::min<double>(left + Trunc(dayColumnWidth_ - 2) - 1, usableWidth_);
    for (int e = 0; e <= elementsUsed_; ++e) {
        const LayoutRect& rect = layout_.CellRects[static_cast<size_t>(e)];
        ReportLabel& lab = labels_[static_cast<size_t>(LineLabel(f, d, r, l, e))];
        lab.left = left + Trunc(rect.left * cellScale_);
        lab.top = top + rect.top * scale + fit.offset;
        // The width is the difference of the two truncated edges, not a truncated product, so
        // elements that share an edge still meet. At a scale of 1.5 an edge at 33 lands on 49 for
        // the element on either side of it.
        lab.width = Trunc(rect.right * cellScale_) - Trunc(rect.left * cellScale_);
        lab.height = (rect.bottom - rect.top) * scale;
        if (lab.left + lab.width > right)
            lab.width = std::max(0.0, right - lab.left);
    }
    // The text across the line sits 3 pixels further in than the cell's border and takes no part
    // in the element scaling.
    ReportLabel& whole = labels_[static_cast<size_t>(LineLabel(f, d, r, l, 10))];
    whole.left = Trunc(d * dayColumnWidth_ + hoursWidth_ + 5);
    whole.top = top;
    whole.width = Trunc(dayColumnWidth_ - 7);
    whole.height = pitch - 1;
    // The label lookup above has already made the line, so LineBox adds nothing here and the
    // reference `whole` stays valid.
    ReportShape& lb = shapes_[static_cast<size_t>(LineBox(f, d, r, l))];
    lb.left = whole.left;
    lb.top = whole.top;
    lb.width = whole.width;
    lb.height = whole.height;
}

// Puts a cell's box at its row and day and lays its built lines at the layout's own pitch.
// FillCell places the lines again when they have to share the box in another way.
void WeeklyReport::PlaceCell(int f, int d, int r)
{
    const int box = cellBoxes_[f][d][r];
    if (box < 0)
        return;
    const int f0 = laid_[0] ? 0 : 1;
    // Tops are measured from the first printed row of the reference frame, so periods left out
    // above it take no space.
    const double top = Trunc(gridTop_ + rowTop_[f][r] - rowTop_[f0][firstRow_]);
    const double left = Trunc(d * dayColumnWidth_ + hoursWidth_ + 2);
    ReportShape& s = shapes_[static_cast<size_t>(box)];
    s.left = left;
    s.top = top;
    s.width = Trunc(dayColumnWidth_ - 2);
    s.height = rowHeight_[f][r] - 1;
    // One box that reaches below the band is enough to set the flag; DetailBeforePrint then asks
    // for a break.
    if (top + s.height > bandHeight_)
        overflow_ = true;
    const CellLineFit laid;
    for (int l = 0; l < builtLines_; ++l)
        PlaceLine(f, d, r, l, top + 2 + layout_.LineHeight * l, layout_.LineHeight, laid);
}

// Fits the rows to the number of lines the cells need. The rows are worked out over all days, but
// only the cells of `day` are placed, so the caller runs it once for each day. It writes frame 0
// alone and is called when frames are not in use.
void WeeklyReport::ComputeGridGeometry(int day)
{
    const ResourceTable& table = Table();
    const int lineCount = std::clamp(layout_.LineCount, 1, kReportLines - 1);
    const int periods = std::clamp(m_.Periods, 1, MaxPeriods);
    int total = 0;
    for (int r = 0; r <= std::min(layout_.LastPeriod * 2, periods * 2 - 1); r += step_) {
        int needed = 1;
        for (int d = 0; d < std::clamp(m_.Days, 1, MaxDays); ++d) {
            const int cell = d * periods * 2 + r;
            // A set, because the same session may be reached through more than one layer and must
            // count once.
            std::set<int32_t> seen;
            const int layers = table.Kind() == ResourceKind::Room ? RoomLayers - 1 : 1;
            for (int l = 0; l < layers && resourceIndex_ >= 0; ++l) {
                const int32_t s = table.Occ(static_cast<size_t>(resourceIndex_), l, cell);
                if (s < 0)
                    continue;
                WalkRing(m_, s, [&](int32_t k) {
                    const Session& x = m_.Sessions[static_cast<size_t>(k)];
                    if (x.cell == cell && SessionConcerns(m_, x, table.Kind(), resourceIndex_))
                        seen.insert(k);
                    return true;
                });
            }
            int count = static_cast<int>(seen.size());
            const int ct = CellTextAt(d, r);
            if (ct >= 0) {
                const CellText& t = m_.CellTexts[static_cast<size_t>(ct)];
                // The lines of the cell's own text need room as well, so each one that is not
                // empty counts like a session.
                for (int i = 0; i < 4; ++i)
                    count += TextOf(t.lines[i]).empty() ? 0 : 1;
                count += TextOf(t.line5).empty() ? 0 : 1;
            }
            needed = std::max(needed, count);
        }
        // Rows shrink but do not exceed the layout's line count. With 4 lines of 14 pixels, a row
        // that needs 2 is 32 high and one that needs 6 stays at 60; GrowRows deals with the
        // surplus later.
        const int lines = layout_.FitCellHeight && needed < lineCount ? needed : lineCount;
        rowTop_[0][r] = total;
        rowHeight_[0][r] = std::max(leastRow_, layout_.LineHeight * lines + 4);
        total += rowHeight_[0][r];
    }
    // Rows above the first printed one were summed too, so their height is taken off again.
    bandHeight_ = Trunc(headerBottom_ + 5 + dayRowHeight_ + total - rowTop_[0][firstRow_] + 10);
    if (hoursBackground_ >= 0)
        labels_[static_cast<size_t>(hoursBackground_)].height = total - rowTop_[0][firstRow_];
    if (!layout_.HideHoursColumn) {
        for (int r = firstRow_; r <= lastRow_; r += step_) {
            const int i = hourLabels_[0][r];
            const double t = Trunc(gridTop_ + rowTop_[0][r] - rowTop_[0][firstRow_]);
            if (i >= 0 && t >= Trunc(gridTop_))
                labels_[static_cast<size_t>(i)].top = t;
        }
    }
    for (int r = firstRow_; r <= lastRow_; r += step_)
        PlaceCell(0, day, r);
}

// ---- Per timetable ---------------------------------------------------------------------------

void WeeklyReport::BeginRun()
{
    // TimetableCounter counts every row offered and printedCount_ only those that passed the
    // filters. Both start over, or a second run would filter and number from where the first one
    // ended.
    state_.Selection.TimetableCounter = 0;
    printedCount_ = 0;
    listIndex_ = 0;
    notePrinted_ = false;
}

// Index of the text record for a cell of the current resource, or -1 when there is none. The index
// found is also checked against the records really present.
int WeeklyReport::CellTextAt(int d, int r) const
{
    if (resourceIndex_ < 0)
        return -1;
    const int ct = FindCellText(m_, d, r, Table(), resourceIndex_);
    return ct >= 0 && ct < static_cast<int>(m_.CellTexts.size()) ? ct : -1;
}

// The session that frame f shows at row r, or -1. Teachers and groups keep each frame on the layer
// of the same number; for rooms the layers are searched for the first session that belongs to the
// frame. A frame unticked for teachers or rooms shows nothing.
int32_t WeeklyReport::ShownSession(int r, int f, const DaySessionTable& dt) const
{
    const auto at = [&](int l) { return dt.at[static_cast<size_t>(l)][static_cast<size_t>(r)]; };
    if (!m_.UsarBandas)
        return f == 0 ? at(0) : -1;
    if (setup_.kind == 1)
        return setup_.teacherFrames[f] ? at(f) : -1;
    if (setup_.kind == 3) {
        if (!setup_.roomFrames[f])
            return -1;
        for (int l = 0; l < RoomLayers; ++l) {
            const int32_t s = at(l);
            if (s >= 0 && FrameLayer(m_.Sessions[static_cast<size_t>(s)]) == f)
                return s;
        }
        return -1;
    }
    return at(f);
}

bool WeeklyReport::SameLesson(int32_t a, int32_t b, int d, int ra, int rb) const
{
    const int periods = m_.Periods;
    // Rows become cell numbers of the week, two to a period: with 6 periods, row 2 of day 1 is
    // cell 14.
    return SameAssignmentsForResource(m_, a, b, d * periods * 2 + ra, d * periods * 2 + rb, Table(), resourceIndex_) != 0;
}

// Adds up the minutes of the consecutive rows that hold the session or another piece of the same
// lesson. Two half rows of 30 give 60, and the first row without it ends the count.
int WeeklyReport::DurationMinutes(int32_t session, int d, int row, const DaySessionTable& dt) const
{
    const Session& s = m_.Sessions[static_cast<size_t>(session)];
    const int frame = FrameLayer(s);
    const int layer = Table().Kind() == ResourceKind::Room ? 0 : frame;
    const int periods = std::clamp(m_.Periods, 1, MaxPeriods);
    // Counting begins at the given row when the table shows this very session there, else one row
    // further down.
    int r = dt.at[static_cast<size_t>(layer)][static_cast<size_t>(row)] == session ? row : row + 1;
    const int stepRows = m_.MediasHoras ? 1 : 2;
    // A period's minutes come from its texts (up to nine digits): summed in
    // 64 bits, the session's length is held to the int's range.
    int64_t minutes = 0;
    for (; r < periods * 2; r += stepRows) {
        int32_t there = -1;
        for (int l = 0; l < RoomLayers && there < 0; ++l) {
            const int32_t x = dt.at[static_cast<size_t>(l)][static_cast<size_t>(r)];
            if (x >= 0 && (x == session || SameLesson(session, x, d, row, r)))
                there = x;
            if (Table().Kind() != ResourceKind::Room)
                break;
        }
        if (there < 0)
            break;
        minutes += m_.PeriodTexts[frame][r].durationMinutes;
    }
    return static_cast<int>(std::min<int64_t>(minutes, std::numeric_limits<int>::max()));
}

// Keeps a line's background inside its cell. For a cell from 100 to 150, a line at 140 that is 13
// high would end at 153 and is cut to 6, which leaves 4 pixels above the border. A line that
// starts too low gets height 0.
void WeeklyReport::CutLineBox(ReportShape& lineBox, const ReportShape& cellBox) const
{
    const double bottom = cellBox.top + cellBox.height;
    if (lineBox.top + lineBox.height > bottom)
        lineBox.height = std::max(0.0, bottom - 4 - lineBox.top);
}

// Fills one line of a cell. The result is 1 for a printed line, -1 when the session is not the
// resource's, and -2 when nothing was printed and no more lines should follow. Session -1 stands
// for a free cell, which gets its preference code alone.
int WeeklyReport::FillReportCell(int32_t session, int day, int line, int row)
{
    if (day < 0 || day >= MaxDays || row < 0 || row >= PeriodRowsPerFrame || line < 0 || line >= kMaxPrintedLines)
        return -2;
    const Session* s = session >= 0 && IsSessionIndex(m_, session) ? &m_.Sessions[static_cast<size_t>(session)] : nullptr;
    const int frame = s ? FrameLayer(*s) : 0;
    if (setup_.kind == 1 && layout_.AccumulateGroups && line > 0)
        return -2;
    // The box is that of the session's own frame, taken from the session and not from the caller.
    const int box = cellBoxes_[frame][day][row];
    if (box < 0)
        return -2;
    // The line's objects first: making them may move every shape.
    const int lb = LineBox(frame, day, row, line);
    if (lb < 0)
        return -2;
    // From here on the line exists, so the label lookups below add nothing and these two
    // references hold.
    ReportShape& cellBox = shapes_[static_cast<size_t>(box)];
    ReportShape& lineBox = shapes_[static_cast<size_t>(lb)];

    TimetableView view{setup_.kind, resourceIndex_, &layout_};
    // cellLines_ is set by FillCell while it works, so a cell with more lines than the layout
    // provides is described by its real number.
    ElementContext ctx = CellContext(m_, view, s ? session : -1, day, row, line, std::max(layout_.LineCount, cellLines_));
    ctx.composedGrid = &composed_;

    if (!s) {
        lineBox.brush = kReportWhite;
        lineBox.brushStyle = 0;
        lineBox.on = true;
        CutLineBox(lineBox, cellBox);
        for (int e = 0; e <= elementsUsed_; ++e) {
            // A free cell prints just its preference elements, and those on the first line alone.
            if (ElementOfCode(layout_.CellCodes[static_cast<size_t>(e)]) != CellElement::Pref || line != 0)
                continue;
            ReportLabel& lab = labels_[static_cast<size_t>(LineLabel(frame, day, row, line, e))];
            lab.text = ElementText(CellElement::Pref, ctx).value_or("");
            FitText(measure_, ScaledFont(layout_.CellFonts[static_cast<size_t>(e)], lineScale_), lab.width, lab.text,
                    lab.font);
            lab.colour = kBlack;
            lab.on = true;
        }
        return -2;
    }
    if (!SessionConcerns(m_, *s, Table().Kind(), resourceIndex_))
        return -1;

    // The index is checked against both the count and the records present. Without a subject the
    // line falls back to black on white.
    const SubjectName* subject = s->subjectName >= 0 && s->subjectName < m_.SubjectNameCount &&
                                         s->subjectName < static_cast<int32_t>(m_.SubjectNames.size())
                                     ? &m_.SubjectNames[static_cast<size_t>(s->subjectName)]
                                     : nullptr;
    const bool colour = state_.PrintInColour && !layout_.Draft && subject;
    lineBox.on = true;
    // The mask drops the high byte of the stored colour and keeps the three colour bytes.
    lineBox.brush = colour ? static_cast<uint32_t>(subject->COLORFONDO) & 0xFFFFFF : kReportWhite;
    lineBox.brushStyle = colour ? std::clamp(subject->ESTILOFOND, 0, 7) : 0;
    CutLineBox(lineBox, cellBox);

    DaySessionTable dt;
    BuildDaySessionTable(m_, Table(), resourceIndex_, day, true, dt);
    ctx.durationMinutes = DurationMinutes(session, day, row, dt);
    const double bottom = cellBox.top + cellBox.height, right = cellBox.left + cellBox.width;
    // The texts first, then each fitted to its box; the mark of the
    // sessions a cell leaves out, where it follows this line, after the
    // text of the element furthest right, else across the line.
    std::vector<double> rights(static_cast<size_t>(elementsUsed_ + 1), -1);
    std::vector<bool> shown(static_cast<size_t>(elementsUsed_ + 1), false);
    for (int e = 0; e <= elementsUsed_; ++e) {
        const CellElement element = ElementOfCode(layout_.CellCodes[static_cast<size_t>(e)]);
        if (!CodeInUse(layout_.CellCodes[static_cast<size_t>(e)]))
            continue;
        ReportLabel& lab = labels_[static_cast<size_t>(LineLabel(frame, day, row, line, e))];
        // An element that would touch or pass the bottom of the box, or begins beyond its right
        // edge, stays off rather than printing over the next cell.
        if (lab.top >= bottom || lab.top + lab.height >= bottom || lab.left >= right)
            continue;
        lab.on = true;
        lab.colour = colour ? static_cast<uint32_t>(subject->COLORFUENT) : kBlack;
        lab.text = ElementText(element, ctx).value_or("");
        shown[static_cast<size_t>(e)] = true;
        if (!lab.text.empty() && lab.width > 0)
            rights[static_cast<size_t>(e)] = lab.left + lab.width;
    }
    // The element can be chosen only after all the texts are known, which is why filling and
    // fitting are two loops.
    const int ending = lineEnding_.empty() ? -1 : ElementTakingEnding(rights);
    for (int e = 0; e <= elementsUsed_; ++e) {
        if (!shown[static_cast<size_t>(e)])
            continue;
        ReportLabel& lab = labels_[static_cast<size_t>(LineLabel(frame, day, row, line, e))];
        // Fitting starts from the layout's font and not from the label's own, so a size shrunk for
        // an earlier timetable is not shrunk again.
        FitText(measure_, ScaledFont(layout_.CellFonts[static_cast<size_t>(e)], lineScale_), lab.width, lab.text,
                lab.font, e == ending ? std::string_view(lineEnding_) : std::string_view());
    }
    if (!lineEnding_.empty() && ending < 0) {
        ReportLabel& across = labels_[static_cast<size_t>(LineLabel(frame, day, row, line, 10))];
        across.on = true;
        across.colour = kBlack;
        // Standing alone, the mark goes without its first character. The text is known not to be
        // empty here, so the cut cannot fail.
        across.text = lineEnding_.substr(1);
        FitText(measure_, ScaledFont(layout_.OtherFont, lineScale_), across.width, across.text, across.font);
    }
    return 1;
}

// Works out what a cell prints without touching any object: whether it has a box, the last row the
// box covers, its sessions and its lines of text. A plan returned early keeps `box` false, and
// FillCell then leaves the cell alone.
WeeklyReport::CellPlan WeeklyReport::PlanCell(int d, int r, int f, const DaySessionTable& dt)
{
    CellPlan plan;
    int ct = CellTextAt(d, r);
    int ctFrame = 0;
    if (ct >= 0)
        ctFrame = m_.UsarBandas ? std::clamp<int>(m_.CellTexts[static_cast<size_t>(ct)].timeFrame, 0, 1) : 0;
    // The text of a frame that is unticked for teachers or rooms is dropped. Groups have no such
    // boxes and keep theirs.
    if (m_.UsarBandas && ct >= 0 && setup_.kind != 2) {
        const auto& boxes = setup_.kind == 1 ? setup_.teacherFrames : setup_.roomFrames;
        if (!boxes[ctFrame])
            ct = -1;
    }
    const int32_t session = ShownSession(r, f, dt);
    const bool textHere = ct >= 0 && ctFrame == f;
    if ((session < 0 && !textHere) || cellBoxes_[f][d][r] < 0)
        return plan;
    const int f0 = laid_[0] ? 0 : 1;
    // Rows of frame 1 that begin above the first printed row would land over the header, so they
    // get no box.
    if (f == 1 && Trunc(gridTop_ + rowTop_[f][r] - rowTop_[f0][firstRow_]) < Trunc(gridTop_))
        return plan;

    int last = r;
    if (session >= 0 && !layout_.RepeatInEveryCell) {
        const Session& s = m_.Sessions[static_cast<size_t>(session)];
        // A row the box above covers.
        const int above = r - step_;
        // No row above the first printed one is looked at. A lesson that began in a period left
        // out therefore still gets its box here.
        if (above >= firstRow_) {
            const int32_t prev = ShownSession(above, f, dt);
            if (prev >= 0 && (prev == session || (s.piece > 0 && SameLesson(prev, session, d, above, r))))
                return plan;
        }
        // One box covers the rows that continue the same lesson. With a step of 2, a session at
        // rows 2, 4 and 6 gives row 2 a last row of 6, while rows 4 and 6 return above without a
        // box. A gap or another lesson ends the run.
        for (int next = r + step_; next <= lastRow_; next += step_) {
            const int32_t x = ShownSession(next, f, dt);
            if (x < 0)
                break;
            const Session& sx = m_.Sessions[static_cast<size_t>(x)];
            if (x == session || (s.piece == 0 && sx.piece != 0 && SameLesson(session, x, d, r, next)))
                last = next;
            else
                break;
        }
    }
    plan.box = true;
    plan.lastRow = last;
    plan.session = session;

    // Every session of the resource at the cell, ring by ring; a line that
    // reads as one already there is not repeated.
    const int cell = d * m_.Periods * 2 + r;
    const TimetableView view{setup_.kind, resourceIndex_, &layout_};
    std::set<int32_t> filled;
    std::set<std::string> keys;
    auto walk = [&](int32_t start) {
        return CollectCellSessions(m_, view, start, cell, d, r, filled, keys, plan.sessions);
    };
    if (setup_.kind == 3 && session >= 0) {
        // A room may hold sessions on several layers. Each layer of this frame adds its ring to
        // the same list, and the shared sets remove what repeats.
        for (int l = 0; l < RoomLayers; ++l) {
            const int32_t x = dt.at[static_cast<size_t>(l)][static_cast<size_t>(r)];
            if (x < 0 || FrameLayer(m_.Sessions[static_cast<size_t>(x)]) != f)
                continue;
            if (m_.UsarBandas && !setup_.roomFrames[f])
                continue;
            if (!walk(x))
                break;
        }
    } else if (session >= 0) {
        walk(session);
    }
    if (textHere) {
        const CellText& t = m_.CellTexts[static_cast<size_t>(ct)];
        // Empty lines are passed over, so the texts close up in the cell instead of leaving
        // blanks.
        for (const std::string_view text : {TextOf(t.lines[0]), TextOf(t.lines[1]), TextOf(t.lines[2]),
                                            TextOf(t.lines[3]), TextOf(t.line5)})
            if (!text.empty())
                plan.texts.emplace_back(text);
    }
    return plan;
}

// A copy of the rows in the form that the fitting functions work on. Nothing changes here until
// SetRows puts a result back.
WeekRows WeeklyReport::Rows() const
{
    WeekRows rows;
    std::copy(&rowTop_[0][0], &rowTop_[0][0] + TimeFrames * PeriodRowsPerFrame, &rows.top[0][0]);
    std::copy(&rowHeight_[0][0], &rowHeight_[0][0] + TimeFrames * PeriodRowsPerFrame, &rows.height[0][0]);
    rows.laid = laid_;
    rows.firstRow = firstRow_;
    rows.lastRow = lastRow_;
    rows.step = step_;
    return rows;
}

// Takes back just the tops and heights; the range, the step and the laid frames remain as
// BuildTimetableGrid set them.
void WeeklyReport::SetRows(const WeekRows& rows)
{
    std::copy(&rows.top[0][0], &rows.top[0][0] + TimeFrames * PeriodRowsPerFrame, &rowTop_[0][0]);
    std::copy(&rows.height[0][0], &rows.height[0][0] + TimeFrames * PeriodRowsPerFrame, &rowHeight_[0][0]);
}

// Needs the plans of all cells, since a row is shared by every day and its fullest cell counts.
void WeeklyReport::GrowRows()
{
    // The rows fitted to what this timetable's cells print; the band grows
    // down the page by what the grid took of it.
    std::vector<CellRows> cells;
    for (int f = 0; f < TimeFrames; ++f) {
        if (!laid_[f])
            continue;
        for (int d = 0; d < std::clamp(m_.Days, 1, MaxDays); ++d)
            for (int r = firstRow_; r <= lastRow_; r += step_) {
                const CellPlan& plan = PlanAt(f, d, r);
                if (plan.box)
                    cells.push_back({f, r, plan.lastRow, static_cast<int>(plan.sessions.size()),
                                     static_cast<int>(plan.texts.size())});
            }
    }
    const int page = UsablePageHeight(layout_);
    GridRoom room;
    // Two limits on the growth: the free page below the band, and the distance from the grid's top
    // to the end of the band or the page, whichever comes first.
    room.belowBand = std::max(0.0, page - bandHeight_);
    room.toBandBottom = std::floor(std::min<double>(bandHeight_, page)) - Trunc(gridTop_);
    WeekRows rows = Rows();
    const int grown = GrowRowsForCells(rows, cells, lineShape_, leastRow_, room);
    SetRows(rows);
    // The band takes only what the page has left: if the rows grew by 80 and 50 are free below, it
    // grows by 50 and the rest comes out of its own room. The hours background follows the full
    // 80.
    bandHeight_ += std::clamp<double>(grown, 0.0, room.belowBand);
    if (hoursBackground_ >= 0)
        labels_[static_cast<size_t>(hoursBackground_)].height += grown;
}

// Runs while the page is laid out and again for each timetable, whose rows may have been refitted.
// False means that the rows were left as they were.
bool WeeklyReport::FitRowsToPage()
{
    WeekRows rows = Rows();
    if (!ShareThePageHeight(rows, leastRow_, UsablePageHeight(layout_), gridTop_, bandHeight_))
        return false;
    SetRows(rows);
    return true;
}

// Moves the period labels and all cells to the current rows. It has to run after the last change
// to the rows and before FillCell, which takes the placed boxes as its starting point.
void WeeklyReport::PlaceGrid()
{
    const int f0 = laid_[0] ? 0 : 1;
    for (int f = 0; f < TimeFrames; ++f) {
        if (!laid_[f])
            continue;
        for (int r = firstRow_; r <= lastRow_; r += step_) {
            const int i = hourLabels_[f][r];
            const double t = Trunc(gridTop_ + rowTop_[f][r] - rowTop_[f0][firstRow_]);
            if (i >= 0 && t >= Trunc(gridTop_)) {
                // A row lower than a line of the hours column takes its
                // label smaller.
                ReportLabel& label = labels_[static_cast<size_t>(i)];
                // A row of 12 pixels under a label line of 16 gives a label 12 high with its font
                // at 0.75. The font is scaled from the layout's each time, so it returns to full
                // size when the row does.
                const double room = std::min<double>(dayRowHeight_, std::max(1, rowHeight_[f][r]));
                label.top = t;
                label.height = room;
                label.font = ScaledFont(layout_.Column0Font, room / dayRowHeight_);
            }
            for (int d = 0; d < std::clamp(m_.Days, 1, MaxDays); ++d)
                PlaceCell(f, d, r);
        }
    }
}

// Draws one planned cell: the box over all the rows it covers, then the sessions, the lines of
// text and the mark of what was left out, in that order.
void WeeklyReport::FillCell(int d, int r, int f)
{
    const CellPlan& plan = PlanAt(f, d, r);
    if (!plan.box)
        return;
    double boxTop = 0, boxHeight = 0;
    {
        // Placing the lines below may add shapes: no reference to the box
        // outlives this block.
        ReportShape& cellBox = shapes_[static_cast<size_t>(cellBoxes_[f][d][r])];
        cellBox.pen = f == 1 ? kReportMaroon : kBlack;
        // A box over several rows runs to the end of the last. Rows at 100 and 160, each 60 high,
        // give 220 - 100 - 1 = 119.
        if (plan.lastRow != r)
            cellBox.height = (rowTop_[f][plan.lastRow] + rowHeight_[f][plan.lastRow]) - rowTop_[f][r] - 1;
        cellBox.on = true;
        boxTop = cellBox.top;
        // Kept as a value because the shape may move. FitCellLines gets this height plus 1 minus
        // 4, the reverse of how a row is made: a row of 60 has a box of 59 and offers 56, four
        // lines of 14.
        boxHeight = cellBox.height;
    }

    // The lines share the box: the sessions, the lines of the cell text,
    // and the mark of the sessions left out.
    const CellLineFit fit = FitCellLines(static_cast<int>(plan.sessions.size()), static_cast<int>(plan.texts.size()),
                                         boxHeight + 1 - 4, lineShape_);
    const int lines = fit.Lines();
    // PlaceCell has already laid the built lines at the layout's pitch. They are placed anew only
    // when the fit uses another pitch or needs more lines than were built.
    if (fit.pitch != layout_.LineHeight || fit.textPitch != layout_.LineHeight || lines > builtLines_)
        for (int l = 0; l < lines; ++l)
            PlaceLine(f, d, r, l, boxTop + 2 + fit.Top(l), l < fit.sessions ? fit.pitch : fit.textPitch, fit);
    // FillReportCell and the line measurements read these two members instead of parameters. They
    // are put back at the end, or the next cell would inherit this one's scale.
    lineScale_ = fit.scale;
    cellLines_ = lines;
    int L = 0;
    for (const int32_t k : plan.sessions) {
        if (L >= fit.sessions)
            break;
        // The ending must be set before the call, since FillReportCell fits the texts with it in
        // mind.
        lineEnding_ = SessionLineEnding(fit, L);
        // A session that prints nothing does not use up its line; the next one takes it.
        if (FillReportCell(k, d, L, r) == 1)
            ++L;
    }
    lineEnding_.clear();
    // A line of text across the cell fits its width as a session's
    // elements do: a smaller font, then cut with an ellipsis.
    auto wholeLine = [&](int line, std::string text, std::string_view ending) {
        ReportLabel& lab = labels_[static_cast<size_t>(LineLabel(f, d, r, line, 10))];
        lab.on = true;
        lab.colour = kBlack;
        lab.text = std::move(text);
        FitText(measure_, ScaledFont(layout_.OtherFont, fit.textScale), lab.width, lab.text, lab.font, ending);
    };
    // The texts follow the lines really printed, L, which may be fewer than the sessions planned
    // for.
    for (int t = 0; t < fit.texts; ++t)
        wholeLine(L + t, plan.texts[static_cast<size_t>(t)], TextLineEnding(fit, t));
    if (const std::string mark = MarkLine(fit); !mark.empty())
        wholeLine(L + fit.texts, mark, {});
    lineScale_ = 1;
    cellLines_ = 0;
}

// Switches on the boxes of the cells that nothing occupies. It comes after all cells are filled,
// and passes over those that FillCell has drawn.
void WeeklyReport::FreeCells(int d, const DaySessionTable& dt)
{
    const int f0 = laid_[0] ? 0 : 1;
    if (setup_.kind == 2) {
        const Resource& g = m_.Groups[static_cast<size_t>(resourceIndex_)];
        // A group lives in one frame, so its free cells are looked for there alone, and the period
        // labels of the other frame are switched off.
        const int gf = m_.UsarBandas ? std::clamp<int>(g.timeFrame, 0, 1) : 0;
        if (!layout_.HideHoursColumn) {
            for (int f = 0; f < TimeFrames; ++f)
                for (int r = firstRow_; r <= lastRow_; r += step_)
                    if (hourLabels_[f][r] >= 0)
                        labels_[static_cast<size_t>(hourLabels_[f][r])].on = f == gf;
        }
        if (!laid_[gf])
            return;
        for (int r = firstRow_; r <= lastRow_; r += step_) {
            if (dt.at[static_cast<size_t>(gf)][static_cast<size_t>(r)] >= 0)
                continue;
            const int ct = CellTextAt(d, r);
            if (ct >= 0 && (m_.UsarBandas ? m_.CellTexts[static_cast<size_t>(ct)].timeFrame : 0) == gf)
                continue;
            ReportShape& box = shapes_[static_cast<size_t>(cellBoxes_[gf][d][r])];
            box.on = true;
            box.pen = gf == 1 ? kReportMaroon : kBlack;
        }
        return;
    }
    // For teachers and rooms, free boxes are drawn in frame 0 alone.
    if (!laid_[f0] || f0 != 0)
        return;
    const auto& boxes = setup_.kind == 1 ? setup_.teacherFrames : setup_.roomFrames;
    for (int r = firstRow_; r <= lastRow_; r += step_) {
        int32_t shown = -1;
        if (!m_.UsarBandas) {
            shown = dt.at[0][static_cast<size_t>(r)];
        } else if (setup_.kind == 1) {
            shown = boxes[0] ? dt.at[0][static_cast<size_t>(r)] : -1;
        } else {
            // In a room any layer may occupy the cell, provided its session belongs to a frame
            // that is ticked.
            for (int l = 0; l < RoomLayers && shown < 0; ++l) {
                const int32_t x = dt.at[static_cast<size_t>(l)][static_cast<size_t>(r)];
                if (x >= 0 && boxes[FrameLayer(m_.Sessions[static_cast<size_t>(x)])])
                    shown = x;
            }
        }
        if (shown >= 0)
            continue;
        const int ct = CellTextAt(d, r);
        if (ct >= 0) {
            const int ctFrame = m_.UsarBandas ? std::clamp<int>(m_.CellTexts[static_cast<size_t>(ct)].timeFrame, 0, 1) : 0;
            if (!m_.UsarBandas || boxes[ctFrame])
                continue;
        }
        // Both frames print in the same day column. A free box of frame 0 is left out when a frame
        // 1 row that overlaps it in time is occupied, since the two would cover each other.
        if (m_.UsarBandas && laid_[1] && boxes[1]) {
            bool busy = false;
            for (int r1 = 0; r1 < m_.Periods * 2 && !busy; ++r1) {
                if (!SlotsOverlap(m_, 0, r, 1, r1))
                    continue;
                const int32_t x = ShownSession(r1, 1, dt);
                const int ct1 = CellTextAt(d, r1);
                busy = x >= 0 || (ct1 >= 0 && m_.CellTexts[static_cast<size_t>(ct1)].timeFrame == 1);
            }
            if (busy)
                continue;
        }
        const int box = cellBoxes_[0][d][r];
        if (box < 0)
            continue;
        ReportShape& cellBox = shapes_[static_cast<size_t>(box)];
        cellBox.on = true;
        cellBox.pen = kBlack;
        // The condition code's line fits a box lower than a line.
        const double boxTop = cellBox.top;
        // One session line and no text: in a row lower than a line, the preference code is scaled
        // to fit just as a session would be.
        const CellLineFit fit = FitCellLines(1, 0, cellBox.height + 1 - 4, lineShape_);
        if (fit.pitch != layout_.LineHeight)
            PlaceLine(0, d, r, 0, boxTop + 2, fit.pitch, fit);
        lineScale_ = fit.scale;
        FillReportCell(-1, d, 0, r);
        lineScale_ = 1;
    }
}

// Prepares one timetable and returns false when the row is not to be printed. The order inside
// matters: reset the objects, plan the cells, refit the rows, place the grid, fill the cells, then
// draw the free boxes.
bool WeeklyReport::DetailBeforePrint(const ReportRow& row, TimetableBreak& brk)
{
    brk = TimetableBreak::None;
    const ResourceTable& table = Table();
    resourceIndex_ = FindResourceByName(m_, table, row.ABREV, -1);
    if (!IsRealIndex(resourceIndex_) || resourceIndex_ >= table.Limit())
        resourceIndex_ = -1;
    PrintSelection& sel = state_.Selection;
    // Counted before the filters run, as they take this position of the row as one of their
    // inputs.
    ++sel.TimetableCounter;
    printed_ = true;
    notePrinted_ = false;
    listIndex_ = 0;
    if (!PassesPrintFilters(sel, sel.TimetableCounter, row.ABREV, row.DEPART, setup_.teacherPage) ||
        resourceIndex_ < 0) {
        // A row that names no resource of the model has no timetable to print.
        printed_ = false;
        return false;
    }
    // Rises only for timetables that print, so the number shown in the header has no gaps.
    ++printedCount_;
    if (layout_.AddList)
        listCount_ = BuildSubjectList();
    composed_ = ComposedPreferenceGrid(m_, table[static_cast<size_t>(resourceIndex_)]);

    // Everything off; boxes back to their row height.
    for (int f = 0; f < TimeFrames; ++f)
        for (int d = 0; d < MaxDays; ++d)
            for (int r = 0; r < PeriodRowsPerFrame; ++r) {
                const int box = cellBoxes_[f][d][r];
                if (box < 0)
                    continue;
                // Labels and boxes are reused from one timetable to the next. A cell that stays
                // empty now would otherwise show the previous resource's lesson.
                shapes_[static_cast<size_t>(box)].on = false;
                shapes_[static_cast<size_t>(box)].height = rowHeight_[f][r] - 1;
                for (int l = 0; l < kReportLines; ++l) {
                    if (LineBoxAt(f, d, r, l) >= 0) {
                        ReportShape& lb = shapes_[static_cast<size_t>(LineBoxAt(f, d, r, l))];
                        lb.on = false;
                        lb.height = layout_.LineHeight - 1;
                    }
                    for (int e = 0; e < kReportLines; ++e) {
                        if (LabelAt(f, d, r, l, e) >= 0) {
                            ReportLabel& lab = labels_[static_cast<size_t>(LabelAt(f, d, r, l, e))];
                            lab.on = false;
                            lab.text.clear();
                        }
                    }
                }
            }

    // The lines of the cells a timetable added before, and the rows as the
    // page was laid out.
    labels_.resize(builtLabels_);
    shapes_.resize(builtShapes_);
    extraLines_.clear();
    // Without this each timetable would start from the rows grown for the one before.
    std::copy(&baseRowTop_[0][0], &baseRowTop_[0][0] + TimeFrames * PeriodRowsPerFrame, &rowTop_[0][0]);
    std::copy(&baseRowHeight_[0][0], &baseRowHeight_[0][0] + TimeFrames * PeriodRowsPerFrame, &rowHeight_[0][0]);
    bandHeight_ = baseBandHeight_;
    if (hoursBackground_ >= 0)
        labels_[static_cast<size_t>(hoursBackground_)].height = gridHeight_ - 20;

    const int days = std::clamp(m_.Days, 1, MaxDays);
    std::array<DaySessionTable, MaxDays> tables;
    for (int d = 0; d < days; ++d) {
        BuildDaySessionTable(m_, table, resourceIndex_, d, true, tables[static_cast<size_t>(d)]);
        if (!m_.UsarBandas && layout_.FitCellHeight)
            ComputeGridGeometry(d);
    }
    // What every cell prints, the rows grown to hold it, then the cells.
    for (auto& plan : plans_)
        plan = CellPlan{};
    for (int d = 0; d < days; ++d)
        for (int r = firstRow_; r <= lastRow_; r += step_)
            for (int f = 0; f < TimeFrames; ++f)
                if (laid_[f])
                    PlanAt(f, d, r) = PlanCell(d, r, f, tables[static_cast<size_t>(d)]);
    if (FitRowsToPage() && hoursBackground_ >= 0)
        labels_[static_cast<size_t>(hoursBackground_)].height = bandHeight_ - gridTop_;
    GrowRows();
    // ComputeGridGeometry may have set the flag for rows that have changed since. PlaceGrid
    // decides it again from the final ones.
    overflow_ = false;
    PlaceGrid();
    for (int d = 0; d < days; ++d)
        for (int r = firstRow_; r <= lastRow_; r += step_)
            for (int f = 0; f < TimeFrames; ++f)
                if (laid_[f])
                    FillCell(d, r, f);
    for (int d = 0; d < days; ++d)
        FreeCells(d, tables[static_cast<size_t>(d)]);

    // Asked for when each timetable gets its own place, or when a box passed the end of the band.
    // With two or more columns the next column is enough.
    if (layout_.OnePerSheet || overflow_)
        brk = layout_.Columns >= 2 ? TimetableBreak::NewColumn : TimetableBreak::NewPage;

    // All texts are set again for each timetable, since the fitting below may cut them in place.
    header_[HeaderProduct].text = std::string(kProductLabel);
    header_[HeaderCentre].text = setup_.centreName;
    header_[HeaderTitle].text = setup_.timetableWord + " - " + setup_.kindWord;
    header_[HeaderAbbreviation].text = row.ABREV;
    header_[HeaderName].text = row.NOMBRE;
    header_[HeaderTNCG].text = row.TURNO + " - " + row.NIVEL + " - " + row.CURSO + " - " + row.GRUPO;
    // The byte BA is the raised "o" of the "Nº" sign in the single-byte character set of these
    // texts.
    header_[HeaderNumber].text = "N\xBA " + std::to_string(printedCount_);
    header_[HeaderPage].text = "P.: ";
    if (setup_.kind == 1)
        header_[HeaderDepartment].text = setup_.departmentLabel + " " + row.DEPART;
    if (setup_.kind == 2) {
        header_[HeaderTutor].text = setup_.tutorLabel + " " + row.TUTOR;
        // The lookup may be unset or find no name; the tutor then appears as the row gives it.
        const std::string name = setup_.tutorName ? setup_.tutorName(row.TUTOR) : std::string();
        if (!name.empty())
            header_[HeaderTutor].text = setup_.tutorLabel + " " + name;
    }
    // A header text grows to its length, as far as the column allows; a
    // longer one takes a smaller font, down to the readable size, and is
    // then cut with an ellipsis.
    for (int p = 0; p < HeaderLogo1; ++p) {
        // The loop stops at the first logo, so it relies on the text parts standing before the
        // logos in the enumeration.
        ReportLabel& h = header_[static_cast<size_t>(p)];
        const double room = std::max(0.0, usableWidth_ - h.left);
        const FontRecord placed = headerFonts_[static_cast<size_t>(p)];
        FitText(measure_, placed, room, h.text, h.font);
        // The width does not fall below what the part had, and 4 pixels are added to the measured
        // text. The room left in the column bounds both.
        h.width = std::min(std::max(h.width, measure_.Width(h.font, h.text) + 4), room);
    }
    return true;
}

// ---- Sub-band -----------------------------------------------------------------------------------

bool WeeklyReport::SubDetailNeedData() const
{
    // Asked before each sub-band: the note comes first, then one band for each row of the list.
    // With a note and a list of 3 subjects it answers true four times, provided
    // SubDetailBeforePrint runs after each.
    if (!printed_)
        return false;
    if (layout_.AddComments && !notePrinted_)
        return true;
    return layout_.AddList && listIndex_ < listCount_;
}

// Fills subLabels_ and subHeight_ for one sub-band and moves on by one step. That step lets
// SubDetailNeedData come to an end.
void WeeklyReport::SubDetailBeforePrint()
{
    subLabels_.clear();
    subHeight_ = 0;
    if (layout_.AddComments && !notePrinted_) {
        notePrinted_ = true;
        ReportLabel memo;
        memo.top = 2;
        memo.left = 0;
        memo.height = 6 * listHeight_;
        memo.width = std::min<double>(Trunc(hoursWidth_ + std::clamp(m_.Days, 1, MaxDays) * dayColumnWidth_), usableWidth_);
        memo.font = layout_.ListFont;
        std::string note;
        // A successful GetResourceNote leaves its text in the model's NoteBuffer, which is copied
        // out at once.
        if (resourceIndex_ >= 0 && GetResourceNote(m_, Table(), resourceIndex_))
            note = std::string(TextOf(m_.NoteBuffer));
        TrimRight(note);
        // A resource without a note still gets its band, six list lines high, with a blank in it.
        memo.text = note.empty() ? " " : note;
        memo.on = true;
        subLabels_.push_back(memo);
        subHeight_ = 6 * listHeight_ + 4;
        return;
    }
    if (layout_.AddList && listIndex_ < listCount_) {
        subHeight_ = listHeight_;
        for (size_t c = 0; c < 4; ++c) {
            ReportLabel lab = listLabels_[c];
            lab.text = listIndex_ < static_cast<int>(listColumns_[c].size()) ? listColumns_[c][static_cast<size_t>(listIndex_)] : "";
            lab.on = lab.width > 0;
            subLabels_.push_back(lab);
        }
        ++listIndex_;
    }
}

// Fills the four list columns for the current resource and returns the number of rows, at most
// kSubjectListRows. The session order of the model decides the order of the list.
int WeeklyReport::BuildSubjectList()
{
    for (auto& c : listColumns_)
        c.clear();
    if (resourceIndex_ < 0)
        return 0;
    const ResourceKind kind = Table().Kind();
    std::vector<int32_t> listed;
    for (int32_t i = 0; i <= m_.LastSession && i < static_cast<int32_t>(m_.Sessions.size()); ++i) {
        if (static_cast<int>(listed.size()) >= kSubjectListRows)
            break;
        const Session& s = m_.Sessions[static_cast<size_t>(i)];
        if (!IsRealMember(s) || !SessionConcerns(m_, s, kind, resourceIndex_))
            continue;
        const int32_t t = PlacedTeacher(m_, s), g = PlacedGroup(m_, s);
        bool seen = false;
        for (int32_t j : listed) {
            const Session& e = m_.Sessions[static_cast<size_t>(j)];
            // Sessions of one assignment make a single row, however many there are in the week.
            if (e.assignment == s.assignment) {
                seen = true;
                break;
            }
            // Different assignments also share a row when subject, teacher and group agree,
            // whichever of the earlier session's fields holds that teacher or group. Without a
            // teacher or a group (-1) no such match is made.
            const bool teacher = t >= 0 && (e.reassignedTeacher == t || e.chosenTeacher == t || e.teacher == t);
            const bool group = g >= 0 && (e.reassignedGroup == g || e.group == g);
            if (e.subjectName == s.subjectName && teacher && group) {
                seen = true;
                break;
            }
        }
        if (seen)
            continue;
        listed.push_back(i);
        const SubjectName* subject = s.subjectName >= 0 && s.subjectName < static_cast<int32_t>(m_.SubjectNames.size()) &&
                                             s.subjectName < MaxSubjectNames
                                         ? &m_.SubjectNames[static_cast<size_t>(s.subjectName)]
                                         : nullptr;
        // Each column gets an entry for every row, empty if need be, because the columns are read
        // by a common index. The group is left out of a group's own list, and the teacher out of a
        // teacher's.
        listColumns_[0].push_back(subject ? std::string(TextOf(subject->ABREV)) : std::string());
        listColumns_[1].push_back(kind != ResourceKind::Group && g >= 0 ? std::string(TextOf(m_.Groups[static_cast<size_t>(g)].ABREV)) : std::string());
        listColumns_[2].push_back(subject ? std::string(TextOf(subject->NOMBRE)) : std::string());
        listColumns_[3].push_back(kind != ResourceKind::Teacher && t >= 0 ? std::string(TextOf(m_.Teachers[static_cast<size_t>(t)].names)) : std::string());
    }
    return static_cast<int>(listed.size());
}

} // namespace zw
