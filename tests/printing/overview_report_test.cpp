#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/time_frames.h"
#include "printing/overview_report.h"
#include "printing/printing_fixture.h"

namespace zw {
namespace {

using test::PrintingSchool;

using test::FixedMeasure;

struct OverviewFixture {
    PrintingSchool s;
    OverviewPrintSelection selection;
    FixedMeasure measure;
    OverviewFixture(int days = 5, int periods = 6) : s(days, periods) {}

    OverviewReport Make(int viewKind, CellLayout& layout, double bandWidth, std::vector<int32_t> rows = {})
    {
        OverviewReportSetup setup;
        setup.viewKind = viewKind;
        if (rows.empty()) {
            const ResourceTable& t = ViewTable(s.m, viewKind);
            for (int32_t i = 0; i < t.Count; ++i)
                rows.push_back(i);
        }
        setup.rows = std::move(rows);
        OverviewReport o(s.m, layout, selection, setup, measure, bandWidth);
        o.Build();
        return o;
    }
};

// The x of column c of frame f on column page `page`.
double ColumnX(const OverviewReport& o, int page, int f, int c)
{
    return o.ColumnLeft(f, c) + o.NameColumnWidth() - o.ColumnPages()[static_cast<size_t>(page)].originLeft;
}

// The cell boxes of the band (the shapes at the top of the row).
std::vector<ReportShape> Boxes(const OverviewReport& o)
{
    std::vector<ReportShape> boxes;
    for (const ReportShape& s : o.Shapes())
        if (s.z == 0)
            boxes.push_back(s);
    return boxes;
}

const ReportShape* BoxAt(const OverviewReport& o, double x)
{
    for (const ReportShape& s : o.Shapes())
        if (s.z == 0 && s.left == x)
            return &s;
    return nullptr;
}

// The texts of the cell labels that start in the column at x.
std::vector<std::string> TextsIn(const OverviewReport& o, double x)
{
    std::vector<std::string> texts;
    for (const ReportLabel& l : o.Labels())
        if (l.on && l.left >= x && l.left < x + o.ColumnUnit() - 4 && l.z > 0 && l.z < 4)
            texts.push_back(l.text);
    return texts;
}

TEST(OverviewGeometry, LongBreaksLoseWholeHoursAndDaysStandTenMinutesApart)
{
    OverviewFixture f(2, 4);
    PeriodRow* rows = f.s.m.PeriodTexts[0];
    rows[0].startMinutes = 480, rows[0].durationMinutes = 60;                  // 08:00
    rows[2].startMinutes = 540 + 90, rows[2].durationMinutes = 60;             // a 90-minute break
    rows[4].startMinutes = 690 + 59, rows[4].durationMinutes = 60;             // 59 minutes: kept
    rows[6].startMinutes = 809 + 60, rows[6].durationMinutes = 60;             // an hour: gone
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewAllTeachers, 0);
    f.s.b.Teacher("ANA");
    OverviewReport o = f.Make(ViewAllTeachers, layout, 5000);
    const double ppm = o.PixelsPerMinute();
    ASSERT_DOUBLE_EQ(ppm, (layout.CellWidth + 4) / 60.0);
    // Without half periods a column is every second half-slot.
    auto gap = [&](int c) { return o.ColumnLeft(0, c + 2) - (o.ColumnLeft(0, c) + o.ColumnWidth(0, c)); };
    EXPECT_EQ(o.ColumnLeft(0, 0), 0);
    EXPECT_EQ(o.ColumnWidth(0, 0), static_cast<int>(60 * ppm));
    EXPECT_EQ(gap(0), static_cast<int>(90 * ppm) - static_cast<int>(60 * ppm));   // prints as 30 minutes
    EXPECT_EQ(gap(2), static_cast<int>(749 * ppm) - static_cast<int>(690 * ppm));  // 59 minutes stay
    EXPECT_EQ(gap(4), 0);                                                          // exactly an hour goes
    // The second day begins ten minutes after the first ends.
    EXPECT_EQ(o.ColumnOf(1, 0), 8);
    EXPECT_EQ(o.ColumnLeft(0, 8) - (o.ColumnLeft(0, 6) + o.ColumnWidth(0, 6)), static_cast<int>(10 * ppm));
    EXPECT_EQ(o.ColumnLeft(1, 0), -1);   // one time frame: the second has no columns
    EXPECT_EQ(o.ColumnOf(0, 1), -1);     // no half periods: odd half-slots are no columns
}

TEST(OverviewGeometry, FirstAndLastPeriodAreMendedInTheLayout)
{
    OverviewFixture f;
    f.s.b.Teacher("ANA");
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewAllTeachers, 0);
    layout.FirstPeriod = 0;
    layout.LastPeriod = 9;
    OverviewReport o = f.Make(ViewAllTeachers, layout, 5000);
    EXPECT_EQ(layout.FirstPeriod, 1);
    EXPECT_EQ(layout.LastPeriod, 6);
    EXPECT_EQ(o.ColumnOf(4, 10), 4 * 12 + 10);
    EXPECT_EQ(o.ColumnOf(5, 0), -1);   // no sixth day
    layout.FirstPeriod = 2;
    layout.LastPeriod = 3;
    OverviewReport two = f.Make(ViewAllTeachers, layout, 5000);
    EXPECT_EQ(two.ColumnOf(0, 0), -1);
    EXPECT_EQ(two.ColumnOf(0, 2), 0);
    EXPECT_EQ(two.ColumnOf(1, 4), 6);
}

TEST(OverviewGeometry, ColumnPagesTakeWhatFitsBesideTheNames)
{
    OverviewFixture f;
    f.s.b.Teacher("ANA");
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewAllTeachers, 0);
    // The whole week on one page.
    EXPECT_EQ(f.Make(ViewAllTeachers, layout, 100000).ColumnPageCount(), 1);

    // Three columns a page: ten pages, every column once and in order.
    const double name = 10 + 3 * 8;
    const double column = layout.CellWidth + 4;
    OverviewReport o = f.Make(ViewAllTeachers, layout, name + 3 * column + 1);
    ASSERT_DOUBLE_EQ(o.NameColumnWidth(), name);
    ASSERT_EQ(o.ColumnPageCount(), 10);
    std::vector<int> all;
    for (const OverviewColumnPage& p : o.ColumnPages()) {
        EXPECT_EQ(p.columns[0].size(), 3u);
        EXPECT_EQ(ColumnX(o, static_cast<int>(&p - o.ColumnPages().data()), 0, p.columns[0].front()), name);
        all.insert(all.end(), p.columns[0].begin(), p.columns[0].end());
    }
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], (static_cast<int>(i) / 6) * 12 + (static_cast<int>(i) % 6) * 2);
    // One pixel less: two columns a page.
    EXPECT_EQ(f.Make(ViewAllTeachers, layout, name + 3 * column - 2).ColumnPageCount(), 15);

    // A page too narrow for one column takes one, cut at the page's edge.
    OverviewReport narrow = f.Make(ViewAllTeachers, layout, name + 50);
    ASSERT_EQ(narrow.ColumnPageCount(), 30);
    f.selection = {};
    narrow.BeginColumnPage();
    ASSERT_TRUE(narrow.DetailBeforePrint(0, 3));
    const std::vector<ReportShape> boxes = Boxes(narrow);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_DOUBLE_EQ(boxes[0].left, name);
    EXPECT_DOUBLE_EQ(boxes[0].left + boxes[0].width, name + 50);
}

TEST(OverviewRows, FiltersAreCountedAfreshOnEveryColumnPage)
{
    OverviewFixture f;
    for (const char* t : {"ANA", "BEA", "CAR", "DAN", "EVA"})
        f.s.b.Teacher(t);
    CopyText(f.s.m.Teachers[1].description, "Mates");
    CopyText(f.s.m.Teachers[3].description, "mates");
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewAllTeachers, 0);
    auto printed = [&](OverviewReport& o, int page) {
        std::string out;
        o.BeginColumnPage();
        for (int row = 0; row < 5; ++row)
            if (o.DetailBeforePrint(row, page))
                out += o.Labels()[0].text.substr(0, 1);
        return out;
    };
    OverviewReport o = f.Make(ViewAllTeachers, layout, 400);
    ASSERT_GE(o.ColumnPageCount(), 2);
    f.selection.FirstNumber = 3, f.selection.LastNumber = 5;
    EXPECT_EQ(printed(o, 0), "CDE");
    EXPECT_EQ(printed(o, 1), "CDE");
    f.selection = {};
    f.selection.AbbreviationList = ",EVA, BEA ,";
    EXPECT_EQ(printed(o, 0), "BE");
    f.selection = {};
    f.selection.DepartmentFilter = "MATES";
    EXPECT_EQ(printed(o, 0), "BD");

    // Groups: a list names 3A and not 3AB; a department does nothing.
    OverviewFixture g;
    for (const char* name : {"3AB", "3A", "3B"})
        g.s.b.Group(name);
    CellLayout& groups = *LayoutAt(g.s.layouts, ViewAllGroups, 0);
    OverviewReport og = g.Make(ViewAllGroups, groups, 400);
    auto groupsPrinted = [&] {
        std::string out;
        og.BeginColumnPage();
        for (int row = 0; row < 3; ++row)
            if (og.DetailBeforePrint(row, 0))
                out += og.Labels()[0].text + " ";
        return out;
    };
    g.selection.AbbreviationList = ",3A,";
    EXPECT_EQ(groupsPrinted(), "3A ");
    g.selection = {};
    g.selection.DepartmentFilter = "MATES";
    EXPECT_EQ(groupsPrinted(), "3AB 3A 3B ");
}

TEST(OverviewRows, ARowNamingNoResourcePrintsNothing)
{
    OverviewFixture f;
    f.s.b.Teacher("ANA");
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewAllTeachers, 0);
    OverviewReport o = f.Make(ViewAllTeachers, layout, 5000, {kNone, -1, kSeveral, 1, 0});
    o.BeginColumnPage();
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(o.DetailBeforePrint(row, 0)) << row;
    EXPECT_TRUE(o.DetailBeforePrint(4, 0));
    EXPECT_EQ(f.selection.TimetableCounter, 5);   // every row counts
    EXPECT_FALSE(o.DetailBeforePrint(4, 1));      // no such column page
}

TEST(OverviewCells, ATwoPeriodBlockIsOneWideBoxUnlessEveryCellRepeats)
{
    OverviewFixture f;
    const int32_t g = f.s.Group("1A", "A"), t = f.s.b.Teacher("ANA");
    const int32_t line = f.s.b.Assignment("MAT", g, t, kNone);
    ASSERT_EQ(PlaceRing(f.s.m, f.s.b.Block(line, 2), 2), 1);   // Monday, periods 2 and 3
    // Tuesday, periods 2 and 3: two sessions of the line, one after the other.
    ASSERT_EQ(PlaceRing(f.s.m, f.s.b.Single(line), 12 + 2), 1);
    ASSERT_EQ(PlaceRing(f.s.m, f.s.b.Single(line), 12 + 4), 1);
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewAllGroups, 0);
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat);
        layout.RepeatInEveryCell = repeat;
        OverviewReport o = f.Make(ViewAllGroups, layout, 100000);
        o.BeginColumnPage();
        ASSERT_TRUE(o.DetailBeforePrint(0, 0));
        const double x1 = ColumnX(o, 0, 0, 2), x2 = ColumnX(o, 0, 0, 4);
        const ReportShape* first = BoxAt(o, x1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(TextsIn(o, x1), (std::vector<std::string>{"MAT", "ANA"}));
        if (!repeat) {
            EXPECT_DOUBLE_EQ(first->width, o.ColumnLeft(0, 4) + o.ColumnWidth(0, 4) - 1 - o.ColumnLeft(0, 2));
            EXPECT_EQ(BoxAt(o, x2), nullptr);
        } else {
            EXPECT_DOUBLE_EQ(first->width, o.ColumnWidth(0, 2) - 1);
            ASSERT_NE(BoxAt(o, x2), nullptr);
            EXPECT_EQ(TextsIn(o, x2), (std::vector<std::string>{"MAT", "ANA"}));
        }
        // Two sessions side by side are two boxes of one column each.
        for (const int h : {2, 4}) {
            SCOPED_TRACE(h);
            const int c = o.ColumnOf(1, h);
            const ReportShape* box = BoxAt(o, ColumnX(o, 0, 0, c));
            ASSERT_NE(box, nullptr);
            EXPECT_DOUBLE_EQ(box->width, o.ColumnWidth(0, c) - 1);
            EXPECT_EQ(TextsIn(o, ColumnX(o, 0, 0, c)), (std::vector<std::string>{"MAT", "ANA"}));
        }
    }

    // Across the edge of a column page the block starts again on the next.
    layout.RepeatInEveryCell = 0;
    const double name = 10 + 2 * 8;
    OverviewReport o = f.Make(ViewAllGroups, layout, name + 2 * (layout.CellWidth + 4) + 1);
    ASSERT_EQ(o.ColumnPages()[0].columns[0], (std::vector<int>{0, 2}));
    o.BeginColumnPage();
    ASSERT_TRUE(o.DetailBeforePrint(0, 0));
    EXPECT_DOUBLE_EQ(BoxAt(o, ColumnX(o, 0, 0, 2))->width, o.ColumnWidth(0, 2) - 1);
    ASSERT_TRUE(o.DetailBeforePrint(0, 1));
    ASSERT_NE(BoxAt(o, name), nullptr);
    EXPECT_EQ(TextsIn(o, name), (std::vector<std::string>{"MAT", "ANA"}));
}

TEST(OverviewCells, AnEmptyCellShowsItsConditionCodeAlone)
{
    OverviewFixture f;
    const int32_t t = f.s.b.Teacher("ANA");
    f.s.m.Teachers[static_cast<size_t>(t)].grid[static_cast<size_t>(2 * 12 + 4)] = 'x';   // Wednesday, 3rd period
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewAllTeachers, 2);   // As4, Gr and Pref
    OverviewReport o = f.Make(ViewAllTeachers, layout, 100000);
    o.BeginColumnPage();
    ASSERT_TRUE(o.DetailBeforePrint(0, 0));
    EXPECT_EQ(Boxes(o).size(), 30u);   // every cell of the week has its box
    const double x = ColumnX(o, 0, 0, o.ColumnOf(2, 4));
    EXPECT_EQ(TextsIn(o, x), std::vector<std::string>{"x"});
    EXPECT_EQ(TextsIn(o, ColumnX(o, 0, 0, 0)), std::vector<std::string>{"."});

    // A free cell with a cell text shows the text, and no condition code
    // under its first line: on Monday's second period and Thursday's third.
    for (const auto& [day, half] : {std::pair{0, 2}, std::pair{3, 4}}) {
        f.s.m.Teachers[static_cast<size_t>(t)].grid[static_cast<size_t>(day * 12 + half)] = 'z';
        CellText& text = f.s.m.CellTexts[static_cast<size_t>(f.s.m.CellTextCount++)];
        text.cell = static_cast<int16_t>(day * 12 + half);
        text.teacher = t;
        CopyText(text.lines[0], "Guardia");
    }
    OverviewReport withTexts = f.Make(ViewAllTeachers, layout, 100000);
    withTexts.BeginColumnPage();
    ASSERT_TRUE(withTexts.DetailBeforePrint(0, 0));
    for (const auto& [day, half] : {std::pair{0, 2}, std::pair{3, 4}})
        EXPECT_EQ(TextsIn(withTexts, ColumnX(withTexts, 0, 0, withTexts.ColumnOf(day, half))),
                  std::vector<std::string>{"Guardia"})
            << day;
}

TEST(OverviewCells, LinesHoldTheRowsSessionsThenTheCellText)
{
    OverviewFixture f;
    const int32_t g1 = f.s.Group("1A", "A"), g2 = f.s.Group("1B", "B");
    const int32_t ana = f.s.b.Teacher("ANA"), bea = f.s.b.Teacher("BEA");
    const int32_t lab = f.s.b.Room("LAB", '2');
    // Two rings in the laboratory at once; ANA teaches both groups of one.
    const int32_t car = f.s.b.Teacher("CAR");
    const int32_t a1 = f.s.b.Assignment("FIS", g1, ana, lab), a2 = f.s.b.Assignment("FIS", g2, ana, lab);
    ASSERT_EQ(PlaceRing(f.s.m, f.s.b.Ring({{a1, 2, 0, 0}, {a2, 2, 0, 0}}), 0), 1);
    const int32_t chem = f.s.b.Single(f.s.b.Assignment("QUI", g1, bea, lab));
    ASSERT_EQ(PlaceRing(f.s.m, chem, 2), 1);
    const int32_t other = f.s.b.Single(f.s.b.Assignment("BIO", g2, car, lab));
    ASSERT_EQ(PlaceRing(f.s.m, other, 2), 1);   // a second layer of the room

    // A room shows both rings at 2, one line each.
    CellLayout& rooms = *LayoutAt(f.s.layouts, ViewAllRooms, 0);
    OverviewReport r = f.Make(ViewAllRooms, rooms, 100000);
    r.BeginColumnPage();
    ASSERT_TRUE(r.DetailBeforePrint(0, 0));
    const std::vector<std::string> room = TextsIn(r, ColumnX(r, 0, 0, 2));
    EXPECT_NE(std::find(room.begin(), room.end(), "QUI"), room.end());
    EXPECT_NE(std::find(room.begin(), room.end(), "BIO"), room.end());

    // ANA's two groups on two lines, or one with the groups gathered.
    CellLayout& teachers = *LayoutAt(f.s.layouts, ViewAllTeachers, 0);
    for (const bool gathered : {false, true}) {
        teachers.AccumulateGroups = gathered;
        OverviewReport o = f.Make(ViewAllTeachers, teachers, 100000);
        o.BeginColumnPage();
        ASSERT_TRUE(o.DetailBeforePrint(0, 0));
        const std::vector<std::string> texts = TextsIn(o, ColumnX(o, 0, 0, 0));
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "FIS"), gathered ? 1 : 2) << gathered;
    }
    teachers.AccumulateGroups = 0;

    // A cell text of three lines after one session line in a box of two:
    // the row grows to hold all four lines.
    CellText& text = f.s.m.CellTexts[0];
    text.cell = 2;
    text.teacher = bea;
    CopyText(text.lines[0], "uno");
    CopyText(text.lines[1], "dos");
    CopyText(text.line5, "cinco");
    f.s.m.CellTextCount = 1;
    OverviewReport o = f.Make(ViewAllTeachers, teachers, 100000);
    o.BeginColumnPage();
    ASSERT_TRUE(o.DetailBeforePrint(1, 0));
    const std::vector<std::string> texts = TextsIn(o, ColumnX(o, 0, 0, 2));
    EXPECT_EQ(texts, (std::vector<std::string>{"QUI", "1A", "uno", "dos", "cinco"}));
    EXPECT_EQ(o.DetailBandHeight(), 4 * teachers.LineHeight + 4 + 3);
}

// A teacher who teaches four groups at once (two of them the same group in
// two rooms, which reads as one line), on Monday's first period and on
// Thursday's third: the row grows to hold every line; on a page without
// room, the lines share the box down to the readable size and "+n" marks
// the rest.
TEST(OverviewCells, ACellHoldsEverySessionItHasEachLineOnce)
{
    OverviewFixture f;
    const int32_t teacher = f.s.b.Teacher("FRA");
    for (const int cell : {0, 3 * 12 + 4}) {
        std::vector<test::SchoolBuilder::Member> french;
        const int32_t twice = f.s.Group("2A", "A");
        french.push_back({f.s.b.Assignment("FRA", twice, teacher, f.s.b.Room("R1"))});
        french.push_back({f.s.b.Assignment("FRA", twice, teacher, f.s.b.Room("R2"))});
        for (const char* g : {"2B", "2C", "2D"})
            french.push_back({f.s.b.Assignment("FRA", f.s.Group(g, g + 1), teacher, kNone)});
        ASSERT_EQ(PlaceRing(f.s.m, f.s.b.Ring(french), cell), 1);
    }
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewAllTeachers, 0);
    const std::vector<std::string> all = {"FRA", "2A", "FRA", "2B", "FRA", "2C", "FRA", "2D"};
    OverviewReport o = f.Make(ViewAllTeachers, layout, 100000);
    o.BeginColumnPage();
    ASSERT_TRUE(o.DetailBeforePrint(0, 0));
    EXPECT_EQ(TextsIn(o, ColumnX(o, 0, 0, 0)), all);
    EXPECT_EQ(TextsIn(o, ColumnX(o, 0, 0, o.ColumnOf(3, 4))), all);
    EXPECT_EQ(o.DetailBandHeight(), 4 * layout.LineHeight + 4 + 3);

    // A page of the header and one row of the layout's two lines.
    layout.PaperHeight = static_cast<float>((o.HeaderBandHeight() + 3 + 2 * layout.LineHeight + 4) * 25.4 / 96 +
                                            layout.MarginTop + layout.MarginBottom);
    OverviewReport low = f.Make(ViewAllTeachers, layout, 100000);
    low.BeginColumnPage();
    ASSERT_TRUE(low.DetailBeforePrint(0, 0));
    const std::vector<std::string> marked = {"FRA", "2A", "FRA", "2B", "FRA", "2C +1"};
    EXPECT_EQ(TextsIn(low, ColumnX(low, 0, 0, 0)), marked);
    EXPECT_EQ(TextsIn(low, ColumnX(low, 0, 0, low.ColumnOf(3, 4))), marked);

    // A row of one line: its first session, the mark beside it.
    layout.LineCount = 1;
    layout.PaperHeight = static_cast<float>((o.HeaderBandHeight() + 3 + layout.LineHeight + 4) * 25.4 / 96 +
                                            layout.MarginTop + layout.MarginBottom);
    OverviewReport lowest = f.Make(ViewAllTeachers, layout, 100000);
    lowest.BeginColumnPage();
    ASSERT_TRUE(lowest.DetailBeforePrint(0, 0));
    const std::vector<std::string> beside = {"FRA", "2A +3"};
    EXPECT_EQ(TextsIn(lowest, ColumnX(lowest, 0, 0, 0)), beside);
    EXPECT_EQ(TextsIn(lowest, ColumnX(lowest, 0, 0, lowest.ColumnOf(3, 4))), beside);
}

TEST(OverviewHeader, TwoTimeFramesHaveTwoRowsOfPeriodsAndMaroonBoxes)
{
    OverviewFixture f(1, 2);
    f.s.m.UsarBandas = 1;
    f.s.m.TimeFrameUsed = {1, 1};
    for (int r = 0; r < PeriodRowsPerFrame; ++r) {
        f.s.m.PeriodTexts[1][r] = f.s.m.PeriodTexts[0][r];
        f.s.m.PeriodTexts[1][r].startMinutes += 15;   // a quarter of an hour later
    }
    ComputeFrameOverlap(f.s.m);
    f.s.b.Group("1A", 0);
    const int32_t g = f.s.b.Group("2A", 1);
    const int32_t t = f.s.b.Teacher("ANA");
    ASSERT_EQ(PlaceRing(f.s.m, f.s.b.Single(f.s.b.Assignment("MAT", g, t, kNone)), 0), 1);
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewAllGroups, 0);
    f.selection.PrintInColour = true;
    OverviewReport o = f.Make(ViewAllGroups, layout, 100000);
    ASSERT_TRUE(o.FrameInUse(1));
    const std::vector<ReportLabel> header = o.ColumnHeaderLabels(0);
    std::vector<double> tops;
    for (const ReportLabel& l : header)
        if (std::find(tops.begin(), tops.end(), l.top) == tops.end())
            tops.push_back(l.top);
    EXPECT_EQ(tops.size(), 3u);   // the days, then the periods of each frame
    EXPECT_EQ(header.size(), 2u + 4u);
    EXPECT_EQ(header[0].text, " LUNES");
    o.BeginColumnPage();
    ASSERT_TRUE(o.DetailBeforePrint(1, 0));
    const ReportShape* box = BoxAt(o, ColumnX(o, 0, 1, 0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->pen, 0x000080u);
    // The first frame's empty slot at that time draws no box.
    EXPECT_EQ(BoxAt(o, ColumnX(o, 0, 0, 0)), nullptr);
}

// A cell text wider than its box is fitted as a session's text is: cut and
// ended with the ellipsis, in a length that fits; one that fits stays as it
// is. The overview of a range of the day says which periods it shows on a
// line under the header elements, the day and period headings below it.
TEST(OverviewCells, ACellTextWiderThanItsBoxEndsWithAnEllipsis)
{
    OverviewFixture f;
    const int32_t ana = f.s.b.Teacher("ANA");
    const std::string wide = "Sala de profesores y biblioteca";
    CellText& text = f.s.m.CellTexts[0];
    text.cell = 3 * f.s.m.Periods * 2 + 4;
    text.teacher = ana;
    CopyText(text.lines[0], wide.c_str());
    CopyText(text.lines[1], "Guardia");
    f.s.m.CellTextCount = 1;
    CellLayout& layout = *LayoutAt(f.s.layouts, ViewAllTeachers, 0);
    OverviewReport o = f.Make(ViewAllTeachers, layout, 100000);
    EXPECT_FALSE(o.HeaderPart(OverviewPeriods).on);
    o.BeginColumnPage();
    ASSERT_TRUE(o.DetailBeforePrint(0, 0));
    const std::vector<std::string> texts = TextsIn(o, ColumnX(o, 0, 0, o.ColumnOf(3, 4)));
    ASSERT_EQ(texts.size(), 2u);
    const std::string& cut = texts[0];
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.back(), kEllipsis[0]) << cut;
    EXPECT_EQ(wide.compare(0, cut.size() - 1, cut, 0, cut.size() - 1), 0) << cut;
    EXPECT_LE(f.measure.Width(layout.OtherFont, cut), o.ColumnUnit() - 5);
    EXPECT_EQ(texts[1], "Guardia");

    const double full = o.HeaderBandHeight();
    layout.FirstPeriod = 2;
    OverviewReport part = f.Make(ViewAllTeachers, layout, 100000);
    const ReportLabel& note = part.HeaderPart(OverviewPeriods);
    EXPECT_TRUE(note.on);
    EXPECT_EQ(note.text, "Se imprimen las horas 2 a 6 de 6");
    EXPECT_DOUBLE_EQ(note.top, layout.HeaderHeight);
    EXPECT_DOUBLE_EQ(part.HeaderBandHeight(), full + note.height);
    for (const ReportLabel& l : part.ColumnHeaderLabels(0))
        EXPECT_GE(l.top, note.top + note.height) << l.text;
}

} // namespace
} // namespace zw
