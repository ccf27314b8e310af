/*
 * Builds the tab-separated text of a timetable copy from the model, either as a block of period
 * lines per timetable or as one group of lines per timetable spanning the whole week. Both forms
 * pass their rows through one filter, which hands back record indexes. Each index goes into a
 * private copy of the view, and every half-slot, line and day is then written by one cell routine.
 * That routine closes its cell with a TAB, which is what keeps the columns aligned, so a cell with
 * nothing to show still has to write one.
 */
#include "printing/clipboard.h"

#include <algorithm>

#include "model/text.h"
#include "platform/ascii.h"
#include "printing/print_selection.h"

namespace zw {

namespace {

constexpr char kTab = '\t';
constexpr char kLf = '\n';

// Ends a line whose cells each end with a TAB: the last TAB becomes LF.
void EndLine(std::string& line, std::string& out)
{
    if (!line.empty() && line.back() == kTab)
        line.back() = kLf;
    else
        line += kLf;
    out += line;
    line.clear();
}

const Resource* RecordAt(const ResourceTable& t, int32_t i)
{
    return i >= 0 && i < t.Limit() ? &t[static_cast<size_t>(i)] : nullptr;
}

// The record of the kind whose id is `id`; -1 when none.
int32_t RecordOfId(const ResourceTable& t, int32_t id)
{
    for (int32_t i = 0; i < t.Limit(); ++i) {
        if (t[static_cast<size_t>(i)].id == id)
            return i;
    }
    return -1;
}

// Walks the rows that pass the options and calls write(record index) for
// each, `skipSeveral` leaving out rows whose id is 29998.
template <typename Write>
void ForChosenRows(const Model& m, const TimetableView& view, const ClipboardOptions& o,
                   std::span<const ReportRow> rows, bool skipSeveral, Write&& write)
{
    // The range, list, current and department filters must all pass, and an option left empty or
    // off filters nothing.
    const ResourceTable& table = ViewTable(m, view.viewKind);
    const int32_t from = LeadingInteger(o.from), to = LeadingInteger(o.to);
    const std::string list = WrapAbbreviationList(o.list);
    // The department is a teachers' filter, compared as the weekly print does.
    const std::string department =
        table.Kind() == ResourceKind::Teacher ? TrimmedSelectionText(o.department) : std::string();
    const Resource* current = view.resourceIndex >= 0 && view.resourceIndex < table.Count
                                  ? RecordAt(table, view.resourceIndex)
                                  : nullptr;
    const std::string currentAbbrev = current ? std::string(TextOf(current->ABREV)) : std::string();
    int32_t n = 0;
    for (const ReportRow& row : rows) {
        if (skipSeveral && row.id == kSeveral)
            continue;
        const int32_t index = RecordOfId(table, row.id);
        if (index < 0)
            continue;
        const Resource& r = table[static_cast<size_t>(index)];
        if (r.id == kNone)
            continue;
        // Counts before the range, list, current and department tests, so a number is the row's
        // place among the usable rows, not among the chosen ones. With from 2 and to 3, the second
        // and third usable rows pass whatever the other filters drop.
        ++n;
        const std::string_view abbrev = TextOf(r.ABREV);
        // The range applies only when both ends are at least 1; with one end missing, no row is
        // dropped by number.
        if (from >= 1 && to >= 1 && (n < from || n > to))
            continue;
        if (!list.empty() && !ListNames(list, abbrev))
            continue;
        // The current timetable is matched by abbreviation, not by index; with no current record,
        // no row passes.
        if (o.onlyCurrent && (!current || abbrev != currentAbbrev))
            continue;
        // The department comes from the report row, while the abbreviation comes from the model's
        // record.
        if (!department.empty() && !EqualNoCase(TrimmedSelectionText(row.DEPART), department))
            continue;
        write(index);
    }
}

// The cell (day, half-slot, line) of the copy, whose half-slot has `lines`
// lines: its line text ending in TAB. The last line of a cell holding more
// sessions than lines ends with "+n", n the sessions left out.
void WriteCell(Model& m, const TimetableView& view, int day, int h, int line, int lines, int period,
               bool firstHalf, std::string& out)
{
    const ResourceTable& table = ViewTable(m, view.viewKind);
    DaySessionTable dayTable;
    BuildDaySessionTable(m, table, view.resourceIndex, day, false, dayTable);
    // Only layer 0 is looked at to decide whether the half-slot is taken; the composer then finds
    // the session belonging to `line` from the table.
    const int32_t s = h >= 0 && h < PeriodRowsPerFrame ? dayTable.at[0][static_cast<size_t>(h)] : -1;
    if (s >= 0) {
        std::string text;
        if (ComposeClipboardCellText(m, view, dayTable, firstHalf, s, text, kTab, " ", line, period, day) != 1) {
            out += kTab;
            return;
        }
        if (line == lines - 1) {
            const int left = ClipboardCellLines(m, view, dayTable, day, h) - lines;
            if (left > 0) {
                // The text already ends in TAB, so that TAB becomes a blank and a new one follows
                // the mark. With five sessions and three lines, the line with index 2 ends in
                // "+2".
                text.back() = ' ';
                text += HiddenLinesMark(left) + kTab;
            }
        }
        out += text;
        return;
    }
    const int ct = FindCellText(m, day, h, table, view.resourceIndex);
    if (ct >= 0 && ct < static_cast<int>(m.CellTexts.size())) {
        const CellText& t = m.CellTexts[static_cast<size_t>(ct)];
        if (line >= 0 && line < 4)
            out += TextOf(t.lines[line]);
        else if (line == 4)
            out += TextOf(t.line5);
    }
    out += kTab;
}

std::string_view PeriodText(const Model& m, int period)
{
    // The label sits on the period's first half-slot: period 3 reads row 4.
    const int row = (period - 1) * 2;
    if (row < 0 || row >= PeriodRowsPerFrame)
        return {};
    return TextOf(m.PeriodTexts[0][row].secondLabel);
}

std::string DayName(const Model& m, int d)
{
    return d >= 0 && d < MaxDays ? std::string(TextOf(m.DayNames[d])) : std::string();
}

// The shown periods of the layout, held to the week.
std::pair<int, int> ShownPeriods(const Model& m, const CellLayout& layout)
{
    const PeriodRange shown = PrintedPeriods(layout, m.Periods);
    return {shown.first, shown.last};
}

} // namespace

PeriodLines LinesPerPeriod(const Model& m, const CellLayout& layout)
{
    // The layout's count is held to 1 to 10. With half periods, 5 lines split into 3 and 2, and a
    // single line into 1 and 0, so the second half-slot gets no line.
    const int lines = std::clamp(layout.LineCount, 1, 10);
    if (!m.MediasHoras)
        return {lines, 0};
    return {(lines + 1) / 2, lines / 2};
}

std::string CopyTimetablesText(Model& m, const TimetableView& viewIn, const ClipboardOptions& o,
                               std::span<const ReportRow> rows)
{
    std::string out;
    if (viewIn.resourceIndex < 0 || !viewIn.layout)
        return out;
    const CellLayout& layout = *viewIn.layout;
    const int days = std::clamp(m.Days, 1, MaxDays);
    // One TAB fewer than there are days, so marker and identifier lines span the day columns: five
    // days give four TABs.
    const std::string tabs(static_cast<size_t>(days - 1), kTab);
    const PeriodLines pl = LinesPerPeriod(m, layout);
    const auto [first, last] = ShownPeriods(m, layout);

    ForChosenRows(m, viewIn, o, rows, false, [&](int32_t index) {
        // The copy carries this row's index, leaving the caller's view on the current timetable.
        TimetableView view = viewIn;
        view.resourceIndex = index;
        const Resource& r = ViewTable(m, view.viewKind)[static_cast<size_t>(index)];
        if (o.marks)
            out += "ZINICIO" + tabs + kLf;
        if (o.identifier)
            out += std::string(TextOf(r.ABREV)) + tabs + kLf;
        std::string line;
        if (o.dayHeader) {
            line += kTab;
            for (int d = 0; d < days; ++d)
                line += DayName(m, d) + kTab;
            EndLine(line, out);
        }
        for (int p = first; p <= last; ++p) {
            for (int half = 0; half < 2; ++half) {
                // Half-slots count from 0, two to a period: period 3 has 4 and 5.
                const int h = (p - 1) * 2 + half;
                const int count = half == 0 ? pl.first : pl.second;
                for (int l = 0; l < count; ++l) {
                    if (o.hourHeader) {
                        if (l == 0)
                            line += PeriodText(m, p);
                        line += kTab;
                    }
                    for (int d = 0; d < days; ++d)
                        WriteCell(m, view, d, h, l, count, p, half == 0, line);
                    EndLine(line, out);
                }
            }
        }
        if (o.marks)
            out += "ZFIN" + tabs + kLf;
    });
    // Written once after the last block, even when no row was chosen.
    out += tabs + kLf;
    return out;
}

std::string CopyOverviewText(Model& m, const TimetableView& viewIn, const ClipboardOptions& o,
                             std::span<const ReportRow> rows)
{
    std::string out;
    if (!viewIn.layout)
        return out;
    const CellLayout& layout = *viewIn.layout;
    const int days = std::clamp(m.Days, 1, MaxDays);
    const PeriodLines pl = LinesPerPeriod(m, layout);
    const auto [first, last] = ShownPeriods(m, layout);
    std::string line;
    if (o.dayHeader) {
        line += kTab;
        for (int d = 0; d < days; ++d) {
            line += DayName(m, d);
            // One TAB per shown period puts the next day's name over that day's first period; six
            // periods give six TABs.
            for (int p = first; p <= last; ++p)
                line += kTab;
        }
        EndLine(line, out);
    }
    if (o.hourHeader) {
        // Skips the column that holds the identifier in the rows below.
        line += kTab;
        for (int d = 0; d < days; ++d) {
            for (int p = first; p <= last; ++p) {
                line += PeriodText(m, p);
                line += kTab;
            }
        }
        EndLine(line, out);
    }
    ForChosenRows(m, viewIn, o, rows, true, [&](int32_t index) {
        TimetableView view = viewIn;
        view.resourceIndex = index;
        const ResourceTable& table = ViewTable(m, view.viewKind);
        const Resource& r = table[static_cast<size_t>(index)];
        const std::string ident = table.Kind() == ResourceKind::Teacher ? std::string(TextOf(r.names))
                                                                         : std::string(TextOf(r.ABREV));
        bool firstLine = true;
        // All first-half lines across the week come before the second-half ones, so a five-line
        // layout with half periods gives three lines, then two. The identifier stands only on the
        // first of them.
        for (int half = 0; half < 2; ++half) {
            const int count = half == 0 ? pl.first : pl.second;
            for (int l = 0; l < count; ++l) {
                if (firstLine)
                    out += ident;
                firstLine = false;
                out += kTab;
                for (int d = 0; d < days; ++d) {
                    for (int p = first; p <= last; ++p)
                        WriteCell(m, view, d, (p - 1) * 2 + half, l, count, p, half == 0, out);
                }
                out += kLf;
            }
        }
    });
    return out;
}

} // namespace zw
