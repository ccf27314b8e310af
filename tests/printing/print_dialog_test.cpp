#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "model/cell_layout.h"
#include "tests/model/damaged_layouts.h"
#include "platform/codepage.h"
#include "printing/paper_sizes.h"
#include "printing/print_dialog.h"
#include "printing/print_dispatch.h"
#include "printing/print_selection.h"

namespace zw {
namespace {

TEST(PaperSizes, TheTableAndTheBoxesOfARowByOrientation)
{
    const auto sizes = PaperSizes();
    ASSERT_EQ(static_cast<int>(sizes.size()), PaperSizeCount);
    EXPECT_EQ(Cp1252ToUtf8(sizes[DefaultPaperIndex].name), "A4 210 × 297");
    EXPECT_EQ(sizes[38].name, "Cuartilla  160 \xD7 220");
    for (int row : {40, 41, 42})
        EXPECT_GT(sizes[static_cast<size_t>(row)].width, sizes[static_cast<size_t>(row)].height);

    double w = 0, h = 0;
    ASSERT_TRUE(PaperBoxes(DefaultPaperIndex, 1, w, h));   // A4 landscape
    EXPECT_EQ(w, 297);
    EXPECT_EQ(h, 210);
    ASSERT_TRUE(PaperBoxes(DefaultPaperIndex, 0, w, h));
    EXPECT_EQ(w, 210);
    EXPECT_EQ(h, 297);
    ASSERT_TRUE(PaperBoxes(40, 0, w, h));                  // Letter portrait: as the row says
    EXPECT_EQ(w, 279);
    EXPECT_EQ(h, 216);
    w = h = -1;
    EXPECT_FALSE(PaperBoxes(PaperSizeCount, 0, w, h));
    EXPECT_FALSE(PaperBoxes(-1, 0, w, h));
    EXPECT_EQ(w, -1);
}

TEST(PrintDialogTexts, NumbersAndSelectionBoxes)
{
    EXPECT_EQ(NumberText(210, ','), "210");
    EXPECT_EQ(NumberText(12.5, ','), "12,5");
    EXPECT_EQ(NumberText(12.5, '.'), "12.5");
    EXPECT_EQ(NumberText(10.1f, ','), "10,1");        // the float's shortest form
    EXPECT_EQ(*ParseDecimal("12,5"), 12.5);
    EXPECT_EQ(*ParseDecimal(" 12.5 "), 12.5);
    EXPECT_EQ(*ParseDecimal("-3"), -3);
    for (const char* bad : {"", " ", "abc", "1,2,3", "12mm", ",", "1e3"})
        EXPECT_FALSE(ParseDecimal(bad).has_value()) << bad;
    EXPECT_EQ(*ParseWhole(" 3 "), 3);
    EXPECT_FALSE(ParseWhole("3,5").has_value());
    EXPECT_FALSE(ParseWhole("99999999999").has_value());

    // "Desde horario nº" 3 with an empty "hasta": no range.
    EXPECT_EQ(LeadingInteger("3"), 3);
    EXPECT_EQ(LeadingInteger(""), 0);
    PrintSelection s;
    s.FirstNumber = 3;
    s.AbbreviationList = WrapAbbreviationList("T1");
    EXPECT_FALSE(PassesPrintFilters(s, 3, "T3", "", true));     // the list applies
    EXPECT_TRUE(PassesPrintFilters(s, 1, "T1", "", true));
    // A range 3-5 with a list prints 3 to 5 whatever the list says.
    s.LastNumber = 5;
    std::string printed;
    for (int n = 1; n <= 7; ++n) {
        if (PassesPrintFilters(s, n, "T" + std::to_string(n), "", true))
            printed += std::to_string(n);
    }
    EXPECT_EQ(printed, "345");
}

TEST(PrintDialogTexts, PageBoxesAreCheckedInOrderAndEachRefusalNamesItsBox)
{
    PageBoxTexts ok{"297", "210", "2", "10", "12,5", "10", "10"};
    const PageBoxesRead r = ReadPageBoxes(ok);
    ASSERT_FALSE(r.error.has_value());
    EXPECT_EQ(r.values.width, 297);
    EXPECT_EQ(r.values.columns, 2);
    EXPECT_EQ(r.values.marginLeft, 12.5);

    struct Case {
        PageBox box;
        const char* text;
        PageBoxError::Kind kind;
    };
    const Case cases[] = {
        {PageBox::Width, "ancho", PageBoxError::NotANumber},
        {PageBox::Width, "9,9", PageBoxError::OutOfRange},      // below 10 mm
        {PageBox::Height, "5001", PageBoxError::OutOfRange},
        {PageBox::Columns, "1,5", PageBoxError::NotWhole},
        {PageBox::Columns, "0", PageBoxError::OutOfRange},
        {PageBox::Columns, "21", PageBoxError::OutOfRange},
        {PageBox::MarginTop, "-1", PageBoxError::OutOfRange},
        {PageBox::MarginLeft, "148,5", PageBoxError::OutOfRange}, // half the width
        {PageBox::MarginRight, "x", PageBoxError::NotANumber},
    };
    for (const Case& c : cases) {
        PageBoxTexts t = ok;
        t[c.box] = c.text;
        const PageBoxesRead bad = ReadPageBoxes(t);
        ASSERT_TRUE(bad.error.has_value()) << c.text;
        EXPECT_EQ(bad.error->box, c.box) << c.text;
        EXPECT_EQ(bad.error->kind, c.kind) << c.text;
    }
    // Limits themselves pass.
    PageBoxTexts edge = ok;
    edge.width = "10";
    edge.height = "5000";
    edge.columns = "20";
    edge.marginLeft = "4";
    edge.marginRight = "0";
    EXPECT_FALSE(ReadPageBoxes(edge).error.has_value());

    // Each margin is limited by its own side of the page: left and right
    // to one millimetre under half the width (147,5 mm here), top and
    // bottom to one under half the height (104 mm).
    struct Limit {
        PageBox box;
        const char* text;
        bool refused;
    };
    const Limit limits[] = {
        {PageBox::MarginTop, "104", false},      {PageBox::MarginTop, "104,1", true},
        {PageBox::MarginBottom, "104", false},   {PageBox::MarginBottom, "104,1", true},
        {PageBox::MarginTop, "147,5", true},     {PageBox::MarginBottom, "147,5", true},
        {PageBox::MarginLeft, "147,5", false},   {PageBox::MarginLeft, "147,6", true},
        {PageBox::MarginRight, "147,5", false},  {PageBox::MarginRight, "147,6", true},
    };
    for (const Limit& c : limits) {
        PageBoxTexts t = ok;
        t[c.box] = c.text;
        const PageBoxesRead read = ReadPageBoxes(t);
        EXPECT_EQ(read.error.has_value(), c.refused) << c.text;
        if (read.error) {
            EXPECT_EQ(read.error->box, c.box) << c.text;
            EXPECT_EQ(read.error->kind, PageBoxError::OutOfRange) << c.text;
        }
    }
}

// The paper boxes show the sheet the layout prints on: "Modelo 4", marked
// landscape on the A4 of the defaults, shows it turned; a portrait layout
// and a landscape one already wider than high show their paper as stored.
TEST(PrintDialogTexts, TheBoxesShowTheSheetAsItPrints)
{
    CellLayoutGrid layouts;
    AllCellLayoutDefaults(layouts, 6);
    struct Case {
        int view, model;
        float width, height;
        const char *shownWidth, *shownHeight;
    };
    for (const Case& c : {Case{ViewTeacher, 3, 210, 297, "297", "210"}, Case{ViewAllRooms, 4, 210, 297, "297", "210"},
                          Case{ViewTeacher, 0, 210, 297, "210", "297"}, Case{ViewTeacher, 0, 279, 216, "279", "216"},
                          Case{ViewGroup, 3, 420, 297, "420", "297"}}) {
        CellLayout l = *LayoutAt(layouts, c.view, c.model);
        l.PaperWidth = c.width;
        l.PaperHeight = c.height;
        const PageBoxTexts t = PageBoxTextsOf(l, ',');
        EXPECT_EQ(t.width, c.shownWidth) << c.view << "/" << c.model;
        EXPECT_EQ(t.height, c.shownHeight) << c.view << "/" << c.model;
    }
}

TEST(PrintDialogTexts, OkWritesTheOptionsAndADraftLosesItsColours)
{
    CellLayout l;
    CellLayoutDefaults(l, ViewTeacher, LayoutAll, 6);
    l.ColourFlags = 3;
    EXPECT_EQ(PageBoxTextsOf(l, ',').width, "210");
    PrintOptions o = PrintOptionsOf(l);
    EXPECT_TRUE(o.colour);
    o.draft = true;
    o.onePerSheet = true;
    PageValues p;
    p.width = 297;
    p.height = 210;
    p.columns = 2;
    p.marginLeft = 12.5;
    StorePrintPage(l, o, -1, 1, p);
    EXPECT_EQ(l.ColourFlags, 0);
    EXPECT_EQ(l.Draft, 1);
    EXPECT_EQ(l.OnePerSheet, 1);
    EXPECT_EQ(l.PaperIndex, 0);          // no row chosen: the user's own size
    EXPECT_EQ(l.Orientation, 1);
    EXPECT_EQ(l.PaperWidth, 297.0f);
    EXPECT_EQ(l.MarginLeft, 12.5f);
    EXPECT_EQ(l.Columns, 2);

    o.draft = false;
    o.colour = true;
    l.ColourFlags = 1;
    StorePrintPage(l, o, 6, 0, p);
    EXPECT_EQ(l.ColourFlags, 3);         // the screen bit stays
    EXPECT_EQ(l.PaperIndex, 6);

    const PrintDialogShown teacher = PrintDialogControls(ViewTeacher, false);
    EXPECT_TRUE(teacher.singleOptions && teacher.fitCells && teacher.department);
    EXPECT_FALSE(PrintDialogControls(ViewGroup, true).fitCells);
    const PrintDialogShown all = PrintDialogControls(ViewAllTeachers, false);
    EXPECT_TRUE(all.department);
    EXPECT_FALSE(all.singleOptions || all.fitCells);
    EXPECT_FALSE(PrintDialogControls(ViewAllRooms, false).department);
}

TEST(PrintDispatch, TheTableByFramePageAndFocus)
{
    struct Case {
        WorkingFrame frame;
        const char* dataPage;
        bool errors;
        const char* solutionPage;
        const char* innerPage;
        bool incidences;
        PrintTarget target;
    };
    using W = WorkingFrame;
    using T = PrintTarget;
    const Case cases[] = {
        {W::None, "TabProfes", false, "TabProfe", "", false, T::None},
        {W::Data, "TabProfes", false, "", "", true, T::Incidences},     // the incidences window first
        {W::Data, "TabProfes", true, "", "", false, T::Errors},         // then the errors grid
        {W::Data, "TabConex", false, "", "", false, T::Connections},
        {W::Data, "TabNomAsg", false, "", "", false, T::DataList},
        {W::Data, "TabAsigProf", false, "", "", false, T::DataList},
        {W::Data, "TabGrupos", false, "", "", false, T::StructureOrList},
        {W::Data, "TabResPref", false, "", "", false, T::PreferenceCount},
        {W::Data, "TabPGA", false, "", "", false, T::CrossTable},
        {W::Data, "TabDepart", false, "TabProfe", "", false, T::None},
        {W::Solution, "TabProfes", true, "TabProfe", "TabFijas", false, T::WeeklyTimetables},
        {W::Solution, "", false, "TabAula", "", false, T::WeeklyTimetables},
        {W::Solution, "", false, "TabGrupos", "", false, T::OverviewTimetables},
        {W::Solution, "", false, "TabColocadas", "TabProfDisp", false, T::SessionStateList},
        {W::Solution, "", false, "TabOtros", "TabNoAlter", false, T::SessionStateList},
        {W::Solution, "", false, "TabComent", "TabInfHorProf", false, T::TeacherReportList},
        {W::Solution, "", false, "TabOtros", "TabAulasDisp", false, T::TeacherReportList},
        {W::Solution, "", false, "TabOtros", "", false, T::None},
    };
    for (const Case& c : cases) {
        PrintPlace p;
        p.frame = c.frame;
        p.dataPage = c.dataPage;
        p.errorsGridFocused = c.errors;
        p.solutionPage = c.solutionPage;
        p.innerPage = c.innerPage;
        p.incidencesActive = c.incidences;
        EXPECT_EQ(DispatchPrint(p), c.target) << c.dataPage << " " << c.solutionPage << " " << c.innerPage;
    }
}

TEST(PrintDispatch, OnlyExistingReportsAreAvailable)
{
    PrintTargetSet existing{};
    auto set = [&](PrintTarget t, bool on) { existing[static_cast<size_t>(t)] = on; };
    PrintPlace teacherPage;
    teacherPage.frame = WorkingFrame::Solution;
    teacherPage.solutionPage = "TabProfe";
    EXPECT_EQ(AvailablePrint(teacherPage, existing), PrintTarget::None);
    set(PrintTarget::WeeklyTimetables, true);
    EXPECT_EQ(AvailablePrint(teacherPage, existing), PrintTarget::WeeklyTimetables);

    // The comments page prints nothing, whatever its inner page.
    PrintPlace comments = teacherPage;
    comments.solutionPage = "TabComent";
    comments.innerPage = "TabFijas";
    set(PrintTarget::SessionStateList, true);
    EXPECT_EQ(AvailablePrint(comments, existing), PrintTarget::None);
    comments.solutionPage = "TabOtros";
    EXPECT_EQ(AvailablePrint(comments, existing), PrintTarget::SessionStateList);

    // The teachers page of the data frame asks only when both reports exist.
    PrintPlace teachers;
    teachers.frame = WorkingFrame::Data;
    teachers.dataPage = "TabProfes";
    EXPECT_EQ(AvailablePrint(teachers, existing), PrintTarget::None);
    set(PrintTarget::DataList, true);
    EXPECT_EQ(AvailablePrint(teachers, existing), PrintTarget::DataList);
    set(PrintTarget::Structure, true);
    EXPECT_EQ(AvailablePrint(teachers, existing), PrintTarget::StructureOrList);
    set(PrintTarget::DataList, false);
    EXPECT_EQ(AvailablePrint(teachers, existing), PrintTarget::Structure);
}

} // namespace
} // namespace zw

namespace zw {
namespace {

// The margins against the layout they are typed for: each against its side
// of the sheet the layout prints on (the paper turned when the layout lies
// and the paper stands), the page they leave holding the layout's header
// band, a row of its cells and a cell's width; refused at the later margin
// of the pair that leaves too little.
TEST(PrintDialogTexts, TheMarginsLeaveRoomForTheLayoutsBands)
{
    const CellLayout teacher = ViewCellLayoutDefault(ViewTeacher, 0);   // 124 wide, 2 x 24 high, header 80
    CellLayout wide = teacher;
    wide.CellWidth = 718;                                             // A4 standing, margins of 10 mm
    struct Case {
        const char* what;
        const CellLayout* bands;
        int orientation;
        PageBoxTexts texts;
        std::optional<PageBox> refused;
        PageBoxError::Kind kind = PageBoxError::OutOfRange;
    } cases[] = {
        {"left and right of 104,9", &teacher, 0, {"210", "297", "1", "10", "104,9", "10", "104,9"}, PageBox::MarginLeft},
        {"left and right of 104", &teacher, 0, {"210", "297", "1", "10", "104", "10", "104"}, PageBox::MarginRight,
         PageBoxError::NoRoom},
        {"left and right of 50", &teacher, 0, {"210", "297", "1", "10", "50", "10", "50"}, std::nullopt},
        {"a cell as wide as the page", &wide, 0, {"210", "297", "1", "10", "10", "10", "10"}, std::nullopt},
        {"a cell a pixel wider", &wide, 0, {"210", "297", "1", "10", "10", "10", "10,3"}, PageBox::MarginRight,
         PageBoxError::NoRoom},
        {"top and bottom of 104 on A4 lying", &teacher, 1, {"297", "210", "1", "104", "10", "104", "10"},
         PageBox::MarginBottom, PageBoxError::NoRoom},
        {"top and bottom of 70 on A4 lying", &teacher, 1, {"297", "210", "1", "70", "10", "70", "10"}, std::nullopt},
        {"left of 140 on A4 standing, marked lying", &teacher, 1, {"210", "297", "1", "10", "140", "10", "10"},
         std::nullopt},
        {"top of 140 on A4 standing, marked lying", &teacher, 1, {"210", "297", "1", "140", "10", "10", "10"},
         PageBox::MarginTop},
        {"no layout: the sides alone", nullptr, 0, {"210", "297", "1", "10", "104", "10", "104"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PageBoxesRead read = ReadPageBoxes(c.texts, c.orientation, c.bands);
        ASSERT_EQ(read.error.has_value(), c.refused.has_value());
        if (read.error) {
            EXPECT_EQ(read.error->box, *c.refused);
            EXPECT_EQ(read.error->kind, c.kind);
        }
    }
}

// The page boxes typed at random (paper, orientation, columns and margins
// anywhere near their limits) for a layout of any view and model: whatever
// the dialog accepts, stored, reads back from the settings file as stored
// and untold.
TEST(PrintDialogTexts, WhatTheDialogAcceptsReadsBackUntold)
{
    int accepted = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        const int view = 1 + pick(ViewKinds), model = pick(CellLayoutModels), orientation = pick(2);
        SCOPED_TRACE("seed " + std::to_string(seed));
        CellLayout layout = ViewCellLayoutDefault(view, model);
        // A margin at the edge of its side's range, a tenth past it, or
        // anywhere up to 30 mm.
        auto mm = [&](double side) {
            switch (pick(4)) {
            case 0: return NumberText(side / 2 - 1, ',');
            case 1: return NumberText(side / 2 - 0.9, ',');
            default: return NumberText(pick(300) / 10.0, ',');
            }
        };
        PageBoxTexts t;
        t.width = NumberText(MinPaperMm + pick(600) * 0.5, ',');
        t.height = NumberText(MinPaperMm + pick(600) * 0.5, ',');
        t.columns = std::to_string(1 + pick(MaxPageColumns));
        const double w = *ParseDecimal(t.width), h = *ParseDecimal(t.height);
        t.marginTop = mm(h);
        t.marginBottom = mm(h);
        t.marginLeft = mm(w);
        t.marginRight = mm(w);
        const PageBoxesRead read = ReadPageBoxes(t, orientation, &layout);
        if (read.error)
            continue;
        ++accepted;
        StorePrintPage(layout, PrintOptionsOf(layout), layout.PaperIndex, orientation, read.values);
        EXPECT_TRUE(test::ReadsBackUntold(layout, view, model));
    }
    // Enough of them accepted to tell.
    EXPECT_GE(accepted, 50);
}

} // namespace
} // namespace zw
