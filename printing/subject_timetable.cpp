/*
 * Gathers the placed sessions of one subject into a grid of day and period, stores the grid in a
 * table, reads it back, and works out the label positions and bands for printing it.
 * BuildSubjectTimetable fills the rows and the largest cell count, and the writer and reader carry
 * only the rows through the table. The largest count therefore has to reach the layout and the
 * band planning by another way. Both need the same count, since the planner takes its band heights
 * from the layout.
 */
#include "printing/subject_timetable.h"

#include <algorithm>
#include <cmath>

#include "model/placement.h"
#include "model/text.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"
#include "printing/weekly_report.h"

namespace zw {

namespace {

// An index outside the table, such as a negative one for no resource, gives an empty text, which
// SubjectSessionLine takes as nothing to print. Both Count and Limit() are checked, so a Count
// larger than the storage can't lead to a read past its end.
std::string_view ResourceText(const ResourceTable& table, int32_t index, bool name)
{
    if (index < 0 || index >= table.Count || index >= table.Limit())
        return {};
    const Resource& r = table[static_cast<size_t>(index)];
    return name ? TextOf(r.names) : TextOf(r.ABREV);
}

// The number of slots a day has in the week and in the counts.
constexpr int kCountHalfSlots = PeriodRowsPerFrame;

} // namespace

std::string SubjectSessionLine(const Model& m, const Session& s)
{
    std::string line(ResourceText(m.Teachers, PlacedTeacher(m, s), true));
    const std::string_view group = ResourceText(m.Groups, PlacedGroup(m, s), false);
    const std::string_view room = ResourceText(m.Rooms, PlacedRoom(m, s), false);
    if (!group.empty() && !room.empty())
        line += " (" + std::string(group) + "-" + std::string(room) + ")";
    else if (!group.empty())
        line += " (" + std::string(group) + ")";
    else if (!room.empty())
        line += " (" + std::string(room) + ")";
    return line;
}

SubjectTimetable BuildSubjectTimetable(const Model& m, int32_t subject)
{
    SubjectTimetable t;
    // Half-slots per day: 6 periods give 12. The clamp keeps every half-slot of a day inside rowOf
    // and counts.
    const int perDay = std::clamp(m.Periods, 0, kCountHalfSlots / 2) * 2;
    const int step = m.MediasHoras ? 1 : 2;
    // Maps a half-slot to its index in t.rows. With whole periods the odd half-slots keep -1, so a
    // session starting on one is passed over below.
    std::array<int, kCountHalfSlots> rowOf{};
    rowOf.fill(-1);
    for (int h = 0; h < perDay; h += step) {
        SubjectTimetable::Row row;
        row.n = h;
        // Taken before the row is added, so numbering starts at 1. With half periods on, each half
        // period gets its own number.
        row.hora = std::to_string(t.rows.size() + 1);
        rowOf[static_cast<size_t>(h)] = static_cast<int>(t.rows.size());
        t.rows.push_back(std::move(row));
    }
    std::array<std::array<int, kCountHalfSlots>, MaxDays> counts{};
    // LastSession is inclusive. With no sessions the bound is -1 and the loop doesn't run; the
    // perDay test in the loop guards the division by it.
    const int32_t last = std::min<int32_t>(m.LastSession, static_cast<int32_t>(m.Sessions.size()) - 1);
    for (int32_t i = 0; i <= last && perDay > 0; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (s.subjectName != subject || s.cell < 0)
            continue;
        // Cells number the half-slots of the week day after day: with 12 per day, cell 27 is day
        // 2, half-slot 3. That is the fourth row with half periods on, and no row otherwise.
        const int day = s.cell / perDay, half = s.cell % perDay;
        if (day >= MaxDays || rowOf[static_cast<size_t>(half)] < 0)
            continue;
        // Counted together with the line added to the cell, so that largestCount matches the lines
        // the fullest cell has to show.
        ++counts[static_cast<size_t>(day)][static_cast<size_t>(half)];
        t.rows[static_cast<size_t>(rowOf[static_cast<size_t>(half)])].days[static_cast<size_t>(day)] +=
            SubjectSessionLine(m, s) + "\r\n";
    }
    for (const auto& day : counts)
        for (int c : day)
            t.largestCount = std::max(t.largestCount, c);
    return t;
}

namespace {

// Writer and reader both open the table on index N, so this name and the Dia1, Dia2 ... field
// names must stay the same in all three places.
dbf::TableDef SubjectTimetableDefinition()
{
    dbf::TableDef def;
    def.fields.push_back(dbf::ShortIntField("N"));
    def.fields.push_back(dbf::CharField("Hora", 30));
    for (int d = 1; d <= MaxDays; ++d)
        def.fields.push_back(dbf::MemoField("Dia" + std::to_string(d)));
    def.indexes.push_back({"N", "N", false});
    return def;
}

} // namespace

dbf::Result WriteSubjectTimetableTable(dbf::Engine& engine, const SubjectTimetable& timetable)
{
    const std::string_view db = dbf::kAliasZentas;
    if (engine.TableExists(db, kSubjectTimetableTable)) {
        if (dbf::Result r = engine.DeleteTable(db, kSubjectTimetableTable); !r)
            return r;
    }
    if (dbf::Result r = engine.CreateTable(db, kSubjectTimetableTable, SubjectTimetableDefinition()); !r)
        return r;
    dbf::Cursor table(engine, std::string(db), kSubjectTimetableTable, "N");
    if (dbf::Result r = table.Open(); !r)
        return r;
    for (const SubjectTimetable::Row& row : timetable.rows) {
        // The first step that fails stops the chain, and the loop over the days then doesn't
        // start.
        bool ok = table.Append() && table.FieldByName("N").SetAsInteger(row.n)
                  && table.FieldByName("Hora").SetAsString(row.hora);
        for (int d = 0; ok && d < MaxDays; ++d)
            ok = table.FieldByName("Dia" + std::to_string(d + 1)).SetAsString(row.days[static_cast<size_t>(d)]);
        if (!ok || !table.Post()) {
            // Taken before Cancel, so that the result reported is that of the failed step.
            dbf::Result failure = table.LastResult();
            table.Cancel();
            return failure.ok() ? dbf::Result::Fail(table.LastError()) : failure;
        }
    }
    table.Close();
    return {};
}

dbf::Result ReadSubjectTimetableTable(dbf::Engine& engine, std::vector<SubjectTimetable::Row>& rows)
{
    // Cleared before the table is opened, so a failed open leaves no rows of an earlier read.
    rows.clear();
    dbf::Cursor table(engine, std::string(dbf::kAliasZentas), kSubjectTimetableTable, "N");
    if (dbf::Result r = table.Open(); !r)
        return r;
    for (bool ok = table.First(); ok && !table.Eof(); ok = table.Next()) {
        SubjectTimetable::Row row;
        row.n = static_cast<int>(table.FieldByName("N").AsInteger());
        row.hora = table.FieldByName("Hora").AsString();
        for (int d = 0; d < MaxDays; ++d)
            row.days[static_cast<size_t>(d)] = table.FieldByName("Dia" + std::to_string(d + 1)).AsString();
        rows.push_back(std::move(row));
    }
    return {};
}

SubjectTimetableLayout LayOutSubjectTimetable(const Model& m, int largestCount, double bandWidth,
                                              const FontRecord& screenFont, TextMeasure& measure)
{
    SubjectTimetableLayout l;
    // At least one day, as the column width is divided by it.
    const int days = std::clamp(m.Days, 1, MaxDays);
    const int n = std::max(0, largestCount);
    // The lines keep a pixel below the rule of the row above and two above
    // their own rule, on the band's last pixel: a descender never touches it.
    const double kAbove = l.above;
    l.detailHeight = l.BandHeight(n);

    FontRecord title = screenFont;
    title.size = 8;
    title.style = FontBold;
    // The largest size from 8 points whose line fits in the 10 pixels of a line.
    FontRecord text = screenFont;
    text.style = 0;
    // Stops at 4 points even when a line of that size is still too high.
    for (text.size = 8; text.size > 4 && measure.Height(text) > l.lineHeight; --text.size) {
    }
    const double titleHeight = measure.Height(title);
    const double hourWidth = std::max(30.0, measure.Width(title, "OOO"));
    const double dayLeft = hourWidth + 5;
    // With a band of 1035 pixels, an hour column of 30 and 5 days, each day gets (1035 - 35) / 5 =
    // 200 pixels; its labels take 196, leaving a gap of 4 before the next column.
    const double dayWidth = std::max(10.0, (bandWidth - dayLeft) / days);
    const double titleTop = l.headerHeight - titleHeight - 2;
    l.hour = MakeListLabel({}, text, 0, kAbove, hourWidth - 4, n * l.lineHeight, true);
    for (int d = 0; d < days; ++d) {
        const double left = dayLeft + d * dayWidth;
        l.dayTitles.push_back(
            MakeListLabel(std::string(TextOf(m.DayNames[d])), title, left, titleTop, dayWidth - 4, titleHeight));
        l.days.push_back(MakeListLabel({}, text, left, kAbove, dayWidth - 4, n * l.lineHeight));
    }
    return l;
}

// "A\r\nB\r\n" gives "A" and "B", with no empty line after the last ending. A last line without an
// ending still counts, blank lines inside are kept, and an empty text gives no lines.
std::vector<std::string> SubjectCellLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::vector<SubjectBand> PlanSubjectBands(const std::vector<SubjectTimetable::Row>& rows, int largestCount,
                                          double columnRoom, const SubjectTimetableLayout& layout)
{
    std::vector<SubjectBand> bands;
    const int n = std::max(0, largestCount);
    // The most lines a band of a whole page holds.
    const double fixed = layout.BandHeight(1) - layout.lineHeight;
    // The pixels of a band besides its lines are 1 + 2 + 1 = 4 by default, so a column of 204
    // holds 20 lines. The small addition keeps a quotient just under a whole number from losing a
    // line.
    const int pageLines = std::max(1, static_cast<int>(std::floor((columnRoom - fixed) / layout.lineHeight + 1e-9)));
    if (n <= pageLines) {
        for (size_t r = 0; r < rows.size(); ++r)
            bands.push_back({r, 0, n, n, true});
        return bands;
    }
    // The report's rule: a band that does not fit in the room left starts
    // the next page, unless it stands at the top of one.
    double y = 0;
    // Follows the position y down the page just as the report will, so that the split of a long
    // row below agrees with where its bands really land.
    auto lay = [&](const SubjectBand& band) {
        const double h = layout.BandHeight(band.span);
        if (y + h > columnRoom && y > 0)
            y = 0;
        y += h;
        bands.push_back(band);
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        // Starts at one, so a row without sessions still gets a band with room for its number.
        int lines = 1;
        for (const std::string& day : rows[r].days)
            lines = std::max(lines, static_cast<int>(SubjectCellLines(day).size()));
        if (lines <= pageLines) {
            lay({r, 0, lines, lines, true});
            continue;
        }
        // With 204 pixels of room and y at 170, a row of 25 lines gives bands of 3, 20 and 2
        // lines, and only the third is marked last. Each pass takes at least one line, so the loop
        // ends.
        for (int first = 0; first < lines;) {
            int fit = static_cast<int>(std::floor((columnRoom - y - fixed) / layout.lineHeight + 1e-9));
            // Not even one line fits under the previous band, so the row goes on at the top of a
            // new page.
            if (fit < 1) {
                y = 0;
                fit = pageLines;
            }
            const int take = std::min(fit, lines - first);
            lay({r, first, take, take, first + take >= lines});
            first += take;
        }
    }
    return bands;
}

} // namespace zw
