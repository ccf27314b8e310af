#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "model/time_frames.h"
#include "printing/printing_fixture.h"
#include "printing/report_rows.h"
#include "printing/weekly_report.h"

namespace zw {
namespace {

using test::PrintingSchool;

using test::FixedMeasure;

struct WeeklyFixture {
    PrintingSchool s;
    PrintState state;
    FixedMeasure measure;
    WeeklyFixture(int days = 5, int periods = 6) : s(days, periods) {}

    WeeklyReport Make(int kind, CellLayout& layout, TextMeasure* with = nullptr)
    {
        WeeklyReportSetup setup;
        setup.kind = kind;
        return WeeklyReport(s.m, layout, state, setup, with ? *with : measure);
    }
};

TEST(WeeklyReportGeometry, UsableWidthOfThePage)
{
    CellLayout l;
    l.PaperWidth = 210;
    l.MarginLeft = l.MarginRight = 10;
    l.Columns = 1;
    EXPECT_EQ(UsableColumnWidth(l), 718);
    l.Columns = 2;   // a 5 mm gap between the two columns
    EXPECT_EQ(UsableColumnWidth(l), static_cast<int>(92.5 / 25.4 * 96));
}

TEST(WeeklyReportGeometry, LongBreaksAreShortenedByWholeHoursAndShortRowsHoldALine)
{
    WeeklyFixture f(1, 3);
    PeriodRow* rows = f.s.m.PeriodTexts[0];
    rows[0].startMinutes = 480, rows[0].durationMinutes = 60;                 // 08:00
    rows[2].startMinutes = 480 + 60 + 150, rows[2].durationMinutes = 60;      // after 150 minutes
    rows[4].startMinutes = 690 + 60 + 30, rows[4].durationMinutes = 10;       // 30 minutes later, short
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);   // 2 lines of 24 pixels
    WeeklyReport w = f.Make(1, layout);
    w.BuildTimetableGrid();
    const double ppm = w.PixelsPerMinute();
    ASSERT_DOUBLE_EQ(ppm, 52.0 / 60.0);
    const int hour = static_cast<int>(60 * ppm);
    // The 150-minute break keeps 30 minutes: the second row moves up by two hours.
    EXPECT_EQ(w.RowTop(0, 2), static_cast<int>(690 * ppm) - 2 * hour);
    // A 30-minute break stays as it is.
    EXPECT_EQ(w.RowTop(0, 4), static_cast<int>(780 * ppm) - 2 * hour);
    // Ten minutes give fewer pixels than a line: the row is one line high.
    EXPECT_EQ(w.RowHeight(0, 4), layout.LineHeight);
    EXPECT_EQ(w.RowHeight(0, 0), static_cast<int>(60 * ppm));
}

TEST(WeeklyReportGeometry, EachWholeHourOfABreakIsCutFromTheRowsAfterIt)
{
    const struct {
        int minutes, hoursCut;
    } cases[] = {{59, 0}, {60, 1}, {90, 1}, {119, 1}, {120, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        WeeklyFixture f(1, 2);
        PeriodRow* rows = f.s.m.PeriodTexts[0];
        rows[0].startMinutes = 480, rows[0].durationMinutes = 60;
        rows[2].startMinutes = 480 + 60 + c.minutes, rows[2].durationMinutes = 60;
        WeeklyReport w = f.Make(1, *LayoutAt(f.s.layouts, ViewTeacher, 0));
        w.BuildTimetableGrid();
        const double ppm = w.PixelsPerMinute();
        const int hour = static_cast<int>(60 * ppm);
        EXPECT_EQ(w.RowTop(0, 2), static_cast<int>(rows[2].startMinutes * ppm) - c.hoursCut * hour);
        EXPECT_EQ(w.RowTop(0, 0), static_cast<int>(480 * ppm));
    }
}

// Rows whose minutes meet meet on paper, whatever the pixel rate makes of
// the minutes (84 pixels an hour, 1.4 a minute, is no binary fraction):
// the hours of a day from 00:00 at the layout's "Modelo 4" height, every
// row ending where the next begins.
TEST(WeeklyReportGeometry, RowsThatMeetInTimeMeetOnPaper)
{
    WeeklyFixture f(5, 6);
    for (int r = 0; r < 12; ++r) {
        f.s.m.PeriodTexts[0][r].startMinutes = (r / 2) * 60 + (r % 2 ? 30 : 0);
        f.s.m.PeriodTexts[0][r].durationMinutes = r % 2 ? 30 : 60;
    }
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 3);
    WeeklyReport w = f.Make(1, layout);
    w.BuildTimetableGrid();
    ASSERT_DOUBLE_EQ(w.PixelsPerMinute(), 84.0 / 60.0);
    for (int r = 0; r + 2 < 12; r += 2) {
        SCOPED_TRACE(r);
        EXPECT_EQ(w.RowHeight(0, r), 84);
        EXPECT_EQ(w.RowTop(0, r + 2), w.RowTop(0, r) + w.RowHeight(0, r));
    }

    // A period typed to start before the one above it ends prints below it,
    // and the next one where its own time puts it.
    f.s.m.PeriodTexts[0][4].startMinutes = 90;   // 01:30, in the second hour
    WeeklyReport overlapping = f.Make(1, layout);
    overlapping.BuildTimetableGrid();
    EXPECT_EQ(overlapping.RowTop(0, 4), overlapping.RowTop(0, 2) + overlapping.RowHeight(0, 2));
    EXPECT_EQ(overlapping.RowHeight(0, 4), 84);
    EXPECT_EQ(overlapping.RowTop(0, 6), overlapping.RowTop(0, 4) + overlapping.RowHeight(0, 4));
    EXPECT_EQ(overlapping.RowTop(0, 6), w.RowTop(0, 6));
}

// The page's height shared by the longest weeks keeps every row at least a
// line of the smallest readable size (20 pixels with these fonts), the
// rows one below the other and the band on the page: a period of ten
// minutes among hours, on the page's side, whose share of the page would
// be lower than a line; forty half-hour rows, upright. So do rows fitted
// to the lines of their cells in a layout of lines lower than that.
TEST(WeeklyReportGeometry, NoRowOfTheLongestWeekIsLowerThanALine)
{
    const struct {
        int periods;
        bool halves, landscape, fitted;
    } cases[] = {{20, false, true, false}, {20, true, false, false}, {6, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fitted ? "fitted rows" : c.halves ? "half periods" : "a short period");
        WeeklyFixture f(7, c.periods);
        f.s.b.Teacher("ANA");
        f.s.m.MediasHoras = c.halves;
        f.s.m.PeriodTexts[0][8].durationMinutes = c.halves || c.fitted ? 60 : 10;
        CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
        layout.PaperWidth = c.landscape ? 297 : 210;
        layout.PaperHeight = c.landscape ? 210 : 297;
        layout.FitCellHeight = c.fitted;
        if (c.fitted)
            layout.LineHeight = 8;
        WeeklyReport w = f.Make(1, layout);
        w.BuildTimetableGrid();
        ASSERT_EQ(w.LeastRowHeight(), 20);
        EXPECT_LE(w.BandHeight(), UsablePageHeight(layout));
        w.BeginRun();
        TimetableBreak brk;
        ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(f.s.m, ResourceKind::Teacher)[0], brk));
        EXPECT_LE(w.BandHeight(), UsablePageHeight(layout));
        const int step = c.halves ? 1 : 2;
        for (int r = 0; r < c.periods * 2; r += step) {
            SCOPED_TRACE(r);
            EXPECT_GE(w.RowHeight(0, r), w.LeastRowHeight());
            if (r + step < c.periods * 2) {
                EXPECT_GE(w.RowTop(0, r + step), w.RowTop(0, r) + w.RowHeight(0, r));
            }
            const ReportShape& box = w.Shapes()[static_cast<size_t>(w.CellBox(0, 6, r))];
            EXPECT_LE(box.top + box.height, w.BandHeight());
        }
    }
}

TEST(WeeklyReportGeometry, PeriodLabelsAndTheHoursColumn)
{
    WeeklyFixture f(2, 2);
    PeriodRow& r0 = f.s.m.PeriodTexts[0][0];
    std::strcpy(r0.start, "08:30");
    r0.durationMinutes = 55;
    EXPECT_EQ(PeriodLabelText(f.s.m, 0, 0), "08:30-09:25");
    std::strcpy(f.s.m.PeriodTexts[0][2].secondLabel, "Recreo");
    EXPECT_EQ(PeriodLabelText(f.s.m, 0, 2), "Recreo");

    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
    layout.FirstPeriod = 0;
    layout.LastPeriod = 9;
    WeeklyReport w = f.Make(1, layout);
    w.BuildTimetableGrid();
    EXPECT_EQ(layout.FirstPeriod, 1);
    EXPECT_EQ(layout.LastPeriod, 2);
    EXPECT_DOUBLE_EQ(w.HoursWidth(), 8.0 * 11 + 4);   // "00:00-00:00" is the widest
    ASSERT_GE(w.PeriodLabel(0, 0), 0);
    EXPECT_EQ(w.Labels()[static_cast<size_t>(w.PeriodLabel(0, 0))].text, "08:30-09:25");

    layout.HideHoursColumn = 1;
    WeeklyReport hidden = f.Make(1, layout);
    hidden.BuildTimetableGrid();
    EXPECT_EQ(hidden.HoursWidth(), 0);
    EXPECT_EQ(hidden.PeriodLabel(0, 0), -1);
    EXPECT_EQ(hidden.Shapes()[static_cast<size_t>(hidden.CellBox(0, 0, 0))].left, 2);
}

// A layout kept from a longer week: nothing of its range is in this week,
// so the whole week prints; a range that starts in the week keeps its start.
TEST(WeeklyReportGeometry, ALayoutFromALongerWeekPrintsTheWholeWeek)
{
    WeeklyFixture f(2, 3);
    struct Case {
        int first, last;
        std::vector<int> rows;            // the period labels' rows
    };
    for (const Case& c : {Case{4, 9, {0, 2, 4}}, Case{3, 9, {4}}, Case{2, 1, {2}}, Case{1, 1, {0}}}) {
        CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
        layout.FirstPeriod = c.first;
        layout.LastPeriod = c.last;
        WeeklyReport w = f.Make(1, layout);
        w.BuildTimetableGrid();
        std::vector<int> rows;
        for (int r = 0; r < PeriodRowsPerFrame; ++r)
            if (w.PeriodLabel(0, r) >= 0)
                rows.push_back(r);
        EXPECT_EQ(rows, c.rows) << c.first << ".." << c.last;
        EXPECT_GE(w.CellBox(0, 1, c.rows.back()), 0);
    }
}

// A header element prints in its font's colour; the system's text colour
// prints black.
TEST(WeeklyReportHeader, ElementsTakeTheirFontsColour)
{
    WeeklyFixture f;
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
    for (int i = 0; i < HeaderElementSlots; ++i) {
        if (CodeText(layout.HeaderCodes[static_cast<size_t>(i)]) == "Tit")
            layout.HeaderFonts[static_cast<size_t>(i)].colour = 0x0000FF;
        if (CodeText(layout.HeaderCodes[static_cast<size_t>(i)]) == "Cen")
            layout.HeaderFonts[static_cast<size_t>(i)].colour = 0x008000;
    }
    WeeklyReport w = f.Make(1, layout);
    w.BuildTimetableGrid();
    EXPECT_EQ(w.Header(HeaderTitle).colour, 0x0000FFu);
    EXPECT_EQ(w.Header(HeaderCentre).colour, 0x008000u);
    EXPECT_EQ(w.Header(HeaderPage).colour, kBlack);
    EXPECT_EQ(layout.HeaderFonts[3].colour, kWindowTextColour);
}

// The note under a timetable is as wide as the timetable's band, never
// wider than the page column.
TEST(WeeklyReportRun, TheNoteIsAsWideAsTheTimetable)
{
    WeeklyFixture f;
    f.s.b.Teacher("ANA");
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
    layout.AddComments = 1;
    const auto rows = ReportRowsFromModel(f.s.m, ResourceKind::Teacher);
    for (int cellWidth : {92, 400}) {
        layout.CellWidth = cellWidth;
        WeeklyReport w = f.Make(1, layout);
        w.BuildTimetableGrid();
        w.BeginRun();
        TimetableBreak brk;
        ASSERT_TRUE(w.DetailBeforePrint(rows[0], brk));
        ASSERT_TRUE(w.SubDetailNeedData());
        w.SubDetailBeforePrint();
        ASSERT_EQ(w.SubLabels().size(), 1u);
        const double grid = static_cast<int>(w.HoursWidth() + 5 * w.DayColumnWidth());
        EXPECT_EQ(w.SubLabels()[0].width, std::min<double>(grid, w.UsableWidth())) << cellWidth;
        if (cellWidth == 92) {
            EXPECT_LT(w.SubLabels()[0].width, w.UsableWidth());
        }
    }
}

TEST(WeeklyReportCells, ATwoPeriodSessionIsOneTallBox)
{
    WeeklyFixture f;
    const int32_t g = f.s.Group("1A", "A"), t = f.s.b.Teacher("ANA");
    const int32_t line = f.s.b.Assignment("MAT", g, t, kNone);
    PlaceRing(f.s.m, f.s.b.Block(line, 2), 0);
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewGroup, 0);
    const auto rows = ReportRowsFromModel(f.s.m, ResourceKind::Group);

    for (const bool repeat : {false, true}) {
        layout.RepeatInEveryCell = repeat;
        WeeklyReport w = f.Make(2, layout);
        w.BuildTimetableGrid();
        w.BeginRun();
        TimetableBreak brk;
        ASSERT_TRUE(w.DetailBeforePrint(rows[0], brk));
        const ReportShape& first = w.Shapes()[static_cast<size_t>(w.CellBox(0, 0, 0))];
        const ReportShape& second = w.Shapes()[static_cast<size_t>(w.CellBox(0, 0, 2))];
        const auto text = [&](int row) { return w.Labels()[static_cast<size_t>(w.CellLabel(0, 0, row, 0, 0))].text; };
        EXPECT_TRUE(first.on);
        EXPECT_EQ(text(0), "MAT");
        if (!repeat) {
            EXPECT_EQ(first.height, w.RowTop(0, 2) + w.RowHeight(0, 2) - w.RowTop(0, 0) - 1);
            EXPECT_FALSE(second.on);
        } else {
            EXPECT_EQ(first.height, w.RowHeight(0, 0) - 1);
            EXPECT_TRUE(second.on);
            EXPECT_EQ(text(2), "MAT");
        }
    }
}

TEST(WeeklyReportCells, FreeRoomCellShowsItsPreferenceAlone)
{
    WeeklyFixture f;
    const int32_t r = f.s.b.Room("LAB");
    // The second period on Monday and on Thursday, each with its own code.
    PreferenceGrid& grid = f.s.m.Rooms[static_cast<size_t>(r)].grid;
    grid[2] = 'x';
    grid[static_cast<size_t>(3 * 2 * f.s.m.Periods + 2)] = 'z';
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewRoom, 2);   // As4, Pr4 and Pref
    WeeklyReport w = f.Make(3, layout);
    w.BuildTimetableGrid();
    w.BeginRun();
    TimetableBreak brk;
    ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(f.s.m, ResourceKind::Room)[0], brk));
    for (const auto& [day, code] : {std::pair{0, "x"}, std::pair{3, "z"}}) {
        SCOPED_TRACE(day);
        EXPECT_TRUE(w.Shapes()[static_cast<size_t>(w.CellBox(0, day, 2))].on);
        const ReportLabel& pref = w.Labels()[static_cast<size_t>(w.CellLabel(0, day, 2, 0, 3))];
        EXPECT_TRUE(pref.on);
        EXPECT_EQ(pref.text, code);
        EXPECT_FALSE(w.Labels()[static_cast<size_t>(w.CellLabel(0, day, 2, 0, 0))].on);
    }
}

TEST(WeeklyReportRun, FiltersCountEveryRowAndOnePerSheetBreaks)
{
    WeeklyFixture f;
    for (const char* name : {"*X", "A", "B", "C", "D"})
        f.s.b.Teacher(name);
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
    layout.OnePerSheet = 1;
    layout.Columns = 2;
    const auto rows = ReportRowsFromModel(f.s.m, ResourceKind::Teacher);
    // The timetables printed, each with the number its header shows: its
    // place among those printed.
    auto printed = [&](const PrintSelection& sel) {
        f.state.Selection = sel;
        WeeklyReport w = f.Make(1, layout);
        w.BuildTimetableGrid();
        w.BeginRun();
        std::string out;
        for (const ReportRow& row : rows) {
            TimetableBreak brk;
            if (w.DetailBeforePrint(row, brk)) {
                out += row.ABREV + w.Header(HeaderNumber).text.substr(3);
                EXPECT_EQ(brk, TimetableBreak::NewColumn);
                EXPECT_EQ(w.Header(HeaderNumber).text.substr(0, 3), "N\xBA ");
            }
        }
        return out;
    };
    PrintSelection sel;
    EXPECT_EQ(printed(sel), "A1B2C3D4");       // "*X" never prints, but counts for the range
    sel.FirstNumber = 3, sel.LastNumber = 4, sel.AbbreviationList = ",A,";
    EXPECT_EQ(printed(sel), "B1C2");           // the range wins over the list
    sel.LastNumber = 0;
    EXPECT_EQ(printed(sel), "A1");
    sel = PrintSelection{};
    sel.OnlyCurrent = true;
    sel.CurrentAbbreviation = "C";
    EXPECT_EQ(printed(sel), "C1");

    layout.Columns = 1;
    f.state.Selection = PrintSelection{};
    WeeklyReport w = f.Make(1, layout);
    w.BuildTimetableGrid();
    TimetableBreak brk;
    ASSERT_TRUE(w.DetailBeforePrint(rows[1], brk));
    EXPECT_EQ(brk, TimetableBreak::NewPage);
}

// Widths in proportion to the font size: 0.6 of a point a character.
class SizedMeasure : public TextMeasure {
public:
    double Height(const FontRecord& f) override { return 1.5 * f.size; }
    double Width(const FontRecord& f, std::string_view text) override
    {
        return 0.6 * f.size * static_cast<double>(text.size());
    }
};

// A text is never cut silently: it keeps its font when it fits, takes a
// smaller one down to the floor, and only then is cut, with an ellipsis.
TEST(WeeklyReportCells, ElementTextsAreFittedToTheirBoxes)
{
    SizedMeasure measure;
    const FontRecord ten = MakeFont("Arial", 10);
    const struct {
        std::string text;
        double width;
        int size;
        std::string shown;
        std::string ending = {};
    } cases[] = {
        {"1ESOA", 30, 10, "1ESOA"},              // 30 pixels at 10 points: exactly in
        {"1ESOA", 29.9, 9, "1ESOA"},             // a point smaller
        {"2BACHB", 28.8, 8, "2BACHB"},           // 28.8 at 8 points
        {"ABCDEFGHIJ", 36, 6, "ABCDEFGHIJ"},     // the floor, whole
        {"ABCDEFGHIJ", 35.9, 6, "ABCDEFGH\x85"}, // past the floor: cut, with the ellipsis
        {"ABC", 2, 6, "\x85"},
        {"", 0, 10, ""},
        // An ending follows whole: the ellipsis of a text whose further
        // lines are left out, the mark beside it; the text is cut before
        // it, with one ellipsis.
        {"Guardia", 48, 10, "Guardia\x85", "\x85"},
        {"Reunion de", 30, 6, "Reun\x85 +3", " +3"},
        {"Reunion de", 30, 6, "Reun\x85 +3", "\x85 +3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
        std::string text = c.text;
        FontRecord fitted;
        FitText(measure, ten, c.width, text, fitted, c.ending);
        EXPECT_EQ(fitted.size, c.size);
        EXPECT_EQ(text, c.shown);
        EXPECT_EQ(FaceName(fitted), "Arial");
    }
    // A font already at the floor or below is only cut.
    std::string text = "ABCDEF";
    FontRecord fitted;
    FitText(measure, MakeFont("Arial", 5), 10, text, fitted);
    EXPECT_EQ(fitted.size, 5);
    EXPECT_EQ(text, "AB\x85");
}

// The days fill the usable width of the page column beside the hours
// column, and the cell's elements widen with them; a printed element keeps
// its text whole in a smaller font.
TEST(WeeklyReportGeometry, TheGridFillsTheColumnAndFitsItsTexts)
{
    WeeklyFixture f;
    SizedMeasure measure;
    const int32_t g = f.s.Group("1BACHCIENC", "B"), t = f.s.b.Teacher("ANA");
    f.s.Place(f.s.b.Assignment("MAT", g, t, kNone), 0);
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
    layout.PaperWidth = 297;                    // landscape A4
    layout.PaperHeight = 210;
    layout.CellFonts[2].size = 16;
    WeeklyReportSetup setup;
    setup.kind = 1;
    WeeklyReport w(f.s.m, layout, f.state, setup, measure);
    w.BuildTimetableGrid();
    const int usable = w.UsableWidth();
    ASSERT_EQ(usable, 1046);
    const double right = 5 * w.DayColumnWidth() + w.HoursWidth() + 4;
    EXPECT_LE(right, usable);
    EXPECT_GT(right, usable - 5);
    EXPECT_GT(w.DayColumnWidth(), layout.CellWidth + 4);

    w.BeginRun();
    TimetableBreak brk;
    ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(f.s.m, ResourceKind::Teacher)[0], brk));
    const ReportLabel& group = w.Labels()[static_cast<size_t>(w.CellLabel(0, 0, 0, 0, 2))];
    const double scale = (w.DayColumnWidth() - 4) / layout.CellWidth;
    EXPECT_NEAR(group.width, (layout.CellRects[2].right - layout.CellRects[2].left) * scale, 1);
    EXPECT_EQ(group.text, "1BACHCIENC");
    EXPECT_EQ(group.font.size, 14);
    EXPECT_LE(measure.Width(group.font, group.text), group.width);

    // A layout wider than the page shares it all the same: its cells and
    // their elements narrow, and the texts fit what they get.
    layout.CellWidth = 400;
    WeeklyReport wide(f.s.m, layout, f.state, setup, measure);
    wide.BuildTimetableGrid();
    EXPECT_EQ(wide.DayColumnWidth(), w.DayColumnWidth());
    wide.BeginRun();
    ASSERT_TRUE(wide.DetailBeforePrint(ReportRowsFromModel(f.s.m, ResourceKind::Teacher)[0], brk));
    const ReportLabel& narrowed = wide.Labels()[static_cast<size_t>(wide.CellLabel(0, 0, 0, 0, 2))];
    EXPECT_NEAR(narrowed.width, (layout.CellRects[2].right - layout.CellRects[2].left) * (w.DayColumnWidth() - 4) / 400, 1);
    EXPECT_LE(measure.Width(narrowed.font, narrowed.text), narrowed.width);
}

// An element that a stored layout places past the right of its cell
// prints inside the cell's border, in the first day and in the last.
TEST(WeeklyReportGeometry, AnElementPastItsCellStaysInsideTheBorder)
{
    WeeklyFixture f;
    SizedMeasure measure;
    const int32_t g = f.s.Group("1BACHCIENC", "B"), t = f.s.b.Teacher("ANA");
    f.s.Place(f.s.b.Assignment("MAT", g, t, kNone), 0);
    f.s.Place(f.s.b.Assignment("FIS", g, t, kNone), 4 * f.s.m.Periods * 2 + 2);
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
    ASSERT_EQ(CodeText(layout.CellCodes[2]), "Gr");
    layout.CellRects[2] = {60, 4, layout.CellWidth + 40, 20};
    WeeklyReport w = f.Make(1, layout, &measure);
    w.BuildTimetableGrid();
    w.BeginRun();
    TimetableBreak brk;
    ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(f.s.m, ResourceKind::Teacher)[0], brk));
    for (const auto& [day, row] : {std::pair{0, 0}, std::pair{4, 2}}) {
        SCOPED_TRACE(day);
        const ReportShape& box = w.Shapes()[static_cast<size_t>(w.CellBox(0, day, row))];
        const ReportLabel& group = w.Labels()[static_cast<size_t>(w.CellLabel(0, day, row, 0, 2))];
        ASSERT_TRUE(box.on);
        ASSERT_TRUE(group.on);
        EXPECT_GT(group.width, 0);
        EXPECT_LT(group.left + group.width, box.left + box.width);
        EXPECT_LE(measure.Width(group.font, group.text), group.width);
    }
}

TEST(PrintFilters, PrecedenceAndTexts)
{
    PrintSelection s;
    s.DepartmentFilter = "LENGUA";
    EXPECT_TRUE(PassesPrintFilters(s, 1, "A", "Lengua", true));
    EXPECT_TRUE(PassesPrintFilters(s, 1, "A", "Mates", false));      // only on the teacher page
    EXPECT_FALSE(PassesPrintFilters(s, 1, "A", "Mates", true));
    s.AbbreviationList = WrapAbbreviationList("A, B   ");
    EXPECT_EQ(s.AbbreviationList, ",A, B,");
    EXPECT_TRUE(PassesPrintFilters(s, 1, "A", "Mates", true));        // the list wins over the department
    EXPECT_TRUE(PassesPrintFilters(s, 1, "B", "Lengua", true));       // " B" names B
    EXPECT_FALSE(PassesPrintFilters(s, 1, "AB", "Lengua", true));
    EXPECT_FALSE(PassesPrintFilters(s, 1, "C", "Lengua", true));
    s.OnlyCurrent = true;
    s.CurrentAbbreviation = "B";
    EXPECT_TRUE(PassesPrintFilters(s, 1, "B", "", true));
    EXPECT_EQ(WrapAbbreviationList(std::string(120, 'x')).size(), 99u);
    EXPECT_EQ(LeadingInteger("  3x"), 3);
    EXPECT_EQ(LeadingInteger("x3"), 0);
    EXPECT_EQ(LeadingInteger("99999999999"), 2147483647);
}

} // namespace
} // namespace zw

namespace zw {
namespace {

TEST(WeeklyReportGeometry, DamagedPageValuesAreMendedBeforeTheyLayAnythingOut)
{
    WeeklyFixture f;
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
    layout.PaperWidth = std::numeric_limits<float>::quiet_NaN();
    layout.MarginLeft = -5;
    layout.Columns = 0;
    layout.LineCount = 99;
    layout.LastPeriod = kNone;
    WeeklyReport w = f.Make(1, layout);
    w.BuildTimetableGrid();
    EXPECT_EQ(layout.PaperWidth, 210.0f);
    EXPECT_EQ(layout.MarginLeft, 0.0f);
    EXPECT_EQ(layout.Columns, 1);
    EXPECT_EQ(layout.LineCount, 10);
    EXPECT_EQ(layout.LastPeriod, f.s.m.Periods);
    EXPECT_GT(w.UsableWidth(), 0);
}

} // namespace
} // namespace zw

namespace zw {
namespace {

// The lines a printed cell shows, top to bottom: the texts of the labels
// that are on inside its box, a line's texts joined by a blank.
// By their tops; every label ends inside the box.
std::map<double, std::string> CellLinesByTop(const WeeklyReport& w, int day, int row)
{
    const ReportShape& box = w.Shapes()[static_cast<size_t>(w.CellBox(0, day, row))];
    std::map<double, std::string> byTop;
    for (const ReportLabel& l : w.Labels()) {
        if (!l.on || l.text.empty() || l.left < box.left || l.left >= box.left + box.width || l.top < box.top ||
            l.top >= box.top + box.height)
            continue;
        EXPECT_LE(l.top + l.height, box.top + box.height) << l.text;
        std::string& line = byTop[l.top];
        line += (line.empty() ? "" : " ") + l.text;
    }
    return byTop;
}

std::vector<std::string> CellLines(const WeeklyReport& w, int day, int row)
{
    std::vector<std::string> lines;
    for (const auto& [top, text] : CellLinesByTop(w, day, row))
        lines.push_back(text);
    return lines;
}

// A group with five option subjects at once (one of them taught in two
// rooms, which reads as one line) and a teacher who teaches four groups at
// once, on Monday's first period and on Thursday's third: more sessions
// than the layout's two lines.
struct CrowdedCells : WeeklyFixture {
    int32_t group = -1, teacher = -1;
    static constexpr int kLater = 3 * 12 + 4;   // Thursday, period 3

    CrowdedCells()
    {
        group = s.Group("1A", "A");
        teacher = s.b.Teacher("FRA");
        for (const int cell : {0, kLater}) {
            std::vector<test::SchoolBuilder::Member> options;
            for (const char* name : {"OP1", "OP2", "OP3", "OP4", "OP5"}) {
                const int32_t t = s.b.Teacher((std::string("T") + name).c_str());
                options.push_back({s.b.Assignment(name, group, t, s.b.Room((std::string("R") + name).c_str()))});
                if (options.size() == 1)   // the same subject and teacher in a second room
                    options.push_back({s.b.Assignment(name, group, t, s.b.Room((std::string("S") + name).c_str()))});
            }
            EXPECT_EQ(PlaceRing(s.m, s.b.Ring(options), cell), 1);
            std::vector<test::SchoolBuilder::Member> french;
            for (const char* g : {"2A", "2B", "2C", "2D"})
                french.push_back({s.b.Assignment("FRA", s.Group(g, g + 1), teacher, kNone)});
            EXPECT_EQ(PlaceRing(s.m, s.b.Ring(french), cell), 1);
        }
    }
};

// Every session of a crowded cell prints, each line once, at the layout's
// line height while the page has room, the rows below moving down.
TEST(WeeklyReportCells, ACellHoldsEverySessionItHasEachLineOnce)
{
    CrowdedCells c;
    const std::vector<std::string> options = {"OP1 TOP1", "OP2 TOP2", "OP3 TOP3", "OP4 TOP4", "OP5 TOP5"};
    const std::vector<std::string> french = {"FRA 2A", "FRA 2B", "FRA 2C", "FRA 2D"};
    const struct {
        int kind;
        int32_t resource;
        const std::vector<std::string>* lines;
    } cases[] = {{2, c.group, &options}, {1, c.teacher, &french}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind);
        CellLayout& layout = *LayoutAt(c.s.layouts, k.kind == 1 ? ViewTeacher : ViewGroup, 0);
        WeeklyReport w = c.Make(k.kind, layout);
        w.BuildTimetableGrid();
        const int laidNext = w.RowTop(0, 2), laidAfter = w.RowTop(0, 6);
        w.BeginRun();
        const auto rows = ReportRowsFromModel(c.s.m, k.kind == 1 ? ResourceKind::Teacher : ResourceKind::Group);
        TimetableBreak brk;
        ASSERT_TRUE(w.DetailBeforePrint(rows[static_cast<size_t>(k.resource)], brk));
        for (const auto& [day, row] : {std::pair{0, 0}, std::pair{3, 4}}) {
            SCOPED_TRACE(day);
            EXPECT_EQ(CellLines(w, day, row), *k.lines);
            const ReportShape& box = w.Shapes()[static_cast<size_t>(w.CellBox(0, day, row))];
            EXPECT_GE(box.height + 1, static_cast<double>(k.lines->size() * 24 + 4));
        }
        EXPECT_EQ(w.RowTop(0, 2), laidNext + std::max(0, static_cast<int>(k.lines->size() * 24 + 4) - 52));
        EXPECT_EQ(w.RowTop(0, 6), laidAfter + 2 * (static_cast<int>(k.lines->size() * 24 + 4) - 52));
        EXPECT_EQ(w.Labels()[static_cast<size_t>(w.CellLabel(0, 0, 0, 3, 0))].font.size, 10);
    }
}

// The longest week (7 days of 20 periods) on an upright A4 page, a group
// with five subjects at once in the first period of the week and in the
// last: the rows share the page, and the rows no cell of the timetable
// takes give their height to the crowded ones (down to a line of the
// smallest readable size), which print every line at the layout's size.
// Crowded cells that need more than the free rows can give take all they
// can give, and every free row still keeps its line of the smallest
// readable size, in the layout's lines of 24 pixels and in lines of 30
// (a line of 18 pixels at that size). With a session in every period of a
// day no row is free: the crowded lines share their cells instead. The
// band never passes the page.
TEST(WeeklyReportCells, TheRowsThatNoCellTakesGiveWayToACrowdedCell)
{
    struct Case {
        const char* what;
        int subjects;       // at once in each crowded cell
        bool everyPeriod;   // a session in every period of Tuesday
        int lineHeight;
    };
    const Case cases[] = {
        {"free rows", 5, false, 24},
        {"more than the free rows can give", 20, false, 24},
        {"no free row", 5, true, 24},
        {"free rows, lines of 30 pixels", 5, false, 30},
        {"more than the free rows can give, lines of 30 pixels", 20, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeeklyFixture f(7, 20);
        const int32_t group = f.s.Group("1A", "A");
        std::vector<std::string> options;
        for (int i = 1; i <= c.subjects; ++i)
            options.push_back("OP" + std::to_string(i) + " TOP" + std::to_string(i));
        for (const int cell : {0, 6 * 40 + 38}) {
            std::vector<test::SchoolBuilder::Member> ring;
            for (int i = 1; i <= c.subjects; ++i) {
                const std::string name = "OP" + std::to_string(i);
                const int32_t t = f.s.b.Teacher(("T" + name).c_str());
                ring.push_back({f.s.b.Assignment(name.c_str(), group, t, f.s.b.Room(("R" + name).c_str()))});
            }
            ASSERT_EQ(PlaceRing(f.s.m, f.s.b.Ring(ring), cell), 1);
        }
        if (c.everyPeriod) {
            const int32_t line = f.s.b.Assignment("MAT", group, f.s.b.Teacher("ANA"), f.s.b.Room("AULA"));
            for (int p = 0; p < 20; ++p)
                f.s.Place(line, 40 + p * 2);
        }
        CellLayout& layout = *LayoutAt(f.s.layouts, ViewGroup, 0);
        layout.LineHeight = c.lineHeight;
        WeeklyReport w = f.Make(2, layout);
        w.BuildTimetableGrid();
        const int page = UsablePageHeight(layout);
        EXPECT_LE(w.BandHeight(), page);
        w.BeginRun();
        TimetableBreak brk;
        ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(f.s.m, ResourceKind::Group)[static_cast<size_t>(group)], brk));
        EXPECT_LE(w.BandHeight(), page);
        const bool allShown = !c.everyPeriod && c.subjects == 5;
        for (const auto& [day, row] : {std::pair{0, 0}, std::pair{6, 38}}) {
            SCOPED_TRACE(day);
            const std::vector<std::string> lines = CellLines(w, day, row);
            const int size = w.Labels()[static_cast<size_t>(w.CellLabel(0, day, row, 1, 0))].font.size;
            if (allShown) {
                EXPECT_EQ(lines, options);
                EXPECT_EQ(size, 10);
            } else {
                EXPECT_TRUE(size < 10 || (!lines.empty() && lines.back().starts_with("+")));
            }
            const ReportShape& box = w.Shapes()[static_cast<size_t>(w.CellBox(0, day, row))];
            EXPECT_LE(box.top + box.height, w.BandHeight());
        }
        // A free row keeps a line of 6 points (the line's height x 6 / 10,
        // and 4 of border), and a line of its text; cells that need more
        // than all take that much from each.
        const int least = std::max(static_cast<int>(std::ceil(c.lineHeight * 0.6)) + 4, w.LeastRowHeight());
        ASSERT_EQ(least, c.lineHeight == 24 ? w.LeastRowHeight() : 22);
        for (int r = 2; r < 38 && !c.everyPeriod; r += 2) {
            if (allShown) {
                EXPECT_GE(w.RowHeight(0, r), least) << r;
            } else {
                EXPECT_EQ(w.RowHeight(0, r), least) << r;
            }
        }
    }
}

// A row raised to hold a crowded cell moves the rows after it down by what
// it grew, and the rows above it not at all: their places follow their
// times. The group's crowded periods, Monday's first and Thursday's third,
// last ten minutes (laid out a line high) and each is followed by a break of
// half an hour: the break is as tall as its time on the page as laid out,
// and stays so when the row grows for its five subjects.
TEST(WeeklyReportCells, ARaisedRowMovesTheRowsAfterItDownAndTheBreakAfterItKeepsItsTime)
{
    CrowdedCells c;
    const int starts[6] = {480, 520, 580, 620, 680, 740}, lengths[6] = {10, 60, 10, 60, 60, 60};
    for (int p = 0; p < 6; ++p) {
        c.s.m.PeriodTexts[0][p * 2].startMinutes = starts[p];
        c.s.m.PeriodTexts[0][p * 2].durationMinutes = lengths[p];
    }
    CellLayout& layout = *LayoutAt(c.s.layouts, ViewGroup, 0);
    WeeklyReport w = c.Make(2, layout);
    w.BuildTimetableGrid();
    const double breakPixels = 30 * w.PixelsPerMinute();
    auto breakAfter = [&](int row) { return w.RowTop(0, row + 2) - (w.RowTop(0, row) + w.RowHeight(0, row)); };
    for (const int row : {0, 4}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(w.RowHeight(0, row), layout.LineHeight);
        EXPECT_NEAR(breakAfter(row), breakPixels, 1);
    }
    std::array<int, 6> laidTop{}, laidBreak{};
    for (int p = 0; p < 6; ++p)
        laidTop[static_cast<size_t>(p)] = w.RowTop(0, p * 2);
    laidBreak[0] = breakAfter(0);
    laidBreak[2] = breakAfter(4);

    w.BeginRun();
    TimetableBreak brk;
    ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(c.s.m, ResourceKind::Group)[static_cast<size_t>(c.group)], brk));
    const int grown0 = w.RowHeight(0, 0) - layout.LineHeight, grown2 = w.RowHeight(0, 4) - layout.LineHeight;
    ASSERT_GE(w.RowHeight(0, 0), 5 * layout.LineHeight + 4);
    ASSERT_GE(w.RowHeight(0, 4), 5 * layout.LineHeight + 4);
    EXPECT_EQ(breakAfter(0), laidBreak[0]);
    EXPECT_EQ(breakAfter(4), laidBreak[2]);
    EXPECT_EQ(w.RowTop(0, 0), laidTop[0]);
    for (int p = 1; p < 6; ++p)
        EXPECT_EQ(w.RowTop(0, p * 2), laidTop[static_cast<size_t>(p)] + grown0 + (p > 2 ? grown2 : 0)) << p;
}

// Two time bands, the second five minutes after the first, share the page
// of the longest week (7 days of 20 periods, A4 on its side). The third
// period of each band lasts 28 minutes, a line at the layout's scale and
// less than a line at the page's: each is raised to a line at its own time,
// and what lies below its bottom moves down; the other band's row that
// starts beside it prints at its own time, as far from it as the bands'
// rows of the second period are from each other. The same for a teacher's
// crowded cell in the first band's fifth period: its row grows, the second
// band's row beside it keeps its place, and the rows below both move down.
TEST(WeeklyReportGeometry, RowsOfTheOtherBandBesideARaisedRowPrintAtTheirOwnTimes)
{
    WeeklyFixture f(7, 20);
    f.s.m.UsarBandas = 1;
    f.s.m.TimeFrameUsed = {1, 1};
    for (int r = 0; r < 40; r += 2) {
        PeriodRow& first = f.s.m.PeriodTexts[0][r];
        first.startMinutes = 480 + (r / 2) * 60 - (r > 4 ? 32 : 0);
        first.durationMinutes = r == 4 ? 28 : 60;
        f.s.m.PeriodTexts[1][r] = first;
        f.s.m.PeriodTexts[1][r].startMinutes += 5;
    }
    ComputeFrameOverlap(f.s.m);
    const int32_t teacher = f.s.b.Teacher("FRA");
    std::vector<test::SchoolBuilder::Member> french;
    for (const char* g : {"2A", "2B", "2C", "2D"})
        french.push_back({f.s.b.Assignment("FRA", f.s.Group(g, g + 1), teacher, kNone)});
    ASSERT_EQ(PlaceRing(f.s.m, f.s.b.Ring(french), 8), 1);
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
    layout.PaperWidth = 297;
    layout.PaperHeight = 210;
    WeeklyReport w = f.Make(1, layout);
    w.BuildTimetableGrid();
    ASSERT_LE(w.BandHeight(), UsablePageHeight(layout));   // the rows share the page
    const int apart = w.RowTop(1, 2) - w.RowTop(0, 2);
    ASSERT_GE(apart, 0);
    ASSERT_LT(apart, w.LeastRowHeight() / 2);
    for (const int band : {0, 1})
        EXPECT_EQ(w.RowHeight(band, 4), w.LeastRowHeight()) << band;
    EXPECT_NEAR(w.RowTop(1, 4) - w.RowTop(0, 4), apart, 1);
    for (const int band : {0, 1})
        EXPECT_GE(w.RowTop(band, 6), w.RowTop(band, 4) + w.RowHeight(band, 4)) << band;

    int laidTop[2][40];
    for (const int band : {0, 1})
        for (int r = 0; r < 40; r += 2)
            laidTop[band][r] = w.RowTop(band, r);
    w.BeginRun();
    TimetableBreak brk;
    ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(f.s.m, ResourceKind::Teacher)[static_cast<size_t>(teacher)], brk));
    const int grown = w.RowTop(0, 10) - laidTop[0][10];
    ASSERT_GT(grown, 0);
    EXPECT_EQ(w.RowTop(0, 8), laidTop[0][8]);
    EXPECT_EQ(w.RowTop(1, 8), laidTop[1][8]);
    for (const int band : {0, 1})
        for (int r = 10; r < 40; r += 2)
            EXPECT_EQ(w.RowTop(band, r), laidTop[band][r] + grown) << band << " " << r;
}

// The longest week (7 days of 20 periods) in the layout of two text rows a
// session ("Modelo 4"), for a group whose every period is taken, Monday's
// third by a connection of two sessions (REL in room R1, VAL in R2);
// upright and on its side, with the day a settings file gives (from 08:00,
// a break of half an hour after the third period) and without one (from
// 00:00). The rows share the page and a single session's line would be
// higher than its row: the connection's cell takes the height the page
// leaves under the grid first, and prints both sessions in its box; or,
// where the page has no height left for that, its first session and "+1"
// (beside it, or below where there is room), never the mark alone, the
// grid then reaching the page's bottom. With a connection in every period
// of Monday the page has not height enough for all of them.
TEST(WeeklyReportCells, ACrowdedCellTakesThePagesFreeHeightBeforeItLeavesASessionOut)
{
    const std::vector<std::string> both = {"REL", "R1", "VAL", "R2"};
    for (const bool landscape : {false, true})
        for (const bool settings : {false, true})
            for (const bool everyPeriod : {false, true}) {
                SCOPED_TRACE(::testing::Message() << (landscape ? "landscape" : "upright")
                                                  << (settings ? ", with" : ", without") << " a settings file"
                                                  << (everyPeriod ? ", a connection in every period" : ""));
                WeeklyFixture f(7, 20);
                for (int r = 0; r < 40; r += 2) {
                    PeriodRow& row = f.s.m.PeriodTexts[0][r];
                    row.startMinutes = (settings ? 480 : 0) + (r / 2) * 60 + (settings && r >= 6 ? 30 : 0);
                    row.durationMinutes = 60;
                }
                const int32_t group = f.s.Group("1A", "A");
                for (int d = 0; d < 7; ++d)
                    for (int p = 0; p < 20; ++p) {
                        const std::string name = "S" + std::to_string(d) + "_" + std::to_string(p);
                        if (d == 0 && (everyPeriod || p == 2)) {
                            std::vector<test::SchoolBuilder::Member> ring;
                            for (const char* subject : {"REL", "VAL"})
                                ring.push_back({f.s.b.Assignment(subject, group, f.s.b.Teacher((name + subject).c_str()),
                                                                 f.s.b.Room(subject[0] == 'R' ? "R1" : "R2"))});
                            ASSERT_EQ(PlaceRing(f.s.m, f.s.b.Ring(ring), p * 2), 1);
                        } else {
                            f.s.Place(f.s.b.Assignment(name.c_str(), group, f.s.b.Teacher(("T" + name).c_str()), kNone),
                                      d * 40 + p * 2);
                        }
                    }
                CellLayout& layout = *LayoutAt(f.s.layouts, ViewGroup, 3);
                layout.Orientation = landscape ? 1 : 0;
                layout.PaperWidth = landscape ? 297 : 210;
                layout.PaperHeight = landscape ? 210 : 297;
                WeeklyReport w = f.Make(2, layout);
                w.BuildTimetableGrid();
                w.BeginRun();
                TimetableBreak brk;
                ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(f.s.m, ResourceKind::Group)[static_cast<size_t>(group)], brk));
                const int page = UsablePageHeight(layout);
                EXPECT_LE(w.BandHeight(), page);
                double lowest = 0;
                for (int d = 0; d < 7; ++d) {
                    const ReportShape& box = w.Shapes()[static_cast<size_t>(w.CellBox(0, d, 38))];
                    lowest = std::max(lowest, box.top + box.height);
                }
                EXPECT_LE(lowest, w.BandHeight());
                bool marked = false;
                for (const int p : everyPeriod ? std::vector<int>{0, 2, 19} : std::vector<int>{2}) {
                    SCOPED_TRACE(p);
                    const std::vector<std::string> lines = CellLines(w, 0, p * 2);
                    if (lines != both) {
                        EXPECT_TRUE(lines == (std::vector<std::string>{"REL +1", "R1"}) ||
                                    lines == (std::vector<std::string>{"REL", "R1", "+1"}))
                            << ::testing::PrintToString(lines);
                        marked = true;
                    }
                }
                if (marked) {
                    EXPECT_GE(lowest, std::min<double>(w.BandHeight(), page) - 1);
                }
            }
}

// A group's Monday holds at every period a connection of two sessions (REL
// in room R1, VAL in R2), in a layout of one line of 24 pixels a session
// whose subject and room stand one above the other in boxes that end at the
// same right edge. The page ends where the band does, and no row is free or
// holds less than its height: what the band keeps under its grid holds what
// some of the cells need to print both sessions, not all. Of those equal
// needs the higher cells are served first and print both sessions; each
// cell below them has room for one session, and prints it with "+1" after
// its subject, the upper of its two lines.
TEST(WeeklyReportCells, OnAPageWithoutRoomTheHigherCellsAreServedFirstAndTheMarkFollowsTheUpperLine)
{
    WeeklyFixture f;
    const int32_t group = f.s.Group("1A", "A");
    for (int p = 0; p < f.s.m.Periods; ++p) {
        std::vector<test::SchoolBuilder::Member> ring;
        for (const std::string subject : {"REL", "VAL"})
            ring.push_back({f.s.b.Assignment(subject.c_str(), group, f.s.b.Teacher((subject + std::to_string(p)).c_str()),
                                             f.s.b.Room(subject == "REL" ? "R1" : "R2"))});
        ASSERT_EQ(PlaceRing(f.s.m, f.s.b.Ring(ring), p * 2), 1);
    }
    CellLayout& layout = f.s.Layout(ViewGroup, {"As4", "Au4"});
    layout.LineCount = 1;
    layout.LineHeight = 24;
    layout.CellRects[0] = {4, 2, 88, 12};
    layout.CellRects[1] = {4, 13, 88, 23};
    WeeklyReport w = f.Make(2, layout);
    w.BuildTimetableGrid();
    layout.PaperHeight =
        static_cast<float>((w.BandHeight() + 1) * 25.4 / 96 + layout.MarginTop + layout.MarginBottom);
    w.BeginRun();
    TimetableBreak brk;
    ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(f.s.m, ResourceKind::Group)[static_cast<size_t>(group)], brk));
    const std::vector<std::string> both = {"REL", "R1", "VAL", "R2"}, marked = {"REL +1", "R1"};
    int lastWhole = -1, firstMarked = f.s.m.Periods;
    for (int p = 0; p < f.s.m.Periods; ++p) {
        const std::vector<std::string> lines = CellLines(w, 0, p * 2);
        if (lines == both) {
            lastWhole = p;
        } else {
            EXPECT_EQ(lines, marked) << "period " << p;
            firstMarked = std::min(firstMarked, p);
        }
    }
    EXPECT_GE(lastWhole, 0);
    EXPECT_LT(firstMarked, f.s.m.Periods);
    EXPECT_LT(lastWhole, firstMarked);
}

// A page without room to grow, and no row free to give way: the lines
// share the cell in smaller fonts, down to the readable size; past it, "+n"
// takes the last line's place.
TEST(WeeklyReportCells, APageWithoutRoomSharesTheLinesThenMarksWhatIsLeftOut)
{
    CrowdedCells c;
    // Every period of the teacher's Tuesday is taken, by five groups at
    // once: no row is free to give way, and what the band keeps under its
    // grid is far less than every row needs to print all its sessions.
    std::vector<int32_t> latin;
    for (const char* g : {"3A", "3B", "3C", "3D", "3E"})
        latin.push_back(c.s.b.Assignment("LAT", c.s.Group(g, g + 1), c.teacher, kNone));
    for (int p = 0; p < c.s.m.Periods; ++p) {
        std::vector<test::SchoolBuilder::Member> ring;
        for (const int32_t line : latin)
            ring.push_back({line});
        ASSERT_EQ(PlaceRing(c.s.m, c.s.b.Ring(ring), c.s.m.Periods * 2 + p * 2), 1);
    }
    // A cell text of two lines in both crowded cells, for the cases that
    // have it.
    auto cellTexts = [&c](bool on) {
        for (const int cell : {0, CrowdedCells::kLater}) {
            CellText& text = c.s.m.CellTexts[static_cast<size_t>(cell == 0 ? 0 : 1)];
            text = CellText{};
            if (!on)
                continue;
            text.cell = static_cast<int16_t>(cell);
            text.teacher = c.teacher;
            CopyText(text.lines[0], "Guardia");
            CopyText(text.lines[1], "de patio");
        }
        c.s.m.CellTextCount = on ? 2 : 0;
    };
    SizedMeasure sized;
    const std::vector<std::string> all = {"FRA 2A", "FRA 2B", "FRA 2C", "FRA 2D"};
    const struct {
        int lineCount;
        TextMeasure* measure;
        bool text;
        std::vector<std::string> lines;
        int points;
    } cases[] = {
        // Four lines in 48 pixels, 12 each, are below the 14.4 of 6 points
        // whose text is as high as at 10: three lines at that size, the
        // last ending with the mark of the one left out (no room for the
        // mark below it).
        {2, &c.measure, false, {"FRA 2A", "FRA 2B", "FRA 2C +1"}, 6},
        // A text of 6 points 9 pixels high: the lines close up to their
        // 9.6-pixel boxes, and all four show.
        {2, &sized, false, all, 6},
        // In 72 pixels they take 18 each, in 7 points.
        {3, &c.measure, false, all, 7},
        // The cell text comes before the mark: two sessions, the text's
        // first line, marked as cut, and the mark of the two sessions left
        // out beside it; where every session fits, the text's first line
        // after them and no mark.
        {2, &c.measure, true, {"FRA 2A", "FRA 2B", "Guardia\x85 +2"}, 6},
        {2, &sized, true, {"FRA 2A", "FRA 2B", "FRA 2C", "FRA 2D", "Guardia\x85"}, 6},
        // Room for one line: the text's first line, the mark beside it.
        {1, &c.measure, true, {"Guardia\x85 +4"}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.lineCount << " lines, " << k.lines.size() << " shown"
                                          << (k.text ? ", a cell text" : ""));
        cellTexts(k.text);
        CellLayout& layout = *LayoutAt(c.s.layouts, ViewTeacher, 0);
        layout.LineCount = k.lineCount;
        layout.PaperHeight = 297;
        WeeklyReport w = c.Make(1, layout, k.measure);
        w.BuildTimetableGrid();
        // The page ends where the band does: no row can grow.
        layout.PaperHeight =
            static_cast<float>((w.BandHeight() + 1) * 25.4 / 96 + layout.MarginTop + layout.MarginBottom);
        w.BeginRun();
        TimetableBreak brk;
        ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(c.s.m, ResourceKind::Teacher)[static_cast<size_t>(c.teacher)], brk));
        for (const auto& [day, row] : {std::pair{0, 0}, std::pair{3, 4}}) {
            SCOPED_TRACE(day);
            EXPECT_EQ(CellLines(w, day, row), k.lines);
            if (k.points > 0) {
                EXPECT_EQ(w.Labels()[static_cast<size_t>(w.CellLabel(0, day, row, 0, 0))].font.size, k.points);
            }
        }
    }
}

// Where the lines of a cell stop fitting: at the layout's height exactly,
// one line past it, at the readable limit exactly and one line past it; at
// that limit a line is as high as its element boxes (the layout's 16 of
// 24 pixels at 6 of 10 points: 9.6), or as its text when that is higher,
// and a line of the cell text (and the mark "+n") as high as its text (9).
// Past it a cell shows every session it has room for at that pitch, the
// mark on a line of its own where there is room for it, else beside the
// last line: with room for one more line at the pitch, though not for the
// mark below it, one more session shows. The text is printed before the
// mark: its first line at least, beside the mark when no line is left for
// the mark alone, its last line printed marked as cut when lines of it are
// left out; a cell without sessions never shows the mark.
TEST(WeeklyReportCells, CellLinesFitTheirHeight)
{
    CellLineShape boxes;                  // boxes from 4 to 20 of a 24-pixel line, 10 points
    boxes.lineHeight = 24;
    boxes.largestFont = 10;
    boxes.elementsTop = 4;
    boxes.elementsBottom = 20;
    boxes.floorTextHeight = 9;
    boxes.textLineHeight = 9;
    CellLineShape whole = boxes;          // boxes across the whole line
    whole.elementsTop = 0;
    whole.elementsBottom = 24;
    CellLineShape tallText = boxes;       // a text higher than its boxes
    tallText.floorTextHeight = 12;
    const struct {
        const CellLineShape* shape;
        int sessions, texts;
        double inner;
        double pitch, textPitch, offset;
        int drawnSessions, drawnTexts, hidden;
        bool cut, markOwnLine;
        int lines;
    } cases[] = {
        {&whole, 2, 0, 48, 24, 24, 0, 2, 0, 0, false, true, 2},          // the layout's two lines
        {&whole, 3, 0, 48, 16, 16, 0, 3, 0, 0, false, true, 3},          // one more: a smaller font
        {&whole, 4, 0, 57.6, 14.4, 14.4, 0, 4, 0, 0, false, true, 4},    // 6 of 10 points exactly
        {&whole, 5, 0, 57.6, 14.4, 9, 0, 4, 0, 1, false, false, 4},      // past it: four lines, "+1" beside the last
        {&whole, 3, 0, 10, 14.4, 9, 0, 0, 0, 3, false, true, 1},         // not even one line: the mark alone
        // Room for one session: with the mark's line below it exactly; a
        // little short of that, the mark beside it, down to the session's
        // own height exactly; past it, the mark alone.
        {&whole, 3, 0, 23.4, 14.4, 9, 0, 1, 0, 2, false, true, 2},
        {&whole, 3, 0, 23.3, 14.4, 9, 0, 1, 0, 2, false, false, 1},
        {&whole, 3, 0, 14.4, 14.4, 9, 0, 1, 0, 2, false, false, 1},
        {&whole, 3, 0, 14.3, 14.4, 9, 0, 0, 0, 3, false, true, 1},
        {&whole, 0, 0, 48, 24, 24, 0, 0, 0, 0, false, true, 0},
        // Twenty sessions: room for fifteen lines at the pitch, the mark
        // beside the last; a hair short, fourteen and the mark below them.
        {&whole, 20, 0, 216, 14.4, 9, 0, 15, 0, 5, false, false, 15},
        {&whole, 20, 0, 215.9, 14.4, 9, 0, 14, 0, 6, false, true, 15},
        {&boxes, 4, 0, 57.6, 14.4, 14.4, 0, 4, 0, 0, false, true, 4},    // 6 points with the layout's space around the boxes
        {&boxes, 5, 0, 60, 12, 12, -1.2, 5, 0, 0, false, true, 5},       // half of that space is left, shared as the layout does
        {&boxes, 6, 0, 57.6, 9.6, 9.6, -2.4, 6, 0, 0, false, true, 6},   // no space left: the lines as high as their boxes
        {&boxes, 7, 0, 57.6, 9.6, 9, -2.4, 6, 0, 1, false, false, 6},    // one past: six lines, "+1" beside the last
        {&tallText, 4, 0, 48, 12, 12, -1.2, 4, 0, 0, false, true, 4},    // as high as the text
        {&tallText, 5, 0, 48, 12, 9, -1.2, 4, 0, 1, false, false, 4},
        // A cell text alone: at the layout's size; as high as its text,
        // exactly and one pixel short of it (its last line cut, no mark);
        // a line at least.
        {&whole, 0, 3, 72, 24, 24, 0, 0, 3, 0, false, true, 3},
        {&whole, 0, 3, 27, 14.4, 9, 0, 0, 3, 0, false, true, 3},
        {&whole, 0, 3, 26, 14.4, 9, 0, 0, 2, 0, true, true, 2},
        {&whole, 0, 1, 5, 14.4, 9, 0, 0, 1, 0, false, true, 1},
        // Sessions and a text: every session and as much of the text as
        // fits; sessions left out, the text and the mark on lines of their
        // own exactly, the mark beside the text a pixel short; the mark
        // beside the text's first line when one line is all there is.
        {&whole, 2, 3, 48, 14.4, 9, 0, 2, 2, 0, true, true, 4},
        {&whole, 4, 1, 46.8, 14.4, 9, 0, 2, 1, 2, false, true, 4},
        {&whole, 4, 1, 46.7, 14.4, 9, 0, 2, 1, 2, false, false, 3},
        {&whole, 2, 2, 18, 14.4, 9, 0, 0, 1, 2, true, true, 2},
        {&whole, 2, 2, 17.9, 14.4, 9, 0, 0, 1, 2, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sessions << " sessions and " << c.texts << " lines of text in "
                                          << c.inner);
        const CellLineFit fit = FitCellLines(c.sessions, c.texts, c.inner, *c.shape);
        EXPECT_NEAR(fit.pitch, c.pitch, 1e-9);
        if (c.texts > 0 || c.hidden > 0) {
            EXPECT_NEAR(fit.textPitch, c.textPitch, 1e-9);
        }
        EXPECT_NEAR(fit.offset, c.offset, 1e-9);
        EXPECT_EQ(fit.sessions, c.drawnSessions);
        EXPECT_EQ(fit.texts, c.drawnTexts);
        EXPECT_EQ(fit.hidden, c.hidden);
        EXPECT_EQ(fit.textCut, c.cut);
        EXPECT_EQ(fit.markOwnLine, c.markOwnLine);
        EXPECT_EQ(fit.Lines(), c.lines);
        // The mark without a line of its own and without a text ends the
        // last session's line; no other line has an ending.
        for (int l = 0; l < fit.sessions; ++l) {
            const bool beside = !c.markOwnLine && c.drawnTexts == 0 && l + 1 == fit.sessions;
            EXPECT_EQ(SessionLineEnding(fit, l), beside ? " +" + std::to_string(c.hidden) : "") << l;
        }
        // Every line drawn is inside the cell.
        if (fit.Lines() > 0 && c.lines > 1) {
            const double last = fit.Lines() - 1 < fit.sessions ? fit.pitch : fit.textPitch;
            EXPECT_LE(fit.Top(fit.Lines() - 1) + last, std::max(c.inner, 9.0) + 1e-9);
        }
    }
    EXPECT_EQ(HiddenLinesMark(12), "+12");
}

// The mark of the sessions a cell leaves out is printed once: on a line of
// its own, after the last line of the cell's text, or beside the last
// session the cell has room for, never in two of these places; a cell that
// leaves nothing out has none. Every count of sessions and lines of text
// up to five and three in heights from nothing to five lines, and a cell
// whose mark follows its text's only line below a session's line.
TEST(WeeklyReportCells, TheMarkOfTheSessionsLeftOutIsPrintedOnce)
{
    const CellLineShape shape{
        .lineHeight = 24, .largestFont = 10, .elementsTop = 0, .elementsBottom = 24, .floorTextHeight = 9,
        .textLineHeight = 9};
    auto marks = [](const CellLineFit& fit) {
        int n = MarkLine(fit).empty() ? 0 : 1;
        for (int l = 0; l < fit.sessions; ++l)
            n += SessionLineEnding(fit, l).empty() ? 0 : 1;
        for (int t = 0; t < fit.texts; ++t)
            n += TextLineEnding(fit, t).find('+') == std::string::npos ? 0 : 1;
        return n;
    };
    for (int sessions = 0; sessions <= 5; ++sessions)
        for (int texts = 0; texts <= 3; ++texts)
            for (int tenths = 0; tenths <= 1200; tenths += 3) {
                const CellLineFit fit = FitCellLines(sessions, texts, tenths / 10.0, shape);
                ASSERT_EQ(marks(fit), fit.hidden > 0 ? 1 : 0)
                    << sessions << " sessions and " << texts << " lines of text in " << tenths / 10.0;
            }
    CellLineFit beside;
    beside.sessions = 1;
    beside.texts = 1;
    beside.hidden = 2;
    beside.markOwnLine = false;
    EXPECT_EQ(SessionLineEnding(beside, 0), "");
    EXPECT_EQ(TextLineEnding(beside, 0), " +2");
    EXPECT_EQ(marks(beside), 1);
}

} // namespace
} // namespace zw

namespace zw {
namespace {

// The lines of a printed cell with their tops, and the box they are in.
struct DrawnCell {
    std::vector<std::pair<double, std::string>> lines;
    double boxTop = 0, boxHeight = 0;
    bool operator==(const DrawnCell&) const = default;
};

DrawnCell DrawnCellOf(const WeeklyReport& w, int day, int row)
{
    const ReportShape& box = w.Shapes()[static_cast<size_t>(w.CellBox(0, day, row))];
    const std::map<double, std::string> byTop = CellLinesByTop(w, day, row);
    DrawnCell cell;
    cell.lines.assign(byTop.begin(), byTop.end());
    cell.boxTop = box.top;
    cell.boxHeight = box.height;
    return cell;
}

// A group with one session on Monday's first period and a group with a
// hundred there, more than an A4 page holds.
struct HundredInACell : WeeklyFixture {
    int32_t small = -1, crowded = -1;
    HundredInACell()
    {
        small = s.Group("C1", "A");
        s.Place(s.b.Assignment("MAT", small, s.b.Teacher("ANA"), kNone), 0);
        crowded = s.Group("C100", "B");
        std::vector<test::SchoolBuilder::Member> members;
        for (int i = 0; i < 100; ++i) {
            const std::string name = "S" + std::to_string(100 + i);
            members.push_back({s.b.Assignment(name.c_str(), crowded, s.b.Teacher(("T" + name).c_str()), kNone)});
        }
        EXPECT_EQ(PlaceRing(s.m, s.b.Ring(members), 0), 1);
    }
};

// A crowded cell is drawn the same whatever was printed before it: alone,
// after a one-line cell, and again and again in later runs of the report;
// its lines stand one pitch apart, from the box's top to the "+n" inside it
// (on a line of its own, or ending the last line where no line is left
// for it).
TEST(WeeklyReportCells, ACrowdedCellIsDrawnTheSameWhateverCameBefore)
{
    HundredInACell c;
    const auto rows = ReportRowsFromModel(c.s.m, ResourceKind::Group);
    CellLayout& layout = *LayoutAt(c.s.layouts, ViewGroup, 0);
    auto print = [&](WeeklyReport& w, std::initializer_list<int32_t> groups) {
        w.BeginRun();
        TimetableBreak brk;
        for (const int32_t g : groups)
            EXPECT_TRUE(w.DetailBeforePrint(rows[static_cast<size_t>(g)], brk));
        return DrawnCellOf(w, 0, 0);
    };
    WeeklyReport aloneReport = c.Make(2, layout);
    aloneReport.BuildTimetableGrid();
    const DrawnCell alone = print(aloneReport, {c.crowded});
    // The free rows gave all they could, down to a line of the smallest
    // readable size.
    for (int r = 2; r < 12; r += 2)
        EXPECT_EQ(aloneReport.RowHeight(0, r), aloneReport.LeastRowHeight()) << r;

    ASSERT_GE(alone.lines.size(), 30u);
    const std::string& last = alone.lines.back().second;
    const bool markOwnLine = last.starts_with("+");
    const std::string mark =
        "+" + std::to_string(100 - static_cast<int>(alone.lines.size()) + (markOwnLine ? 1 : 0));
    EXPECT_TRUE(markOwnLine ? last == mark : last.ends_with(" " + mark)) << last;
    const double pitch = alone.lines[1].first - alone.lines[0].first;
    EXPECT_GT(pitch, 0);
    EXPECT_NEAR(alone.lines.front().first, alone.boxTop + 2, 3);
    const size_t marks = alone.lines.size() - 1;
    for (size_t i = 1; i < marks; ++i)
        EXPECT_NEAR(alone.lines[i].first - alone.lines[i - 1].first, pitch, 1e-6) << "line " << i;
    EXPECT_GT(alone.lines[marks].first, alone.lines[marks - 1].first);
    EXPECT_LE(alone.lines[marks].first + pitch, alone.boxTop + alone.boxHeight + 1);

    WeeklyReport w = c.Make(2, layout);
    w.BuildTimetableGrid();
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(print(w, {c.small, c.crowded}), alone);
        EXPECT_EQ(print(w, {c.crowded, c.small, c.crowded}), alone);
    }
}


// Texts 1.5 pixels high a point, those of the face "Tall" 2.2.
class FaceMeasure : public TextMeasure {
public:
    double Height(const FontRecord& f) override
    {
        return (std::string_view(f.face) == "Tall" ? 2.2 : 1.5) * f.size;
    }
    double Width(const FontRecord& f, std::string_view text) override
    {
        return 0.6 * f.size * static_cast<double>(text.size());
    }
};

// The lines of a crowded cell close up to the band their element boxes take
// and to the height of their texts, no closer: a layout whose boxes stand at
// different heights (the band from the highest top, 2, to the lowest
// bottom, 20, of a 24-pixel line, two of them one above the other; the
// unused slot between them across the whole line), at the readable 6 of 10 points: 10.8 pixels a line, or 13.2
// where one element's text is that high. No box or text reaches into the
// line below, and as many lines show as fit, no more, "+n" after them on a
// line of its text's height where one is left for it, else ending the last
// line.
TEST(WeeklyReportCells, CrowdedLinesCloseUpToTheirBoxesAndTexts)
{
    HundredInACell c;
    FaceMeasure measure;
    const struct {
        const char* tallFace;             // the face of the highest box's font
        double pitch;
    } cases[] = {{"Arial", 10.8}, {"Tall", 13.2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.tallFace);
        CellLayout& layout = c.s.Layout(ViewGroup, {"As4", "Pr4", ".", "Gr"});
        layout.LineHeight = 24;
        layout.CellRects[0] = {0, 6, 40, 14};
        layout.CellRects[1] = {44, 2, 92, 10};   // above the next one
        layout.CellRects[2] = {0, 0, 92, 24};
        layout.CellRects[3] = {44, 12, 92, 20};
        for (auto& font : layout.CellFonts)
            font = MakeFont("Arial", 10);
        layout.CellFonts[1] = MakeFont(k.tallFace, 10);
        layout.OtherFont = MakeFont("Arial", 10);
        WeeklyReport w = c.Make(2, layout, &measure);
        w.BuildTimetableGrid();
        w.BeginRun();
        TimetableBreak brk;
        ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(c.s.m, ResourceKind::Group)[static_cast<size_t>(c.crowded)], brk));

        const ReportShape& box = w.Shapes()[static_cast<size_t>(w.CellBox(0, 0, 0))];
        auto label = [&](int line, int element) -> const ReportLabel* {
            const int i = w.CellLabel(0, 0, 0, line, element);
            return i >= 0 && w.Labels()[static_cast<size_t>(i)].on ? &w.Labels()[static_cast<size_t>(i)] : nullptr;
        };
        int lines = 0;
        while (label(lines, 0))
            ++lines;
        // The mark takes a line of its text, 9 pixels at 6 points, where
        // one is left below the lines; else it ends the last line.
        const double markLine = measure.Height(MakeFont("Arial", 6));
        const double inner = box.height + 1 - 4;
        const int fit = static_cast<int>(std::floor(inner / k.pitch + 1e-9));
        ASSERT_GT(fit, 10);
        EXPECT_EQ(lines, fit);
        if (fit * k.pitch + markLine <= inner + 1e-9) {
            const ReportLabel* mark = label(lines, 10);
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(mark->text, HiddenLinesMark(100 - lines));
            EXPECT_LE(mark->top + measure.Height(mark->font), box.top + box.height);
        } else {
            EXPECT_EQ(label(lines, 10), nullptr);
            int marked = 0;
            for (int e = 0; e <= 10; ++e)
                if (const ReportLabel* l = label(lines - 1, e); l && l->text.ends_with(" " + HiddenLinesMark(100 - lines)))
                    ++marked;
            EXPECT_EQ(marked, 1);
        }
        for (int l = 0; l + 1 < lines; ++l) {
            SCOPED_TRACE(l);
            EXPECT_NEAR(label(l + 1, 1)->top - label(l, 1)->top, k.pitch, 1e-6);
            for (const int upper : {0, 1, 3})
                for (const int lower : {0, 1, 3}) {
                    const ReportLabel& a = *label(l, upper);
                    const ReportLabel& b = *label(l + 1, lower);
                    if (a.left + a.width <= b.left || b.left + b.width <= a.left)
                        continue;   // side by side
                    EXPECT_LE(a.top + a.height, b.top + 1e-6) << upper << " over " << lower;
                    if (upper == lower) {
                        EXPECT_LE(a.top + measure.Height(a.font), b.top + 1e-6) << "the text of " << upper;
                    }
                }
        }
        EXPECT_EQ(label(0, 2), nullptr);
    }
}
// A cell text wider than its cell is fitted as a session's text is: a
// smaller font, then cut and ended with the ellipsis, never cut at the
// cell's edge without a mark; a cell text that fits stays as it is. On a
// cell of the first day and period and on one of a later day and period.
TEST(WeeklyReportCells, ACellTextWiderThanItsCellEndsWithAnEllipsis)
{
    WeeklyFixture f;
    const int32_t t = f.s.b.Teacher("ANA");
    const std::string wide = "Sala de profesores y biblioteca";
    for (const auto& [day, row] : {std::pair{0, 0}, std::pair{3, 6}}) {
        SCOPED_TRACE(std::to_string(day) + "/" + std::to_string(row));
        CellText& text = f.s.m.CellTexts[0];
        text = CellText{};
        text.cell = day * f.s.m.Periods * 2 + row;
        text.teacher = t;
        CopyText(text.lines[0], wide.c_str());
        CopyText(text.lines[1], "Guardia");
        f.s.m.CellTextCount = 1;
        CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
        WeeklyReport w = f.Make(1, layout);
        w.BuildTimetableGrid();
        w.BeginRun();
        TimetableBreak brk;
        ASSERT_TRUE(w.DetailBeforePrint(ReportRowsFromModel(f.s.m, ResourceKind::Teacher)[0], brk));
        const ReportLabel& cut = w.Labels()[static_cast<size_t>(w.CellLabel(0, day, row, 0, 10))];
        ASSERT_TRUE(cut.on);
        ASSERT_LT(cut.width, f.measure.Width(cut.font, wide));
        ASSERT_FALSE(cut.text.empty());
        EXPECT_EQ(cut.text.back(), kEllipsis[0]) << cut.text;
        EXPECT_EQ(wide.compare(0, cut.text.size() - 1, cut.text, 0, cut.text.size() - 1), 0) << cut.text;
        EXPECT_LE(f.measure.Width(cut.font, cut.text), cut.width);
        const ReportLabel& whole = w.Labels()[static_cast<size_t>(w.CellLabel(0, day, row, 1, 10))];
        EXPECT_EQ(whole.text, "Guardia");
        EXPECT_EQ(whole.font.size, layout.OtherFont.size);
    }
}

// The line that says which periods print: none for the whole day; the
// first, the last and the day's periods otherwise, in the language's words
// when they take those three numbers, else in the default's.
TEST(WeeklyReportHeader, TheLineOfThePeriodsPrinted)
{
    struct Case {
        std::string_view format;
        PeriodRange shown;
        int periods;
        std::string said;
    };
    for (const Case& c : {Case{kPeriodsNoteDefault, {1, 8}, 8, ""},
                          Case{kPeriodsNoteDefault, {1, 7}, 8, "Se imprimen las horas 1 a 7 de 8"},
                          Case{kPeriodsNoteDefault, {2, 8}, 8, "Se imprimen las horas 2 a 8 de 8"},
                          Case{"Horas %d-%d de %d", {3, 4}, 6, "Horas 3-4 de 6"},
                          Case{"Horas %s", {3, 4}, 6, "Se imprimen las horas 3 a 4 de 6"}})
        EXPECT_EQ(PeriodsNote(c.format, c.shown, c.periods), c.said) << c.format;

    // The line stands under the header, the day names and the grid below it.
    WeeklyFixture f(2, 8);
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewTeacher, 0);
    layout.LastPeriod = 8;
    WeeklyReport whole = f.Make(1, layout);
    whole.BuildTimetableGrid();
    EXPECT_EQ(whole.PeriodsNoteLabel(), -1);
    layout.LastPeriod = 6;
    WeeklyReport part = f.Make(1, layout);
    part.BuildTimetableGrid();
    ASSERT_GE(part.PeriodsNoteLabel(), 0);
    const ReportLabel& note = part.Labels()[static_cast<size_t>(part.PeriodsNoteLabel())];
    EXPECT_TRUE(note.on);
    EXPECT_EQ(note.text, "Se imprimen las horas 1 a 6 de 8");
    EXPECT_DOUBLE_EQ(note.top, layout.HeaderHeight);
    const auto monday = std::find_if(part.Labels().begin(), part.Labels().end(),
                                     [](const ReportLabel& l) { return l.text == " LUNES"; });
    ASSERT_NE(monday, part.Labels().end());
    EXPECT_GE(monday->top, note.top + note.height);
    const ReportShape& box = part.Shapes()[static_cast<size_t>(part.CellBox(0, 0, 0))];
    EXPECT_GE(box.top, monday->top + monday->height);
    EXPECT_LE(box.top + box.height, part.BandHeight());
}

} // namespace
} // namespace zw
