// The lists that print a grid: columns continued on further pages, the
// preference count of the summary grid and the cross table (its layout,
// titles and a table of 1000 columns).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "printing/grid_lists.h"
#include "printing/printing_fixture.h"
#include "printing/ui/list_print.h"
#include "shell/qt_app.h"

namespace zw {
namespace {

using test::FixedMeasure;
using test::TableHost;

ListLayout Columns(std::initializer_list<std::pair<double, double>> boxes)
{
    ListLayout layout;
    for (auto [left, width] : boxes) {
        ListColumn c;
        c.title.left = c.data.left = left;
        c.title.width = c.data.width = width;
        layout.columns.push_back(c);
    }
    return layout;
}

std::vector<double> Lefts(const ListLayout& layout)
{
    std::vector<double> lefts;
    for (const ListColumn& c : layout.columns)
        lefts.push_back(c.data.left);
    return lefts;
}

TEST(ColumnPages, TheRowTitlesStandOnEveryPageAndTheOthersFollowAsTheyFit)
{
    // Row titles 0..30, then columns of 40 from 50 on; a band of 170 holds
    // three of them (50 + 120 = 170 exactly), 169 only two.
    const ListLayout layout = Columns({{0, 30}, {50, 40}, {90, 40}, {130, 40}, {170, 40}, {210, 40}});
    const std::vector<ListColumnPage> exact = ListColumnPages(layout, 1, 170);
    ASSERT_EQ(exact.size(), 2u);
    EXPECT_EQ(exact[0].columns, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(exact[1].columns, (std::vector<size_t>{0, 4, 5}));
    EXPECT_EQ(Lefts(ColumnPageLayout(layout, exact[1])), (std::vector<double>{0, 50, 90}));

    const std::vector<ListColumnPage> short1 = ListColumnPages(layout, 1, 169);
    ASSERT_EQ(short1.size(), 3u);
    EXPECT_EQ(short1[2].columns, (std::vector<size_t>{0, 5}));

    // A column wider than a page still gets one; nothing is lost.
    const std::vector<ListColumnPage> narrow = ListColumnPages(layout, 1, 60);
    ASSERT_EQ(narrow.size(), 5u);
    for (size_t p = 0; p < narrow.size(); ++p)
        EXPECT_EQ(narrow[p].columns, (std::vector<size_t>{0, p + 1}));

    // Only row titles: one page.
    EXPECT_EQ(ListColumnPages(Columns({{0, 30}}), 1, 100).size(), 1u);
}

// A summary grid: `columns` columns, the first 38 wide and the others 50,
// period numbers in rows 1..`numbered` of column 0.
GridSnapshot Grid(int rows, int columns, int numbered)
{
    GridSnapshot g;
    g.rows = rows;
    g.columns = columns;
    g.cells.resize(static_cast<size_t>(rows * columns));
    for (int c = 0; c < columns; ++c) {
        g.widths.push_back(c == 0 ? 38 : 50);
        g.cells[static_cast<size_t>(c)] = "t" + std::to_string(c);
    }
    for (int r = 1; r <= numbered; ++r) {
        for (int c = 0; c < columns; ++c)
            g.cells[static_cast<size_t>(r * columns + c)] = c == 0 ? std::to_string(r) : std::to_string(r) + "/" + std::to_string(c);
    }
    return g;
}

TEST(PreferenceCount, ColumnsTakeTheGridsWidthsFromFivePixels)
{
    FixedMeasure measure;
    TableHost host;
    GridSnapshot g = Grid(20, 15, 12);
    g.widths[3] = 2;      // narrower than 3
    g.widths[4] = 0;      // hidden
    const ListLayout layout = PreferenceCountLayout(&g, MakeFont("Arial", 8), measure, host);
    EXPECT_EQ(layout.title, "Recuento de preferencias");
    ASSERT_EQ(layout.columns.size(), 15u);
    const std::vector<double> lefts = Lefts(layout);
    EXPECT_EQ(std::vector<double>(lefts.begin(), lefts.begin() + 6), (std::vector<double>{5, 43, 93, 143, 146, 149}));
    EXPECT_EQ(layout.columns[3].data.width, 3);
    EXPECT_EQ(layout.columns[0].title.top, 99 - 16 - 2);
    EXPECT_EQ(layout.columns[2].title.text, "t2");
    // A column too narrow to read prints no text.
    EXPECT_EQ(layout.columns[4].title.text, "");

    // Rows 1..12 hold period numbers, 13..19 are empty: 12 detail lines,
    // the first of them grid row 1.
    const ListCells cells = PreferenceCountCells(g);
    EXPECT_EQ(LastGridRowToPrint(g), 12);
    EXPECT_EQ(cells.rows, 12u);
    EXPECT_EQ(cells.text(0, 0), "1");
    EXPECT_EQ(cells.text(11, 2), "12/2");
    EXPECT_EQ(cells.text(0, 4), "");

    // Without a grid: the form's caption and no column.
    const ListLayout none = PreferenceCountLayout(nullptr, MakeFont("Arial", 8), measure, host);
    EXPECT_EQ(none.title, "Listado");
    EXPECT_TRUE(none.columns.empty());
    host.texts["SRecPref"] = "Preference count";
    EXPECT_EQ(PreferenceCountLayout(&g, MakeFont("Arial", 8), measure, host).title, "Preference count");
}

TEST(PreferenceCount, FixedRowsPrintAsDetailLinesAndAnEmptyFirstColumnPrintsNone)
{
    GridSnapshot g = Grid(5, 3, 0);
    g.cells[3] = "Hora";                  // row 1, as the summary's fixed rows
    g.cells[6] = "";                      // row 2 empty in column 0
    g.cells[9] = " 1";                    // row 3: the first period
    EXPECT_EQ(LastGridRowToPrint(g), 3);
    EXPECT_EQ(PreferenceCountCells(g).rows, 3u);
    EXPECT_EQ(LastGridRowToPrint(Grid(5, 3, 0)), 0);
    EXPECT_EQ(PreferenceCountCells(Grid(5, 3, 0)).rows, 0u);
}

TEST(CrossTable, TitlesFollowTheTwoKinds)
{
    TableHost host;
    const struct {
        char rows, columns;
        const char* title;
    } cases[] = {
        {'P', 'G', "Cuadro de asignaturas por profesor y grupo"}, {'P', 'A', "Cuadro de grupos por profesor y asignatura"},
        {'G', 'P', "Cuadro de asignaturas por grupo y profesor"}, {'G', 'A', "Cuadro de profesores por grupo y asignatura"},
        {'A', 'P', "Cuadro de grupos por asignatura y profesor"}, {'A', 'G', "Cuadro de profesores por asignatura y grupo"},
        {'P', 'P', "Listado"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrossTableTitle(c.rows, c.columns, host), c.title) << c.rows << c.columns;
    host.texts["SProfGrupAsig"] = "Teachers by group and subject";
    EXPECT_EQ(CrossTableTitle('G', 'A', host), "Teachers by group and subject");
}

TEST(CrossTable, ColumnsAreFourOWideFromFiveOAndTheirTitlesStandOnTheBandsBottom)
{
    // 12 teachers in the rows, 30 groups in the columns.
    CrossTableContent content;
    for (int t = 0; t < 12; ++t)
        content.rows.push_back("T" + std::to_string(t + 1));
    for (int g = 0; g < 30; ++g)
        content.columns.push_back("G" + std::to_string(g + 1));
    content.cell = [](size_t r, size_t c) { return r == 0 && c == 0 ? std::string("MAT") : std::string(); };
    FixedMeasure measure;             // "O" 8 wide, 16 high
    TableHost host;
    const ListLayout layout = CrossTableLayout(content, MakeFont("Arial", 8), measure, host);
    EXPECT_EQ(layout.title, "Cuadro de asignaturas por profesor y grupo");
    EXPECT_EQ(layout.headerHeight, 95);
    EXPECT_EQ(layout.detailHeight, 20);
    ASSERT_EQ(layout.columns.size(), 31u);
    EXPECT_EQ(layout.columns[0].data.left, 0);
    EXPECT_EQ(layout.columns[0].data.width, 32);
    EXPECT_EQ(layout.columns[0].title.text, "");
    for (size_t c = 1; c <= 30; ++c) {
        EXPECT_EQ(layout.columns[c].title.left, 40 + 32.0 * static_cast<double>(c - 1));
        EXPECT_EQ(layout.columns[c].data.left, layout.columns[c].title.left);
        EXPECT_EQ(layout.columns[c].title.width, 32);
        EXPECT_EQ(layout.columns[c].title.top, 95 - 16 - 2);
        EXPECT_EQ(layout.columns[c].data.top, 2);
    }
    EXPECT_EQ(layout.columns[30].title.text, "G30");

    const ListCells cells = CrossTableCells(content);
    EXPECT_EQ(cells.rows, 12u);
    EXPECT_EQ(cells.text(0, 0), "T1");
    EXPECT_EQ(cells.text(0, 1), "MAT");      // T1's line with 1A
    EXPECT_EQ(cells.text(0, 2), "");
    EXPECT_EQ(cells.text(11, 0), "T12");
    EXPECT_EQ(cells.text(11, 31), "");       // past the columns
}

// The large school's groups: no heading loses the part that tells the
// columns apart, and the row titles are whole.
TEST(CrossTable, LongAbbreviationsBreakOnTwoLinesAndWidenTheirColumns)
{
    CrossTableContent content;
    content.rowKind = 'P';
    content.columnKind = 'G';
    content.rows = {"T1", "PROFE12"};
    content.columns = {"1A", "2\xBA" "ESOA-11", "2\xBA" "ESOA-12", "1\xBA" "BACHB-3"};
    FixedMeasure measure;                 // "O" 8 wide, 16 high
    TableHost host;
    const ListLayout layout = CrossTableLayout(content, MakeFont("Arial", 8), measure, host);
    ASSERT_EQ(layout.columns.size(), 5u);
    // "PROFE12" is 56 wide: the row titles take 60, the columns start O later.
    EXPECT_EQ(layout.columns[0].data.width, 60);
    EXPECT_EQ(layout.columns[1].title.left, 68);
    for (size_t c = 1; c < layout.columns.size(); ++c) {
        const ListLabel& title = layout.columns[c].title;
        std::string whole = title.text;
        const size_t br = whole.find("\r\n");
        if (br != std::string::npos)
            whole.erase(br, 2);
        EXPECT_EQ(whole, content.columns[c - 1]) << c;
        // Each line fits its column: 5 characters (40) and 4 padding.
        EXPECT_EQ(title.width, 44) << c;
        EXPECT_EQ(layout.columns[c].data.width, 44) << c;
        EXPECT_EQ(title.height, 32) << c;
        EXPECT_EQ(title.top, 95 - 32 - 2) << c;
    }
    EXPECT_EQ(layout.columns[3].title.text, "2\xBA" "ESO\r\nA-12");
    EXPECT_NE(layout.columns[2].title.text, layout.columns[3].title.text);
}

std::vector<std::string> AllTexts(const report::Report& rep)
{
    std::vector<std::string> texts;
    for (const report::Page& page : rep.Pages())
        for (const report::Item& item : page.items)
            if (const auto* t = std::get_if<report::TextItem>(&item))
                texts.push_back(t->text.toStdString());
    return texts;
}

TEST(CrossTable, AThousandTeachersInTheColumnsContinueOnFurtherPages)
{
    testing::QtApp();
    CrossTableContent content;
    content.rowKind = 'G';
    content.columnKind = 'P';
    for (int g = 0; g < 3; ++g)
        content.rows.push_back("1" + std::string(1, static_cast<char>('A' + g)));
    for (int t = 0; t < 1000; ++t)
        content.columns.push_back("P" + std::to_string(t));
    // Each teacher teaches one subject to one of the groups.
    content.cell = [](size_t r, size_t c) { return c % 3 == r ? "S" + std::to_string(c) : std::string(); };
    TableHost host;
    FixedMeasure measure;
    const FontRecord font = MakeFont("Arial", 8);
    const ListLayout layout = CrossTableLayout(content, font, measure, host);
    ListHeadingTexts heading;
    heading.font = font;
    const std::unique_ptr<report::Report> rep =
        RenderColumnPagedList(layout, 1, CrossTableCells(content), ListPaper{}, heading, QImage());
    ASSERT_TRUE(rep);
    const std::vector<std::string> texts = AllTexts(*rep);
    const std::multiset<std::string> all(texts.begin(), texts.end());
    for (int t = 0; t < 1000; ++t) {
        EXPECT_EQ(all.count("P" + std::to_string(t)), 1u) << t;
        EXPECT_EQ(all.count("S" + std::to_string(t)), 1u) << t;
    }
    // Every column page starts a page and repeats the three groups.
    const size_t columnPages = ListColumnPages(layout, 1, ListBandWidth({})).size();
    EXPECT_GT(columnPages, 1u);
    EXPECT_EQ(static_cast<size_t>(rep->PageCount()), columnPages);
    EXPECT_EQ(all.count("1A"), columnPages);
}

// A long list numbers its pages as the timetables do, and says above its
// first row which columns it left out.
TEST(ListReports, PagesAreNumberedAndTheNoteOfLeftOutColumnsComesFirst)
{
    testing::QtApp();
    ListLayout layout;
    layout.title = "Lista";
    layout.note = "Columnas que no caben en la hoja: EMAIL";
    ListColumn c;
    c.field = "ABREV";
    c.title = MakeListLabel("Abrev", MakeFont("Arial", 8), 5, 80, 60, 16);
    c.data = MakeListLabel("", MakeFont("Arial", 8), 5, 2, 60, 16);
    layout.columns.push_back(c);
    ListRows rows;
    for (int r = 0; r < 120; ++r)
        rows.push_back({"R" + std::to_string(r)});
    ListHeadingTexts heading;
    heading.font = MakeFont("Arial", 8);
    const std::unique_ptr<report::Report> rep = RenderListReport(layout, rows, ListPaper{}, heading, QImage());
    ASSERT_TRUE(rep);
    ASSERT_GE(rep->PageCount(), 3);
    for (int page = 0; page < rep->PageCount(); ++page) {
        std::vector<std::string> texts;
        for (const report::Item& item : rep->Pages()[static_cast<size_t>(page)].items)
            if (const auto* t = std::get_if<report::TextItem>(&item))
                texts.push_back(t->text.toStdString());
        const std::string number = "P.: " + std::to_string(page + 1);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), number), 1) << number;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), layout.note), page == 0 ? 1 : 0) << page;
    }
    // The note stands above the first row.
    const std::vector<std::string> all = AllTexts(*rep);
    const auto note = std::find(all.begin(), all.end(), layout.note), first = std::find(all.begin(), all.end(), "R0");
    ASSERT_NE(first, all.end());
    EXPECT_LT(note, first);
}

} // namespace
} // namespace zw
